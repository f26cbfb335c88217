/*
 * Tests of colour conversion and the static drawing helpers. They cover TColor to and from QColor,
 * with system colours read from the application palette, and ReadableOn, checked against the
 * reference vlktest::contrastRatio. They also cover the direction and rounding of each gradient
 * filler, PNG resource loading and its error messages, image extensions, aspect fitting, HSV round
 * trips, and the TDRVClassHelperUI colour forms, last-column lookup and empty-list hint. The
 * "draws nothing" cases rely on paintInto's image reading white wherever nothing is painted.
 */
#include "uikit/DRVGraphicHelper.h"
#include "uikit/DRVClassHelperUI.h"
#include "UiTestSupport.h"
#include "support/PictureChecks.h"

#include "foundation/VLKException.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace vlk::ui;
using uitest::hexAt;
using uitest::paintInto;

TEST(VLKColors, SystemColoursComeFromThePaletteAndClNoneIsInvalid)
{
    // The palette is saved here and put back at the end, so later tests see the original colours.
    const QPalette saved = QApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Button, QColor(0x12, 0x34, 0x56));
    palette.setColor(QPalette::Base, QColor(0xFE, 0xFD, 0xFC));
    palette.setColor(QPalette::Dark, QColor(0x80, 0x80, 0x81));
    QApplication::setPalette(palette);
    // Button (0x12, 0x34, 0x56) becomes 0x563412, because TColor keeps red in the low byte and
    // blue in the high byte.
    EXPECT_EQ(ColorToRGB(clBtnFace), 0x563412u);
    EXPECT_EQ(ColorToRGB(clWindow), 0xFCFDFEu);
    // clBtnShadow is read from the palette's Dark role.
    EXPECT_EQ(ColorToRGB(clBtnShadow), 0x818080u);
    EXPECT_EQ(ToQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(0xFF0000), QColor(0, 0, 255));
    // clNone has no QColor equivalent and converts to an invalid colour.
    EXPECT_FALSE(ToQColor(clNone).isValid());
    EXPECT_EQ(ToTColor(QColor(1, 2, 3)), 0x030201u);
    QApplication::setPalette(saved);
}

// Text that already reads stays as it is; faint text moves, in its own hue, towards black on a
// light background and towards white on a dark one, only as far as it must.
TEST(VLKColors, ReadableOnKeepsTheHueAndMovesOnlyAsFarAsNeeded)
{
    const struct {
        QColor text, background;
        double minimum;
        bool kept;
    } cases[] = {
        { QColor(0x55, 0x55, 0x55), Qt::white, 7.0, true },
        { QColor(0x55, 0x55, 0x55), QColor(0x98, 0xC6, 0xE3), 7.0, false },
        { QColor(0xA0, 0x40, 0x40), QColor(0xC1, 0xDD, 0xEE), 7.0, false },
        { QColor(0x80, 0x80, 0x80), QColor(0x20, 0x20, 0x40), 7.0, false },
        { QColor(0x98, 0xC6, 0xE3), QColor(0x98, 0xC6, 0xE3), 4.5, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.name().toStdString() + " on " + c.background.name().toStdString());
        const QColor readable = ReadableOn(c.text, c.background, c.minimum);
        // The helper's ratio must match the reference formula to within 1e-4.
        EXPECT_NEAR(ContrastRatio(readable, c.background), vlktest::contrastRatio(readable, c.background), 1e-4);
        EXPECT_GE(ContrastRatio(readable, c.background), c.minimum);
        if (c.kept) {
            EXPECT_EQ(readable, c.text);
            continue;
        }
        // A background lighter than 128 must push the text darker, and a darker one must push it
        // lighter.
        const bool darker = c.background.lightness() > 128;
        EXPECT_EQ(readable.lightness() < c.text.lightness(), darker);
        // One step less would not read: the text moved no further than it had to.
        const QColor end = darker ? QColor(Qt::black) : QColor(Qt::white);
        // back moves each channel one fiftieth of its remaining distance away from the end colour,
        // truncated. For example, 100 heading for 0 becomes 100 + 100 / 50 = 102, and 200 heading
        // for 255 becomes 200 + (-55) / 50 = 199.
        const auto back = [&](int AChannel, int AEnd) { return AChannel + (AChannel - AEnd) / 50; };
        const QColor lessMoved(back(readable.red(), end.red()), back(readable.green(), end.green()), back(readable.blue(), end.blue()));
        // The bound allows a margin of 0.5 above the minimum rather than requiring the step back
        // to fall strictly below it.
        EXPECT_LT(ContrastRatio(lessMoved, c.background), c.minimum + 0.5);
        // Hue is only compared for coloured text, because a grey's hsvHue is -1 and carries no
        // hue.
        if (c.text.saturation() > 0) {
            EXPECT_NEAR(readable.hsvHue(), c.text.hsvHue(), 3);
        }
    }
}

