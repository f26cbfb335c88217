/*
 * Tests of TDRVGradientPanel: the nav-bar split into two gradients, solid fills when both colours
 * are equal, the direction of each gradient style, how system and native colours are stored,
 * blending at rounded corners, the match between painting on screen and Render, and dragging the
 * parent window. Colours are set as TColor values with red in the low byte, so 0x336699 reads back
 * from pixels as #996633.
 */
#include "uikit/DRVGradientPanel.h"
#include "UiTestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace vlk::ui;
using uitest::hexAt;

TEST(DRVGradientPanel, NavBarIsTwoGradientsOfHalfTheHeight)
{
    TDRVGradientPanel panel;
    panel.resize(200, 56);
    // In nav-bar mode the 56 rows split into 0 to 27 and 28 to 55. The second half starts at
    // #1F1F1F, darker than the #272727 where the first half ends, so the halves are two separate
    // gradients. The caption does not show.
    panel.SetIsNavBar(true);
    panel.SetCaption("never drawn");
    const QImage image = uitest::grabbed(panel, "panel-navbar");
    const struct {
        int row;
        const char* colour;
    } rows[] = {{0, "#090909"}, {27, "#272727"}, {28, "#1F1F1F"}, {55, "#353535"}};
    for (const auto& r : rows)
        EXPECT_EQ(hexAt(image, 100, r.row), r.colour) << "row " << r.row;
}

TEST(DRVGradientPanel, EqualColoursAreSolidInEveryStyle)
{
    // All six styles are checked at the four corners' area and the centre, and each must give the
    // one colour.
    for (TGradientStyle style : {gsHorizontal, gsVertical, gsVerticalCenter, gsHorizontalCenter, gsElliptic, gsRectangle}) {
        TDRVGradientPanel panel;
        panel.resize(60, 40);
        panel.SetBeginColor(0x336699);
        panel.SetEndColor(0x336699);
        panel.SetGradientStyle(style);
        // Render returns the panel's drawing as an image without showing the widget.
        const QImage image = panel.Render();
        for (const QPoint& p : {QPoint(0, 0), QPoint(59, 39), QPoint(30, 20), QPoint(5, 35)})
            EXPECT_EQ(hexAt(image, p.x(), p.y()), "#996633") << "style " << style << " at " << p.x() << "," << p.y();
    }
}

TEST(DRVGradientPanel, GradientStylesRunFromBeginToEnd)
{
    const struct {
        TGradientStyle style;
        QPoint begin, end;
    } cases[] = {
        {gsHorizontal, {0, 10}, {99, 10}},
        {gsVertical, {50, 0}, {50, 99}},
        {gsVerticalCenter, {50, 0}, {50, 50}},
        {gsHorizontalCenter, {0, 50}, {50, 50}},
        {gsRectangle, {0, 0}, {50, 50}},
        {gsElliptic, {0, 0}, {50, 50}},
    };
    // Black begins and white ends each style. The begin point must read red below 40 and the end
    // point above 215. The centre styles and the rectangle and ellipse styles end at the middle,
    // (50, 50) or (50, 50) from (50, 0), not at the far edge.
    for (const auto& c : cases) {
        TDRVGradientPanel panel;
        panel.resize(100, 100);
        panel.SetBeginColor(0x000000);
        panel.SetEndColor(0xFFFFFF);
        panel.SetGradientStyle(c.style);
        const QImage image = panel.Render();
        uitest::saveScreenshot(image, QStringLiteral("panel-style-%1").arg(int(c.style)));
        EXPECT_LT(image.pixelColor(c.begin).red(), 40) << "style " << c.style;
        EXPECT_GT(image.pixelColor(c.end).red(), 215) << "style " << c.style;
    }
}

TEST(DRVGradientPanel, SystemBeginColourIsStoredAsItsValueAndNativeColoursAreNeverBlack)
{
    TDRVGradientPanel panel;
    panel.SetBeginColor(clBtnFace);
    // A system colour is resolved when set, so BeginColor returns its current RGB value rather
    // than clBtnFace itself.
    EXPECT_EQ(panel.BeginColor(), ColorToRGB(clBtnFace));
    panel.SetNativeColors(true);
    // The native colours only take effect after FlushColorCache. Both must then be fixed,
    // non-black values.
    panel.FlushColorCache();
    EXPECT_EQ(panel.BeginColor(), 0xE7A27Bu);
    EXPECT_EQ(panel.EndColor(), 0xD67563u);
}

