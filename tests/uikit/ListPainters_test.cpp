/*
 * Checks the list and header painters by their pixels. GetPaintMode and the colour lookups are
 * read directly. Each row painter is drawn into a 60×20 image, and its top row is compared with
 * the expected border. The first gradient row is compared with a reference gradient that
 * TDRVGraphicHelper::FillGradientNormal draws from the listed end colours. Three cells flagged as
 * first, middle and last must join into one rounded frame. The header tests show a real tree view
 * with a sorted column and check its height, font, colours and separator, then measure the bold
 * sorted caption by counting dark pixels.
 */
#include "uikit/VSTHeaderPainter.h"
#include "uikit/VistaListviewPainter.h"
#include "uikit/DRVGraphicHelper.h"
#include "UiTestSupport.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace vlk::ui;
using uitest::hexAt;
using uitest::hexOf;

TEST(VistaListviewPainter, StatesChooseTheirRows)
{
    // With the second argument true, a true first argument gives vpntHoverSelected and a false one
    // gives vpntHover.
    EXPECT_EQ(TVistaListviewPainter::GetPaintMode(true, true), vpntHoverSelected);
    EXPECT_EQ(TVistaListviewPainter::GetPaintMode(false, true), vpntHover);
    // Row 2's bottom colour, channel by channel times 0.95: 0xFDF0D6 -> 0xF0E4CB.
    EXPECT_EQ(TVistaListviewPainter::GetElementColor(1, TVistaListviewPainter::Bottom, true), 0xF0E4CBu);
    EXPECT_EQ(TVistaListviewPainter::GetBorderColor(), 0xFCF2DAu);
    // Index 6 yields clNone, the value the cases below use for nothing painted.
    EXPECT_EQ(TVistaListviewPainter::GetElementColor(6, 0), clNone);

    using Paint = std::function<void(QPainter&, const QRect&)>;
    // border is the colour expected on row 0. top and bottom are handed to FillGradientNormal as
    // bottom, then top to build the reference gradient.
    const struct {
        const char* name;
        Paint paint;
        TColor border; // clNone: nothing painted
        TColor top;    // the gradient runs from top (first row) to bottom (last row)
        TColor bottom;
    } cases[] = {
        {"hot plain row", [](QPainter& p, const QRect& r) { TVistaListviewPainter::DrawVSTListItem(p, r, vpntHover, true, true, false); },
         0xFCF2DA, 0xFFFCF7, 0xFFF7EA},
        {"normal plain row", [](QPainter& p, const QRect& r) { TVistaListviewPainter::DrawVSTListItem(p, r, vpntNormal, true, true, false); },
         clNone, clNone, clNone},
        {"second palette selected", [](QPainter& p, const QRect& r) { TVistaListviewPainter::DrawAPItem(p, r, vpntNormal, true, true, true, false); },
         0xCEBBF4, 0xF6F2FF, 0xEAE0FF},
        {"second palette dark", [](QPainter& p, const QRect& r) { TVistaListviewPainter::DrawAPItem(p, r, vpntNormal, true, true, true, true); },
         TVistaListviewPainter::GetElementColor(4, 0, true), TVistaListviewPainter::GetElementColor(4, 3, true),
         TVistaListviewPainter::GetElementColor(4, 4, true)},
        {"green unselected normal", [](QPainter& p, const QRect& r) { TVistaListviewPainter::DrawSelectedItem(p, r, vpntNormal, true, true, false); },
         clNone, clNone, clNone},
        {"green hover", [](QPainter& p, const QRect& r) { TVistaListviewPainter::DrawSelectedItem(p, r, vpntHover, true, true, false); },
         0xB7FCC6, 0xC6FBCF, 0xE7FDEB},
        {"yellow selected", [](QPainter& p, const QRect& r) { TVistaListviewPainter::DrawSkippedItem(p, r, vpntNormal, true, true, true); },
         0xB7FCED, 0xCAFCF3, 0xE4FDF9},
    };
    // Each case paints into a 60×20 image; where the painter draws nothing, the pixel reads as
    // clWhite.
    for (const auto& c : cases) {
        const QImage image = uitest::paintInto(60, 20, [&](QPainter& p) { c.paint(p, QRect(0, 0, 60, 20)); });
        EXPECT_EQ(hexAt(image, 30, 0), hexOf(c.border == clNone ? clWhite : c.border)) << c.name;
        // Rows 0 and 1 are the borders; row 2 is where the gradient shows first.
        const QImage gradient = uitest::paintInto(60, 20, [&](QPainter& p) {
            // With no top colour the reference stays unpainted too, so row 2 compares blank
            // against blank.
            if (c.top != clNone)
                TDRVGraphicHelper::FillGradientNormal(p, QRect(0, 0, 60, 20), c.bottom, c.top);
        });
        // Row 2 is the only gradient row compared; the painter and the reference must agree there.
        EXPECT_EQ(hexAt(image, 30, 2), hexAt(gradient, 30, 2)) << c.name;
        // Row 0 of the reference holds the colour passed last, so FillGradientNormal runs from its
        // last colour argument at the top.
        EXPECT_EQ(hexAt(gradient, 30, 0), hexOf(c.top == clNone ? clWhite : c.top)) << c.name;
    }
}

