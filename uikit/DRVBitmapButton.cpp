/*
 * Shows one frame of a vertical strip picture and turns mouse input into state changes and clicks.
 * MakeStrip builds such a strip from a small image, SetPicture installs it and sizes the widget to
 * one frame, and FrameRect picks the frame from FState, FDown, FMouseInControl, FTwoState and
 * FChecked. A left press sets bsDown and starts a drag. Moves switch between bsDown and bsUp while
 * the drag lasts. The release settles the state, toggles a grouped button through SetDown and
 * emits clicked through Click when the pointer is inside. Buttons with the same nonzero GroupIndex
 * under one parent reach each other through UpdateExclusive and groupNotification.
 */
#include "uikit/DRVBitmapButton.h"

#include "uikit/DRVGraphicHelper.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Face colours of the frames, top and bottom of the gradient and the border: the toolbar
// painter's highlight colours for hot and down, so these buttons read like the toolbars.
struct FrameLook {
    // The offset moves the image right and down by that many pixels; grey draws it in grey at half
    // its alpha.
    TColor top, bottom, border;
    int offset;
    bool grey;
};
// One look per frame, in strip order: disabled (greyed), normal, hot, then down (image one pixel
// further in).
constexpr FrameLook kFrameLooks[4] = {
    { 0xD0D0D0, 0xC4C4C4, 0x9A9A9A, 0, true },
    { 0xF6F6F6, 0xD9D9D9, 0x8C8C8C, 0, false },
    { 0xFBF5E1, 0xFBDABE, 0xEBBEA0, 0, false },
    { 0xFBDABE, 0xF0D1B6, 0xEBBEA0, 1, false },
};

void paintFrame(QPainter& APainter, const QRect& AFrame, const QImage& AImage, const FrameLook& ALook)
{
    TDRVGraphicHelper::PaintGradient(APainter, AFrame.adjusted(1, 1, -1, -1), ALook.top, ALook.bottom);
    // The border rect is one pixel smaller because a one-pixel pen drawn around a rect reaches one
    // pixel past its right and bottom edges; this keeps the border inside AFrame.
    APainter.setPen(vlk::ui::ToQColor(ALook.border));
    APainter.setBrush(Qt::NoBrush);
    APainter.drawRect(AFrame.adjusted(0, 0, -1, -1));
    QImage image = AImage;
    if (ALook.grey) {
        // setPixel with an alpha value needs a 32-bit alpha format. For example, an opaque pixel
        // comes out with alpha 255 / 2 = 127.
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                const int grey = qGray(p);
                image.setPixel(x, y, qRgba(grey, grey, grey, qAlpha(p) / 2));
            }
    }
    // Centred with integer division. For example, a 16-pixel image in an 18-pixel frame sits at 1,
    // or at 2 in the down frame.
    const QPoint at = AFrame.topLeft() + QPoint((AFrame.width() - image.width()) / 2 + ALook.offset,
                                                    (AFrame.height() - image.height()) / 2 + ALook.offset);
    APainter.drawImage(at, image);
}

} // namespace

