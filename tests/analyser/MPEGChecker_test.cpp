#include "AnalyserTestSupport.h"

#include "taglib/formats/mpeg/MPEGFrameBuilder.h"

#include "foundation/VLKException.h"

#include <QFile>
#include <QRandomGenerator>

using namespace analysertest;
using namespace mpegtest;

namespace {

const FrameHeader CBR128; // 417 bytes, 'U' bodies never look like a header

// An ID3v2.3 tag of one title frame followed by padding zeros.
QByteArray id3v2(int padding)
{
    const QByteArray frame = QByteArray("TIT2\x00\x00\x00\x06\x00\x00\x00Title", 16);
    return QByteArray("ID3\x03\x00\x00", 6) + ByteEncode::synchSafeUInt32(quint32(frame.size() + padding)) + frame
        + QByteArray(padding, '\0');
}

// A stream of count frames in which the frames listed have their header overwritten.
QByteArray damagedStream(int count, const QList<int>& damaged)
{
    QByteArray bytes = frames(CBR128, 417, count);
    for (int index : damaged)
        bytes.replace(index * 417, 4, "GGGG");
    return bytes;
}

class Checker : public testing::Test {
protected:
    Checked run(const QByteArray& bytes, const QString& name = QStringLiteral("a.mp3"))
    {
        vlktest::writeFileBytes(dir.file(name), bytes);
        return check(checker, dir.file(name));
    }
    vlktest::TempDir dir;
    TMPEGCheckerObject checker;
};

struct GradeCase {
    const char* name;
    QList<int> damaged;
    TQualityRating rating;
    QStringList grades;
};

void PrintTo(const GradeCase& c, std::ostream* os) { *os << c.name; }

class SyncErrors : public Checker, public testing::WithParamInterface<GradeCase> {};

TEST_P(SyncErrors, EachLostSyncIsOneGradedErrorAndScoresOne)
{
    const GradeCase& c = GetParam();
    const Checked r = run(damagedStream(200, c.damaged));
    EXPECT_EQ(r.rating, c.rating);
    EXPECT_EQ(r.texts(QStringLiteral("//MPEGSyncError/@score")), c.grades);
    EXPECT_EQ(r.number(QStringLiteral("Summary/MPEGErrors")), c.damaged.size());
    EXPECT_EQ(r.number(QStringLiteral("MPEGHeader/NumberOfSyncs")), 200 - c.damaged.size());
    QStringList positions;
    for (int index : c.damaged)
        positions.append(QString::number(index * 417 + 4));
    EXPECT_EQ(r.texts(QStringLiteral("//MPEGSyncError/Position")), positions);
}

INSTANTIATE_TEST_SUITE_P(Analyser, SyncErrors,
    testing::Values(GradeCase { "none", {}, qrGood, {} },
        GradeCase { "one", { 100 }, qrMedium, { QStringLiteral("low") } },
        GradeCase { "two", { 50, 150 }, qrPoor, { QStringLiteral("low"), QStringLiteral("medium") } },
        GradeCase { "eight", { 10, 30, 50, 70, 90, 110, 130, 150 }, qrBad,
            { QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("medium"), QStringLiteral("medium"),
                QStringLiteral("medium"), QStringLiteral("medium"), QStringLiteral("medium"), QStringLiteral("high") } }),
    [](const testing::TestParamInfo<GradeCase>& info) { return std::string(info.param.name); });

TEST_F(Checker, ErrorTimesCountFromTheFirstAudioByte)
{
    // 200 kB of tag before the audio would put the error 12 s late if counted from offset 0.
    const Checked r = run(id3v2(200000) + damagedStream(1000, { 500 }));
    // 500 frames of 417 bytes at 128 kbit/s are 13.03 s.
    EXPECT_EQ(r.texts(QStringLiteral("//MPEGSyncError/Time")), QStringList { QStringLiteral("00:13") });
    EXPECT_EQ(r.texts(QStringLiteral("//MPEGSyncError/TimeInSeconds")), QStringList { QStringLiteral("11") });
    EXPECT_EQ(r.number(QStringLiteral("MPEGOverview/Start")), 200026);
}

struct NoErrorCase {
    const char* name;
    QByteArray bytes;
    int frames;
    bool complete;
};

void PrintTo(const NoErrorCase& c, std::ostream* os) { *os << c.name; }

class NotSyncErrors : public Checker, public testing::WithParamInterface<NoErrorCase> {};

TEST_P(NotSyncErrors, AreNotCountedAsErrors)
{
    const NoErrorCase& c = GetParam();
    const Checked r = run(c.bytes);
    EXPECT_EQ(r.number(QStringLiteral("Summary/MPEGErrors")), 0) << r.report.toStdString();
    EXPECT_EQ(r.number(QStringLiteral("MPEGHeader/NumberOfSyncs")), c.frames);
    EXPECT_EQ(r.value(QStringLiteral("MPEGHeader/CompleteFile")), c.complete ? QStringLiteral("1") : QStringLiteral("0"));
    EXPECT_EQ(r.rating, qrGood);
}

INSTANTIATE_TEST_SUITE_P(Analyser, NotSyncErrors,
    testing::Values(NoErrorCase { "whole_frames", frames(CBR128, 417, 100), 100, true },
        NoErrorCase { "garbage_in_the_last_bytes", frames(CBR128, 417, 100) + "GGG", 100, false },
        NoErrorCase { "last_frame_cut_short", frames(CBR128, 417, 100) + frame(CBR128, 417).left(200), 101, false },
        // Zeros are padding, not damage.
        NoErrorCase { "a_block_of_zeros", frames(CBR128, 417, 50) + QByteArray(417, '\0') + frames(CBR128, 417, 50),
            100, true }),
    [](const testing::TestParamInfo<NoErrorCase>& info) { return std::string(info.param.name); });

TEST_F(Checker, HeaderFoundBySearchingNeedsAFrameAfterIt)
{
    // A lone header inside the damage would be a frame the stream does not have.
    QByteArray damage(1000, 'G');
    damage.replace(500, 4, header(CBR128));
    const Checked r = run(frames(CBR128, 417, 100) + damage + frames(CBR128, 417, 100));
    EXPECT_EQ(r.number(QStringLiteral("MPEGHeader/NumberOfSyncs")), 200);
    EXPECT_EQ(r.number(QStringLiteral("Summary/MPEGErrors")), 1);
}

// Junk full of would-be sync bytes (0xFF before bytes that make no header, a lone valid header
// with nothing after it), long enough that the walk reads it in several blocks, with the audio
// resuming in a header that straddles the first block's end. Each run of junk after audio is one
// error at its fifth byte, unless it starts blank; no header in it counts as a frame.
QByteArray junk(int length, bool blankStart)
{
    QByteArray bytes(length, 'J');
    const QByteArray lookalikes[] = { QByteArray("\xFF\xFB\xF0\x00", 4), header(CBR128), QByteArray("\xFF\x00", 2),
        QByteArray("\xFF\xFF\xFF\xFF", 4), QByteArray("\xFF", 1) };
    // None within a frame's length of the end, where a lone header could lead into the audio.
    for (int at = 8, i = 0; at + 4 < length - 500; at += 97, ++i)
        bytes.replace(at, lookalikes[i % 5].size(), lookalikes[i % 5]);
    if (blankStart)
        bytes.replace(0, 4, QByteArray(4, '\0'));
    return bytes;
}

TEST_F(Checker, JunkFullOfSyncBytesAcrossReadBlocksGivesOneErrorPerRun)
{
    constexpr int kBlock = 1 << 20;
    const QByteArray first = frames(CBR128, 417, 100);
    // The audio after the first junk starts two bytes before the walk's first block ends.
    const QByteArray junk1 = junk(kBlock - 2 - int(first.size()), false);
    const QByteArray second = damagedStream(50, { 20 });
    const QByteArray blankJunk = junk(5000, true);
    const QByteArray third = frames(CBR128, 417, 30);
    const Checked r = run(first + junk1 + second + blankJunk + third);

    const qint64 secondStart = first.size() + junk1.size();
    EXPECT_EQ(r.texts(QStringLiteral("//MPEGSyncError/Position")),
        (QStringList { QString::number(first.size() + 4), QString::number(secondStart + 20 * 417 + 4) }));
    EXPECT_EQ(r.number(QStringLiteral("Summary/MPEGErrors")), 2);
    EXPECT_EQ(r.number(QStringLiteral("MPEGHeader/NumberOfSyncs")), 100 + 49 + 30);
    EXPECT_EQ(r.value(QStringLiteral("MPEGHeader/CompleteFile")), QStringLiteral("1"));
    EXPECT_EQ(r.texts(QStringLiteral("//BitrateDistribution/Items/Item/Bitrate/@value")), QStringList { QStringLiteral("128") });
}

TEST_F(Checker, HeaderDescribingNoFrameIsDamage)
{
    // Free-format and bad bitrates give no length to jump by.
    for (const int bitrateId : { 0, 15 }) {
        const QByteArray bytes = frames(CBR128, 417, 50) + frame(FrameHeader { .bitrateId = bitrateId }, 417)
            + frames(CBR128, 417, 50);
        const Checked r = run(bytes);
        EXPECT_EQ(r.number(QStringLiteral("MPEGHeader/NumberOfSyncs")), 100) << bitrateId;
        EXPECT_EQ(r.number(QStringLiteral("Summary/MPEGErrors")), 1) << bitrateId;
    }
}

TEST_F(Checker, LeadingWaveHeaderIsNoLeadingData)
{
    QByteArray riff = QByteArray("RIFF\x00\x00\x00\x00WAVEfmt ", 16);
    riff += QByteArray(72 - riff.size(), '\0');
    const Checked r = run(riff + frames(CBR128, 417, 100));
    EXPECT_TRUE(checker.HasLeadingWAVEHeader());
    EXPECT_EQ(r.number(QStringLiteral("MPEGOverview/Start")), 72);
    EXPECT_EQ(r.number(QStringLiteral("MPEGHeader/BadLeadingData")), 0);
    EXPECT_EQ(r.rating, qrGood);
}

struct BitrateCase {
    const char* name;
    QList<std::pair<int, int>> runs; // bitrate id, frames
    bool unflaggedVBR;
    TQualityRating rating;
};

void PrintTo(const BitrateCase& c, std::ostream* os) { *os << c.name; }

class BitrateChanges : public Checker, public testing::WithParamInterface<BitrateCase> {};

TEST_P(BitrateChanges, WithoutVBRHeader)
{
    const BitrateCase& c = GetParam();
    QByteArray bytes;
    int total = 0;
    for (const auto& [id, count] : c.runs) {
        FrameHeader h { .bitrateId = id };
        // 44100 Hz frames: 144 × rate / 44.1 bytes.
        const int length = int(144LL * QList<int> { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 }[id]
                               * 1000 / 44100);
        bytes += frames(h, length, count);
        total += count;
    }
    const Checked r = run(bytes);
    EXPECT_EQ(r.value(QStringLiteral("Summary/BadVBR")), c.unflaggedVBR ? QStringLiteral("1") : QStringLiteral("0"));
    EXPECT_EQ(r.rating, c.rating);
    ASSERT_EQ(r.bitrates.FNumberList.size(), size_t(c.runs.size()));
    int counted = 0;
    for (const TNumberItem& item : r.bitrates.FNumberList)
        counted += item.Count;
    EXPECT_EQ(counted, total);
    EXPECT_TRUE(std::is_sorted(r.bitrates.FNumberList.begin(), r.bitrates.FNumberList.end(),
        [](const TNumberItem& a, const TNumberItem& b) { return a.Number < b.Number; }));
}

INSTANTIATE_TEST_SUITE_P(Analyser, BitrateChanges,
    testing::Values(BitrateCase { "one_bitrate", { { 9, 200 } }, false, qrGood },
        BitrateCase { "99_5_percent_on_one", { { 9, 199 }, { 10, 1 } }, false, qrGood },
        // Flagged, but only more than three bitrates add to the score.
        BitrateCase { "90_percent_on_one", { { 9, 180 }, { 10, 20 } }, true, qrGood },
        BitrateCase { "five_bitrates", { { 9, 40 }, { 10, 40 }, { 11, 40 }, { 12, 40 }, { 13, 40 } }, true, qrBad }),
    [](const testing::TestParamInfo<BitrateCase>& info) { return std::string(info.param.name); });

TEST_F(Checker, BadInputGivesAVerdictAndAReport)
{
    QByteArray random(65536, '\0');
    QRandomGenerator generator(31);
    for (char& c : random)
        c = char(generator.bounded(256));
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray(100000, '\0'),
        random,
        id3v2(1000),
        // A Xing frame claiming 2^31 frames, and nothing after it.
        vbrFrame(CBR128, 417, "Xing", qint32(0x80000000u), 0x7FFFFFFF, "LAME3.99"),
    };
    for (const QByteArray& bytes : cases) {
        const Checked r = run(bytes);
        EXPECT_FALSE(r.doc->isEmpty()) << r.report.toStdString();
        EXPECT_NE(r.rating, qrNotScanned);
        EXPECT_FALSE(r.quality.isEmpty());
    }
    EXPECT_EQ(run(QByteArray(100000, '\0')).value(QStringLiteral("Summary/NullFile")), QStringLiteral("1"));
    EXPECT_EQ(run(QByteArray()).rating, qrBad);
}