// Three 30-wide cells are drawn side by side. The first flag is true only for the first cell and
// the second flag only for the last, so together they draw one frame across 90 pixels.
TEST(VistaListviewPainter, CellsOfOneRowCloseOneRoundedFrame)
{
    const QImage image = uitest::paintInto(90, 20, [](QPainter& p) {
        // The clWindow background is what shows through at the rounded corners.
        p.fillRect(0, 0, 90, 20, ToQColor(clWindow));
        TVistaListviewPainter::DrawVSTListItem(p, QRect(0, 0, 30, 20), vpntSelected, true, false, false);
        TVistaListviewPainter::DrawVSTListItem(p, QRect(30, 0, 30, 20), vpntSelected, false, false, false);
        TVistaListviewPainter::DrawVSTListItem(p, QRect(60, 0, 30, 20), vpntSelected, false, true, false);
    });
    // The image is scaled four times for a person to view; the checks use the unscaled image.
    uitest::saveScreenshot(image.scaled(360, 80), "list-row-cells");
    const QString window = hexOf(clWindow), outer = hexOf(0xFEDF9A), corner = hexOf(0xFEF3D9);
    // The top and bottom rows carry the outer colour across all three cells, including the seams
    // at x = 30 and x = 60.
    for (int x : {1, 15, 30, 45, 60, 88}) {
        EXPECT_EQ(hexAt(image, x, 0), outer) << "top at " << x;
        EXPECT_EQ(hexAt(image, x, 19), outer) << "bottom at " << x;
    }
    // The four outer corners stay background, which is what rounds the frame.
    for (const QPoint& p : {QPoint(0, 0), QPoint(0, 19), QPoint(89, 0), QPoint(89, 19)})
        EXPECT_EQ(hexAt(image, p.x(), p.y()), window) << "rounded corner " << p.x() << "," << p.y();
    // The side edges appear only at the outer ends, x = 0 and x = 89, not at the cell seams.
    EXPECT_EQ(hexAt(image, 0, 10), outer);
    EXPECT_EQ(hexAt(image, 89, 10), outer);
    // The pixels one step inside the first cell's top-left corner and the last cell's bottom-right
    // corner take the corner colour.
    EXPECT_EQ(hexAt(image, 1, 1), corner);
    EXPECT_EQ(hexAt(image, 88, 18), corner);
    // Row 1 at x = 45 sits in the middle cell, which has neither end flag yet still draws the
    // inner line.
    EXPECT_EQ(hexAt(image, 45, 1), hexOf(0xFEFCF7)) << "inner line runs through the middle cell";

    // A lone cell with both flags true, in hover mode, gets all four corners rounded.
    const QImage single = uitest::paintInto(30, 20, [](QPainter& p) {
        p.fillRect(0, 0, 30, 20, ToQColor(clWindow));
        TVistaListviewPainter::DrawVSTListItem(p, QRect(0, 0, 30, 20), vpntHover, true, true, true);
    });
    for (const QPoint& p : {QPoint(0, 0), QPoint(0, 19), QPoint(29, 0), QPoint(29, 19)})
        EXPECT_EQ(hexAt(single, p.x(), p.y()), window) << "single cell corner " << p.x() << "," << p.y();
}