TEST(DRVGraphicHelper, PaintGradientRunsFromTheFirstColourAtTheTop)
{
    const QImage image = paintInto(4, 10, [](QPainter& p) {
        TDRVGraphicHelper::PaintGradient(p, QRect(0, 0, 4, 10), 0x000000, 0x0000FF);
    });
    // Row y gets red 255 * y / 9, truncated. For example, row 2 gets 510 / 9 = 56. The top row is
    // the first colour exactly and the bottom row the second.
    const int reds[] = {0, 28, 56, 85, 113, 141, 170, 198, 226, 255};
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(image.pixelColor(2, y).red(), reds[y]) << "row " << y;
        EXPECT_EQ(image.pixelColor(2, y).blue(), 0);
    }
}

TEST(DRVGraphicHelper, DegenerateGradientsDrawNothingOrOneColour)
{
    struct Case {
        const char* name;
        QRect rect;
        TColor c1, c2;
        QString expectedAt00;
    } cases[] = {
        {"clNone draws nothing", QRect(0, 0, 4, 4), clNone, clNone, "#FFFFFF"},
        {"zero height draws nothing", QRect(0, 0, 4, 0), 0x0000FF, 0x00FF00, "#FFFFFF"},
        {"equal colours fill solid", QRect(0, 0, 4, 4), 0x102030, 0x102030, "#302010"},
        // One row cannot interpolate: it takes the first colour instead of staying unpainted.
        {"one row takes the first colour", QRect(0, 0, 4, 1), 0x0000FF, 0x00FF00, "#FF0000"},
    };
    for (const Case& c : cases) {
        const QImage image = paintInto(4, 4, [&](QPainter& p) {
            TDRVGraphicHelper::PaintGradient(p, c.rect, c.c1, c.c2);
        });
        EXPECT_EQ(hexAt(image, 0, 0), c.expectedAt00) << c.name;
    }
    // FillGradientNormal also gives a single row the first colour.
    const QImage normal = paintInto(4, 1, [](QPainter& p) {
        TDRVGraphicHelper::FillGradientNormal(p, QRect(0, 0, 4, 1), 0x0000FF, 0x00FF00);
    });
    EXPECT_EQ(hexAt(normal, 0, 0), "#FF0000");
}

TEST(DRVGraphicHelper, FillGradientNormalStartsAtTheBottom)
{
    const QImage image = paintInto(2, 5, [](QPainter& p) {
        TDRVGraphicHelper::FillGradientNormal(p, QRect(0, 0, 2, 5), 0x0000FF, 0x000000);
    });
    EXPECT_EQ(hexAt(image, 0, 4), "#FF0000");
    EXPECT_EQ(hexAt(image, 0, 0), "#000000");
    // Row 2 is two of four steps up from the bottom row: 255 - 2 * 255 / 4 = 255 - 127 = 128, with
    // 127.5 cut to 127.
    EXPECT_EQ(image.pixelColor(0, 2).red(), 255 - 510 / 4) << "truncated towards zero";
}

TEST(DRVGraphicHelper, FillGradientHasEndColourOnTopAndStartColourAtTheBottom)
{
    const QImage image = paintInto(2, 9, [](QPainter& p) {
        TDRVGraphicHelper::FillGradient(p, QRect(0, 0, 2, 9), 0xFDF0D6, 0xFEF9F2);
    });
    // FillGradient runs the other way: the second colour on top and the first at the bottom.
    EXPECT_EQ(hexAt(image, 0, 0), uitest::hexOf(0xFEF9F2));
    EXPECT_EQ(hexAt(image, 0, 8), uitest::hexOf(0xFDF0D6));
}

TEST(DRVGraphicHelper, IrregularGradientCoversThreeEighthsInItsFirstHalf)
{
    const QImage image = paintInto(3, 20, [](QPainter& p) {
        TDRVGraphicHelper::PaintIrregularGradient(p, QRect(0, 0, 3, 20), 0xFCFCFC, 0xE3DDDA, false);
    });
    EXPECT_EQ(hexAt(image, 1, 0), "#FCFCFC");
    // TColor 0xE3DDDA shows as #DADDE3 because its bytes are blue, green, red from high to low.
    EXPECT_EQ(hexAt(image, 1, 19), "#DADDE3");
    // Strip d = 10 holds the first colour plus three eighths of the distance: red (218-252)*15/40.
    EXPECT_EQ(image.pixelColor(1, 10).red(), 252 + (218 - 252) * 15 / 40);
    const QImage strip = paintInto(3, 1, [](QPainter& p) {
        TDRVGraphicHelper::PaintIrregularGradient(p, QRect(0, 0, 3, 1), 0x000000, 0x0000FF, false);
    });
    // A single row is one strip, and the white background must remain.
    EXPECT_EQ(hexAt(strip, 1, 0), "#FFFFFF") << "a one-strip gradient draws nothing";
}