TEST_F(Checker, WithoutBitrateItemOnlyTheStreamSectionsAreWritten)
{
    vlktest::writeFileBytes(dir.file(QStringLiteral("a.mp3")), damagedStream(100, { 50 }));
    EXPECT_TRUE(checker.CheckMPEG(dir.file(QStringLiteral("a.mp3")), nullptr, false).isEmpty());
    const QString report = checker.ExtractReport();
    EXPECT_TRUE(report.endsWith(QStringLiteral("</MPEGHeader>\r\n</Analysis>")));
    EXPECT_FALSE(report.contains(QLatin1String("<Overview>")));
    EXPECT_TRUE(report.contains(QLatin1String("<MPEGSyncError score=\"low\">")));
}

TEST_F(Checker, MissingFileRaises)
{
    EXPECT_THROW(checker.CheckMPEG(dir.file(QStringLiteral("missing.mp3")), nullptr, false), EVLKException);
}

// Two hours whose mean rate lies between two whole kbit/s: the rounded rate would put the size
// estimate minutes away from the header's duration.
TEST_F(Checker, LongVBRFileWithCorrectHeaderIsNotFlagged)
{
    const FrameHeader low { .version = 0, .bitrateId = 1, .rateId = 2 }; // 8 kbit/s, 8 kHz: 72 bytes
    const FrameHeader high { .version = 0, .bitrateId = 2, .rateId = 2 }; // 16 kbit/s: 144 bytes
    QByteArray pattern;
    for (int i = 0; i < 16; ++i)
        pattern += i < 7 ? frame(low, 72) : frame(high, 144);
    const int frameCount = 100000; // 72 ms each: two hours, 12.5 kbit/s
    QByteArray audio;
    audio.reserve(frameCount / 16 * pattern.size());
    for (int i = 0; i < frameCount / 16; ++i)
        audio += pattern;
    QByteArray xing = frame(high, 144, '\0');
    xing.replace(21, 4, "Xing");
    xing.replace(25, 4, ByteEncode::uint32BE(3));
    xing.replace(29, 4, ByteEncode::uint32BE(frameCount));
    xing.replace(33, 4, ByteEncode::uint32BE(quint32(xing.size() + audio.size())));
    const Checked r = run(xing + audio);
    EXPECT_EQ(r.value(QStringLiteral("MPEGOverview/Length")), QStringLiteral("120:00"));
    EXPECT_EQ(r.value(QStringLiteral("Summary/BadVBRHeader")), QStringLiteral("0"));
    EXPECT_EQ(r.number(QStringLiteral("MPEGHeader/NumberOfSyncs")), frameCount + 1);
    EXPECT_EQ(r.rating, qrGood);
}