TEST(DRVGradientPanel, RoundedCornersBlendTheForegroundOverTheBackground)
{
    TDRVGradientPanel panel;
    panel.resize(40, 30);
    panel.SetBeginColor(clWhite);
    panel.SetEndColor(clWhite);
    // The third flag is off, so the bottom-left pixel (0, 29) stays plain white while the other
    // three corners blend.
    panel.SetRoundCorners(true, true, false, true);
    // The foreground is white and the background is grey 0x515151, which is 81 per channel.
    panel.SetRoundingColors(clWhite, 0x515151);
    const QImage image = panel.Render();
    // 25 % -> weight 63: (63 * 255 + 192 * 81) / 256 = 123; 95 % -> 242: 245; 100 % -> 254.
    const struct {
        QPoint at;
        const char* colour;
    } pixels[] = {{{0, 0}, "#7B7B7B"}, {{1, 1}, "#F5F5F5"}, {{3, 3}, "#FEFEFE"}, {{39, 0}, "#7B7B7B"},
                  {{39, 29}, "#7B7B7B"}, {{0, 29}, "#FFFFFF"}, {{4, 4}, "#FFFFFF"}};
    for (const auto& p : pixels)
        EXPECT_EQ(hexAt(image, p.at.x(), p.at.y()), p.colour) << p.at.x() << "," << p.at.y();
}

TEST(DRVGradientPanel, TheWidgetPaintsWhatItsPictureShows)
{
    // The panel paints straight onto the window; its picture is the same drawing on an image.
    const struct {
        const char* name;
        std::function<void(TDRVGradientPanel&)> setUp;
    } cases[] = {
        {"elliptic with corners", [](TDRVGradientPanel& p) {
             p.SetGradientStyle(gsElliptic);
             p.SetRoundCorners(true, true, true, true);
             p.SetRoundingColors(clWhite, 0x515151);
         }},
        {"rectangle with caption and bevels", [](TDRVGradientPanel& p) {
             p.SetGradientStyle(gsRectangle);
             p.SetCaption(QStringLiteral("Tracks"));
             p.SetBevels(bvRaised, bvLowered, 2);
         }},
        {"ribbon", [](TDRVGradientPanel& p) { p.SetIsRibbon(true); }},
        {"solid", [](TDRVGradientPanel& p) { p.SetEndColor(0x102030); }},
    };
    for (const auto& c : cases) {
        TDRVGradientPanel panel;
        panel.resize(90, 50);
        panel.SetBeginColor(0x102030);
        panel.SetEndColor(0xE0C0A0);
        c.setUp(panel);
        // Render's output is compared in Format_RGB32, so the grab is converted to that format
        // first.
        const QImage painted = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(painted, panel.Render()) << c.name;
    }
}

TEST(DRVGradientPanel, DraggingMovesTheParentAndAClickDoesNot)
{
    QWidget window;
    window.resize(300, 200);
    window.move(100, 100);
    auto* panel = new TDRVGradientPanel(&window);
    panel->setGeometry(0, 0, 300, 56);
    panel->SetMoveWho(mwParent);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // A press and release at the same point must leave the window where it was.
    const QPoint start = window.pos();
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(50, 20));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_EQ(window.pos(), start) << "a click without movement moves nothing";

    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(50, 20));
    // The drag presses at (50, 20) and releases at (80, 40). The window moves by the full (30, 20)
    // to the release point, not only by the (15, 10) of the intermediate move.
    QTest::mouseMove(panel, QPoint(65, 30));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(80, 40));
    EXPECT_EQ(window.pos(), start + QPoint(30, 20));

    // With mwNone, the same press and release moves nothing.
    panel->SetMoveWho(mwNone);
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(50, 20));
    QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(80, 40));
    EXPECT_EQ(window.pos(), start + QPoint(30, 20));
}
