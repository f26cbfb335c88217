// The image and colour tools of the graphic helper, kept apart from the painting it is used for.
#include "uikit/DRVGraphicHelper.h"

#include "foundation/ImageFiles.h"
#include "foundation/VLKException.h"

#include <QFileInfo>
#include <QPainter>
#include <QStyle>
#include <QApplication>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

namespace {

using namespace vlk::ui;

// Writes beside the source under its complete base name at quality 100, so "a.b.png" with ".bmp"
// becomes "a.b.bmp" in the same folder; a failed read or write throws EVLKException instead of
// returning empty.
QString convertBeside(const QString& AFilename, const char* AFormat, const QString& AExt)
{
    QImage image;
    if (!image.load(AFilename))
        throw EVLKException(QStringLiteral("Could not read the image \"%1\"").arg(AFilename));
    const QFileInfo info(AFilename);
    const QString target = info.path() + QLatin1Char('/') + info.completeBaseName() + AExt;
    if (!image.save(target, AFormat, 100))
        throw EVLKException(QStringLiteral("Could not write the image \"%1\"").arg(target));
    return target;
}

} // namespace

void TDRVGraphicHelper::GetAspectRect(const QRect& TargetRect, QRect& AdjRect, int ImgX, int ImgY)
{
    // A non-positive image size leaves AdjRect untouched.
    if (ImgX <= 0 || ImgY <= 0)
        return;
    // The size only shrinks, width first and then height, and the result sits at the origin: 400 x
    // 200 in 100 x 100 gives 100 x 50, while 50 x 30 stays 50 x 30.
    double w = ImgX, h = ImgY;
    if (w > TargetRect.width()) {
        h = h * TargetRect.width() / w;
        w = TargetRect.width();
    }
    if (h > TargetRect.height()) {
        w = w * TargetRect.height() / h;
        h = TargetRect.height();
    }
    AdjRect = QRect(0, 0, int(std::nearbyint(w)), int(std::nearbyint(h)));
}

QString TDRVGraphicHelper::ReplaceIllegalChars(const QString& s, const QString& AReplacement)
{
    return TDRVClassHelper::ReplaceIllegalChars(s, AReplacement);
}

QString TDRVGraphicHelper::GetUniqueFilename(const QString& ADirectory, const QString& AFilename,
                                             const QString& ADefaultExt, const QString& APrefix)
{
    return TDRVClassHelper::GetUniqueFilename(ADirectory, AFilename, ADefaultExt, APrefix);
}

QImage TDRVGraphicHelper::RescaleImage(const QImage& Source, bool FastStretch, int AXSize, int AYSize,
                                       bool AConstrainSize, bool AForce, TColor ABGColor)
{
    // Invalid input returns the source unchanged.
    if (Source.isNull() || AXSize <= 0 || AYSize <= 0)
        return Source;
    const bool fits = Source.width() <= AXSize && Source.height() <= AYSize;
    // An image that already fits keeps its size unless AForce; otherwise it scales to fit, which
    // can enlarge it.
    QImage scaled = fits && !AForce
        ? Source
        : Source.scaled(AXSize, AYSize, Qt::KeepAspectRatio,
                        FastStretch ? Qt::FastTransformation : Qt::SmoothTransformation);
    if (!AConstrainSize)
        return scaled;
    // With AConstrainSize the result is exactly AXSize x AYSize, the image centred on ABGColor,
    // white for clNone: 300 x 150 into 100 x 100 draws 100 x 50 at (0, 25).
    QImage box(AXSize, AYSize, QImage::Format_RGB32);
    box.fill(ToQColor(ABGColor == clNone ? clWhite : ABGColor));
    QPainter p(&box);
    p.drawImage((AXSize - scaled.width()) / 2, (AYSize - scaled.height()) / 2, scaled);
    return box;
}

QImage TDRVGraphicHelper::RescaleImageCrop(const QImage& Source, bool ACropPicture, bool FastStretch, int AXSize,
                                           int AYSize, bool AConstrainSize, bool AForce, TColor ABGColor)
{
    if (!ACropPicture || Source.isNull() || AXSize <= 0 || AYSize <= 0)
        return RescaleImage(Source, FastStretch, AXSize, AYSize, AConstrainSize, AForce, ABGColor);
    // A 128 x 128 source comes back as is, whatever size was asked for.
    if (Source.width() == 128 && Source.height() == 128)
        return Source;
    // Scales to cover the whole target, then cuts the centre: 200 x 100 into 50 x 50 becomes 100 x
    // 50, copied from x = 25.
    const QImage covering = Source.scaled(AXSize, AYSize, Qt::KeepAspectRatioByExpanding,
                                          FastStretch ? Qt::FastTransformation : Qt::SmoothTransformation);
    return covering.copy((covering.width() - AXSize) / 2, (covering.height() - AYSize) / 2, AXSize, AYSize);
}

