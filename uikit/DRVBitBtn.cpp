/*
 * A push button that paints its own caption, image-list icon and optional drop-down arrow. Each
 * paint chooses a themed path, which draws the style's bevel, or a classic one, which draws a
 * Win-style bevel, depending on TDRVGraphicHelper::ThemesEnabled. Setters store the value and
 * repaint. An attached QAction supplies text, enabled state and an "ImageIndex" property, and is
 * triggered on click. Enter and leave events keep FMouseInControl for the hover look. A left
 * release over the button opens the drop-down menu below it and sets FIsFocused.
 */
#include "uikit/DRVBitBtn.h"

#include "uikit/DRVGraphicHelper.h"
#include "uikit/ImageList.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <qdrawutil.h>

using namespace vlk::ui;

TDRVBitBtn::TDRVBitBtn(QWidget* AParent)
    : QPushButton(AParent)
{
    // Without WA_Hover the style would not repaint the button on hover.
    setAttribute(Qt::WA_Hover);
}

void TDRVBitBtn::SetImageIndex(int AValue)
{
    FImageIndex = AValue;
    update();
}

void TDRVBitBtn::SetImageList(const TImageList* AList)
{
    FImageList = AList;
    update();
}

void TDRVBitBtn::SetTextAlignment(TTextAlignment AValue)
{
    FTextAlignment = AValue;
    update();
}

void TDRVBitBtn::SetImageAlignment(TImageAlignment AValue)
{
    FImageAlignment = AValue;
    update();
}

void TDRVBitBtn::SetDropDownMenu(QMenu* AMenu)
{
    FDropDownMenu = AMenu;
    update();
}

// Removes every connection from the previous action to this button before binding the new one. A
// null action leaves the button unbound.
void TDRVBitBtn::SetAction(QAction* AAction)
{
    if (FAction)
        disconnect(FAction, nullptr, this, nullptr);
    FAction = AAction;
    if (!AAction)
        return;
    connect(AAction, &QAction::changed, this, &TDRVBitBtn::syncFromAction);
    connect(this, &QAbstractButton::clicked, AAction, &QAction::trigger);
    syncFromAction();
}

void TDRVBitBtn::syncFromAction()
{
    if (!FAction)
        return;
    setText(FAction->text());
    setEnabled(FAction->isEnabled());
    const QVariant index = FAction->property("ImageIndex");
    // The image index is only overridden when the action carries the property.
    if (index.isValid())
        FImageIndex = index.toInt();
    update();
}

bool TDRVBitBtn::actionChecked() const
{
    return FAction && FAction->isCheckable() && FAction->isChecked();
}

bool TDRVBitBtn::hasImage() const
{
    // Both an image list and an index are needed; -1 means no image.
    return FImageList && FImageIndex != -1;
}

QPoint TDRVBitBtn::GetDropDownPoint() const
{
    // The bottom-left corner, so the menu opens just under the button.
    return QPoint(0, height());
}

void TDRVBitBtn::DropDown(const QPoint& AScreenPoint)
{
    if (FDropDownMenu)
        FDropDownMenu->popup(AScreenPoint);
}

void TDRVBitBtn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    if (TDRVGraphicHelper::ThemesEnabled())
        paintThemed(p);
    else
        paintClassic(p);
}

void TDRVBitBtn::paintThemed(QPainter& p)
{
    QStyleOptionButton option;
    option.initFrom(this);
    // Hover, sunken and focus are cleared and set again from the button's own flags, in priority
    // order: disabled adds nothing, then pressed, then hovered, then focused. Focus is shown as a
    // default-button frame.
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_HasFocus);
    option.features = QStyleOptionButton::None;
    if (!isEnabled()) {
    } else if (isDown()) {
        option.state |= QStyle::State_Sunken;
    } else if (FMouseInControl) {
        option.state |= QStyle::State_MouseOver;
    } else if (FIsFocused || hasFocus()) {
        option.features |= QStyleOptionButton::DefaultButton;
    }
    // A checked action also shows the default-button frame, whatever the state above.
    if (actionChecked())
        option.features |= QStyleOptionButton::DefaultButton;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &p, this);
    const QRect content = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);

    QRect text = content;
    int c = 3;
    const int iw = FImageList ? FImageList->Width() : 0, ih = FImageList ? FImageList->Height() : 0;
    if (FImageIndex == -1) {
        text.setLeft(3);
    } else if (!FImageList) {
        text.setLeft(content.left() + 3);
    } else if (FImageAlignment == iaTop) {
        text.setLeft(content.left() + 3);
        text.setRight(content.right() - 3);
        // With the image on top, the text takes the bottom 35 pixels and the image is centred
        // across at y 14.
        text.setTop(height() - 35);
        c = (width() - iw) / 2;
    } else {
        text.setLeft(content.left() + iw + 3 + (FTextAlignment == taLeft ? 3 : 0));
        // Centres the image vertically, e.g. height 25 with a 16-pixel image gives c = 4, drawn at
        // (5, 4).
        c = (height() - ih) / 2;
    }
    // Reserves 9 pixels on the right for the drop-down mark.
    if (FDropDownMenu)
        text.setRight(text.right() - 9);
    if (FImageAlignment != iaTop)
        text.setLeft(text.left() + FImageMarginRight);

    const Qt::Alignment horizontal = FTextAlignment == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawText(text, int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine),
               fontMetrics().elidedText(this->text(), Qt::ElideRight, text.width()));
    if (hasImage()) {
        if (FImageAlignment == iaTop)
            FImageList->Draw(p, c, 14, FImageIndex, isEnabled());
        else
            FImageList->Draw(p, c + 1, c, FImageIndex, isEnabled());
    }
    if (FIsFocused && hasFocus() && !actionChecked()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = content;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
    paintDropDownMark(p, false);
}

