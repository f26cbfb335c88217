#include "app/WAVScanThread.h"

#include "platform/audio/LevelScan.h"

#include <algorithm>
#include <new>

TWAVScanThread::TWAVScanThread(const QString& AFilename, QObject* AParent, int AParts)
    : QThread(AParent)
    , FFilename(AFilename)
    , FParts(AParts)
{
}

TWAVScanThread::~TWAVScanThread()
{
    requestInterruption();
    wait();
}

void TWAVScanThread::CopyBuffers(TWAVData& AWavBufferL, TWAVData& AWavBufferR) const
{
    AWavBufferL = FWaveBufL;
    AWavBufferR = FWaveBufR;
}

void TWAVScanThread::run()
{
    FError = false;
    try {
        const std::unique_ptr<LevelScan> scan = LevelScan::open(FFilename);
        if (!scan) {
            FError = true;
            return;
        }
        // Sizes in bytes of the decoded 16-bit audio, as a decoding channel counts them.
        const quint64 blockAlign = quint64(scan->channels()) * 2;
        const quint64 length = quint64(scan->length()) * blockAlign;
        // At least one level reading (20 ms) per peak, so that no peak of a short source stays empty
        // between two readings.
        FBPP = std::max<quint64>(length / kWavPeakCount, quint64(scan->readingFrames()) * blockAlign);
        FOneSecBytes = quint64(scan->sampleRate()) * blockAlign;
        FTotalLength = double(length) / double(blockAlign) / scan->sampleRate();
        ScanPeaks(*scan);
    } catch (const std::bad_alloc&) {
        FError = true;
    }
}

void TWAVScanThread::ScanPeaks(LevelScan& AScan)
{
    const quint64 readingBytes = quint64(AScan.readingFrames()) * quint64(AScan.channels()) * 2;
    const int parts = FParts > 0 ? FParts : AScan.partsFor(QThread::idealThreadCount());
    quint64 reading = 0;
    const auto take = [&](quint32 level) {
        // A reading belongs to the peak of the block where the reading before it ended, so the
        // reading that crossed into a new block still counts for the block before; the peak of
        // block b lies at index b + 1, so entry 0 stays 0. Audio past the last whole block (the
        // remainder of the division) joins the last peak.
        const quint64 block = std::min<quint64>(reading * readingBytes / FBPP, kWavPeakCount - 1);
        const size_t index = size_t(block) + 1;
        FWaveBufL[index] = std::max(FWaveBufL[index], quint16(std::min<quint32>(level & 0xFFFFu, 32768)));
        FWaveBufR[index] = std::max(FWaveBufR[index], quint16(std::min<quint32>(level >> 16, 32768)));
        ++reading;
    };
    FCompleted = AScan.run(
        parts, [this] { return isInterruptionRequested(); }, take);
}