QImage TDRVGraphicHelper::RescaleImageEx(const QImage& Source, bool FastStretch, int AXSize, int AYSize)
{
    QRect fitted;
    // GetAspectRect only shrinks, so a smaller source keeps its size and is centred on a clWindow
    // fill; a null source leaves fitted as an empty QRect.
    GetAspectRect(QRect(0, 0, AXSize, AYSize), fitted, Source.width(), Source.height());
    // A fit one pixel wide or high, or less, gives a null image.
    if (fitted.width() <= 1 || fitted.height() <= 1)
        return {};
    QImage box(AXSize, AYSize, QImage::Format_RGB32);
    box.fill(ToQColor(clWindow));
    QPainter p(&box);
    p.drawImage(QRect((AXSize - fitted.width()) / 2, (AYSize - fitted.height()) / 2, fitted.width(), fitted.height()),
                Source.scaled(fitted.size(), Qt::IgnoreAspectRatio,
                              FastStretch ? Qt::FastTransformation : Qt::SmoothTransformation));
    return box;
}

THSVRec TDRVGraphicHelper::RGBtoHSV(const TRGBrec& ARGB)
{
    // Channels are taken as 0 to 255; a grey (delta 0) keeps hue 0, and black also keeps
    // saturation 0.
    const double r = ARGB.r / 255.0, g = ARGB.g / 255.0, b = ARGB.b / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), delta = mx - mn;
    THSVRec hsv;
    hsv.v = mx;
    hsv.s = mx > 0 ? delta / mx : 0;
    if (delta > 0) {
        // fmod keeps the sign, so a red-led colour with b greater than g gives a negative hue,
        // which the check below wraps.
        if (mx == r)
            hsv.h = 60 * std::fmod((g - b) / delta, 6.0);
        else if (mx == g)
            hsv.h = 60 * ((b - r) / delta + 2);
        else
            hsv.h = 60 * ((r - g) / delta + 4);
        if (hsv.h < 0)
            hsv.h += 360;
    }
    return hsv;
}

TRGBrec TDRVGraphicHelper::HSVtoRGB(const THSVRec& AHSV)
{
    // Hue is clamped, then 360 folds to 0, so int(h) is a sector 0 to 5 and the default case
    // serves sector 5.
    const double h = std::fmod(std::clamp(AHSV.h, 0.0, 360.0), 360.0) / 60.0;
    const double c = AHSV.v * AHSV.s, x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1)), m = AHSV.v - c;
    double r = 0, g = 0, b = 0;
    switch (int(h)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
    }
    // With s and v in 0 to 1 each channel lands in 0 to 255 after rounding.
    auto ch = [m](double v) { return int(std::lround((v + m) * 255)); };
    return {ch(r), ch(g), ch(b)};
}

void TDRVGraphicHelper::ChangeHSV(int H, int S, int V, TRGBrec& ARGBRec)
{
    THSVRec hsv = RGBtoHSV(ARGBRec);
    // H is added in degrees and clamped, not wrapped: 350 plus 20 stops at 360, which HSVtoRGB
    // treats as 0.
    hsv.h = std::clamp(hsv.h + H, 0.0, 360.0);
    // S scales saturation by S/255 with 0 meaning no change; V scales value the same way with no
    // such exception, so V = 0 gives black, 255 keeps it and 128 about halves it.
    if (S != 0)
        hsv.s = std::clamp(hsv.s * S / 255.0, 0.0, 1.0);
    hsv.v = std::clamp(hsv.v * V / 255.0, 0.0, 1.0);
    ARGBRec = HSVtoRGB(hsv);
}

TColor TDRVGraphicHelper::ChangeHSVx(int H, int S, int V, TColor AColor)
{
    // System colours are resolved first so the channels hold real RGB values.
    const TColor c = ColorToRGB(AColor);
    TRGBrec rgb{RedOf(c), GreenOf(c), BlueOf(c)};
    ChangeHSV(H, S, V, rgb);
    return MakeColor(rgb.r, rgb.g, rgb.b);
}

