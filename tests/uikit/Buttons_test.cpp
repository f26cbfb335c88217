/*
 * Tests for two button widgets. For TDRVBitBtn they check the drop-down mark, where its menu
 * opens, click counting, and where the caption starts under the Fusion and Windows styles. For
 * TDRVBitmapButton they check its strip of eight 18-pixel frames: which frame a two-state or
 * disabled button shows, groups that keep one button down, auto-repeat ending on release, and the
 * strips MakeStrip builds. Pixel checks read grabbed images through hexAt. Interaction checks send
 * QTest mouse events to shown windows, after waiting for them to be exposed.
 */
#include "uikit/DRVBitBtn.h"
#include "uikit/DRVBitmapButton.h"
#include "uikit/ImageList.h"
#include "UiTestSupport.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <gtest/gtest.h>

using namespace vlk::ui;
using uitest::hexAt;

namespace {

// The leftmost column holding caption ink, inside the button's frame.
int leftmostInk(const QImage& AImage)
{
    // Scans columns 2 to width - 3, each over the eight rows around the middle, and returns the
    // first column holding a pixel darker than lightness 90, or -1 if there is none. For a 30-high
    // image the rows are 11 to 18.
    for (int x = 2; x < AImage.width() - 2; ++x)
        for (int y = AImage.height() / 2 - 4; y < AImage.height() / 2 + 4; ++y)
            if (AImage.pixelColor(x, y).lightness() < 90)
                return x;
    return -1;
}

// 8 frames of 18 rows, each frame a solid grey of 10 * frame index, so a row tells its frame.
QImage eightFrameStrip()
{
    // The strip is 18 wide and 8 * 18 = 144 high. Frame f fills rows 18f to 18f + 17 with grey
    // 10f, so frame 5 reads (50, 50, 50).
    QImage strip(18, 144, QImage::Format_RGB32);
    for (int frame = 0; frame < 8; ++frame)
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 18; ++x)
                strip.setPixelColor(x, frame * 18 + y, QColor(10 * frame, 10 * frame, 10 * frame));
    return strip;
}

} // namespace

TEST(DRVBitBtn, DropDownMarkAndMenuBelowTheLowerLeftCorner)
{
    QWidget window;
    window.move(50, 50);
    auto* button = new TDRVBitBtn(&window);
    button->setText("Split");
    button->setGeometry(10, 10, 100, 30);
    QMenu menu;
    menu.addAction("First");
    button->SetDropDownMenu(&menu);
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage image = uitest::grabbed(*button, "bit-button-dropdown");
    // The mark's centre is at x = 100 - 10 = 90 and y = (30 - 3) / 2 = 13. The four points trace a
    // downward arrow: the top row reaches from x - 2 to x + 2 at y - 1, and the tip narrows to x
    // at y and y + 1. The pixel (x - 1, y + 1) beside the tip must stay unpainted.
    const int x = 100 - 10, y = (30 - 3) / 2;
    const QString ink = uitest::hexOf(clWindowText);
    for (const QPoint& p : {QPoint(x - 2, y - 1), QPoint(x + 2, y - 1), QPoint(x, y), QPoint(x, y + 1)})
        EXPECT_EQ(hexAt(image, p.x(), p.y()), ink) << p.x() << "," << p.y();
    EXPECT_NE(hexAt(image, x - 1, y + 1), ink);

    QSignalSpy clicks(button, &QAbstractButton::clicked);
    // A click at (20, 15), left of the mark, both counts as a click and opens the menu.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_EQ(clicks.count(), 1);
    ASSERT_TRUE(menu.isVisible());
    // The button is 30 high, so the menu's top-left must sit at the button's lower-left corner in
    // screen coordinates.
    EXPECT_EQ(menu.geometry().topLeft(), button->mapToGlobal(QPoint(0, 30)));
    menu.hide();

    // The press starts on the button, but the release comes at x = 300, past its 100-pixel width.
    // That must give neither a click nor the menu.
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 15));
    QTest::mouseMove(button, QPoint(300, 15));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(300, 15));
    EXPECT_EQ(clicks.count(), 1) << "released off the button: no click";
    EXPECT_FALSE(menu.isVisible());
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_EQ(clicks.count(), 2) << "the next click counts again";
    menu.hide();
}

TEST(DRVBitBtn, CaptionStartsAtThreeWithoutAnImageInBothLooks)
{
    // The current style is saved and put back at the end, so later tests run under the style they
    // started with.
    const QString before = QApplication::style()->name();
    for (const char* styleName : {"Fusion", "Windows"}) {
        QApplication::setStyle(QStyleFactory::create(styleName));
        TImageList images(16, 16, 1);
        QImage red(16, 16, QImage::Format_ARGB32);
        red.fill(Qt::red);
        images.SetImage(0, red);
        TDRVBitBtn plain;
        plain.setText("Caption");
        plain.SetTextAlignment(taLeft);
        plain.resize(120, 30);
        const QImage withoutImage = uitest::grabbed(plain, QStringLiteral("bit-button-plain-%1").arg(styleName));
        // With left alignment and no image, the caption's first ink must fall between columns 3
        // and 8 in both styles.
        const int ink = leftmostInk(withoutImage);
        EXPECT_GE(ink, 3) << styleName;
        EXPECT_LE(ink, 8) << styleName;

        TDRVBitBtn pictured;
        pictured.setText("Caption");
        pictured.SetTextAlignment(taLeft);
        pictured.SetImageList(&images);
        pictured.SetImageIndex(0);
        pictured.resize(120, 30);
        const QImage withImage = uitest::grabbed(pictured, QStringLiteral("bit-button-image-%1").arg(styleName));
        // Column (30 - 16) / 2 + 1 + 8 = 16 on row 15 lies halfway into the image when it starts
        // at column 8. That pixel must be pure red.
        EXPECT_EQ(hexAt(withImage, (30 - 16) / 2 + 1 + 8, 15), "#FF0000") << styleName;
    }
    QApplication::setStyle(QStyleFactory::create(before));
}

