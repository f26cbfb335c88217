/*
 * Paints the gradients the helper offers and holds its plain fill, theme test and PNG resource
 * loading. Each gradient resolves system colours to RGB through ColorToRGB, then lays down rows or
 * columns through fillRow, each coloured by interpolate's integer channel blend. A one-row rect in
 * PaintGradient, FillGradient or FillGradientNormal is filled once through FillRectEx.
 * LoadPNGResource reports failure by throwing EVLKException rather than returning a null image.
 */
#include "uikit/DRVGraphicHelper.h"

#include "foundation/ImageFiles.h"
#include "foundation/VLKException.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

namespace {

using namespace vlk::ui;

// Channel-wise a + (b - a) * num / den, truncated, modulo 256.
TColor interpolate(TColor a, TColor b, int num, int den)
{
    // Example with num 1 and den 3: a channel from 200 to 0 gives 200 + (-200) / 3 = 200 - 66 =
    // 134, since the division truncates toward zero.
    auto ch = [&](int ca, int cb) { return ca + (cb - ca) * num / den; };
    return MakeColor(ch(RedOf(a), RedOf(b)), ch(GreenOf(a), GreenOf(b)), ch(BlueOf(a), BlueOf(b)));
}

void fillRow(QPainter& p, int left, int top, int width, int height, TColor c)
{
    p.fillRect(QRect(left, top, width, height), ToQColor(c));
}

} // namespace

void TDRVGraphicHelper::PaintGradient(QPainter& APainter, const QRect& ARect, TColor Color1, TColor Color2)
{
    const int n = ARect.height();
    if (n <= 0 || Color1 == clNone || Color2 == clNone)
        return;
    const TColor c1 = ColorToRGB(Color1), c2 = ColorToRGB(Color2);
    // One row cannot interpolate (it would divide by zero): it takes the first colour.
    if (c1 == c2 || n == 1) {
        // Equal colours pass the caller's Color1 to the fill, not its resolved value.
        FillRectEx(APainter, ARect, c1 == c2 ? Color1 : c1);
        return;
    }
    // Row k is k/(n-1) of the way, so the top row is exactly c1 and the bottom row exactly c2;
    // with n = 3 and a channel from 0 to 200 the rows are 0, 100, 200.
    for (int k = 0; k < n; ++k)
        fillRow(APainter, ARect.left(), ARect.top() + k, ARect.width(), 1, interpolate(c1, c2, k, n - 1));
}

void TDRVGraphicHelper::PaintIrregularGradient(QPainter& APainter, const QRect& ARect, TColor Color1, TColor Color2,
                                               bool Horz)
{
    if (ARect.isEmpty())
        return;
    const int c = Horz ? ARect.width() : ARect.height();
    const int d = c / 2;
    // A single row or column (c = 1) paints nothing.
    if (d == 0)
        return;
    const TColor c1 = ColorToRGB(Color1), c2 = ColorToRGB(Color2);
    auto strip = [&](int i, TColor colour) {
        if (Horz)
            fillRow(APainter, ARect.left() + i, ARect.top(), 1, ARect.height(), colour);
        else
            fillRow(APainter, ARect.left(), ARect.top() + i, ARect.width(), 1, colour);
    };
    int f[3], g[3], mid[3], P[3];
    const int a[3] = {RedOf(c1), GreenOf(c1), BlueOf(c1)};
    const int b[3] = {RedOf(c2), GreenOf(c2), BlueOf(c2)};
    // Trace for c = 10 and a channel from 0 to 80: f = 30, d = 5, g = 60, mid = 30, P = -20;
    // strips 0 to 4 get 0, 6, 13, 20, 26, strip 5 gets 30, strips 6 to 9 get 46, 57, 68, 80.
    for (int i = 0; i < 3; ++i) {
        f[i] = (b[i] - a[i]) * 15 / 40;
        g[i] = c * f[i] / d;
        mid[i] = a[i] + f[i];
        // P mirrors b through mid, so the second line runs from P at k = 0 to b at k = c - 1.
        P[i] = 2 * mid[i] - b[i];
    }
    for (int w = 0; w < d; ++w)
        strip(w, MakeColor(a[0] + g[0] * w / (c - 1), a[1] + g[1] * w / (c - 1), a[2] + g[2] * w / (c - 1)));
    strip(d, MakeColor(mid[0], mid[1], mid[2]));
    for (int k = d + 1; k < c; ++k)
        strip(k, MakeColor(P[0] + (b[0] - P[0]) * k / (c - 1), P[1] + (b[1] - P[1]) * k / (c - 1),
                           P[2] + (b[2] - P[2]) * k / (c - 1)));
}

