#pragma once

#include "uikit/VLKColors.h"

#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

class TDRVSpinEditXP;

// The number field inside the spin edit: digits only, arrows step the value. Its value reads -1
// when the text is not a 32-bit integer.
class TDRVSpinEditEditControl : public QLineEdit {
    Q_OBJECT
public:
    explicit TDRVSpinEditEditControl(QWidget* AParent = nullptr);

    int Value() const;
    // Clamped to [MinValue, MaxValue] unless the two are equal.
    void SetValue(int AValue);
    int MinValue() const { return FMinValue; }
    void SetMinValue(int AValue) { FMinValue = AValue; }
    int MaxValue() const { return FMaxValue; }
    void SetMaxValue(int AValue) { FMaxValue = AValue; }
    int Increment() const { return FIncrement; }
    void SetIncrement(int AValue) { FIncrement = AValue; }
    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool AValue) { FEditorEnabled = AValue; }
    int CheckValue(int AValue) const;
    // Digits and control characters other than Enter; nothing typed while the editor is off.
    bool IsValidChar(QChar AKey) const;
    virtual void UpClick();
    virtual void DownClick();

protected:
    void keyPressEvent(QKeyEvent* AEvent) override;
    void focusInEvent(QFocusEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;

private:
    int FMinValue = 0;
    int FMaxValue = 0;
    int FIncrement = 1;
    bool FEditorEnabled = true;
};

// One arrow of the pair: repeats after 400 ms, then every 100 ms, while held.
class TTimerSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TTimerSpeedButton(Qt::ArrowType AArrow, QWidget* AParent = nullptr);
};

// The up and down arrows beside the field.
class TSpinButton : public QWidget {
    Q_OBJECT
public:
    explicit TSpinButton(QWidget* AParent = nullptr);
    TTimerSpeedButton* UpButton() const { return FUpButton; }
    TTimerSpeedButton* DownButton() const { return FDownButton; }
    bool ControlEnabled() const;
    void SetControlEnabled(bool AValue);
    // The field a press on either arrow gives the focus to, as a user who clicks an arrow has
    // entered the field.
    QWidget* FocusControl() const { return FFocusControl; }
    void SetFocusControl(QWidget* AControl) { FFocusControl = AControl; }

signals:
    void upClicked();
    void downClicked();

protected:
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent* AEvent) override;

private:
    void BtnMouseDown();

    TTimerSpeedButton* FUpButton;
    TTimerSpeedButton* FDownButton;
    TTimerSpeedButton* FFocusedButton;
    QPointer<QWidget> FFocusControl;
};

// The system's integer entry: a number field with an arrow pair. State tells whether the text
// differs from the one SetDefault gave.
class TDRVSpinEditXP : public QWidget {
    Q_OBJECT
public:
    explicit TDRVSpinEditXP(QWidget* AParent = nullptr);

    int Value() const { return FEdit->Value(); }
    void SetValue(int AValue) { FEdit->SetValue(AValue); }
    int MinValue() const { return FEdit->MinValue(); }
    void SetMinValue(int AValue) { FEdit->SetMinValue(AValue); }
    int MaxValue() const { return FEdit->MaxValue(); }
    void SetMaxValue(int AValue) { FEdit->SetMaxValue(AValue); }
    int MaxLength() const { return FEdit->maxLength(); }
    void SetMaxLength(int AValue) { FEdit->setMaxLength(AValue); }
    QString SpinEditText() const { return FEdit->text(); }
    void SetSpinEditText(const QString& AText) { FEdit->setText(AText); }
    // The field's background and the control's own.
    void SetSpinColor(TColor AColor);
    void SetControlColor(TColor AColor);
    bool ControlEnabled() const { return FEdit->isEnabled(); }
    void SetControlEnabled(bool AValue);
    bool State() const { return FState; }
    TDRVSpinEditEditControl* Edit() const { return FEdit; }
    TSpinButton* SpinButton() const { return FSpinButton; }

    // Below 1: an empty field; then the text becomes the one State compares against.
    void SetDefault(int AValue);
    void SetNewValue(int AValue);
    void AdjustWidth(int AValue);
    // The control's layout size, 80 x 21; narrower leaves the field a few digits beside the arrows.
    QSize sizeHint() const override { return QSize(80, 21); }
    QSize minimumSizeHint() const override { return QSize(36, 21); }

signals:
    // After each change of the text.
    void changed();

protected:
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void SpinUpClick();
    void SpinDownClick();
    void EditChange();

    TDRVSpinEditEditControl* FEdit;
    TSpinButton* FSpinButton;
    int FWidth = 80;
    bool FState = false;
    QString FOriginalText;
};
