/*
 * Draws the source file's waveform and play cursor, and turns mouse gestures on it into marker,
 * play and track-boundary changes. A background TWAVScanThread fills per-channel peak buffers; its
 * finished signal is matched by generation number before the peaks and exact length are taken
 * over. DrawWaveform renders peaks into WFBuffer, DrawPlayCursor copies that into WFBuffer2 and
 * adds cursor and labels, and the paint box only draws WFBuffer2, so moving the cursor never
 * re-renders the peaks. Columns and seconds map both ways through SecondsPerPeak: unzoomed all
 * kWavPeakCount peaks are stretched over the width, zoomed each column is one peak offset by the
 * scroll bar.
 */
#include "app/VLKMainForm.h"

#include "app/AppTexts.h"
#include "app/TagEditorFrame.h"
#include "app/VLKGraphicHelper.h"
#include "foundation/DRVClassHelper.h"
#include "foundation/VLKGlobal.h"
#include "foundation/VLKSession.h"
#include "uikit/DRVBitmapButton.h"
#include "uikit/DRVGradientPanel.h"
#include "uikit/VirtualButtonTree.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

using vlk::app::MiscFormat;
using vlk::app::MiscText;

namespace {

const char* const kScanningText = "Scanning waveform, please wait...";
const char* const kNoSelectionTitle = "Waveform";

} // namespace

TWaveformPaintBox::TWaveformPaintBox(TVLKMainForm* AForm, QWidget* AParent)
    : QWidget(AParent)
    , FForm(AForm)
{
    // The paint handler covers every pixel, so Qt need not erase first; mouse tracking delivers
    // moves without a pressed button, which the hover label needs.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void TWaveformPaintBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    FForm->WFPaintBoxPaint(p);
}

void TWaveformPaintBox::mousePressEvent(QMouseEvent* AEvent)
{
    FForm->WFPaintBoxMouseDown(AEvent->button(), AEvent->modifiers(), int(AEvent->position().x()),
        AEvent->globalPosition().toPoint());
}

void TWaveformPaintBox::mouseMoveEvent(QMouseEvent* AEvent)
{
    FForm->WFPaintBoxMouseMove(int(AEvent->position().x()));
}

void TWaveformPaintBox::leaveEvent(QEvent*)
{
    FForm->WFPaintBoxMouseLeave();
}

void TWaveformPaintBox::resizeEvent(QResizeEvent*)
{
    FForm->SpectrumPanelResize();
}

int TVLKMainForm::PaintWidth() const
{
    return WFPaintBox ? WFPaintBox->width() : 0;
}

int TVLKMainForm::PaintHeight() const
{
    return WFPaintBox ? WFPaintBox->height() : 0;
}

double TVLKMainForm::SecondsPerPeak() const
{
    // Without scan data, as after a failed scan, this gives 0, which the mappings treat as nothing
    // to map. For example 4410 bytes per peak at 176400 bytes a second gives 0.025 s per peak.
    if (FBPP == 0 || FOneSecBytes == 0 || FTotalLength <= 0)
        return 0;
    return double(FBPP) / double(FOneSecBytes);
}

double TVLKMainForm::PositionAtColumn(int AX) const
{
    const double spp = SecondsPerPeak();
    const int width = PaintWidth();
    if (spp <= 0 || width <= 0)
        return 0;
    // Unzoomed, column AX maps to peak AX*kWavPeakCount/width; zoomed, each column is one peak
    // starting at the scroll value. At 0.025 s per peak, zoomed with the bar at 800, column 200 is
    // peak 1000, that is 25 s.
    const double peak = FZoomed ? double(AX + ScrollBar1->value()) : double(AX) * kWavPeakCount / width;
    return std::clamp(peak * spp, 0.0, FTotalLength);
}

double TVLKMainForm::ColumnOfPosition(double ASeconds) const
{
    const double spp = SecondsPerPeak();
    const int width = PaintWidth();
    if (spp <= 0 || width <= 0)
        return 0;
    const double peak = std::clamp(ASeconds, 0.0, FTotalLength) / spp;
    // The inverse of PositionAtColumn; zoomed, the result can lie outside 0..width, and
    // DrawPlayCursor then draws no line.
    return FZoomed ? peak - ScrollBar1->value() : peak * width / kWavPeakCount;
}

