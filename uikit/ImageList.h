#pragma once

#include <QImage>
#include <QList>
#include <QString>

class QPainter;

// Equal-sized images addressed by index, drawn transparently, greyed when disabled.
class TImageList {
public:
    TImageList(int AWidth, int AHeight, int ACount = 0);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int Count() const { return int(FImages.size()); }
    // A transparent image for an index out of range.
    QImage Image(int AIndex) const;
    QString Name(int AIndex) const { return FNames.value(AIndex); }
    // Grows the list when AIndex lies beyond its end; the image is scaled to the list's size.
    void SetImage(int AIndex, const QImage& AImage, const QString& AName = {});
    void Draw(QPainter& APainter, int X, int Y, int AIndex, bool AEnabled = true) const;

private:
    int FWidth;
    int FHeight;
    QList<QImage> FImages;
    QList<QString> FNames;
};