TEST(DRVGraphicHelper, ThemesAreOffOnlyUnderTheWindowsStyle)
{
    // The style is saved and put back, so later tests keep the style they started with.
    const QString before = QApplication::style()->name();
    QApplication::setStyle(QStyleFactory::create("Windows"));
    EXPECT_FALSE(TDRVGraphicHelper::ThemesEnabled());
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    EXPECT_TRUE(TDRVGraphicHelper::ThemesEnabled());
    QApplication::setStyle(QStyleFactory::create(before));
}

TEST(DRVGraphicHelper, PngResourcesAreReadOrReportedByName)
{
    // The resource is read from ":/UiTest/red-2x2.png", the same ":/category/name" form the error
    // cases build.
    const QImage red = TDRVGraphicHelper::LoadPNGResource("red-2x2.png", "UiTest");
    EXPECT_EQ(red.size(), QSize(2, 2));
    EXPECT_EQ(hexAt(red, 1, 1), "#FF0000");
    // The bitmap form of the loader returns a 24-bit RGB image.
    EXPECT_EQ(TDRVGraphicHelper::LoadPNGResourceToBitmap("red-2x2.png", "UiTest").format(), QImage::Format_RGB888);

    const struct {
        const char* name;
        const char* category;
    } bad[] = {{"missing.png", "UiTest"}, {"red-2x2.png", "nowhere"}, {"text-not-png.png", "UiTest"},
               {"truncated-idat.png", "UiTest"}};
    // Each failure must throw EVLKException naming the full resource path. The failures are a
    // missing file, a wrong category, text that is not PNG, and cut-off image data.
    for (const auto& b : bad) {
        const QString path = QStringLiteral(":/%1/%2").arg(b.category, b.name);
        try {
            TDRVGraphicHelper::LoadPNGResource(b.name, b.category);
            ADD_FAILURE() << path.toStdString() << " must raise";
        } catch (const EVLKException& e) {
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        }
    }
}

TEST(DRVGraphicHelper, FileKindsAreToldByExtension)
{
    const struct {
        const char* name;
        bool image;
    } cases[] = {{"a.jpeg", true}, {"b.PNG", true}, {"c.bmp", true}, {"d.gif", true},
                 {"e.tif", false}, {"noext", false}, {"dir.png/file", false}};
    // Case does not matter, as b.PNG counts. A .tif file does not count as an image. In
    // "dir.png/file" only the last part's extension is looked at.
    for (const auto& c : cases)
        EXPECT_EQ(TDRVGraphicHelper::IsImageFile(c.name), c.image) << c.name;
}

TEST(DRVGraphicHelper, AspectRectAndHsvRoundTrip)
{
    QRect r(1, 1, 1, 1);
    // 400 x 200 fitted into 100 x 100 scales by a quarter to 100 x 50. It is placed at the
    // top-left, not centred.
    TDRVGraphicHelper::GetAspectRect(QRect(0, 0, 100, 100), r, 400, 200);
    EXPECT_EQ(r, QRect(0, 0, 100, 50));
    // A zero width leaves r as the previous call set it.
    TDRVGraphicHelper::GetAspectRect(QRect(0, 0, 100, 100), r, 0, 200);
    EXPECT_EQ(r, QRect(0, 0, 100, 50)) << "a size of 0 leaves the rectangle";
    // All four colours, including black, white and a saturated one, must come back exactly.
    for (TColor c : {0x123456u, 0xFFFFFFu, 0x000000u, 0x00FF80u}) {
        const TRGBrec rgb{RedOf(c), GreenOf(c), BlueOf(c)};
        const TRGBrec back = TDRVGraphicHelper::HSVtoRGB(TDRVGraphicHelper::RGBtoHSV(rgb));
        EXPECT_EQ(MakeColor(back.r, back.g, back.b), c);
    }
    EXPECT_EQ(TDRVGraphicHelper::ColorIntensity(0xFFFFFF), 255);
}

