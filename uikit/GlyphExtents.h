#pragma once

#include <QFont>

class QTextDocument;

// Accented capitals ("Å", "É", "Ü") and some descenders reach past a font's ascent and descent, so
// a line sized by the font's metrics alone cuts them. These measure the real glyphs instead.
namespace vlk::ui {

// How far the font's glyphs reach past its ascent or its descent, the larger of the two, in pixels;
// 0 when they stay inside.
qreal GlyphOvershoot(const QFont& AFont);

// The height of a line that holds those glyphs whole with the text centred in it: ascent and
// descent with the overshoot kept free on both sides, rounded up.
int WholeGlyphLineHeight(const QFont& AFont);

// Makes every line of the document at least WholeGlyphLineHeight of its largest font high, the
// room above the text, so that accents stay inside their line and off the edge of a table cell.
void KeepAccentsInsideLines(QTextDocument& ADocument);

} // namespace vlk::ui