QString TDRVGraphicHelper::ConvertToJPG(const QString& ABitmapFile)
{
    QImage image;
    if (!image.load(ABitmapFile))
        return {};
    const QString target = ABitmapFile + QStringLiteral(".jpg");
    // The whole name gains ".jpg", so "pic.bmp" becomes "pic.bmp.jpg"; alpha is dropped by the
    // RGB888 conversion, and failure returns empty rather than throwing.
    return image.convertToFormat(QImage::Format_RGB888).save(target, "JPG", 100) ? target : QString();
}

QString TDRVGraphicHelper::ConvertImageToBMP(const QString& AFilename)
{
    // A file already in the target format returns its own name; only BMP, JPEG and PNG are
    // converted, anything else returns empty, as in the two converters below.
    if (IsBMPFile(AFilename))
        return AFilename;
    if (!IsJPEGFile(AFilename) && !IsPNGFile(AFilename))
        return {};
    return convertBeside(AFilename, "BMP", QStringLiteral(".bmp"));
}

QString TDRVGraphicHelper::ConvertImageToJPG(const QString& AFilename)
{
    if (IsJPEGFile(AFilename))
        return AFilename;
    if (!IsBMPFile(AFilename) && !IsPNGFile(AFilename))
        return {};
    return convertBeside(AFilename, "JPG", QStringLiteral(".jpg"));
}

QString TDRVGraphicHelper::ConvertImageToPNG(const QString& AFilename)
{
    if (IsPNGFile(AFilename))
        return AFilename;
    if (!IsBMPFile(AFilename) && !IsJPEGFile(AFilename))
        return {};
    return convertBeside(AFilename, "PNG", QStringLiteral(".png"));
}

bool TDRVGraphicHelper::IsBMPFile(const QString& Filename)
{
    return imagefiles::IsBMPFile(Filename);
}
bool TDRVGraphicHelper::IsGIFFile(const QString& Filename)
{
    return imagefiles::IsGIFFile(Filename);
}
bool TDRVGraphicHelper::IsJPEGFile(const QString& Filename)
{
    return imagefiles::IsJPEGFile(Filename);
}
bool TDRVGraphicHelper::IsPNGFile(const QString& Filename)
{
    return imagefiles::IsPNGFile(Filename);
}

void TDRVGraphicHelper::DrawSelectedGradient(QPainter& APainter, const QRect& ARect, bool ASelected)
{
    // An odd height gives the extra row to the lower half; a height of 1 makes half 0, so
    // PaintGradient draws nothing and the loop covers the row.
    const int half = ARect.height() / 2;
    PaintGradient(APainter, QRect(ARect.left(), ARect.top(), ARect.width(), half),
                  ASelected ? 0xCAA6FF : 0xDDC7FF, ASelected ? 0xC29EF5 : 0xD0AFFF);
    // The lower half brightens by one step per row in each channel, stopping at white.
    TColor c = ASelected ? 0xAA86DE : 0xBE9AF2;
    for (int y = ARect.top() + half; y <= ARect.bottom(); ++y) {
        APainter.fillRect(QRect(ARect.left(), y, ARect.width(), 1), ToQColor(c));
        c = MakeColor(std::min(RedOf(c) + 1, 255), std::min(GreenOf(c) + 1, 255), std::min(BlueOf(c) + 1, 255));
    }
}

void TDRVGraphicHelper::ClearImage(QImage& AImage, TColor AColor, int AWidth, int AHeight)
{
    // Negative sizes clamp to 0, which yields a null image; clNone fills transparent.
    AImage = QImage(std::max(AWidth, 0), std::max(AHeight, 0), QImage::Format_ARGB32);
    AImage.fill(AColor == clNone ? QColor(Qt::transparent) : ToQColor(AColor));
}

QImage TDRVGraphicHelper::LoadPNGResourceToBitmap(const QString& AName, const QString& ACategory)
{
    return LoadPNGResource(AName, ACategory).convertToFormat(QImage::Format_RGB888);
}

int TDRVGraphicHelper::ColorIntensity(TColor C)
{
    const TColor c = ColorToRGB(C);
    // The weights sum to 256, so the result stays within 0 to 255: white gives 255, pure red 76 *
    // 255 / 256 = 75.
    return (30 * BlueOf(c) + 150 * GreenOf(c) + 76 * RedOf(c)) / 256;
}

