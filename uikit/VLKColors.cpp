/*
 * Converts between TColor and QColor, resolving the values that IsSystemColor marks through the
 * application palette, and keeps text readable against a background. ContrastRatio compares two
 * colours by their relative luminance, and ReadableOn uses it to move a text colour toward black
 * or white only as far as needed. ControlTag and SetControlTag keep an integer on any QObject as a
 * dynamic "Tag" property.
 */
#include "uikit/VLKColors.h"

#include <QApplication>
#include <QObject>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace vlk::ui {

namespace {

struct SystemRole {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// The palette role nearest to each system colour index; unknown indexes read as button face.
SystemRole roleOf(int AIndex)
{
    using P = QPalette;
    // Several indexes share one role; index 25 and any index not listed take the default.
    switch (AIndex) {
    case 0: return {P::Active, P::Button};
    case 1: return {P::Active, P::Window};
    case 2: return {P::Active, P::Highlight};
    case 3: return {P::Active, P::Mid};
    case 4: return {P::Active, P::Window};
    case 5: return {P::Active, P::Base};
    case 6: return {P::Active, P::Shadow};
    case 7: return {P::Active, P::WindowText};
    case 8: return {P::Active, P::Text};
    case 9: return {P::Active, P::HighlightedText};
    case 10: return {P::Active, P::Button};
    case 11: return {P::Active, P::Button};
    case 12: return {P::Active, P::Dark};
    case 13: return {P::Active, P::Highlight};
    case 14: return {P::Active, P::HighlightedText};
    case 15: return {P::Active, P::Button};
    case 16: return {P::Active, P::Dark};
    case 17: return {P::Disabled, P::Text};
    case 18: return {P::Active, P::ButtonText};
    case 19: return {P::Active, P::WindowText};
    case 20: return {P::Active, P::Light};
    case 21: return {P::Active, P::Shadow};
    case 22: return {P::Active, P::Midlight};
    case 23: return {P::Active, P::ToolTipText};
    case 24: return {P::Active, P::ToolTipBase};
    case 26: return {P::Active, P::Link};
    case 27: return {P::Active, P::Highlight};
    case 28: return {P::Active, P::Mid};
    case 29: return {P::Active, P::Highlight};
    case 30: return {P::Active, P::Window};
    default: return {P::Active, P::Button};
    }
}

double luminance(const QColor& AColour)
{
    const auto linear = [](double AChannel) {
        // Each channel, from 0 to 1, is turned into linear light before weighting. The weights sum
        // to 1, so white gives 1 and black gives 0.
        return AChannel <= 0.03928 ? AChannel / 12.92 : std::pow((AChannel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(AColour.redF()) + 0.7152 * linear(AColour.greenF()) + 0.0722 * linear(AColour.blueF());
}

} // namespace

double ContrastRatio(const QColor& AFirst, const QColor& ASecond)
{
    const double a = luminance(AFirst), b = luminance(ASecond);
    // The 0.05 keeps the ratio finite for black. Results run from 1 for equal colours to 21 for
    // black on white: (1 + 0.05) / (0 + 0.05).
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor ReadableOn(const QColor& AText, const QColor& ABackground, double AMinimum)
{
    if (ContrastRatio(AText, ABackground) >= AMinimum)
        return AText;
    // Towards black or white, whichever the background leaves more room for; the hue stays.
    const QColor end = ContrastRatio(Qt::black, ABackground) >= ContrastRatio(Qt::white, ABackground)
        ? QColor(Qt::black) : QColor(Qt::white);
    QColor result = end;
    for (int step = 1; step <= 100; ++step) {
        // Example: at step 25, a red of 200 heading to black becomes 200 + (0 - 200) * 25 / 100 =
        // 150. At step 100 the mix equals end exactly, so at worst the result is black or white.
        const auto mix = [step](int AFrom, int ATo) { return AFrom + (ATo - AFrom) * step / 100; };
        const QColor c(mix(AText.red(), end.red()), mix(AText.green(), end.green()), mix(AText.blue(), end.blue()));
        if (ContrastRatio(c, ABackground) >= AMinimum) {
            result = c;
            break;
        }
    }
    // The colour built from three channels is opaque, so the text's own alpha is restored.
    result.setAlpha(AText.alpha());
    return result;
}

TColor ColorToRGB(TColor AColor)
{
    if (!IsSystemColor(AColor))
        return AColor;
    // Only the low byte picks the palette role.
    const SystemRole r = roleOf(int(AColor & 0xFF));
    return ToTColor(QApplication::palette().color(r.group, r.role));
}

QColor ToQColor(TColor AColor)
{
    // clNone maps to an invalid QColor, and ToTColor maps that back to clNone.
    if (AColor == clNone)
        return {};
    const TColor rgb = ColorToRGB(AColor);
    return QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}

TColor ToTColor(const QColor& AColor)
{
    if (!AColor.isValid())
        return clNone;
    return MakeColor(AColor.red(), AColor.green(), AColor.blue());
}

int ControlTag(const QObject* AObject)
{
    // A null object and an unset property both give 0, since an invalid QVariant converts to 0.
    return AObject ? AObject->property("Tag").toInt() : 0;
}

void SetControlTag(QObject* AObject, int ATag)
{
    if (AObject)
        AObject->setProperty("Tag", ATag);
}

} // namespace vlk::ui