TEST(VSTHeaderPainter, NormalAndSortedColumnsAndTheSeparator)
{
    QStandardItemModel model(3, 3);
    model.setHorizontalHeaderLabels({"Artist", "Title", "Album"});
    QTreeView tree;
    tree.setModel(&model);
    // PrepareColumns is applied before sorting is enabled and the tree is shown; the height and
    // font checks below depend on it.
    TVSTHeaderPainter::PrepareColumns(&tree);
    tree.setSortingEnabled(true);
    tree.header()->setSortIndicator(1, Qt::AscendingOrder);
    tree.header()->resizeSection(0, 100);
    tree.header()->resizeSection(1, 100);
    tree.resize(400, 200);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    EXPECT_EQ(tree.header()->height(), 20);
    EXPECT_EQ(tree.header()->font().family(), "Tahoma");
    const QImage header = uitest::grabbed(*tree.header(), "tree-header");
    // Adding 50 picks the middle of each 100-wide section.
    const int normalX = tree.header()->sectionViewportPosition(0) + 50;
    const int sortedX = tree.header()->sectionViewportPosition(1) + 50;
    EXPECT_EQ(hexAt(header, normalX, 0), "#FFFFFF");
    EXPECT_EQ(hexAt(header, normalX, 19), "#DFDFDF");
    // sortedX - 40 is 10 pixels into the sorted section; its rows 1 and 18 differ from a normal
    // section's rows 0 and 19.
    EXPECT_EQ(hexAt(header, sortedX - 40, 1), "#EAEAEA");
    EXPECT_EQ(hexAt(header, sortedX - 40, 18), "#B1B1B1");
    // right is section 0's right edge; the columns right - 1 and right - 2 hold the separator's
    // two lines.
    const int right = tree.header()->sectionViewportPosition(0) + 100;
    EXPECT_EQ(hexAt(header, right - 1, 1), "#C5C5C5");
    EXPECT_EQ(hexAt(header, right - 1, 18), "#AEAEAE");
    EXPECT_EQ(hexAt(header, right - 2, 1), "#FFFFFF");
    EXPECT_EQ(hexAt(header, right - 2, 18), "#E8E8E8");
}

TEST(VSTHeaderPainter, SortedCaptionIsBold)
{
    const QImage regular = uitest::paintInto(80, 20, [](QPainter& p) {
        // AdvancedHeaderDraw returns the sorted flag it was given: false here and true below.
        EXPECT_FALSE(TVSTHeaderPainter::AdvancedHeaderDraw(p, QRect(0, 0, 80, 20), false));
    });
    const QImage sorted = uitest::paintInto(80, 20, [](QPainter& p) {
        EXPECT_TRUE(TVSTHeaderPainter::AdvancedHeaderDraw(p, QRect(0, 0, 80, 20), true));
    });
    // Even the sorted look leaves row 0 white.
    EXPECT_EQ(hexAt(sorted, 40, 0), "#FFFFFF") << "the sorted column leaves its first row";
    EXPECT_EQ(hexAt(regular, 40, 0), "#FFFFFF");
    EXPECT_EQ(hexAt(regular, 40, 19), "#DFDFDF");

    // Bold text covers more pixels than regular text of the same caption.
    QStandardItemModel model(1, 2);
    model.setHorizontalHeaderLabels({"WWWW", "WWWW"});
    QTreeView tree;
    tree.setModel(&model);
    TVSTHeaderPainter::PrepareColumns(&tree);
    tree.setSortingEnabled(true);
    tree.header()->setSortIndicator(1, Qt::AscendingOrder);
    tree.resize(400, 100);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    // Grabs the header again on each call and counts pixels with lightness under 100 in a 60×16
    // box at the section's left, rows 2 to 17.
    auto darkIn = [&](int section) {
        const QImage image = tree.header()->grab().toImage();
        const int x0 = tree.header()->sectionViewportPosition(section);
        int dark = 0;
        for (int x = x0; x < x0 + 60; ++x)
            for (int y = 2; y < 18; ++y)
                dark += image.pixelColor(x, y).lightness() < 100;
        return dark;
    };
    // Both sections show the same "WWWW" caption, so only the weight can make their counts differ.
    const int regularInk = darkIn(0), boldInk = darkIn(1);
    EXPECT_GT(boldInk, regularInk);
    // Moving the indicator to column 0 reverses the counts on a fresh grab.
    tree.header()->setSortIndicator(0, Qt::AscendingOrder);
    EXPECT_GT(darkIn(0), darkIn(1)) << "the new sorted column turns bold, the old one regular";
}
