#pragma once

#include <QString>
#include <QThread>

#include <array>

// Peaks kept per channel whatever the source's length; entry 0 is never written.
constexpr int kWavPeakCount = 8192;
using TWAVData = std::array<quint16, kWavPeakCount + 1>;

class LevelScan;

// Decodes one file once and reduces its level readings to kWavPeakCount peak pairs. A long source
// is decoded in parts side by side (see LevelScan), for the peaks a single decode gives.
// Nothing is shared while it runs: the window reads the results only after the thread ended.
// A stop request (requestInterruption) is tested once per level reading.
class TWAVScanThread : public QThread {
    Q_OBJECT
public:
    // AParts: how many parts to decode side by side; 0 lets the core count and the length decide.
    explicit TWAVScanThread(const QString& AFilename, QObject* AParent = nullptr, int AParts = 0);
    ~TWAVScanThread() override;

    void CopyBuffers(TWAVData& AWavBufferL, TWAVData& AWavBufferR) const;
    bool Error() const { return FError; }
    // Decoded bytes per peak and per second; 64-bit so that long sources keep their exact sizes.
    quint64 BPP() const { return FBPP; }
    quint64 OneSecBytes() const { return FOneSecBytes; }
    double TotalLength() const { return FTotalLength; }
    // True when the scan ran to the end of the audio rather than being stopped.
    bool Completed() const { return FCompleted; }

protected:
    void run() override;

private:
    void ScanPeaks(LevelScan& AScan);

    QString FFilename;
    int FParts = 0;
    bool FError = false;
    bool FCompleted = false;
    quint64 FBPP = 0;
    quint64 FOneSecBytes = 0;
    double FTotalLength = 0;
    TWAVData FWaveBufL {};
    TWAVData FWaveBufR {};
};
