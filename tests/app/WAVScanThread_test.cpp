#include "app/WAVScanThread.h"

#include "platform/audio/AudioEngine.h"
#include "support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct Peaks {
    TWAVData L {};
    TWAVData R {};
    quint64 BPP = 0;
    bool Completed = false;
};

// The peaks as a loop of level readings on one decoding channel stores them: each reading goes to
// the peak of the block its channel position was in before it. The scan must store the same.
Peaks ChannelPeaks(const QString& APath)
{
    Peaks p;
    const quint32 chan = BASS_StreamCreateFile(false, APath, 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
    if (chan == 0)
        return p;
    const quint64 length = quint64(BASS_ChannelGetLength(chan, BASS_POS_BYTE));
    p.BPP = std::max<quint64>(length / kWavPeakCount, quint64(BASS_ChannelSeconds2Bytes(chan, 0.02)));
    quint64 previousBlock = 0;
    while (BASS_ChannelIsActive(chan) == BASS_ACTIVE_PLAYING) {
        const quint32 level = BASS_ChannelGetLevel(chan);
        const size_t index = size_t(std::min<quint64>(previousBlock, kWavPeakCount - 1)) + 1;
        p.L[index] = std::max(p.L[index], quint16(std::min<quint32>(level & 0xFFFFu, 32768)));
        p.R[index] = std::max(p.R[index], quint16(std::min<quint32>(level >> 16, 32768)));
        previousBlock = quint64(BASS_ChannelGetPosition(chan, BASS_POS_BYTE)) / p.BPP;
    }
    BASS_StreamFree(chan);
    p.Completed = true;
    return p;
}

Peaks ScanPeaks(const QString& APath, int AParts)
{
    TWAVScanThread scan(APath, nullptr, AParts);
    scan.start();
    scan.wait();
    Peaks p;
    EXPECT_FALSE(scan.Error());
    scan.CopyBuffers(p.L, p.R);
    p.BPP = scan.BPP();
    p.Completed = scan.Completed();
    return p;
}

// Noise whose loudness changes every moment, so that every peak differs from its neighbours.
QString MakeFlac(const QString& ADir, const QString& AName, double ASeconds, int ARate, int AChannels)
{
    const QString path = ADir + QLatin1Char('/') + AName;
    QString expr = QStringLiteral("random(0)*sin(2*PI*t*0.37)");
    for (int c = 1; c < AChannels; ++c)
        expr += QStringLiteral("|random(%1)*sin(2*PI*t*0.%2)").arg(c).arg(11 + 7 * c);
    const auto made = vlktest::runTool(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("aevalsrc=%1:s=%2:d=%3").arg(expr).arg(ARate).arg(ASeconds),
            QStringLiteral("-sample_fmt"), QStringLiteral("s16"), QStringLiteral("-c:a"),
            QStringLiteral("flac"), path });
    return made.started && made.exitCode == 0 ? path : QString();
}

} // namespace

// The scan in parts stores the peaks, bit for bit, that one channel's readings store: a source
// longer than the peaks (several readings a peak, the remainder joining the last one), a short one
// (one reading a peak), a length that is no whole number of readings, mono and three channels.
TEST(WAVScanThread, PeaksInPartsAreThoseOfOneChannelsReadings)
{
    VLK_REQUIRE_TOOL("ffmpeg");
    QTemporaryDir dir;
    struct Case {
        const char* name;
        double seconds;
        int rate;
        int channels;
    };
    for (const Case& c : { Case { "long.flac", 200.013, 44100, 2 }, Case { "short.flac", 7.3, 48000, 2 },
             Case { "mono.flac", 95.5, 22050, 1 }, Case { "three.flac", 61, 32000, 3 } }) {
        SCOPED_TRACE(c.name);
        const QString path = MakeFlac(dir.path(), QString::fromLatin1(c.name), c.seconds, c.rate, c.channels);
        ASSERT_FALSE(path.isEmpty());
        const Peaks expected = ChannelPeaks(path);
        ASSERT_TRUE(expected.Completed);
        ASSERT_GT(*std::max_element(expected.L.begin(), expected.L.end()), 0);
        EXPECT_EQ(expected.L[0], 0);
        for (const int parts : { 1, 3, 8 }) {
            SCOPED_TRACE(parts);
            const Peaks got = ScanPeaks(path, parts);
            EXPECT_TRUE(got.Completed);
            EXPECT_EQ(got.BPP, expected.BPP);
            for (int i = 0; i <= kWavPeakCount; ++i) {
                ASSERT_EQ(got.L[size_t(i)], expected.L[size_t(i)]) << "left peak " << i;
                ASSERT_EQ(got.R[size_t(i)], expected.R[size_t(i)]) << "right peak " << i;
            }
        }
    }
}

TEST(WAVScanThread, AFileThatCannotBeDecodedIsAnError)
{
    QTemporaryDir dir;
    vlktest::writeFileBytes(dir.path() + QStringLiteral("/noise.flac"), QByteArray(5000, 'x'));
    TWAVScanThread broken(dir.path() + QStringLiteral("/noise.flac"));
    broken.start();
    broken.wait();
    EXPECT_TRUE(broken.Error());
    EXPECT_FALSE(broken.Completed());
}