TEST(DRVBitmapButton, TwoStateClickShowsTheCheckedNormalFrame)
{
    QWidget window;
    window.move(300, 300);
    auto* button = new TDRVBitmapButton(&window);
    button->SetTwoState(true);
    button->SetPicture(eightFrameStrip());
    // SetPicture sizes the button to one frame: 18 wide and 144 / 8 = 18 high.
    EXPECT_EQ(button->size(), QSize(18, 18));
    window.resize(100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicks(button, &TDRVBitmapButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(button->Checked());
    // A checked button at rest shows frame 5, at y = 5 * 18 = 90. That frame is grey 10 * 5 = 50,
    // which the grab confirms.
    EXPECT_EQ(button->FrameRect(), QRect(0, 90, 18, 18));
    EXPECT_EQ(button->grab().toImage().pixelColor(5, 5), QColor(50, 50, 50));

    button->setEnabled(false);
    // Frames 4 to 7 are the checked set. Disabled while checked gives frame 4, at y = 4 * 18 = 72.
    EXPECT_EQ(button->FrameRect(), QRect(0, 72, 18, 18)) << "disabled: frame 0 of the checked set";
}

TEST(DRVBitmapButton, GroupsKeepOneButtonDown)
{
    QWidget window;
    auto* first = new TDRVBitmapButton(&window);
    auto* second = new TDRVBitmapButton(&window);
    auto* alone = new TDRVBitmapButton(&window);
    second->move(30, 0);
    // SetDown is made before any group index is set, so Down stays false.
    alone->SetDown(true);
    EXPECT_FALSE(alone->Down()) << "without a group Down has no effect";
    first->SetGroupIndex(1);
    second->SetGroupIndex(1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(first->Down());
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(second->Down());
    EXPECT_FALSE(first->Down()) << "the other button of the group goes up";
    // A click on the button that is already down leaves it down while AllowAllUp is off.
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(second->Down()) << "without AllowAllUp the down button stays down";

    second->SetAllowAllUp(true);
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(second->Down());
    // AllowAllUp is set on the second button only, yet the first reports it too.
    EXPECT_TRUE(first->AllowAllUp()) << "the group shares AllowAllUp";
}

TEST(DRVBitmapButton, ReleaseEndsAutoRepeat)
{
    QWidget window;
    auto* button = new TDRVBitmapButton(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicks(button, &TDRVBitmapButton::clicked);
    button->SetCanRepeat(true);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    // Waits up to 2000 ms for at least two clicks while the button is held.
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks.count() >= 2; }, 2000)) << "held down, it repeats";
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(5, 5));
    // The release also clears CanRepeat, so the flag must be set again before the next press
    // repeats.
    EXPECT_FALSE(button->CanRepeat());
    const int afterRelease = clicks.count();
    // No new clicks within 200 ms shows the repeating stopped with the release.
    QTest::qWait(200);
    EXPECT_EQ(clicks.count(), afterRelease);
}

TEST(DRVBitmapButton, StripFromSmallImagesHasAFramePerStateAndKeepsItsSizeInALayout)
{
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    // Each 16-pixel image gets a one-pixel margin on each side, giving 18 x 18 frames. Two images
    // give eight frames, 144 rows.
    const QImage strip = TDRVBitmapButton::MakeStrip(red, blue);
    ASSERT_EQ(strip.size(), QSize(18, 8 * 18));
    auto at = [&](int AFrame, int x, int y) { return strip.pixelColor(x, AFrame * 18 + y); };
    // In the unchecked set, frame 0 is disabled, 1 normal, 2 hot and 3 pressed. The checked set 4
    // to 7 follows the same order, so frame 5 is checked normal.
    EXPECT_EQ(at(1, 9, 9), QColor(Qt::red)) << "normal";
    EXPECT_EQ(at(2, 9, 9), QColor(Qt::red)) << "hot";
    EXPECT_EQ(at(5, 9, 9), QColor(Qt::blue)) << "checked";
    const QColor disabled = at(0, 9, 9);
    EXPECT_EQ(disabled.red(), disabled.green()) << "greyed";
    EXPECT_EQ(disabled.green(), disabled.blue()) << "greyed";
    // In the pressed frame the image starts at (2, 2), so (1, 1) is no longer red.
    EXPECT_EQ(at(1, 1, 1), QColor(Qt::red)) << "the image starts one pixel in";
    EXPECT_NE(at(3, 1, 1), QColor(Qt::red)) << "pressed, it moves one pixel further";
    EXPECT_EQ(at(3, 2, 2), QColor(Qt::red));
    EXPECT_NE(at(2, 0, 9), at(1, 0, 9)) << "the hot frame has its own border";
    // With only one image there is no checked set, leaving four frames: 4 * 18 = 72 rows.
    EXPECT_EQ(TDRVBitmapButton::MakeStrip(red).height(), 4 * 18);

    QWidget strip_parent;
    auto* layout = new QHBoxLayout(&strip_parent);
    auto* button = new TDRVBitmapButton(&strip_parent);
    button->SetTwoState(true);
    button->SetPicture(strip);
    layout->addWidget(button);
    layout->addStretch(1);
    strip_parent.resize(200, 60);
    strip_parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip_parent));
    // The layout has a stretch and a 60-high parent, yet the button keeps the 18 x 18 size of one
    // frame.
    EXPECT_EQ(button->size(), QSize(18, 18));
}
