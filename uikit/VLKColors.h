#pragma once

// Colours as the system stores them (TColor: 0x00BBGGRR, system colours 0xFF0000nn, clNone) and
// their one conversion to Qt. System colours come from the application palette at the moment of
// conversion, so a palette change is followed everywhere.

#include "foundation/DRVClassHelper.h"

#include <QColor>
#include <QVariant>

class QObject;

namespace vlk::ui {

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clNavy = 0x800000;

constexpr TColor clScrollBar = 0xFF000000;
constexpr TColor clBackground = 0xFF000001;
constexpr TColor clActiveCaption = 0xFF000002;
constexpr TColor clInactiveCaption = 0xFF000003;
constexpr TColor clMenu = 0xFF000004;
constexpr TColor clWindow = 0xFF000005;
constexpr TColor clWindowFrame = 0xFF000006;
constexpr TColor clMenuText = 0xFF000007;
constexpr TColor clWindowText = 0xFF000008;
constexpr TColor clCaptionText = 0xFF000009;
constexpr TColor clActiveBorder = 0xFF00000A;
constexpr TColor clInactiveBorder = 0xFF00000B;
constexpr TColor clAppWorkSpace = 0xFF00000C;
constexpr TColor clHighlight = 0xFF00000D;
constexpr TColor clHighlightText = 0xFF00000E;
constexpr TColor clBtnFace = 0xFF00000F;
constexpr TColor clBtnShadow = 0xFF000010;
constexpr TColor clGrayText = 0xFF000011;
constexpr TColor clBtnText = 0xFF000012;
constexpr TColor clInactiveCaptionText = 0xFF000013;
constexpr TColor clBtnHighlight = 0xFF000014;
constexpr TColor cl3DDkShadow = 0xFF000015;
constexpr TColor cl3DLight = 0xFF000016;
constexpr TColor clInfoText = 0xFF000017;
constexpr TColor clInfoBk = 0xFF000018;
constexpr TColor clHotLight = 0xFF00001A;
constexpr TColor clMenuHighlight = 0xFF00001D;
constexpr TColor clMenuBar = 0xFF00001E;

inline bool IsSystemColor(TColor AColor) { return (AColor & 0xFF000000u) == 0xFF000000u; }

// A system colour resolved to its plain value; plain colours and clNone are returned as they are.
TColor ColorToRGB(TColor AColor);
// An invalid QColor for clNone, so callers can tell "draw nothing" apart.
QColor ToQColor(TColor AColor);
TColor ToTColor(const QColor& AColor);

inline int RedOf(TColor c) { return int(c & 0xFF); }
inline int GreenOf(TColor c) { return int((c >> 8) & 0xFF); }
inline int BlueOf(TColor c) { return int((c >> 16) & 0xFF); }
inline TColor MakeColor(int r, int g, int b)
{
    return TColor(r & 0xFF) | (TColor(g & 0xFF) << 8) | (TColor(b & 0xFF) << 16);
}

// The contrast of two colours as the web's accessibility guidelines measure it: 1 for equal
// colours up to 21 for black on white.
double ContrastRatio(const QColor& AFirst, const QColor& ASecond);
// AText, or the nearest colour of its hue darker (on a light background) or lighter (on a dark one)
// that reads on ABackground with a contrast of at least AMinimum.
QColor ReadableOn(const QColor& AText, const QColor& ABackground, double AMinimum);

// A control's Tag, the small number by which some controls choose a variant of their look; kept
// as the dynamic property "Tag" so that layouts and code set it the same way.
int ControlTag(const QObject* AObject);
void SetControlTag(QObject* AObject, int ATag);

} // namespace vlk::ui