void TDRVGraphicHelper::FillGradient(QPainter& APainter, const QRect& ARect, TColor StartColor, TColor EndColor)
{
    if (ARect.height() <= 0)
        return;
    const TColor S = ColorToRGB(StartColor), E = ColorToRGB(EndColor);
    const int g = ARect.height() - 1;
    if (g == 0) {
        FillRectEx(APainter, ARect, S);
        return;
    }
    const int h = g / 2;
    // Each call fills from row k to the bottom, so each later row paints over the earlier fill and
    // every row ends with its own colour.
    auto fillFrom = [&](int k, TColor colour) {
        fillRow(APainter, ARect.left(), ARect.top() + k, ARect.width(), ARect.height() - k, colour);
    };
    // M lies beyond S, 15/8 of the way from E.
    TColor M = MakeColor(RedOf(E) + (RedOf(S) - RedOf(E)) * 15 / 8, GreenOf(E) + (GreenOf(S) - GreenOf(E)) * 15 / 8,
                         BlueOf(E) + (BlueOf(S) - BlueOf(E)) * 15 / 8);
    // Height 5, red from E = 100 to S = 50: g = 4, h = 2, M = 7; rows get 100, 75, then 28, 39,
    // 50.
    for (int k = 0; k < h; ++k)
        fillFrom(k, interpolate(E, S, k, h));
    // Only the red channel decides; with M = S the second half is solid S.
    if (RedOf(S) > RedOf(E))
        M = S;
    for (int k = h; k <= g; ++k)
        fillFrom(k, interpolate(M, S, k, g));
}

void TDRVGraphicHelper::FillGradientNormal(QPainter& APainter, const QRect& ARect, TColor StartColor,
                                           TColor EndColor)
{
    const int a = ARect.height() - 1;
    if (a < 0)
        return;
    const TColor S = ColorToRGB(StartColor), E = ColorToRGB(EndColor);
    if (a == 0) {
        FillRectEx(APainter, ARect, S);
        return;
    }
    // Row bottom - k is k/a of the way from S, so the bottom row is S and the top row E.
    for (int k = 0; k <= a; ++k)
        fillRow(APainter, ARect.left(), ARect.bottom() - k, ARect.width(), 1, interpolate(S, E, k, a));
}

bool TDRVGraphicHelper::FillRectEx(QPainter& APainter, const QRect& ARect, TColor AColor)
{
    if (AColor == clNone)
        return false;
    APainter.fillRect(ARect, ToQColor(AColor));
    return true;
}

bool TDRVGraphicHelper::ThemesEnabled()
{
    const QStyle* style = QApplication::style();
    // A null style counts as themed.
    return !style || style->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) != 0;
}

QImage TDRVGraphicHelper::LoadPNGResource(const QString& AName, const QString& ACategory)
{
    const QString path = QStringLiteral(":/%1/%2").arg(ACategory, AName);
    if (!QFile::exists(path))
        throw EVLKException(QStringLiteral("Resource not found: %1").arg(path));
    // The format is forced to PNG, so a resource in any other format fails to read and throws.
    QImageReader reader(path, "png");
    QImage image = reader.read();
    if (image.isNull())
        throw EVLKException(QStringLiteral("The resource %1 is not a readable PNG image: %2")
                                .arg(path, reader.errorString()));
    return image;
}

bool TDRVGraphicHelper::IsImageFile(const QString& AFilename)
{
    return imagefiles::IsImageFile(AFilename);
}
