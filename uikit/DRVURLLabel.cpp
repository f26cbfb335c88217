/*
 * Shows a label as a link that changes its look under the mouse. The constructor sets blue,
 * underlined text on a button-face background, aligned top left, and a hover font that is the same
 * font without the underline. On enter the current look is saved and the hover look applied; on
 * leave the saved look is put back. A left press followed by a left release inside the label emits
 * clicked() and then triggers the bound action, if it still exists.
 */
#include "uikit/DRVURLLabel.h"

#include <QAction>
#include <QMouseEvent>

using namespace vlk::ui;

TDRVURLLabel::TDRVURLLabel(QWidget* AParent)
    : QLabel(AParent)
{
    setCursor(Qt::PointingHandCursor);
    SetFontColor(clBlue);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    SetColor(clBtnFace);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FHoverFont = font();
    FHoverFont.setUnderline(false);
    // Only a first value; each enter takes it again.
    FOrig = currentLook();
}

TColor TDRVURLLabel::FontColor() const
{
    // The colours live in the palette, so palette changes made elsewhere show in these getters.
    return ToTColor(palette().color(QPalette::WindowText));
}

void TDRVURLLabel::SetFontColor(TColor AColor)
{
    QPalette p = palette();
    p.setColor(QPalette::WindowText, ToQColor(AColor));
    setPalette(p);
}

TColor TDRVURLLabel::Color() const
{
    return ToTColor(palette().color(QPalette::Window));
}

void TDRVURLLabel::SetColor(TColor AColor)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(AColor));
    setPalette(p);
    // Without auto-fill the Window colour would not be painted.
    setAutoFillBackground(true);
}

void TDRVURLLabel::SetAction(QAction* AAction)
{
    FAction = AAction;
    // A null action unbinds but keeps the current text.
    if (AAction)
        setText(AAction->text());
}

TDRVURLLabel::Look TDRVURLLabel::currentLook() const
{
    // Alignment is split into its horizontal and vertical parts, which the hover look sets
    // separately.
    return {alignment() & Qt::AlignHorizontal_Mask, alignment() & Qt::AlignVertical_Mask, Color(), font(),
            FontColor()};
}

void TDRVURLLabel::applyLook(const Look& ALook)
{
    setAlignment(ALook.horizontal | ALook.vertical);
    SetColor(ALook.color);
    setFont(ALook.font);
    SetFontColor(ALook.fontColor);
    repaint();
}

void TDRVURLLabel::enterEvent(QEnterEvent* AEvent)
{
    emit mouseEntered();
    // The own look is taken at each enter, so changes made between two visits are kept.
    FOrig = currentLook();
    FHovering = true;
    applyLook({FHoverAlignment, FHoverLayout, FHoverColor, FHoverFont, FHoverFontColor});
    QLabel::enterEvent(AEvent);
}

void TDRVURLLabel::leaveEvent(QEvent* AEvent)
{
    emit mouseLeft();
    // Restores only after a matching enter, so a stray leave cannot apply a stale look.
    if (FHovering) {
        FHovering = false;
        applyLook(FOrig);
    }
    QLabel::leaveEvent(AEvent);
}

void TDRVURLLabel::mousePressEvent(QMouseEvent* AEvent)
{
    FPressed = AEvent->button() == Qt::LeftButton;
    QLabel::mousePressEvent(AEvent);
}

void TDRVURLLabel::mouseReleaseEvent(QMouseEvent* AEvent)
{
    // Dragging out of the label before releasing cancels the click; clicked() is emitted before
    // the action runs.
    const bool click = FPressed && AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint());
    FPressed = false;
    QLabel::mouseReleaseEvent(AEvent);
    if (!click)
        return;
    emit clicked();
    if (FAction)
        FAction->trigger();
}