void TDRVBitBtn::paintClassic(QPainter& p)
{
    QRect r = rect();
    const bool pressed = isDown();
    // A focused button gets a 1-pixel frame, and the rest is drawn inside it.
    if (FIsFocused || hasFocus()) {
        p.setPen(ToQColor(clWindowFrame));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    // Pressed draws a flat one-pixel frame. Otherwise qDrawWinButton draws a 2-pixel raised bevel.
    if (pressed) {
        p.setPen(ToQColor(clBtnShadow));
        p.setBrush(ToQColor(clBtnFace));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    } else {
        qDrawWinButton(&p, r, palette(), false, &palette().brush(QPalette::Button));
        r.adjust(2, 2, -2, -2);
    }
    // When pressed, the content is shifted one pixel down and right.
    r = FIsFocused ? rect().adjusted(1, 1, -1, -1) : r.adjusted(-1, -1, 1, 1);
    if (pressed)
        r.translate(1, 1);

    QRect text = r;
    int c;
    const int iw = FImageList ? FImageList->Width() : 0, ih = FImageList ? FImageList->Height() : 0;
    if (hasImage()) {
        text.setLeft(r.left() + iw + 3 + (FTextAlignment == taLeft ? 6 : 0));
        c = (height() - ih) / 2;
    } else {
        text.setLeft(r.left() + 3);
        c = height() / 2;
    }
    if (FDropDownMenu)
        text.setRight(text.right() - 9);
    const int flags = int((FTextAlignment == taCenter ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter
                          | Qt::TextSingleLine);
    const QString caption = fontMetrics().elidedText(this->text(), Qt::ElideRight, text.width());
    // Disabled text is drawn twice: in the highlight colour offset by (1, 1), then in the shadow
    // colour on top.
    if (!isEnabled()) {
        p.setPen(ToQColor(clBtnHighlight));
        p.drawText(text.translated(1, 1), flags, caption);
        p.setPen(ToQColor(clBtnShadow));
    } else {
        p.setPen(palette().color(QPalette::ButtonText));
    }
    p.drawText(text, flags, caption);
    if (hasImage())
        FImageList->Draw(p, c + 1 + (pressed ? 1 : 0), c + (pressed ? 1 : 0), FImageIndex, isEnabled());
    if (FIsFocused && hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
    paintDropDownMark(p, pressed);
}

// Three rows of 5, 3 and 1 pixels form a downward triangle, 10 pixels from the right edge. When
// classic and pressed it moves to 9 pixels from the right and one row down, following the pressed
// content.
void TDRVBitBtn::paintDropDownMark(QPainter& p, bool AClassicPressed) const
{
    if (!FDropDownMenu)
        return;
    const int x = width() - (AClassicPressed ? 9 : 10);
    const int y = (height() - 3) / 2 + (AClassicPressed ? 1 : 0);
    const QColor c = ToQColor(clWindowText);
    p.fillRect(QRect(x - 2, y - 1, 5, 1), c);
    p.fillRect(QRect(x - 1, y, 3, 1), c);
    p.fillRect(QRect(x, y + 1, 1, 1), c);
}

void TDRVBitBtn::enterEvent(QEnterEvent* AEvent)
{
    if (!FMouseInControl) {
        FMouseInControl = true;
        update();
    }
    QPushButton::enterEvent(AEvent);
}

void TDRVBitBtn::leaveEvent(QEvent* AEvent)
{
    if (FMouseInControl) {
        FMouseInControl = false;
        update();
    }
    QPushButton::leaveEvent(AEvent);
}

// isDown is read before the base handler releases the button, so it still shows whether the press
// began here.
void TDRVBitBtn::mouseReleaseEvent(QMouseEvent* AEvent)
{
    const QPoint at = AEvent->position().toPoint();
    const bool inside = at.x() >= 0 && at.x() < width() && at.y() >= 0 && at.y() <= height();
    // Only a press that began on the button opens its menu.
    if (inside && AEvent->button() == Qt::LeftButton && isDown())
        DropDown(mapToGlobal(GetDropDownPoint()));
    QPushButton::mouseReleaseEvent(AEvent);
    FMouseInControl = false;
    // After any release the button counts as focused and repaints.
    FIsFocused = true;
    update();
}

// The press handler runs again, so the button goes down as on a second press.
void TDRVBitBtn::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    // A double click counts as a second press.
    mousePressEvent(AEvent);
}
