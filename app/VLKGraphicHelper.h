#pragma once

#include <QImage>
#include <QString>

// The waveform's off-screen pictures: the background of the back buffer and the gradient strip
// whose columns are the colour source of every drawn peak.
class TVLKGraphicHelper {
public:
    TVLKGraphicHelper() = delete;

    // Columns of the gradient strip.
    static constexpr int kPeakColumn = 0;
    static constexpr int kSelectedPeakColumn = 10;
    static constexpr int kSelectionColumn = 15;
    static constexpr int kStripWidth = 20;

    static void ClearBackgroundBuffer(QImage& ABuffer, QImage& AGradientBuffer, bool AMarkers);
    static void DrawSpectrumText(QImage& ABuffer, QImage& ABuffer2, QImage& AGradientBuffer, const QString& AText);
};