void TVLKMainForm::StartWaveScan()
{
    // A running scan is stopped and awaited first, so FWAVScanThread always names the one current
    // scan.
    AbortWaveScan();
    FWAVState = wsScanning;
    FScanAborted = false;
    FBPP = 0;
    FOneSecBytes = 0;
    // Zeroed so that a scan that fails or ends early leaves a flat line rather than the previous
    // file's peaks.
    FWaveBufL.fill(0);
    FWaveBufR.fill(0);
    HoverPosLabel->setVisible(false);
    DrawWaveformText(MiscText(37, kScanningText));
    // The lambda carries this scan's number; the queued connection runs WaveScanDone on the
    // window's thread after the worker has ended.
    const quint64 generation = ++FScanGeneration;
    FWAVScanThread = std::make_unique<TWAVScanThread>(FSourceFilename);
    connect(FWAVScanThread.get(), &QThread::finished, this, [this, generation] { WaveScanDone(generation); },
        Qt::QueuedConnection);
    FWAVScanThread->start();
}

void TVLKMainForm::AbortWaveScan()
{
    if (!FWAVScanThread)
        return;
    FScanAborted = true;
    FWAVScanThread->requestInterruption();
    // Blocks until the thread has returned, so its object can be destroyed right after.
    FWAVScanThread->wait();
    FWAVScanThread.reset();
}

void TVLKMainForm::WaitForScan()
{
    if (FWAVScanThread)
        FWAVScanThread->wait();
}

void TVLKMainForm::WaveScanDone(quint64 AGeneration)
{
    // A stopped or replaced scan's results are never taken.
    if (AGeneration != FScanGeneration || FScanAborted || FClosing || !FWAVScanThread
        || !FWAVScanThread->isFinished() || FWAVScanThread->isInterruptionRequested())
        return;
    // Taking ownership here destroys the thread object when this method returns, and a repeated
    // call for the same scan then stops at the null check above.
    const std::unique_ptr<TWAVScanThread> thread = std::move(FWAVScanThread);
    // On error or an incomplete scan the zeroed buffers and zero FBPP stay: the waveform is drawn
    // flat and mouse positions map to 0, yet the state still becomes ready.
    if (!thread->Error() && thread->Completed()) {
        // The decoded length is exact; it replaces the length found when the file was opened.
        FTotalLength = thread->TotalLength();
        if (VLKGlobal)
            VLKGlobal->Session()->SetTotalLength(FTotalLength);
        FBPP = thread->BPP();
        FOneSecBytes = thread->OneSecBytes();
        thread->CopyBuffers(FWaveBufL, FWaveBufR);
    }
    FWAVState = wsReady;
    WFPaintBox->setCursor(Qt::PointingHandCursor);
    DrawWaveform();
    DrawPlayCursor();
}

void TVLKMainForm::DrawWaveformText(const QString& AText)
{
    if (FClosing)
        return;
    TVLKGraphicHelper::DrawSpectrumText(WFBuffer, WFBuffer2, GradientBuffer, AText);
    WFPaintBox->update();
}

