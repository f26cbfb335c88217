/*
 * Paints the waveform's two off-screen images: the dark background of the back buffer, and the
 * strip of column bands from which the peak drawing takes its colours. Each area is split into an
 * upper and a lower gradient by paintHalves. DrawSpectrumText clears both images, writes a centred
 * message into the back buffer and copies the result into the second buffer.
 */
#include "app/VLKGraphicHelper.h"

#include "uikit/DRVGradientPanel.h"

#include <QFont>
#include <QPainter>

using vlk::ui::MakeColor;

namespace {

struct HalfGradients {
    TColor UpperTop, UpperBottom, LowerTop, LowerBottom;
};

void paintHalves(QPainter& APainter, int ALeft, int AWidth, int AHeight, const HalfGradients& AColors)
{
    // The upper part is one row taller. A height of 100 gives 51 rows from y 0 and 49 from y 51; a
    // height of 1 gives only the upper part.
    const int m = AHeight / 2 + 1;
    TDRVGradientPanel::PaintGradient(APainter, QRect(ALeft, 0, AWidth, m), AColors.UpperTop, AColors.UpperBottom);
    if (AHeight > m)
        TDRVGradientPanel::PaintGradient(
            APainter, QRect(ALeft, m, AWidth, AHeight - m), AColors.LowerTop, AColors.LowerBottom);
}

} // namespace

void TVLKGraphicHelper::ClearBackgroundBuffer(QImage& ABuffer, QImage& AGradientBuffer, bool AMarkers)
{
    // A null image is skipped, so either buffer may be left unallocated.
    if (!ABuffer.isNull()) {
        QPainter p(&ABuffer);
        paintHalves(p, 0, ABuffer.width(), ABuffer.height(),
            { MakeColor(0x09, 0x09, 0x09), MakeColor(0x27, 0x27, 0x27), MakeColor(0x1F, 0x1F, 0x1F),
                MakeColor(0x35, 0x35, 0x35) });
        if (AMarkers) {
            p.setPen(QColor(0x33, 0x33, 0x33));
            p.drawLine(0, 0, ABuffer.width() - 1, 0);
            p.setPen(QColor(0x5E, 0x5E, 0x5E));
            p.drawLine(0, ABuffer.height() - 1, ABuffer.width() - 1, ABuffer.height() - 1);
        }
    }
    if (!AGradientBuffer.isNull()) {
        QPainter p(&AGradientBuffer);
        const int h = AGradientBuffer.height();
        // Three bands across the strip: columns 0 to 9 for peaks, 10 to 14 for selected peaks and
        // 15 to 19 for the selection.
        paintHalves(p, kPeakColumn, kSelectedPeakColumn - kPeakColumn, h,
            { MakeColor(0x70, 0x1C, 0x3A), MakeColor(0xA2, 0x43, 0x63), MakeColor(0x92, 0x3C, 0x59),
                MakeColor(0x65, 0x19, 0x34) });
        paintHalves(p, kSelectedPeakColumn, kSelectionColumn - kSelectedPeakColumn, h,
            { MakeColor(0xA2, 0x43, 0x63), MakeColor(0xC9, 0x76, 0x92), MakeColor(0xB5, 0x6A, 0x84),
                MakeColor(0x92, 0x3C, 0x59) });
        paintHalves(p, kSelectionColumn, kStripWidth - kSelectionColumn, h,
            { MakeColor(0x1A, 0x1A, 0x1A), MakeColor(0x38, 0x38, 0x38), MakeColor(0x2F, 0x2F, 0x2F),
                MakeColor(0x46, 0x46, 0x46) });
        if (AMarkers) {
            p.setPen(QColor(0x33, 0x33, 0x33));
            // The marker lines cross only the selection band, on its top and bottom rows.
            p.drawLine(kSelectionColumn, 0, kStripWidth - 1, 0);
            p.setPen(QColor(0x5E, 0x5E, 0x5E));
            p.drawLine(kSelectionColumn, h - 1, kStripWidth - 1, h - 1);
        }
    }
}

void TVLKGraphicHelper::DrawSpectrumText(QImage& ABuffer, QImage& ABuffer2, QImage& AGradientBuffer, const QString& AText)
{
    // Without markers. The gradient strip is repainted even when the back buffer is null and no
    // text is drawn.
    ClearBackgroundBuffer(ABuffer, AGradientBuffer, false);
    if (ABuffer.isNull())
        return;
    {
        // The painter lives in its own scope, so it has finished with ABuffer before the copy
        // below is taken.
        QPainter p(&ABuffer);
        QFont f = p.font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        const QSize text = p.fontMetrics().size(0, AText);
        // drawText takes the baseline, so the ascent is added to the top of the vertically centred
        // text box.
        p.drawText((ABuffer.width() - text.width()) / 2, (ABuffer.height() - text.height()) / 2 + p.fontMetrics().ascent(),
            AText);
    }
    // The second buffer gets its own copy of the picture, text included.
    ABuffer2 = ABuffer.copy();
}
