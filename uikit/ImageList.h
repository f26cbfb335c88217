#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <functional>

class QPainter;

// Equal-sized images addressed by index, drawn transparently, greyed when disabled.
class TImageList {
public:
    // Draws one image when it is first asked for: most slots of a large list are never shown.
    using Source = std::function<QImage()>;

    TImageList(int AWidth, int AHeight, int ACount = 0);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return int(FImages.size()); }
    // A transparent image for an index out of range or never given one.
    QImage Image(int AIndex) const;
    QString Name(int AIndex) const { return FNames.value(AIndex); }
    // Grows the list when AIndex lies beyond its end; the image is scaled to the list's size.
    void SetImage(int AIndex, const QImage& AImage, const QString& AName = {});
    // As SetImage, with the image drawn by ASource at its first use.
    void SetImageSource(int AIndex, Source ASource, const QString& AName = {});
    void Draw(QPainter& APainter, int X, int Y, int AIndex, bool AEnabled = true) const;

private:
    void growTo(int AIndex);
    QImage fitted(const QImage& AImage) const;
    QImage blank() const;

    int FWidth;
    int FHeight;
    // A null image stands for a transparent one.
    mutable QList<QImage> FImages;
    mutable QList<Source> FSources;
    QList<QString> FNames;
};