void TVLKMainForm::DrawWaveform()
{
    const int width = PaintWidth();
    const int height = PaintHeight();
    if (FClosing || FWAVState != wsReady || width <= 0 || height <= 0 || WFBuffer.isNull())
        return;
    const double spp = SecondsPerPeak();
    // How many peaks one unzoomed column covers; below 1 when the box is wider than the peak
    // count, so neighbouring columns repeat a peak.
    const double peaksPerPixel = double(kWavPeakCount) / width;
    const int row = FirstSelectedRow();
    bool range = false;
    double lo = 0;
    double hi = 0;
    if (row >= 0) {
        const double s = FTagEditorFrame->GetContentDouble(QStringLiteral("cn_startofs"), row);
        const double e = FTagEditorFrame->GetContentDouble(QStringLiteral("cn_endofs"), row);
        WaveformTitlePanel->SetCaption(MiscFormat(36, "Track %d: %s - %s",
            { row + 1, TDRVClassHelper::FormatTimeMS(s), TDRVClassHelper::FormatTimeMS(e) }));
        // Redrawing with a track selected moves the stored marker to that track's start, where a
        // play then begins.
        FStoredMarkerPos = s;
        if (spp > 0) {
            range = true;
            // The track's bounds in peak units, compared with each column's peak position to
            // choose highlighted columns.
            lo = s / spp;
            hi = e / spp;
        }
    } else {
        WaveformTitlePanel->SetCaption(MiscText(31, kNoSelectionTitle));
    }
    if (FZoomed)
        ScrollBar1->setMaximum(std::max(0, kWavPeakCount + 1 - width));
    ScrollBar1->setSingleStep(40);

    TVLKGraphicHelper::ClearBackgroundBuffer(WFBuffer, GradientBuffer, true);
    {
        QPainter p(&WFBuffer);
        const int h = height / 2;
        int i = FZoomed ? ScrollBar1->value() : 0;
        double position = i;
        for (int x = 0; x < width && i <= kWavPeakCount; ++x) {
            // Bars are copied from one-pixel columns of the gradient strip, a different column for
            // selected peaks, so their colours come from the prepared strip.
            int g = TVLKGraphicHelper::kPeakColumn;
            if (range && position >= lo && position <= hi) {
                p.drawImage(QRect(x, 0, 1, height), GradientBuffer, QRect(TVLKGraphicHelper::kSelectionColumn, 0, 1, height));
                g = TVLKGraphicHelper::kSelectedPeakColumn;
            }
            // An unzoomed column stands for several peaks: it shows the largest, so that a short
            // burst is never skipped over.
            const int last = FZoomed ? i : std::clamp(int(position + peaksPerPixel) - 1, i, kWavPeakCount);
            quint16 left = 0;
            quint16 right = 0;
            // With 2.5 peaks per column, the column starting at 5.0 takes peaks 5 and 6, since
            // int(7.5)-1 is 6, and the next, starting at 7.5, takes peaks 7 to 9.
            for (int k = i; k <= last; ++k) {
                left = std::max(left, FWaveBufL[size_t(k)]);
                right = std::max(right, FWaveBufR[size_t(k)]);
            }
            // Peaks are scaled against 32768 to half the height: with height 100, a peak of 16384
            // gives 25 pixels. The left channel rises from the middle, the right hangs below it.
            const int l = int(left / 32768.0 * h);
            const int r = int(h * (right / 32768.0));
            if (l > 0)
                p.drawImage(QRect(x, h - l, 1, l + 1), GradientBuffer, QRect(g, h - l, 1, l + 1));
            if (r > 0)
                p.drawImage(QRect(x, h, 1, r), GradientBuffer, QRect(g, h, 1, r));
            if (FZoomed) {
                ++i;
                position += 1;
            } else {
                position += peaksPerPixel;
                i = int(position);
            }
        }
    }
    // WFBuffer keeps the bare waveform; the shown buffer gets a fresh copy that DrawPlayCursor
    // draws over.
    WFBuffer2 = WFBuffer.copy();
    WFPaintBox->update();
}

void TVLKMainForm::DrawPlayCursor()
{
    if (FClosing || WFBuffer.isNull() || FWAVState != wsReady)
        return;
    const bool playing = IsPlayingOrPaused();
    // Starting from the bare waveform each time removes the previous cursor.
    WFBuffer2 = WFBuffer.copy();
    double t = FStoredMarkerPos;
    if (playing) {
        t = PlayPosition();
        // While audio runs, the track list follows the track under the play position.
        FTagEditorFrame->SetActiveTrackByPosition(t);
    }
    const int width = PaintWidth();
    const int height = PaintHeight();
    QPainter p(&WFBuffer2);
    const double spp = SecondsPerPeak();
    if (spp > 0 && width > 0 && height > 0) {
        const int x = int(std::floor(ColumnOfPosition(t)));
        if (x >= 0 && x <= width) {
            p.setPen(Qt::white);
            p.drawLine(x, 0, x, height - 1);
            // Small serifs: two points either side on the top and bottom rows, the nearer ones
            // also on the second and second-last rows.
            for (int dx : { -2, -1, 1, 2 }) {
                const int c = x + dx;
                if (c < 0 || c >= width)
                    continue;
                p.drawPoint(c, 0);
                p.drawPoint(c, height - 1);
                if (std::abs(dx) == 1) {
                    p.drawPoint(c, 1);
                    p.drawPoint(c, height - 2);
                }
            }
        }
        if (FZoomed) {
            p.setPen(QColor(0xF6, 0xC8, 0xD7));
            for (int quarter = 1; quarter <= 3; ++quarter) {
                // Quarter ticks when zoomed: with width 400 at columns 100, 200 and 300, the
                // middle one 6 pixels long, the others 3.
                const int c = width * quarter / 4;
                const int len = quarter == 2 ? 6 : 3;
                p.drawLine(c, 0, c, len - 1);
                p.drawLine(c, height - len - 1, c, height - 1);
            }
        }
    }
    QFont f = p.font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0xF6, 0xC8, 0xD7));
    const int half = height / 2;
    p.drawText(2, half / 2 - 7 + p.fontMetrics().ascent(), QStringLiteral("L"));
    p.drawText(2, half + half / 2 - 7 + p.fontMetrics().ascent(), QStringLiteral("R"));
    p.end();

    // The state read by IsPlayingOrPaused above picks the label's word; the time is the play
    // position or the stored marker.
    QString prefix = MiscText(42, "Stopped:");
    if (FVLKPlayerState == vlkPlaying)
        prefix = MiscText(40, "Playing:");
    else if (FVLKPlayerState == vlkPaused)
        prefix = MiscText(41, "Paused:");
    PlayingLabel->setText(prefix + QLatin1Char(' ') + TDRVClassHelper::FormatTimeMS(t));
    if (playing)
        ScrollToPlayPosition(false);
    WFPaintBox->update();
}

