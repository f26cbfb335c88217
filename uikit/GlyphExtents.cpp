#include "uikit/GlyphExtents.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace vlk::ui {

int WholeGlyphLineHeight(const QFont& AFont)
{
    const QFontMetricsF metrics(AFont);
    const QRectF ink = metrics.boundingRect(QStringLiteral("\u00C5\u00C9\u00D6\u00DC\u00C2\u00C7\u0160gjpqy|"));
    // The line is centred, so the larger overshoot is kept free on both sides.
    const qreal overshoot = std::max({ qreal(0), -ink.top() - metrics.ascent(), ink.bottom() - metrics.descent() });
    return int(std::ceil(metrics.ascent() + metrics.descent() + 2 * overshoot));
}

void KeepAccentsInsideLines(QTextDocument& ADocument)
{
    const QFont fallback = ADocument.defaultFont();
    // No undo steps for a page only shown.
    const bool undo = ADocument.isUndoRedoEnabled();
    ADocument.setUndoRedoEnabled(false);
    // A report repeats a handful of fonts over thousands of cells: each is measured once.
    QHash<QString, int> heights;
    const auto heightOf = [&](const QFont& AFont) {
        const QFont font = AFont.resolve(fallback);
        const auto known = heights.constFind(font.key());
        return known != heights.cend() ? *known : *heights.insert(font.key(), WholeGlyphLineHeight(font));
    };
    QTextCursor cursor(&ADocument);
    cursor.beginEditBlock();
    for (QTextBlock block = ADocument.begin(); block.isValid(); block = block.next()) {
        int height = heightOf(block.charFormat().font());
        for (auto it = block.begin(); !it.atEnd(); ++it)
            height = std::max(height, heightOf(it.fragment().charFormat().font()));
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
