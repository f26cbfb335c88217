/*
 * Measures pictures of windows the way a person would by eye. textContrast takes the most common
 * colour as the background, then finds the pixel with the highest contrast against it and counts
 * the pixels that differ from it. inkBounds and inkBands use a background colour the caller
 * supplies, with a per-channel tolerance. Every public check first converts the picture to RGB32
 * and clips the area to the picture.
 */
#include "support/PictureChecks.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vlktest {

namespace {

double luminance(const QColor& AColour)
{
    // Turns an sRGB channel into linear light before the channels are weighted.
    const auto linear = [](int AChannel) {
        const double c = AChannel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(AColour.red()) + 0.7152 * linear(AColour.green()) + 0.0722 * linear(AColour.blue());
}

bool differs(QRgb APixel, const QColor& ABackground, int ATolerance)
{
    // A pixel counts as different if any one of its channels is off by more than the tolerance.
    // The distances are not summed.
    return std::abs(qRed(APixel) - ABackground.red()) > ATolerance
        || std::abs(qGreen(APixel) - ABackground.green()) > ATolerance
        || std::abs(qBlue(APixel) - ABackground.blue()) > ATolerance;
}

bool rowHasInk(const QImage& APicture, const QRect& AArea, int AY, const QColor& ABackground, int ATolerance)
{
    // Stops at the first pixel in the row that differs.
    for (int x = AArea.left(); x <= AArea.right(); ++x)
        if (differs(APicture.pixel(x, AY), ABackground, ATolerance))
            return true;
    return false;
}

} // namespace

double contrastRatio(const QColor& AFirst, const QColor& ASecond)
{
    const double a = luminance(AFirst), b = luminance(ASecond);
    // Example: white has luminance 1 and black has 0, which gives (1 + 0.05) / (0 + 0.05) = 21.
    // The order of the two arguments does not matter.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TextContrast textContrast(const QImage& APicture, const QRect& AArea)
{
    const QImage picture = APicture.convertToFormat(QImage::Format_RGB32);
    // An area wholly outside the picture runs no loops, so every field keeps its default value.
    const QRect area = AArea & picture.rect();
    TextContrast result;
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[picture.pixel(x, y)];
    int most = 0;
    // When two colours have the same top count, the winner is whichever one the hash yields first.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            result.background = QColor(it.key());
        }
    // Text starts as the background so that it matches the starting ratio of 1.
    result.text = result.background;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c(picture.pixel(x, y));
            const double ratio = contrastRatio(c, result.background);
            // The ink count uses a fixed tolerance of 24, while the text colour is chosen by
            // contrast alone.
            if (differs(c.rgb(), result.background, 24))
                ++result.inkPixels;
            // The comparison is strict, so the first pixel found keeps a tied ratio.
            if (ratio > result.ratio) {
                result.ratio = ratio;
                result.text = c;
            }
        }
    return result;
}

QRect inkBounds(const QImage& APicture, const QRect& AArea, const QColor& ABackground, int ATolerance)
{
    const QImage picture = APicture.convertToFormat(QImage::Format_RGB32);
    const QRect area = AArea & picture.rect();
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (differs(picture.pixel(x, y), ABackground, ATolerance))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

int inkBands(const QImage& APicture, const QRect& AArea, const QColor& ABackground, int ATolerance)
{
    const QImage picture = APicture.convertToFormat(QImage::Format_RGB32);
    const QRect area = AArea & picture.rect();
    int bands = 0;
    bool inside = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const bool ink = rowHasInk(picture, area, y, ABackground, ATolerance);
        // Counts only the rows where ink starts after a blank row or at the top. For example, rows
        // with ink, ink, blank, ink give 2 bands.
        bands += ink && !inside;
        inside = ink;
    }
    return bands;
}

} // namespace vlktest
