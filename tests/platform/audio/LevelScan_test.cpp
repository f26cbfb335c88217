#include "AudioTestFiles.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/LevelScan.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QFileInfo>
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

std::vector<quint32> scanReadings(const QString& path, int parts, bool* completed = nullptr)
{
    std::vector<quint32> readings;
    const auto scan = LevelScan::open(path);
    if (!scan)
        return readings;
    const bool done = scan->run(parts, [] { return false; }, [&readings](quint32 level) { readings.push_back(level); });
    if (completed)
        *completed = done;
    return readings;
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
    for (const char* kind : {"flac", "wv", "wav", "flac24", "mp3"}) {
        SCOPED_TRACE(kind);
        const QString path = sourceFile(QString::fromLatin1(kind));
        if (path.isEmpty())
            VLK_SKIP_WITHOUT_TOOL("encoder missing");
        const std::vector<quint32> expected = channelReadings(path);
        ASSERT_EQ(expected.size(), size_t((kSourceFrames + 881) / 882));
        for (const int parts : {1, 2, 3, 7, 16}) {
            SCOPED_TRACE(parts);
            bool completed = false;
            EXPECT_TRUE(scanReadings(path, parts, &completed) == expected) << "readings differ";
            EXPECT_TRUE(completed);
        }
        const auto scan = LevelScan::open(path);
        ASSERT_TRUE(scan);
        // Sources placed by their packets are read in one part, so are short ones.
        EXPECT_EQ(scan->partsFor(8), QLatin1String(kind) == QLatin1String("mp3") ? 1 : 4);
        EXPECT_EQ(scan->partsFor(1), 1);
    }
}

// A header that promises more or less audio than the file holds, or none, plans parts that do not
// fit the audio: the readings are still the channel's (the part before a part that cannot be read
// reads on), and the scan ends where the audio does.
TEST(LevelScan, HeadersThatLieAboutTheLengthGiveTheChannelsReadings)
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
    for (const Case& c : {Case{"truncated.flac", quint64(kSourceFrames), size * 3 / 5},
                          Case{"undercounted.flac", quint64(kSourceFrames / 3), -1},
                          Case{"overcounted.flac", quint64(kSourceFrames * 2), -1},
                          Case{"unknown-length.flac", 0, -1}}) {
        SCOPED_TRACE(c.name);
        const QString path = withTotalSamples(flac, QString::fromLatin1(c.name), c.frames, c.keepBytes);
        const std::vector<quint32> expected = channelReadings(path);
        ASSERT_FALSE(expected.empty());
        for (const int parts : {2, 5}) {
            SCOPED_TRACE(parts);
            bool completed = false;
            EXPECT_TRUE(scanReadings(path, parts, &completed) == expected)
                << "readings differ (" << expected.size() << " expected)";
            EXPECT_TRUE(completed);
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
    for (const int askedBeforeStop : {0, 10, 2500}) {
        SCOPED_TRACE(askedBeforeStop);
        const auto scan = LevelScan::open(path);
        ASSERT_TRUE(scan);
        std::atomic<int> asked{0};
        std::atomic<bool> returned{false};
        std::atomic<bool> askedAfterReturn{false};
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