// Each set is four frames stacked down the strip. With AFrameSide 18 and a checked image the strip
// is 18 x 144, and the checked set's hot frame starts at (4 + 2) * 18 = 108.
QImage TDRVBitmapButton::MakeStrip(const QImage& AImage, const QImage& AChecked, int AFrameSide)
{
    const int sets = AChecked.isNull() ? 1 : 2;
    QImage strip(AFrameSide, AFrameSide * 4 * sets, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    for (int set = 0; set < sets; ++set)
        for (int frame = 0; frame < 4; ++frame)
            paintFrame(p, QRect(0, (set * 4 + frame) * AFrameSide, AFrameSide, AFrameSide),
                set == 0 ? AImage : AChecked, kFrameLooks[frame]);
    return strip;
}

TDRVBitmapButton::TDRVBitmapButton(QWidget* AParent)
    : QWidget(AParent)
{
    setGeometry(0, 0, 22, 23);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    // After the single-shot 100 ms start, the 50 ms timer emits clicked directly, not through
    // Click, so repeats never toggle the checked state.
    FStartTimer.setInterval(100);
    FStartTimer.setSingleShot(true);
    FRepeatTimer.setInterval(50);
    connect(&FStartTimer, &QTimer::timeout, this, [this] { FRepeatTimer.start(); });
    connect(&FRepeatTimer, &QTimer::timeout, this, &TDRVBitmapButton::clicked);
}

// The strip holds 8 frames for a two-state button, otherwise 4; a 144-pixel two-state strip gives
// 18. SetPicture sizes by this, so set TwoState before the picture; SetTwoState itself only
// updates the hint.
int TDRVBitmapButton::frameHeight() const
{
    return FPicture.height() / (FTwoState ? 8 : 4);
}

void TDRVBitmapButton::SetPicture(const QImage& APicture)
{
    FPicture = APicture;
    resize(FPicture.width(), frameHeight());
    updateGeometry();
    update();
}

QSize TDRVBitmapButton::sizeHint() const
{
    return FPicture.isNull() ? QSize(22, 23) : QSize(FPicture.width(), frameHeight());
}

QRect TDRVBitmapButton::FrameRect() const
{
    const int h = frameHeight();
    // For example, with h 18, checked and hot: base 72 plus frame 2 gives row 108.
    const int base = FTwoState && FChecked ? 4 * h : 0;
    int frame = 0;
    if (isEnabled()) {
        if (FState == bsDown || FState == bsExclusive || FDown)
            frame = 3;
        else
            frame = FMouseInControl ? 2 : 1;
    }
    return QRect(0, base + frame * h, FPicture.width(), h);
}

void TDRVBitmapButton::paintEvent(QPaintEvent*)
{
    // The state follows the enabled flag only here, at paint time, and without buttonStateChanged.
    // A re-enabled grouped button that is down comes back as bsExclusive.
    if (!isEnabled()) {
        FState = bsDisabled;
        FDragging = false;
    } else if (FState == bsDisabled) {
        FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
    }
    if (FPicture.isNull())
        return;
    QPainter p(this);
    p.drawImage(QPoint(0, 0), FPicture, FrameRect());
}

void TDRVBitmapButton::mousePressEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mousePressEvent(AEvent);
        return;
    }
    // Starts the 100 ms wait before repeats begin.
    if (FCanRepeat)
        FStartTimer.start();
    if (!FDown) {
        SetButtonState(bsDown);
        update();
    }
    // Marks a press in progress; mouseMoveEvent and mouseReleaseEvent act on the drag only while
    // this is set.
    FDragging = true;
}

void TDRVBitmapButton::mouseMoveEvent(QMouseEvent* AEvent)
{
    if (FDragging) {
        const bool inside = rect().contains(AEvent->position().toPoint());
        // A button held down in its group keeps bsExclusive; otherwise the look follows whether
        // the pointer is over the button.
        const TButtonState next = FDown ? bsExclusive : inside ? bsDown : bsUp;
        if (next != FState) {
            SetButtonState(next);
            update();
        }
    } else if (!FMouseInControl) {
        // Catches a hover that enterEvent did not report.
        UpdateTracking();
    }
    QWidget::mouseMoveEvent(AEvent);
}

void TDRVBitmapButton::mouseReleaseEvent(QMouseEvent* AEvent)
{
    // Every release clears CanRepeat, so repeating must be enabled again before the next press.
    FCanRepeat = false;
    FStartTimer.stop();
    FRepeatTimer.stop();
    if (!FDragging) {
        QWidget::mouseReleaseEvent(AEvent);
        return;
    }
    FDragging = false;
    const QPoint at = AEvent->position().toPoint();
    const bool inside = at.x() >= 0 && at.x() < width() && at.y() >= 0 && at.y() <= height();
    // An ungrouped button always comes back up. Its hot flag is cleared here and UpdateTracking
    // below sets it again if the cursor is still over it.
    if (FGroupIndex == 0) {
        SetButtonState(bsUp);
        FMouseInControl = false;
        if (inside)
            update();
    } else if (inside) {
        // SetDown may refuse: a down button with AllowAllUp off stays down.
        SetDown(!FDown);
        if (FDown)
            update();
    } else {
        // The drag left it bsUp; a button that is down goes back to its held look.
        if (FDown)
            SetButtonState(bsExclusive);
        update();
    }
    if (inside)
        Click();
    UpdateTracking();
}

