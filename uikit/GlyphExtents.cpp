#include "uikit/GlyphExtents.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace vlk::ui {

qreal GlyphOvershoot(const QFont& AFont)
{
    const QFontMetricsF metrics(AFont);
    const QRectF ink = metrics.boundingRect(QStringLiteral("\u00C5\u00C9\u00D6\u00DC\u00C2\u00C7\u0160gjpqy|"));
    return std::max({ qreal(0), -ink.top() - metrics.ascent(), ink.bottom() - metrics.descent() });
}

int WholeGlyphLineHeight(const QFont& AFont)
{
    const QFontMetricsF metrics(AFont);
    return int(std::ceil(metrics.ascent() + metrics.descent() + 2 * GlyphOvershoot(AFont)));
}

void KeepAccentsInsideLines(QTextDocument& ADocument)
{
    const QFont fallback = ADocument.defaultFont();
    // No undo steps for a page only shown.
    const bool undo = ADocument.isUndoRedoEnabled();
    ADocument.setUndoRedoEnabled(false);
    QTextCursor cursor(&ADocument);
    cursor.beginEditBlock();
    for (QTextBlock block = ADocument.begin(); block.isValid(); block = block.next()) {
        int height = WholeGlyphLineHeight(block.charFormat().font().resolve(fallback));
        for (auto it = block.begin(); !it.atEnd(); ++it)
            height = std::max(height, WholeGlyphLineHeight(it.fragment().charFormat().font().resolve(fallback)));
        QTextBlockFormat format;
        // A minimum height puts the room it adds above the text, where the accents are.
        format.setLineHeight(height, QTextBlockFormat::MinimumHeight);
        cursor.setPosition(block.position());
        cursor.mergeBlockFormat(format);
    }
    cursor.endEditBlock();
    ADocument.setUndoRedoEnabled(undo);
}

} // namespace vlk::ui
