#pragma once

#include <QFont>

class QTextDocument;

// Accented capitals ("Å", "É", "Ü") and some descenders reach past a font's ascent and descent, so
// a line sized by the font's metrics alone cuts them. These measure the real glyphs instead.
namespace vlk::ui {

// The height of a line that holds those glyphs whole with the text centred in it: ascent and
// descent with the farther reach past either kept free on both sides, rounded up.
int WholeGlyphLineHeight(const QFont& AFont);

// Makes every line of the document at least WholeGlyphLineHeight of its largest font high, the
// room above the text, so that accents stay inside their line and off the edge of a table cell.
void KeepAccentsInsideLines(QTextDocument& ADocument);

} // namespace vlk::ui