TEST_F(Checker, RemovingLeadingDataKeepsTagAndAudio)
{
    const QByteArray tag = id3v2(0);
    const QByteArray audio = frames(CBR128, 417, 20) + QByteArray("TAG") + QByteArray(125, ' ');
    const QString path = dir.file(QStringLiteral("lead.mp3"));
    vlktest::writeFileBytes(path, tag + QByteArray(100, 'G') + audio);
    checker.RemoveLeadingCrapData(path);
    EXPECT_EQ(vlktest::readFileBytes(path), tag + audio);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("~")));

    // No frame: nothing to keep, so nothing changes.
    const QByteArray noAudio = tag + QByteArray(5000, 'G');
    vlktest::writeFileBytes(path, noAudio);
    checker.RemoveLeadingCrapData(path);
    EXPECT_EQ(vlktest::readFileBytes(path), noAudio);
}

TEST(CheckerVerdict, ComesFromTheScore)
{
    const std::pair<int, TQualityRating> table[] = { { 0, qrGood }, { 1, qrMedium }, { 2, qrPoor }, { 7, qrPoor },
        { 8, qrBad }, { 100, qrBad } };
    for (const auto& [score, rating] : table)
        EXPECT_EQ(TMPEGCheckerObject::RatingForScore(score), rating) << score;
}

} // namespace
