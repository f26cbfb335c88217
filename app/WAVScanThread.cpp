#include "app/WAVScanThread.h"

#include "platform/audio/AudioEngine.h"

#include <algorithm>

TWAVScanThread::TWAVScanThread(const QString& AFilename, QObject* AParent)
    : QThread(AParent)
    , FFilename(AFilename)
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
    FChan = BASS_StreamCreateFile(false, FFilename, 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
    if (FChan == 0) {
        FError = true;
        return;
    }
    const qint64 length = std::max<qint64>(0, BASS_ChannelGetLength(FChan, BASS_POS_BYTE));
    // At least one level reading (20 ms) per peak, so that no peak of a short source stays empty
    // between two readings.
    const quint64 minimum = quint64(std::max<qint64>(1, BASS_ChannelSeconds2Bytes(FChan, 0.02)));
    FBPP = std::max<quint64>(quint64(length) / kWavPeakCount, minimum);
    FOneSecBytes = quint64(std::max<qint64>(0, BASS_ChannelSeconds2Bytes(FChan, 1.0)));
    FTotalLength = BASS_ChannelBytes2Seconds(FChan, length);
    ScanPeaks();
    BASS_StreamFree(FChan);
    FChan = 0;
}

void TWAVScanThread::ScanPeaks()
{
    quint64 previousBlock = 0;
    quint16 leftMax = 0;
    quint16 rightMax = 0;
    for (;;) {
        if (isInterruptionRequested())
            return;
        const quint32 level = BASS_ChannelGetLevel(FChan);
        const bool ended = level == 0xFFFFFFFFu || BASS_ChannelIsActive(FChan) != BASS_ACTIVE_PLAYING;
        if (level != 0xFFFFFFFFu) {
            leftMax = std::max<quint16>(leftMax, quint16(std::min<quint32>(level & 0xFFFFu, 32768)));
            rightMax = std::max<quint16>(rightMax, quint16(std::min<quint32>(level >> 16, 32768)));
        }
        // The reading that crossed into a new block belongs to the peak being stored; the peak of
        // block b lies at index b + 1, so entry 0 stays 0.
        const quint64 block
            = ended ? quint64(kWavPeakCount) : quint64(std::max<qint64>(0, BASS_ChannelGetPosition(FChan, BASS_POS_BYTE))) / FBPP;
        if (block > previousBlock || ended) {
            const quint64 index = previousBlock + 1;
            FWaveBufL[index] = std::max(FWaveBufL[index], leftMax);
            FWaveBufR[index] = std::max(FWaveBufR[index], rightMax);
            leftMax = 0;
            rightMax = 0;
            if (ended) {
                FCompleted = true;
                return;
            }
            // Audio past the last whole block (the remainder of the division) joins the last peak.
            previousBlock = std::min<quint64>(block, kWavPeakCount - 1);
        }
    }
}
