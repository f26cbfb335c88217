/*
 * Checks TImageList's lazy image sources and the drawings registered with TResourceDataModule. A
 * source is stored on registration and drawn when a slot is first read, then scaled to the list's
 * size and reused. Plain SetImage calls override pending sources, and setting a source past the
 * end grows the list. RegisterDrawing puts a painter function into the module's small PNG list and
 * its slot icon.
 */
#include "uikit/ImageList.h"
#include "uikit/ResourceDataModule.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Builds an ARGB32 image of one flat colour.
QImage filled(int AWidth, int AHeight, Qt::GlobalColor AColour)
{
    QImage image(AWidth, AHeight, QImage::Format_ARGB32);
    image.fill(AColour);
    return image;
}

} // namespace

TEST(ImageList, ASourceIsDrawnOnceAtItsFirstUseAndFittedToTheList)
{
    // The third argument is the slot count: a list built with 2 reports Count() 2 below, and every
    // image comes out 16×16.
    TImageList list(16, 16, 3);
    int drawn = 0;
    // The source draws 32×32, so Image(1) must scale it down to the list's 16×16.
    list.SetImageSource(1, [&] { ++drawn; return filled(32, 32, Qt::red); }, QStringLiteral("red"));
    EXPECT_EQ(drawn, 0) << "registering draws nothing";
    EXPECT_EQ(list.Name(1), QStringLiteral("red"));

    const QImage first = list.Image(1);
    EXPECT_EQ(first.size(), QSize(16, 16));
    EXPECT_EQ(first.format(), QImage::Format_ARGB32);
    EXPECT_EQ(first.pixelColor(8, 8), QColor(Qt::red));
    // A second Image call and a Draw both reuse the first result, so drawn stays 1.
    list.Image(1);
    QImage target(16, 16, QImage::Format_ARGB32);
    QPainter painter(&target);
    list.Draw(painter, 0, 0, 1, false);
    EXPECT_EQ(drawn, 1);
}

TEST(ImageList, EmptySlotsAndReplacedSourcesGiveTheRightPicture)
{
    TImageList list(16, 16, 2);
    EXPECT_EQ(list.Image(0).pixelColor(3, 3).alpha(), 0) << "a slot never given an image is transparent";
    // Index 7 on a two-slot list still yields a 16×16 image, and Count stays 2.
    EXPECT_EQ(list.Image(7).size(), QSize(16, 16)) << "beyond the end: a transparent image";
    EXPECT_EQ(list.Count(), 2);

    int drawn = 0;
    list.SetImageSource(0, [&] { ++drawn; return filled(16, 16, Qt::red); });
    // A SetImage on the same slot drops the pending source before it ever runs, so drawn stays 0.
    list.SetImage(0, filled(16, 16, Qt::blue));
    EXPECT_EQ(list.Image(0).pixelColor(1, 1), QColor(Qt::blue)) << "a later image wins over a pending drawing";
    EXPECT_EQ(drawn, 0);

    // A null image with a name changes only the name and keeps the blue picture.
    list.SetImage(0, QImage(), QStringLiteral("renamed"));
    EXPECT_EQ(list.Image(0).pixelColor(1, 1), QColor(Qt::blue)) << "a null image only renames";

    // A source beyond the end grows the list; one that draws nothing leaves the slot transparent.
    list.SetImageSource(4, [] { return QImage(); });
    // Setting slot 4 on a list of 2 grows the count to index + 1 = 5.
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Image(4).pixelColor(3, 3).alpha(), 0);

    // A source that asks its own list for its slot sees it as still empty rather than recursing.
    int inner = -1;
    // While this source runs, its slot reads as transparent instead of calling the source again.
    list.SetImageSource(2, [&] {
        inner = list.Image(2).pixelColor(1, 1).alpha();
        return filled(16, 16, Qt::green);
    });
    EXPECT_EQ(list.Image(2).pixelColor(1, 1), QColor(Qt::green));
    EXPECT_EQ(inner, 0);
}

TEST(ResourceDataModule, ARegisteredDrawingReachesTheListAndItsIcon)
{
    constexpr int slot = 400;
    // The drawing fills (2, 2) to (13, 13), so the centre (8, 8) is magenta and the corner (0, 0)
    // stays transparent.
    TResourceDataModule::RegisterDrawing(slot, QStringLiteral("box"), [](QPainter& p) { p.fillRect(2, 2, 12, 12, Qt::magenta); });
    const TImageList& list = TResourceDataModule::Get().SmallPngImageList();
    EXPECT_EQ(list.Name(slot), QStringLiteral("box"));
    const QImage image = list.Image(slot);
    EXPECT_EQ(image.pixelColor(8, 8), QColor(Qt::magenta));
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    // The icon for the slot, taken at 16×16, carries the same drawing as the list image.
    const QImage icon = TResourceDataModule::SlotIcon(slot).pixmap(16, 16).toImage();
    EXPECT_EQ(icon.pixelColor(8, 8), QColor(Qt::magenta));
}
