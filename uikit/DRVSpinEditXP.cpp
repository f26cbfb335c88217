/*
 * Builds an integer spin edit from a digit-only line edit and a pair of auto-repeating arrow
 * buttons. TSpinButton splits its height between the two arrows, forwards their clicks as
 * upClicked and downClicked, and moves the focus to the field when an arrow is pressed.
 * TDRVSpinEditXP connects those signals to its step methods, which read the field's Value, step it
 * in 64 bits and write it back through SetValue, which clamps it. Every text change, typed or set
 * by code, runs EditChange, which sets State against the text SetDefault stored and emits
 * changed(). The Up and Down keys in the field step it through its own UpClick and DownClick.
 */
#include "uikit/DRVSpinEditXP.h"

#include "uikit/UISeams.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <climits>

namespace {

// Steps in 64 bits so that the arrows stop at the 32-bit limits instead of wrapping around.
int saturated(qint64 AValue)
{
    // INT_MAX + 1 is 2147483648 in 64 bits and clamps back to INT_MAX, so holding the up arrow at
    // the top leaves the value there.
    return int(std::clamp<qint64>(AValue, INT_MIN, INT_MAX));
}

} // namespace

TDRVSpinEditEditControl::TDRVSpinEditEditControl(QWidget* AParent)
    : QLineEdit(AParent)
{
    // Starts at "0", so Value reads 0 and not -1 before any text is set.
    setText(QStringLiteral("0"));
}

int TDRVSpinEditEditControl::Value() const
{
    bool ok = false;
    // Empty text, non-digits or a number beyond 32 bits fail the conversion and read as -1, the
    // same as the text "-1".
    const int value = text().toInt(&ok);
    return ok ? value : -1;
}

int TDRVSpinEditEditControl::CheckValue(int AValue) const
{
    // Equal bounds mean no bounds; both start at 0, so a new field is unbounded. With bounds 0 and
    // 10, 15 becomes 10.
    if (FMinValue == FMaxValue)
        return AValue;
    return qBound(FMinValue, AValue, FMaxValue);
}

void TDRVSpinEditEditControl::SetValue(int AValue)
{
    setText(QString::number(CheckValue(AValue)));
}

bool TDRVSpinEditEditControl::IsValidChar(QChar AKey) const
{
    const ushort code = AKey.unicode();
    // The decimal separator is refused: "1.5" is no integer and would read as -1.
    bool valid = (AKey >= QLatin1Char('0') && AKey <= QLatin1Char('9')) || (code < 32 && code != 13);
    // With the editor off, any character at 32 or above is refused, and so is 8, the backspace.
    // Only the other control codes pass, so '5' (code 53) is refused.
    if (valid && !FEditorEnabled && (code >= 32 || code == 8 || code == 46))
        valid = false;
    return valid;
}

void TDRVSpinEditEditControl::UpClick()
{
    if (isReadOnly()) {
        vlk::ui::Beep();
        return;
    }
    // Text that is not a number starts again at 1; otherwise "41" with an increment of 5 becomes
    // 46.
    SetValue(Value() == -1 ? 1 : saturated(qint64(Value()) + FIncrement));
}

void TDRVSpinEditEditControl::DownClick()
{
    if (isReadOnly()) {
        vlk::ui::Beep();
        return;
    }
    // No case for text that is not a number: -1 minus an increment of 1 gives -2, which SetValue
    // raises to the minimum when bounds are set.
    SetValue(saturated(qint64(Value()) - FIncrement));
}

void TDRVSpinEditEditControl::keyPressEvent(QKeyEvent* AEvent)
{
    switch (AEvent->key()) {
    case Qt::Key_Up:
        UpClick();
        return;
    case Qt::Key_Down:
        DownClick();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter is accepted with a beep, so it reaches neither the line edit nor the parent.
        vlk::ui::Beep();
        AEvent->accept();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (!FEditorEnabled) {
            vlk::ui::Beep();
            return;
        }
        break;
    default:
        break;
    }
    // Paste and cut are settled before the per-character check: dropped while the editor is off or
    // read-only, otherwise handed to the line edit.
    if (AEvent->matches(QKeySequence::Paste) || AEvent->matches(QKeySequence::Cut)) {
        if (!FEditorEnabled || isReadOnly())
            return;
        QLineEdit::keyPressEvent(AEvent);
        return;
    }
    const QString text = AEvent->text();
    // Keys without text, NUL and DEL skip the check; every other character must pass IsValidChar,
    // so typing '.' beeps and is swallowed.
    if (!text.isEmpty() && !text.at(0).isNull() && text.at(0).unicode() != 127) {
        for (QChar c : text)
            if (!IsValidChar(c)) {
                vlk::ui::Beep();
                AEvent->accept();
                return;
            }
    }
    QLineEdit::keyPressEvent(AEvent);
}

