/*
 * Keeps three lists in step, images, pending sources and names, which growTo always grows
 * together. Each image is stored fitted to the list's size as ARGB32. Image runs a pending source
 * once at its first use and caches the result; Draw paints a copy, greyed when disabled.
 */
#include "uikit/ImageList.h"

#include <QPainter>

#include <utility>

TImageList::TImageList(int AWidth, int AHeight, int ACount)
    : FWidth(AWidth)
    , FHeight(AHeight)
{
    // A count of n gives empty slots 0 to n-1.
    if (ACount > 0)
        growTo(ACount - 1);
}

QImage TImageList::blank() const
{
    QImage image(FWidth, FHeight, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QImage TImageList::fitted(const QImage& AImage) const
{
    // Scaling keeps the aspect ratio, so a 32x16 image in a 16x16 list becomes 16x8.
    return AImage.size() == QSize(FWidth, FHeight)
        ? AImage.convertToFormat(QImage::Format_ARGB32)
        : AImage.scaled(FWidth, FHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)
              .convertToFormat(QImage::Format_ARGB32);
}

void TImageList::growTo(int AIndex)
{
    while (Count() <= AIndex) {
        FImages.append(QImage());
        FSources.append(Source());
        FNames.append(QString());
    }
}

QImage TImageList::Image(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        return blank();
    // The source is dropped even when it draws nothing; the slot then keeps its earlier image or
    // stays blank.
    if (FSources[AIndex]) {
        // Taken out first: a source that asks its own list for an image must not draw again.
        const Source source = std::exchange(FSources[AIndex], Source());
        const QImage drawn = source();
        if (!drawn.isNull())
            FImages[AIndex] = fitted(drawn);
    }
    return FImages[AIndex].isNull() ? blank() : FImages[AIndex];
}

void TImageList::SetImage(int AIndex, const QImage& AImage, const QString& AName)
{
    if (AIndex < 0)
        return;
    growTo(AIndex);
    // A null image keeps the old image and any pending source, but the name still changes.
    if (!AImage.isNull()) {
        FImages[AIndex] = fitted(AImage);
        FSources[AIndex] = Source();
    }
    FNames[AIndex] = AName;
}

void TImageList::SetImageSource(int AIndex, Source ASource, const QString& AName)
{
    if (AIndex < 0)
        return;
    growTo(AIndex);
    // An earlier image stays until the source has drawn a non-null one.
    FSources[AIndex] = std::move(ASource);
    FNames[AIndex] = AName;
}

void TImageList::Draw(QPainter& APainter, int X, int Y, int AIndex, bool AEnabled) const
{
    QImage image = Image(AIndex);
    if (!AEnabled) {
        // Each pixel of the copy turns grey at half its alpha: (200, 100, 0, 255) gives grey 118
        // at alpha 127; the cached image is untouched.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                const int grey = qGray(p);
                image.setPixel(x, y, qRgba(grey, grey, grey, qAlpha(p) / 2));
            }
    }
    APainter.drawImage(X, Y, image);
}