void TVLKMainForm::ScrollToPlayPosition(bool AForce)
{
    if (!FZoomed)
        return;
    const double spp = SecondsPerPeak();
    const int width = PaintWidth();
    if (spp <= 0 || width <= 0)
        return;
    UpdatePlayerState();
    const bool playing = FVLKPlayerState == vlkPlaying;
    const double t = playing ? PlayPosition() : FStoredMarkerPos;
    // The time as a peak index, which zoomed is also a scroll value; g centres it, so width 400
    // and peak 1000 give 800.
    const int c = int(t / spp);
    const int half = width / 2;
    const int g = std::clamp(c - half, 0, ScrollBar1->maximum());
    if (playing) {
        const int first = ScrollBar1->value();
        // Nothing moves while the cursor is inside the visible span.
        if (t >= first * spp && t <= (first + width) * spp)
            return;
        // The cursor moves to the left edge: a page at a time.
        ScrollBar1->setEnabled(true);
        ScrollBar1->setValue(std::clamp(c, 0, ScrollBar1->maximum()));
        ScrollBar1->setEnabled(false);
    } else if (AForce || FVLKPlayerState != vlkPaused) {
        ScrollBar1->setValue(g);
    }
}

void TVLKMainForm::ZoomActionExecute()
{
    FZoomed = !FZoomed;
    ScrollBar1->setVisible(FZoomed);
    if (FZoomed) {
        ZoomDRVBitmapButton->setToolTip(MiscText(6, "Zoom out"));
        // One column per peak, so the scroll range is the number of peaks that do not fit in the
        // width.
        ScrollBar1->setMaximum(std::max(0, kWavPeakCount + 1 - PaintWidth()));
    } else {
        ZoomDRVBitmapButton->setToolTip(MiscText(5, "Zoom in"));
        ScrollBar1->setValue(0);
    }
    ZoomAction->setChecked(FZoomed);
    // The popup menu zooms too: the button shows the state whichever way it changed.
    ZoomDRVBitmapButton->SetChecked(FZoomed);
    SpectrumPanelResize();
}

void TVLKMainForm::ShowWaveFormActionExecute()
{
    WavFormPanel->setVisible(ShowWaveFormAction->isChecked() && ShowWaveFormAction->isEnabled());
}

void TVLKMainForm::SpectrumPanelResize()
{
    const QSize size = WFPaintBox->size();
    if (size.isEmpty())
        return;
    // Buffers are rebuilt only when the size changes; the gradient strip is as tall as the box and
    // kStripWidth wide, holding the columns DrawWaveform copies.
    if (WFBuffer.size() != size) {
        WFBuffer = QImage(size, QImage::Format_RGB32);
        WFBuffer2 = QImage(size, QImage::Format_RGB32);
        GradientBuffer = QImage(TVLKGraphicHelper::kStripWidth, size.height(), QImage::Format_RGB32);
        WFBuffer.fill(Qt::black);
        WFBuffer2.fill(Qt::black);
    }
    if (FWAVState == wsReady) {
        DrawWaveform();
        DrawPlayCursor();
    } else if (FWAVState == wsScanning) {
        DrawWaveformText(MiscText(37, kScanningText));
    } else {
        DrawWaveformText(MiscText(33, "No source file selected"));
    }
    WFPaintBox->update();
}

