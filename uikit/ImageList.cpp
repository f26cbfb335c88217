#include "uikit/ImageList.h"

#include <QPainter>

TImageList::TImageList(int AWidth, int AHeight, int ACount)
    : FWidth(AWidth)
    , FHeight(AHeight)
{
    for (int i = 0; i < ACount; ++i)
        SetImage(i, {});
}

QImage TImageList::Image(int AIndex) const
{
    if (AIndex >= 0 && AIndex < Count())
        return FImages[AIndex];
    QImage blank(FWidth, FHeight, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    return blank;
}

void TImageList::SetImage(int AIndex, const QImage& AImage, const QString& AName)
{
    if (AIndex < 0)
        return;
    while (Count() <= AIndex) {
        QImage blank(FWidth, FHeight, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        FImages.append(blank);
        FNames.append(QString());
    }
    if (!AImage.isNull())
        FImages[AIndex] = AImage.size() == QSize(FWidth, FHeight)
            ? AImage.convertToFormat(QImage::Format_ARGB32)
            : AImage.scaled(FWidth, FHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_ARGB32);
    FNames[AIndex] = AName;
}

void TImageList::Draw(QPainter& APainter, int X, int Y, int AIndex, bool AEnabled) const
{
    QImage image = Image(AIndex);
    if (!AEnabled) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                const int grey = qGray(p);
                image.setPixel(x, y, qRgba(grey, grey, grey, qAlpha(p) / 2));
            }
    }
    APainter.drawImage(X, Y, image);
}
