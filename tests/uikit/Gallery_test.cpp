// Pictures of every themed widget in its states, for a person to look at, plus the panel and
// dock looks whose pixels are checked here.
#include "uikit/DRVBitBtn.h"
#include "uikit/DRVBitmapButton.h"
#include "uikit/DRVGradientPanel.h"
#include "uikit/DRVSpinEditXP.h"
#include "uikit/DRVURLLabel.h"
#include "uikit/VLZ2010Skin.h"
#include "UiTestSupport.h"

#include <QEnterEvent>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

using namespace vlk::ui;
using uitest::hexAt;

// Each case builds a fresh 100×40 panel, applies its setup, renders it without showing it, saves
// the picture and checks one pixel.
TEST(Gallery, PanelLooksAndExtras)
{
    const struct {
        const char* name;
        std::function<void(TDRVGradientPanel&)> setup;
        QPoint at;
        const char* colour;
    } cases[] = {
        {"search-top", [](TDRVGradientPanel& p) { p.SetIsSearchPanel(true); }, {50, 0}, "#383838"},
        {"search-second", [](TDRVGradientPanel& p) { p.SetIsSearchPanel(true); }, {50, 1}, "#8B8B8B"},
        {"search-body", [](TDRVGradientPanel& p) { p.SetIsSearchPanel(true); }, {50, 20}, "#EDEDED"},
        {"search-last", [](TDRVGradientPanel& p) { p.SetIsSearchPanel(true); }, {50, 39}, "#303030"},
        {"ribbon-top", [](TDRVGradientPanel& p) { p.SetIsRibbon(true); }, {50, 0}, "#363636"},
        {"ribbon-bottom", [](TDRVGradientPanel& p) { p.SetIsRibbon(true); }, {50, 39}, "#606060"},
        {"border-mark",
         [](TDRVGradientPanel& p) {
             // Here the checked point is x = (100 - 16) / 2 + 3 = 45 on the bottom row 39,
             // expected in the end colour. The next case checks x = 2 on the same row.
             p.SetBeginColor(0x0000FF);
             p.SetEndColor(0x00FF00);
             p.SetGradientBorder(true);
         },
         {(100 - 16) / 2 + 3, 39}, "#00FF00"},
        {"border-bottom", [](TDRVGradientPanel& p) {
             p.SetBeginColor(0x0000FF);
             p.SetEndColor(0x00FF00);
             p.SetGradientBorder(true);
         },
         {2, 39}, "#FF0000"},
        {"grip-dark",
         [](TDRVGradientPanel& p) {
             // White begin and end colours mean any dark pixel must come from the grip. The point
             // is x = (100 - 40) / 2 + 1 = 31, y = 1.
             p.SetBeginColor(clWhite);
             p.SetEndColor(clWhite);
             p.SetPaintGrip(true);
             p.SetDockEdge(Qt::TopEdge);
         },
         {(100 - 40) / 2 + 1, 1}, "#000000"},
    };
    for (const auto& c : cases) {
        TDRVGradientPanel panel;
        panel.resize(100, 40);
        c.setup(panel);
        const QImage image = panel.Render();
        uitest::saveScreenshot(image, QStringLiteral("gallery-panel-%1").arg(c.name));
        EXPECT_EQ(hexAt(image, c.at.x(), c.at.y()), c.colour) << c.name;
    }
    // Both panels are nav bars of the same size, and only one gets a caption. Identical renders
    // therefore show the caption is not drawn.
    TDRVGradientPanel navbar, plain;
    for (TDRVGradientPanel* p : {&navbar, &plain})
        p->resize(100, 40), p->SetIsNavBar(true);
    navbar.SetCaption("Hidden caption");
    EXPECT_EQ(navbar.Render(), plain.Render()) << "a nav bar draws no caption";
}

// Each case draws a dockable panel of one tag onto a 100×22 image filled black first. A pixel
// expected as clNone is checked against that black, which proves it was left unpainted.
TEST(Gallery, DockablePanelTitleRows)
{
    const struct {
        int tag;
        QPoint at;
        TColor colour;
    } cases[] = {
        {1, {50, 1}, 0x66511A}, {1, {0, 1}, 0xFFFFFF}, {1, {1, 1}, 0xACA083}, {1, {2, 1}, 0x705D2B},
        {1, {98, 5}, clNone /* 2 pixels left free */}, {2, {99, 1}, 0xFFFFFF}, {3, {50, 1}, 0x6343A2},
        {5, {50, 1}, 0xFDFDFD}, {6, {50, 21}, 0xFFFFFF},
    };
    for (const auto& c : cases) {
        const QImage image = uitest::paintInto(100, 22, [&](QPainter& p) {
            p.fillRect(0, 0, 100, 22, Qt::black);
            // paintDefault starts true, and every tag listed must clear it, so the caller skips
            // its own drawing.
            bool paintDefault = true;
            TVLZ2010Painter::DrawDockablePanel(p, QRect(0, 0, 100, 22), c.tag, QString(), "Scanned files",
                                               pstPrePaint, paintDefault);
            EXPECT_FALSE(paintDefault);
        });
        uitest::saveScreenshot(image, QStringLiteral("gallery-dock-%1").arg(c.tag));
        // clNone maps to the black background; any other colour goes through hexOf to compare with
        // hexAt's text.
        EXPECT_EQ(hexAt(image, c.at.x(), c.at.y()), c.colour == clNone ? "#000000" : uitest::hexOf(c.colour))
            << "tag " << c.tag << " at " << c.at.x() << "," << c.at.y();
    }
}

// Lays out buttons, a spin edit and two links in one window, marks two of them hovered, and grabs
// the whole window for a person to inspect. Only one pixel is checked.
TEST(Gallery, WidgetStates)
{
    QWidget window;
    window.resize(420, 200);
    window.move(100, 100);
    auto* normal = new TDRVBitBtn(&window);
    normal->setText("Normal");
    normal->setGeometry(10, 10, 90, 26);
    auto* disabled = new TDRVBitBtn(&window);
    disabled->setText("Disabled");
    disabled->setGeometry(110, 10, 90, 26);
    disabled->setEnabled(false);
    auto* dropDown = new TDRVBitBtn(&window);
    QMenu menu;
    dropDown->SetDropDownMenu(&menu);
    dropDown->setText("Menu");
    dropDown->setGeometry(210, 10, 90, 26);
    auto* spin = new TDRVSpinEditXP(&window);
    spin->move(10, 50);
    spin->SetDefault(42);
    auto* link = new TDRVURLLabel(&window);
    link->setText("A link");
    link->setGeometry(110, 50, 90, 20);
    auto* hovered = new TDRVURLLabel(&window);
    hovered->setText("Hovered link");
    hovered->setGeometry(210, 50, 120, 20);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // One event object is sent twice; sendEvent delivers synchronously, so both widgets have
    // reacted before the grab.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(hovered, &enter);
    QApplication::sendEvent(normal, &enter);
    const QImage image = uitest::grabbed(window, "gallery-widgets");
    // The point (211, 51) lies one pixel inside the hovered link's top-left corner at (210, 50),
    // where the hover background shows.
    EXPECT_EQ(hexAt(image, 210 + 1, 50 + 1), uitest::hexOf(clBtnFace)) << "hover background";
}