void TVLKMainForm::WFPaintBoxPaint(QPainter& APainter)
{
    // Before any waveform state is set, or without a buffer, the box is painted plain black.
    if (FWAVState == wsUndefined || WFBuffer2.isNull()) {
        APainter.fillRect(WFPaintBox->rect(), Qt::black);
        return;
    }
    APainter.drawImage(0, 0, WFBuffer2);
}

void TVLKMainForm::WFPaintBoxMouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int AX, const QPoint& AGlobal)
{
    if (FWAVState != wsReady)
        return;
    const double at = PositionAtColumn(AX);
    const bool shift = AShift.testFlag(Qt::ShiftModifier);
    UpdatePlayerState();
    // Left click moves the marker, or seeks when playing or paused, and Shift+left sets the
    // selected track's start; Shift+right sets its end, and a right click alone opens the popup
    // menu.
    if (AButton == Qt::LeftButton) {
        if (shift) {
            // Set first because, when stopped, the update methods read the mark through
            // MarkPosition.
            FStoredMarkerPos = at;
            UpdateStartTimeActionExecute();
        } else {
            PlayFrom(false, at);
        }
    } else if (AButton == Qt::RightButton) {
        if (shift) {
            FStoredMarkerPos = at;
            UpdateEndTimeActionExecute();
        } else {
            WaveformPopupMenu->popup(AGlobal);
        }
    }
}

void TVLKMainForm::WFPaintBoxMouseMove(int AX)
{
    // Without scan data every position would be 0, so the label is not updated.
    if (FWAVState != wsReady || SecondsPerPeak() <= 0)
        return;
    HoverPosLabel->setText(
        QStringLiteral("%1 %2/%3")
            .arg(MiscText(38, "Position:"), TDRVClassHelper::FormatTimeMS(PositionAtColumn(AX)),
                TDRVClassHelper::FormatTime(qint64(FTotalLength), false)));
    HoverPosLabel->setVisible(true);
}

void TVLKMainForm::WFPaintBoxMouseLeave()
{
    HoverPosLabel->setVisible(false);
}

double TVLKMainForm::MarkPosition()
{
    UpdatePlayerState();
    // Playing or paused, the mark is where the audio is; stopped, it is the stored marker.
    switch (FVLKPlayerState) {
    case vlkPlaying:
    case vlkPaused: return PlayPosition();
    case vlkStopped: return FStoredMarkerPos;
    default: return 0;
    }
}

void TVLKMainForm::UpdateStartTimeActionExecute()
{
    const int row = FirstSelectedRow();
    if (row < 0)
        return;
    const double v = MarkPosition();
    // The grid writes nothing for 0 or less, so a mark at the very start keeps the old value.
    FTagEditorFrame->SetContent(QStringLiteral("cn_startofs"), v, row);
    FTagEditorFrame->SetContent(
        QStringLiteral("cn_lengthd"), FTagEditorFrame->GetContentDouble(QStringLiteral("cn_endofs"), row) - v, row);
    FTagEditorFrame->VST()->viewport()->update();
    DrawWaveform();
    DrawPlayCursor();
}

void TVLKMainForm::UpdateEndTimeActionExecute()
{
    const int row = FirstSelectedRow();
    if (row < 0)
        return;
    const double v = MarkPosition();
    FTagEditorFrame->SetContent(QStringLiteral("cn_endofs"), v, row);
    FTagEditorFrame->SetContent(
        QStringLiteral("cn_lengthd"), v - FTagEditorFrame->GetContentDouble(QStringLiteral("cn_startofs"), row), row);
    FTagEditorFrame->VST()->viewport()->update();
    DrawWaveform();
    DrawPlayCursor();
}

void TVLKMainForm::TagEditorFrameVSTChange()
{
    // With no selection the title returns to the plain caption; with one, a view not playing
    // scrolls to the track's start, which DrawWaveform has just stored as marker.
    if (FirstSelectedRow() < 0) {
        if (FWAVState == wsReady) {
            DrawWaveform();
            DrawPlayCursor();
        }
        WaveformTitlePanel->SetCaption(MiscText(31, kNoSelectionTitle));
    } else if (FWAVState == wsReady) {
        DrawWaveform();
        DrawPlayCursor();
        if (!IsPlayingOrPaused())
            ScrollToPlayPosition(true);
    }
    UpdateActionStates();
}
