/*
 * Paints the label's text on one line, cut with an ellipsis by the font metrics to the width of
 * the contents rect, through the style's item-text drawing.
 */
#include "uikit/ElidedLabel.h"

#include <QPainter>
#include <QStyle>

TElidedLabel::TElidedLabel(Qt::TextElideMode AMode, QWidget* AParent)
    : QLabel(AParent)
    , FMode(AMode)
{
}

QString TElidedLabel::ShownText() const
{
    return fontMetrics().elidedText(text(), FMode, contentsRect().width());
}

void TElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // QLabel's own painting is skipped; only this elided plain text is drawn.
    style()->drawItemText(&p, contentsRect(), int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(),
                          ShownText(), foregroundRole());
}

QSize TElidedLabel::minimumSizeHint() const
{
    // Zero width keeps QLabel's height.
    return QSize(0, QLabel::minimumSizeHint().height());
}
