#include "AudioTestFiles.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/LevelScan.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <QtEndian>

#include <atomic>
#include <vector>

using namespace audiotest;

namespace {

// The readings of a decoding channel read to its end: what the scan must give, however it runs.
std::vector<quint32> channelReadings(const QString& path)
{
    std::vector<quint32> readings;
    const quint32 channel = BASS_StreamCreateFile(false, path, 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
    if (channel == 0)
        return readings;
    while (BASS_ChannelIsActive(channel) == BASS_ACTIVE_PLAYING)
        readings.push_back(BASS_ChannelGetLevel(channel));
    BASS_StreamFree(channel);
    return readings;
}

struct Scanned {
    std::vector<quint32> readings;
    bool completed = false;
    int partsRead = 0;
};

Scanned scan(const QString& path, int parts)
{
    Scanned result;
    const auto scan = LevelScan::open(path);
    if (!scan)
        return result;
    result.completed = scan->run(
        parts, [] { return false; }, [&result](quint32 level) { result.readings.push_back(level); });
    result.partsRead = scan->partsRead();
    return result;
}

// A copy of a FLAC file whose STREAMINFO promises another number of frames (0: unknown).
QString withTotalSamples(const QString& source, const QString& name, quint64 frames, qint64 keepBytes = -1)
{
    QByteArray bytes = vlktest::readFileBytes(source);
    if (keepBytes >= 0)
        bytes.truncate(static_cast<int>(keepBytes));
    // Rate, channels and depth share 64 bits with the 36-bit count: "fLaC", the block header and
    // the block and frame sizes come first.
    constexpr int kAt = 18;
    quint64 packed = qFromBigEndian<quint64>(bytes.constData() + kAt);
    packed = (packed & ~((quint64(1) << 36) - 1)) | frames;
    qToBigEndian(packed, bytes.data() + kAt);
    const QString path = scratchPath(name);
    writeFile(path, bytes);
    return path;
}

} // namespace

// Whatever the number of parts, the readings are the channel's, one by one: the parts start on
// reading boundaries, land on the exact frame, and a source that cannot be parted is read once.
TEST(LevelScan, PartsGiveTheReadingsOfOneDecodeFromTheStart)
{
    for (const char* kind : { "flac", "wv", "wav", "flac24", "mp3" }) {
        SCOPED_TRACE(kind);
        const QString path = sourceFile(QString::fromLatin1(kind));
        if (path.isEmpty())
            VLK_SKIP_WITHOUT_TOOL("encoder missing");
        const std::vector<quint32> expected = channelReadings(path);
        ASSERT_EQ(expected.size(), size_t((kSourceFrames + 881) / 882));
        const bool parted = QLatin1String(kind) != QLatin1String("mp3");
        for (const int parts : { 1, 2, 3, 7, 16 }) {
            SCOPED_TRACE(parts);
            const Scanned got = scan(path, parts);
            EXPECT_TRUE(got.readings == expected) << "readings differ";
            EXPECT_TRUE(got.completed);
            EXPECT_EQ(got.partsRead, parted ? parts : 1);
        }
        const auto scan = LevelScan::open(path);
        ASSERT_TRUE(scan);
        // Sources placed by their packets are read in one part, so are short ones.
        EXPECT_EQ(scan->partsFor(8), QLatin1String(kind) == QLatin1String("mp3") ? 1 : 4);
        EXPECT_EQ(scan->partsFor(1), 1);
    }
}

// A header that promises more or less audio than the file holds, or none, plans parts that do not
// fit the audio: the readings are still those of one decode (the part before a part that cannot be
// read reads on), and the scan ends where the audio does.
TEST(LevelScan, HeadersThatLieAboutTheLengthGiveTheReadingsOfOneDecode)
{
    const QString flac = sourceFile(QStringLiteral("flac"));
    if (flac.isEmpty())
        VLK_SKIP_WITHOUT_TOOL("flac missing");
    const qint64 size = QFileInfo(flac).size();
    struct Case {
        const char* name;
        quint64 frames;
        qint64 keepBytes;
    };
    for (const Case& c : { Case { "truncated.flac", quint64(kSourceFrames), size * 3 / 5 },
             Case { "undercounted.flac", quint64(kSourceFrames / 3), -1 },
             Case { "overcounted.flac", quint64(kSourceFrames * 2), -1 },
             Case { "unknown-length.flac", 0, -1 } }) {
        SCOPED_TRACE(c.name);
        const QString path = withTotalSamples(flac, QString::fromLatin1(c.name), c.frames, c.keepBytes);
        const std::vector<quint32> expected = channelReadings(path);
        ASSERT_FALSE(expected.empty());
        if (c.keepBytes < 0) {
            EXPECT_EQ(expected.size(), size_t((kSourceFrames + 881) / 882));
        }
        for (const int parts : { 2, 5 }) {
            SCOPED_TRACE(parts);
            const Scanned got = scan(path, parts);
            EXPECT_TRUE(got.readings == expected) << "readings differ (" << expected.size() << " expected)";
            EXPECT_TRUE(got.completed);
        }
    }
}

// Damage in the middle of the audio (runs of junk, some of them sync codes) loses or adds audio, so
// that the audio after it no longer lies where its timestamps, which a seek lands by, say: the scan
// still gives the readings of one decode from the start, the part before the damage reading on, and
// so does a decoding channel on frame threads.
TEST(LevelScan, DamagedAudioGivesTheReadingsOfOneDecode)
{
    const QString flac = sourceFile(QStringLiteral("flac"));
    if (flac.isEmpty())
        VLK_SKIP_WITHOUT_TOOL("flac missing");
    const QByteArray whole = vlktest::readFileBytes(flac);
    QRandomGenerator random(20261213);
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        const QByteArray damaged = withDamage(whole, random, variant == 2);
        const QString path = scratchPath(QStringLiteral("damaged-%1.flac").arg(variant));
        writeFile(path, damaged);
        const Scanned expected = scan(path, 1);
        ASSERT_TRUE(expected.completed);
        ASSERT_LT(expected.readings.size(), size_t(kSourceFrames / 882)) << "the damage lost no audio";
        EXPECT_TRUE(channelReadings(path) == expected.readings) << "a decoding channel reads otherwise";
        for (const int parts : { 3, 8 }) {
            SCOPED_TRACE(parts);
            const Scanned got = scan(path, parts);
            size_t same = 0;
            while (same < got.readings.size() && same < expected.readings.size()
                && got.readings[same] == expected.readings[same])
                ++same;
            EXPECT_TRUE(got.readings == expected.readings) << "readings differ from " << same << " on";
            EXPECT_TRUE(got.completed);
            EXPECT_LT(got.partsRead, parts);
        }
    }
}