void TDRVBitmapButton::mouseDoubleClickEvent(QMouseEvent* AEvent)
{
    QWidget::mouseDoubleClickEvent(AEvent);
    if (FDown)
        emit doubleClicked();
}

void TDRVBitmapButton::Click()
{
    // Toggles without emitting checkedChanged, unlike SetChecked.
    if (FTwoState)
        FChecked = !FChecked;
    update();
    emit clicked();
}

void TDRVBitmapButton::SetDown(bool AValue)
{
    // An ungrouped button can never stay down.
    if (FGroupIndex == 0)
        AValue = false;
    // With AllowAllUp off, only groupNotification from another member going down can bring this
    // button up.
    if (AValue == FDown || (FDown && !FAllowAllUp))
        return;
    FDown = AValue;
    if (AValue) {
        if (FState == bsUp)
            update();
        SetButtonState(bsExclusive);
        UpdateExclusive();
    } else {
        SetButtonState(bsUp);
        update();
    }
}

void TDRVBitmapButton::SetGroupIndex(int AValue)
{
    if (AValue != FGroupIndex) {
        FGroupIndex = AValue;
        // Siblings copy the new AllowAllUp in groupNotification, so the setting spreads through
        // the group.
        UpdateExclusive();
    }
}

void TDRVBitmapButton::SetAllowAllUp(bool AValue)
{
    if (AValue != FAllowAllUp) {
        FAllowAllUp = AValue;
        UpdateExclusive();
    }
}

void TDRVBitmapButton::SetTwoState(bool AValue)
{
    FTwoState = AValue;
    updateGeometry();
    update();
}

void TDRVBitmapButton::SetChecked(bool AValue)
{
    FChecked = AValue;
    update();
    emit checkedChanged();
}

void TDRVBitmapButton::SetButtonState(TButtonState AValue)
{
    const TButtonState before = FState;
    FState = AValue;
    if (before != AValue)
        emit buttonStateChanged();
}

void TDRVBitmapButton::UpdateExclusive()
{
    if (FGroupIndex == 0 || !parentWidget())
        return;
    // Only direct children of the same parent with the same nonzero index count as the group.
    for (auto* sibling : parentWidget()->findChildren<TDRVBitmapButton*>(Qt::FindDirectChildrenOnly))
        if (sibling != this && sibling->FGroupIndex == FGroupIndex)
            sibling->groupNotification(this);
}

void TDRVBitmapButton::groupNotification(TDRVBitmapButton* ASender)
{
    // Comes up silently, without buttonStateChanged, when the sender and this button are both
    // down.
    if (ASender->FDown && FDown) {
        FDown = false;
        FState = bsUp;
        update();
    }
    FAllowAllUp = ASender->FAllowAllUp;
}

void TDRVBitmapButton::UpdateTracking()
{
    if (!isEnabled())
        return;
    // Hot only when this widget is the topmost one under the cursor; a child widget over it counts
    // as outside.
    const bool over = QApplication::widgetAt(QCursor::pos()) == this;
    if (over != FMouseInControl) {
        FMouseInControl = over;
        update();
    }
}

void TDRVBitmapButton::enterEvent(QEnterEvent* AEvent)
{
    // The flag is set even while disabled, but only an enabled button repaints for it.
    FMouseInControl = true;
    if (isEnabled())
        update();
    QWidget::enterEvent(AEvent);
}

void TDRVBitmapButton::leaveEvent(QEvent* AEvent)
{
    // During a drag the hot flag stays set; the release settles it through UpdateTracking.
    if (FMouseInControl && isEnabled() && !FDragging) {
        FMouseInControl = false;
        update();
    }
    QWidget::leaveEvent(AEvent);
}

void TDRVBitmapButton::changeEvent(QEvent* AEvent)
{
    // Repaints so that paintEvent can bring FState in line with the new enabled flag.
    if (AEvent->type() == QEvent::EnabledChange) {
        UpdateTracking();
        update();
    }
    QWidget::changeEvent(AEvent);
}