void TDRVSpinEditEditControl::focusInEvent(QFocusEvent* AEvent)
{
    QLineEdit::focusInEvent(AEvent);
    // Focus reached by keyboard selects the whole text; a left click keeps the cursor where the
    // user clicked.
    if (!(QApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
}

void TDRVSpinEditEditControl::focusOutEvent(QFocusEvent* AEvent)
{
    // Leaving the field with bounds 0 and 10 turns "25" into "10", and empty text, which reads -1,
    // into "0".
    if (CheckValue(Value()) != Value())
        SetValue(Value());
    QLineEdit::focusOutEvent(AEvent);
}

TTimerSpeedButton::TTimerSpeedButton(Qt::ArrowType AArrow, QWidget* AParent)
    : QToolButton(AParent)
{
    setArrowType(AArrow);
    setAutoRepeat(true);
    setAutoRepeatDelay(400);
    setAutoRepeatInterval(100);
    // The arrows never take focus themselves, so the keyboard stays with the field.
    setFocusPolicy(Qt::NoFocus);
    // The skin draws these as the buttons of an edit field.
    setProperty("VlkEditButton", true);
}

TSpinButton::TSpinButton(QWidget* AParent)
    : QWidget(AParent)
    , FUpButton(new TTimerSpeedButton(Qt::UpArrow, this))
    , FDownButton(new TTimerSpeedButton(Qt::DownArrow, this))
    , FFocusedButton(FUpButton)
{
    FUpButton->setProperty("Tag", 1);
    FDownButton->setProperty("Tag", 2);
    connect(FUpButton, &QAbstractButton::clicked, this, &TSpinButton::upClicked);
    connect(FDownButton, &QAbstractButton::clicked, this, &TSpinButton::downClicked);
    // Reacts on press, not click, so the field gains focus before the first click. The pressed
    // arrow is the one Space repeats.
    for (TTimerSpeedButton* button : { FUpButton, FDownButton })
        connect(button, &QAbstractButton::pressed, this, [this, button] {
            FFocusedButton = button;
            BtnMouseDown();
        });
    setFocusPolicy(Qt::NoFocus);
    resize(20, 21);
}

bool TSpinButton::ControlEnabled() const
{
    // Only the up arrow is read; SetControlEnabled always sets both arrows together.
    return FUpButton->isEnabled();
}

void TSpinButton::SetControlEnabled(bool AValue)
{
    FUpButton->setEnabled(AValue);
    FDownButton->setEnabled(AValue);
}

void TSpinButton::BtnMouseDown()
{
    // Focus moves only to a tab-focusable, enabled field that lacks it; the QPointer is null once
    // the field is destroyed.
    if (FFocusControl && FFocusControl->focusPolicy() & Qt::TabFocus && FFocusControl->isEnabled()
        && !FFocusControl->hasFocus())
        FFocusControl->setFocus(Qt::MouseFocusReason);
}

void TSpinButton::resizeEvent(QResizeEvent*)
{
    const int w = std::max(width(), 15);
    // Up takes the top half plus one pixel, so the arrows overlap: at height 21 the up arrow
    // covers 0 to 10 and the down arrow 10 to 20.
    const int upHeight = height() / 2;
    FUpButton->setGeometry(0, 0, w, upHeight + 1);
    FDownButton->setGeometry(0, upHeight, w, height() - upHeight);
}

void TSpinButton::keyPressEvent(QKeyEvent* AEvent)
{
    switch (AEvent->key()) {
    case Qt::Key_Space:
        FFocusedButton->click();
        return;
    case Qt::Key_Up:
        FFocusedButton = FUpButton;
        FUpButton->click();
        return;
    case Qt::Key_Down:
        FFocusedButton = FDownButton;
        FDownButton->click();
        return;
    default:
        QWidget::keyPressEvent(AEvent);
    }
}

TDRVSpinEditXP::TDRVSpinEditXP(QWidget* AParent)
    : QWidget(AParent)
    , FEdit(new TDRVSpinEditEditControl(this))
    , FSpinButton(new TSpinButton(this))
{
    // The 30 + 21 pixel layout is only a start; resize and AdjustWidth then lay the parts out at
    // 80 pixels.
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    FEdit->setFont(font);
    FEdit->setGeometry(0, 0, 30, 21);
    FSpinButton->setGeometry(30, 0, 21, 21);
    connect(FSpinButton, &TSpinButton::upClicked, this, &TDRVSpinEditXP::SpinUpClick);
    connect(FSpinButton, &TSpinButton::downClicked, this, &TDRVSpinEditXP::SpinDownClick);
    connect(FEdit, &QLineEdit::textChanged, this, &TDRVSpinEditXP::EditChange);
    FSpinButton->SetFocusControl(FEdit);
    // Focusing the control focuses the field.
    setFocusProxy(FEdit);
    resize(80, 21);
    AdjustWidth(80);
}

void TDRVSpinEditXP::SetControlEnabled(bool AValue)
{
    FEdit->setEnabled(AValue);
    FEdit->SetEditorEnabled(AValue);
    FSpinButton->SetControlEnabled(AValue);
}

void TDRVSpinEditXP::SetSpinColor(TColor AColor)
{
    QPalette palette = FEdit->palette();
    palette.setColor(QPalette::Base, vlk::ui::ToQColor(AColor));
    FEdit->setPalette(palette);
}

void TDRVSpinEditXP::SetControlColor(TColor AColor)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, vlk::ui::ToQColor(AColor));
    setPalette(palette);
    setAutoFillBackground(true);
}