// A stop asked on any thread ends the scan early, unfinished, with every part's thread gone; what
// was handed over is the start of the channel's readings.
TEST(LevelScan, AStopEndsEveryPart)
{
    const QString path = sourceFile(QStringLiteral("flac"));
    if (path.isEmpty())
        VLK_SKIP_WITHOUT_TOOL("flac missing");
    const std::vector<quint32> expected = channelReadings(path);
    for (const int askedBeforeStop : { 0, 10, 2500 }) {
        SCOPED_TRACE(askedBeforeStop);
        const auto scan = LevelScan::open(path);
        ASSERT_TRUE(scan);
        std::atomic<int> asked { 0 };
        std::atomic<bool> returned { false };
        std::atomic<bool> askedAfterReturn { false };
        std::vector<quint32> readings;
        const bool completed = scan->run(
            4,
            [&] {
                if (returned.load())
                    askedAfterReturn = true;
                return asked.fetch_add(1) >= askedBeforeStop;
            },
            [&readings](quint32 level) { readings.push_back(level); });
        returned = true;
        EXPECT_FALSE(completed);
        EXPECT_LE(readings.size(), size_t(askedBeforeStop));
        EXPECT_TRUE(std::equal(readings.begin(), readings.end(), expected.begin()));
        QThread::msleep(20);
        EXPECT_FALSE(askedAfterReturn.load()) << "a part still ran after the scan returned";
    }
}