bool TDRVGraphicHelper::FrameRectEx(QPainter& APainter, QRect& ARect, TColor AColor, bool Adjust)
{
    const bool drawn = AColor != clNone;
    if (drawn) {
        const QColor c = ToQColor(AColor);
        // Four one-pixel strips along the edges, drawn with fillRect so the painter's pen plays no
        // part.
        APainter.fillRect(QRect(ARect.left(), ARect.top(), ARect.width(), 1), c);
        APainter.fillRect(QRect(ARect.left(), ARect.bottom(), ARect.width(), 1), c);
        APainter.fillRect(QRect(ARect.left(), ARect.top(), 1, ARect.height()), c);
        APainter.fillRect(QRect(ARect.right(), ARect.top(), 1, ARect.height()), c);
    }
    // The shrink applies for clNone too, so the caller gets the same inner rect whether or not a
    // frame was drawn.
    if (Adjust)
        ARect.adjust(1, 1, -1, -1);
    return drawn;
}

void TDRVGraphicHelper::DrawLineEx(QPainter& APainter, int X1, int Y1, int X2, int Y2, TColor AColor)
{
    if (AColor == clNone)
        return;
    // save and restore keep the caller's pen.
    APainter.save();
    APainter.setPen(QPen(ToQColor(AColor), 1));
    APainter.drawLine(X1, Y1, X2, Y2);
    APainter.restore();
}

void TDRVGraphicHelper::DrawGlyph(QPainter& APainter, int X, int Y, const QImage& AGlyph, TColor AColor)
{
    if (AGlyph.isNull() || AColor == clNone)
        return;
    QImage mask = AGlyph.convertToFormat(QImage::Format_ARGB32);
    const QColor c = ToQColor(AColor);
    // Any nonzero alpha becomes fully opaque AColor, so partly transparent edge pixels lose their
    // softness.
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            mask.setPixelColor(x, y, qAlpha(mask.pixel(x, y)) ? c : QColor(Qt::transparent));
    APainter.drawImage(X, Y, mask);
}

void TDRVGraphicHelper::DrawGlyph(QPainter& APainter, const QRect& R, const QImage& AGlyph, TColor AColor)
{
    // A glyph larger than R gets negative offsets and overhangs R on both sides.
    DrawGlyph(APainter, R.left() + (R.width() - AGlyph.width()) / 2, R.top() + (R.height() - AGlyph.height()) / 2,
              AGlyph, AColor);
}

void TDRVGraphicHelper::DrawGlyph(QPainter& APainter, const QRect& R, int Width, int Height, const quint8* Bits,
                                  TColor AColor)
{
    // Each row is one byte, hence the limit of 8; Bits must hold Height bytes.
    if (!Bits || Width <= 0 || Height <= 0 || Width > 8 || Height > 8)
        return;
    QImage glyph(Width, Height, QImage::Format_ARGB32);
    glyph.fill(Qt::transparent);
    // Set bits become black pixels, which the image overload then recolours to AColor.
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if (Bits[y] & (0x80 >> x))
                glyph.setPixelColor(x, y, Qt::black);
    DrawGlyph(APainter, R, glyph, AColor);
}

TColor TDRVGraphicHelper::GetTaskColor(bool ABackground)
{
    // No explorer-bar theme exists here: the classic colours serve in both modes.
    return ABackground ? ColorToRGB(clWindow) : NewColor(clHighlight, 60);
}

bool TDRVGraphicHelper::ThemesAvailableOnSystem()
{
    return ThemesEnabled();
}

TColor TDRVGraphicHelper::NewColor(TColor AColor, int Value)
{
    return TDRVClassHelper::NewColor(ColorToRGB(AColor), Value);
}

void TDRVGraphicHelper::DrawButton(QPainter& APainter, const QRect& ARect, bool APushed, bool AHover)
{
    // Draws nothing under Qt's plain Windows style.
    if (!ThemesEnabled())
        return;
    QStyleOptionButton option;
    option.rect = ARect;
    option.state = QStyle::State_Enabled | QStyle::State_Raised;
    if (APushed)
        option.state |= QStyle::State_Sunken;
    if (AHover)
        option.state |= QStyle::State_MouseOver;
    // Only the button bevel is drawn, with no label.
    QApplication::style()->drawControl(QStyle::CE_PushButtonBevel, &option, &APainter);
}