void TDRVSpinEditXP::SetDefault(int AValue)
{
    // Anything below 1, including 0 and negatives, leaves the field empty.
    if (AValue < 1) {
        FEdit->SetValue(0);
        FEdit->setText(QString());
    } else {
        FEdit->SetValue(AValue);
    }
    // Stored last: the text changes above ran EditChange against the old default, so State is
    // reset here afterwards.
    FOriginalText = FEdit->text();
    FState = false;
}

void TDRVSpinEditXP::SetNewValue(int AValue)
{
    const QString before = FEdit->text();
    // With a maximum of 10 and text "10", SetNewValue(12) clamps back to "10" and still emits
    // changed().
    FEdit->SetValue(AValue);
    // An unchanged text raises no change of its own; the caller still hears of the new value.
    if (FEdit->text() == before)
        EditChange();
}

void TDRVSpinEditXP::AdjustWidth(int AValue)
{
    FWidth = AValue;
    // The width check stops the call from resizeEvent from resizing again.
    if (width() != AValue)
        resize(AValue, height());
    // The arrows sit at the right edge and the field fills the rest: at 80 wide with 21-pixel
    // arrows, they start at 59 and the field is 59 wide.
    FSpinButton->move(AValue - FSpinButton->width(), 0);
    FEdit->resize(AValue - FSpinButton->width(), height());
}

void TDRVSpinEditXP::resizeEvent(QResizeEvent* AEvent)
{
    QWidget::resizeEvent(AEvent);
    // The arrows always take the control's full height.
    FSpinButton->resize(FSpinButton->width(), height());
    AdjustWidth(width());
}

void TDRVSpinEditXP::SpinUpClick()
{
    const int value = FEdit->Value();
    int next = value == -1 ? 1 : saturated(qint64(value) + FEdit->Increment());
    // The maximum caps the step only when it is not 0; SetValue then clamps again when the bounds
    // differ.
    if (FEdit->MaxValue() != 0 && next > FEdit->MaxValue())
        next = FEdit->MaxValue();
    // Set from the text before the step; EditChange sets it again once the text has changed.
    FState = FEdit->text() != FOriginalText;
    if (FEdit->isReadOnly()) {
        vlk::ui::Beep();
        return;
    }
    FEdit->SetValue(next);
}

void TDRVSpinEditXP::SpinDownClick()
{
    // Empty text reads -1, so with a minimum of 0 and increment 1 the step gives -2, raised to 0.
    const int next = std::max(saturated(qint64(FEdit->Value()) - FEdit->Increment()), FEdit->MinValue());
    FState = FEdit->text() != FOriginalText;
    if (FEdit->isReadOnly()) {
        vlk::ui::Beep();
        return;
    }
    FEdit->SetValue(next);
}

void TDRVSpinEditXP::EditChange()
{
    FState = FEdit->text() != FOriginalText;
    emit changed();
}
