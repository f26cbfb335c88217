#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

// A button that shows one frame of a vertical strip picture by its state: frames 0 to 3 are
// disabled, normal, hot and down; a two-state button has a second set of four for its checked
// look. Buttons with the same GroupIndex under one parent behave as a group where one is down.
class TDRVBitmapButton : public QWidget {
    Q_OBJECT
public:
    explicit TDRVBitmapButton(QWidget* AParent = nullptr);

    const QImage& Picture() const { return FPicture; }
    // The button takes the frame's size.
    void SetPicture(const QImage& APicture);
    // A picture strip from a small image: one square frame of AFrameSide per state, the image
    // centred on a button face (greyed when disabled, on the highlight when hot, one pixel further
    // in when down). With AChecked the checked look's four frames follow, for a two-state button.
    static QImage MakeStrip(const QImage& AImage, const QImage& AChecked = {}, int AFrameSide = 18);
    bool Down() const { return FDown; }
    void SetDown(bool AValue);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int AValue);
    bool AllowAllUp() const { return FAllowAllUp; }
    void SetAllowAllUp(bool AValue);
    bool TwoState() const { return FTwoState; }
    void SetTwoState(bool AValue);
    bool Checked() const { return FChecked; }
    void SetChecked(bool AValue);
    // Held down, the button clicks again after 100 ms, then every 50 ms; a release ends it.
    bool CanRepeat() const { return FCanRepeat; }
    void SetCanRepeat(bool AValue) { FCanRepeat = AValue; }
    TButtonState ButtonState() const { return FState; }
    void SetButtonState(TButtonState AValue);
    bool MouseInControl() const { return FMouseInControl; }
    // The picture rows shown now.
    QRect FrameRect() const;
    // One frame of the picture, so that layouts give the button the picture's size.
    QSize sizeHint() const override;

signals:
    void clicked();
    void doubleClicked();
    void buttonStateChanged();
    void checkedChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
    void enterEvent(QEnterEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;

private:
    void Click();
    void UpdateExclusive();
    void UpdateTracking();
    // Another button of the group went down.
    void groupNotification(TDRVBitmapButton* ASender);
    int frameHeight() const;

    QImage FPicture;
    bool FDown = false;
    int FGroupIndex = 0;
    bool FAllowAllUp = false;
    bool FTwoState = false;
    bool FChecked = false;
    bool FCanRepeat = false;
    TButtonState FState = bsUp;
    bool FMouseInControl = false;
    bool FDragging = false;
    QTimer FStartTimer;
    QTimer FRepeatTimer;
};