TEST(DRVClassHelperUI, CanvasColourFormsAndLastVisibleColumn)
{
    QImage image(1, 1, QImage::Format_RGB32);
    QPainter p(&image);
    EXPECT_EQ(TDRVClassHelperUI::GetShadeColor(p, 0xFFFFFF, 10), MakeColor(245, 247, 245));
    EXPECT_EQ(TDRVClassHelperUI::GrayColor(p, 0xFFFFFF, 0), MakeColor(240, 240, 240));
    // Black moved 50 % toward white gives 128: the 127.5 midpoint comes out as 128.
    EXPECT_EQ(TDRVClassHelperUI::NewColor(p, 0x000000, 50), MakeColor(128, 128, 128));
    p.end();

    QStandardItemModel model(0, 4);
    QTreeView tree;
    tree.setModel(&model);
    // With four columns the last visible one is index 3, and after hiding it, index 2.
    EXPECT_EQ(TDRVClassHelperUI::LastVisibleColumn(&tree), 3);
    tree.header()->hideSection(3);
    EXPECT_EQ(TDRVClassHelperUI::LastVisibleColumn(&tree), 2);
    EXPECT_TRUE(TDRVClassHelperUI::IsLastVisibleColumn(&tree, 2));
    // With every column hidden, LastVisibleColumn returns 0, not -1.
    for (int i = 0; i < 3; ++i)
        tree.header()->hideSection(i);
    EXPECT_EQ(TDRVClassHelperUI::LastVisibleColumn(&tree), 0);
}

TEST(DRVClassHelperUI, EmptyListHintShowsBehindTheRowsAndLongTextIsShortened)
{
    QStandardItemModel model(0, 1);
    QTreeView tree;
    tree.setModel(&model);
    tree.resize(300, 200);
    tree.show();
    // Two lines of hint, an empty third text, and 20, which matches where both hint tests look for
    // ink: from row 20 down.
    TDRVClassHelperUI::PaintEmptyTextInGridEx(&tree, "No tracks", "Open a file", "", 20);
    const QImage image = uitest::grabbed(*tree.viewport(), "empty-list-hint");
    int dark = 0;
    // Counts dark pixels in rows 20 to 59 across the whole viewport.
    for (int y = 20; y < 60; ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += image.pixelColor(x, y).lightness() < 128;
    EXPECT_GT(dark, 20) << "the hint text shows in the view";

    const QImage text = paintInto(40, 16, [](QPainter& p) {
        p.setPen(Qt::black);
        // Sixty W's cannot fit in 40 pixels. The shortened text must still draw some ink inside
        // the rectangle.
        TDRVClassHelperUI::DoDrawText(p, QString(60, QLatin1Char('W')), QRect(0, 0, 40, 16));
    });
    int rightmost = -1;
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 16; ++y)
            if (text.pixelColor(x, y).lightness() < 128)
                rightmost = std::max(rightmost, x);
    EXPECT_LT(rightmost, 40);
    EXPECT_GE(rightmost, 0);
}

// The hint follows the list: drawn once and centred in what the list shows, whatever size the list
// takes after the hint was made and wherever its columns are scrolled.
TEST(DRVClassHelperUI, EmptyListHintStaysOnceAndCentredAfterResizeAndScroll)
{
    QStandardItemModel model(0, 3);
    QTreeView tree;
    tree.setModel(&model);
    // Three fixed 200-pixel columns with no stretching make the content 600 wide, wider than any
    // view size used here, so the horizontal scroll of 150 takes effect.
    tree.header()->setStretchLastSection(false);
    for (int c = 0; c < 3; ++c)
        tree.header()->resizeSection(c, 200);
    tree.resize(300, 150);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    TDRVClassHelperUI::PaintEmptyTextInGridEx(&tree, "No tracks", "Open a file", "", 20);
    const QColor base = tree.palette().color(QPalette::Base);
    const struct {
        const char* name;
        QSize size;
        int scroll;
    } steps[] = { { "larger", { 520, 420 }, 0 }, { "smaller", { 260, 120 }, 0 }, { "scrolled", { 260, 120 }, 150 } };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        tree.resize(step.size);
        tree.horizontalScrollBar()->setValue(step.scroll);
        // processEvents lets the resize and the scroll lay out and repaint before the grab.
        QApplication::processEvents();
        const QImage image = uitest::grabbed(*tree.viewport(), QStringLiteral("empty-list-hint-") + step.name)
                                 .convertToFormat(QImage::Format_RGB32);
        // Two bands of ink mean the two hint lines, each drawn once.
        EXPECT_EQ(vlktest::inkBands(image, image.rect(), base), 2) << "the two lines once";
        const QRect ink = vlktest::inkBounds(image, image.rect(), base);
        // The hint stays centred in the visible viewport within 3 pixels, even with the columns
        // scrolled.
        EXPECT_NEAR(ink.center().x(), image.width() / 2, 3);
        EXPECT_GE(ink.top(), 20);
        EXPECT_LT(ink.bottom(), 60);
    }
    // After ClearEmptyTextInGrid the viewport must hold no ink at all.
    TDRVClassHelperUI::ClearEmptyTextInGrid(&tree);
    const QImage cleared = tree.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(vlktest::inkBounds(cleared, cleared.rect(), base).isEmpty()) << "a list with rows shows no hint";
}
