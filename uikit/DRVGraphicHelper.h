#pragma once

#include "uikit/VLKColors.h"

#include <QImage>
#include <QRect>
#include <QString>

class QPainter;
class QPixmap;

struct TRGBrec {
    int r = 0, g = 0, b = 0;
};
// Hue in degrees 0 to 360, saturation and value 0 to 1.
struct THSVRec {
    double h = 0, s = 0, v = 0;
};

// Stateless drawing and image helpers shared by the controls and painters. Colours are TColor
// values (system colours resolved through the palette, clNone draws nothing); channel arithmetic
// is integer, truncating, each channel taken modulo 256.
class TDRVGraphicHelper {
public:
    TDRVGraphicHelper() = delete;

    // Rows from Color1 (top) to Color2 (bottom); equal colours give one solid fill.
    static void PaintGradient(QPainter& APainter, const QRect& ARect, TColor Color1, TColor Color2);
    // A gradient that covers three eighths of the colour distance in its first half; rows from the
    // top, or columns from the left when Horz.
    static void PaintIrregularGradient(QPainter& APainter, const QRect& ARect, TColor Color1, TColor Color2, bool Horz);
    // The two-phase "glass" gradient: EndColor at the top, a step in the middle, StartColor at the bottom.
    static void FillGradient(QPainter& APainter, const QRect& ARect, TColor StartColor, TColor EndColor);
    // Rows from StartColor at the bottom to EndColor at the top.
    static void FillGradientNormal(QPainter& APainter, const QRect& ARect, TColor StartColor, TColor EndColor);
    // False, drawing nothing, for clNone.
    static bool FillRectEx(QPainter& APainter, const QRect& ARect, TColor AColor);
    // False only under Qt's plain "Windows" style, which stands for the classic look.
    static bool ThemesEnabled();
    // Reads ":/<ACategory>/<AName>" as PNG; raises EVLKException naming the resource when it is
    // missing or not a readable PNG.
    static QImage LoadPNGResource(const QString& AName, const QString& ACategory);
    static bool IsImageFile(const QString& AFilename);

    // Image and colour tools kept for the windows to come.
    static void GetAspectRect(const QRect& TargetRect, QRect& AdjRect, int ImgX, int ImgY);
    static QString ReplaceIllegalChars(const QString& s, const QString& AReplacement);
    static QString GetUniqueFilename(const QString& ADirectory, const QString& AFilename, const QString& ADefaultExt,
                                     const QString& APrefix);
    static QImage RescaleImage(const QImage& Source, bool FastStretch, int AXSize, int AYSize, bool AConstrainSize,
                               bool AForce, TColor ABGColor);
    static QImage RescaleImageCrop(const QImage& Source, bool ACropPicture, bool FastStretch, int AXSize, int AYSize,
                                   bool AConstrainSize, bool AForce, TColor ABGColor);
    static QImage RescaleImageEx(const QImage& Source, bool FastStretch, int AXSize, int AYSize);
    static THSVRec RGBtoHSV(const TRGBrec& ARGB);
    static TRGBrec HSVtoRGB(const THSVRec& AHSV);
    static void ChangeHSV(int H, int S, int V, TRGBrec& ARGBRec);
    static TColor ChangeHSVx(int H, int S, int V, TColor AColor);
    // The written name, AFilename with ".jpg"; empty when the bitmap cannot be read or written.
    static QString ConvertToJPG(const QString& ABitmapFile);
    static QString ConvertImageToBMP(const QString& AFilename);
    static QString ConvertImageToJPG(const QString& AFilename);
    static QString ConvertImageToPNG(const QString& AFilename);
    static bool IsBMPFile(const QString& Filename);
    static bool IsGIFFile(const QString& Filename);
    static bool IsJPEGFile(const QString& Filename);
    static bool IsPNGFile(const QString& Filename);
    static void DrawSelectedGradient(QPainter& APainter, const QRect& ARect, bool ASelected);
    static void ClearImage(QImage& AImage, TColor AColor, int AWidth, int AHeight);
    static QImage LoadPNGResourceToBitmap(const QString& AName, const QString& ACategory);
    static int ColorIntensity(TColor C);
    static bool FrameRectEx(QPainter& APainter, QRect& ARect, TColor AColor, bool Adjust);
    static void DrawLineEx(QPainter& APainter, int X1, int Y1, int X2, int Y2, TColor AColor);
    // The image's opaque pixels as a one-colour mask.
    static void DrawGlyph(QPainter& APainter, int X, int Y, const QImage& AGlyph, TColor AColor);
    static void DrawGlyph(QPainter& APainter, const QRect& R, const QImage& AGlyph, TColor AColor);
    // An 8 x 8 monochrome pattern, one byte per row, high bit leftmost.
    static void DrawGlyph(QPainter& APainter, const QRect& R, int Width, int Height, const quint8* Bits, TColor AColor);
    static TColor GetTaskColor(bool ABackground);
    static bool ThemesAvailableOnSystem();
    static TColor NewColor(TColor AColor, int Value);
    static void DrawButton(QPainter& APainter, const QRect& ARect, bool APushed, bool AHover);
};
