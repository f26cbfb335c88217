/*
 * Checks the WMA analyser and its ASF property reader against small fixture files, an
 * ffmpeg-encoded file and thousands of cut or scrambled headers. Fixtures are copied into a
 * temporary directory and fed through analyse, which opens a read-only stream and loads it from
 * offset 0. One analyser object is reloaded across fixtures, so each load must reset what the
 * previous file left behind, which NotAnAsfFile checks directly. The fuzz test drives the reader
 * alone from memory and only asks that it returns with a bounded codec name.
 */
#include "taglib/formats/asf/DRVAudioFileWMAFile.h"

#include "taglib/WmaTestFiles.h"
#include "taglib/formats/asf/ASFPropertyReader.h"
#include "taglib/tags/wma/ZEZOziroveRivorez.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using wmatest::copyFixture;

// ASSERT_TRUE returns from this helper only, so a file that fails to open skips the load and
// leaves the analyser as it was while the calling test goes on.
void analyse(TDRVAudioFileWMAFile& AFile, const QString& APath)
{
    FileStream in(APath, FileStream::Mode::Read);
    ASSERT_TRUE(in.isOpen());
    AFile.LoadFromStream(in, APath, 0);
}

TEST(WMAFile, HeaderFixtures)
{
    // One row per fixture: bitrate is in kbit/s, channels 0 means no count was found, and empty
    // profile and version strings go with every row that is not valid.
    struct Case {
        const char* fixture;
        bool valid;
        quint32 duration;
        quint32 bitrate;
        quint32 sampleRate;
        quint8 channels;
        const char* profile;
        const char* version;
        bool vbr;
    };
    const Case cases[] = {
        { "two-minutes-forty-eight.wma", true, 228, 128, 44100, 2, "Windows Media Audio 9.2",
            "WMA (Unknown Version)", false },
        { "attributes-everywhere.wma", true, 228, 128, 44100, 2, "Windows Media Audio 9.2",
            "WMA (12.0.7601.17514)", true },
        { "object-count-unbounded.wma", true, 228, 128, 44100, 2, "Windows Media Audio 9.2",
            "WMA (Unknown Version)", false },
        // The walk ends at the broken object: no stream, no codec list, so no audio codec.
        { "object-smaller-than-header.wma", false, 228, 128, 0, 0, "", "", false },
        { "object-past-header.wma", false, 228, 128, 0, 0, "", "", false },
        { "codec-list-audio-and-video.wma", false, 228, 128, 44100, 2, "", "", false },
        // "128 kbps" sets 128 bit/s, which is 0 kbit/s; the derived "Bitrate" attribute answers.
        { "no-maximum-bitrate.wma", true, 228, 128, 44100, 2, "Windows Media Audio 9.2",
            "WMA (Unknown Version)", false },
        { "channels-only-in-description.wma", true, 228, 128, 44100, 0, "Windows Media Audio 9.2",
            "WMA (Unknown Version)", false },
        { "preroll-past-play-time.wma", true, 0, 128, 44100, 2, "Windows Media Audio 9.2",
            "WMA (Unknown Version)", false },
    };
    vlktest::TempDir dir;
    TDRVAudioFileWMAFile file;
    // The single analyser is reused for every row, so any value a fixture fails to set would carry
    // over from the row before and break the expectation.
    for (const Case& c : cases) {
        QElapsedTimer timer;
        timer.start();
        analyse(file, copyFixture(dir, QLatin1String(c.fixture)));
        // Each load must finish within 2000 ms, which catches header walks that loop on counts or
        // sizes the file cannot back.
        EXPECT_LT(timer.elapsed(), 2000) << c.fixture;
        EXPECT_TRUE(file.Exists()) << c.fixture;
        EXPECT_EQ(file.Valid(), c.valid) << c.fixture;
        EXPECT_EQ(file.Duration(), c.duration) << c.fixture;
        EXPECT_EQ(file.Bitrate(), c.bitrate) << c.fixture;
        EXPECT_EQ(file.SampleRate(), c.sampleRate) << c.fixture;
        EXPECT_EQ(file.Channels(), c.channels) << c.fixture;
        EXPECT_EQ(file.ProfileName(), QLatin1String(c.profile)) << c.fixture;
        EXPECT_EQ(file.Version(), QLatin1String(c.version)) << c.fixture;
        EXPECT_EQ(file.IsVBR(), c.vbr) << c.fixture;
        // The file type is expected to be WMA whether or not the header was valid.
        EXPECT_EQ(file.FileType(), QStringLiteral("WMA"));
    }
}

TEST(WMAFile, ReaderOfTheCodecDescription)
{
    vlktest::TempDir dir;
    TASFPropertyReader reader;
    FileStream in(copyFixture(dir, QStringLiteral("no-maximum-bitrate.wma")), FileStream::Mode::Read);
    reader.LoadFromStream(in);
    EXPECT_TRUE(reader.ValidFile());
    EXPECT_EQ(reader.CodecType(), TCodecType::ctAudio);
    EXPECT_EQ(reader.BitrateFull(), 128u);
    // BitrateFull holds the 128 bit/s parsed from the description and Bitrate the same value in
    // whole kbit/s, which is 0.
    EXPECT_EQ(reader.Bitrate(), 0u);
    EXPECT_EQ(reader.SampleRate(), 44100u) << "from \"44 kHz\"";
    EXPECT_EQ(reader.CodecDescription(), QStringLiteral("128 kbps, 44 kHz, stereo 1-pass CBR"));
    EXPECT_EQ(reader.StreamType(), QStringLiteral("F8699E40-5B4D-11CF-A8FD-00805F5C442B"));
    EXPECT_EQ(reader.FileSize(), in.size());
}

TEST(WMAFile, NotAnAsfFile)
{
    vlktest::TempDir dir;
    const QString path = dir.file(QStringLiteral("x.wma"));
    vlktest::writeFileBytes(path, QByteArray(100, 'x'));
    TDRVAudioFileWMAFile file;
    // A tagged fixture is loaded first so the failed load that follows can be seen to clear its
    // attributes.
    analyse(file, copyFixture(dir, QStringLiteral("attributes-everywhere.wma")));
    ASSERT_TRUE(file.AnyTags());
    analyse(file, path);
    EXPECT_TRUE(file.Exists());
    EXPECT_FALSE(file.Valid());
    EXPECT_EQ(file.Duration(), 0u);
    EXPECT_FALSE(file.IsVBR());
    EXPECT_TRUE(file.Version().isEmpty());
    // The facade hands these attributes to the tag: none of the file before may show through.
    EXPECT_FALSE(file.AnyTags());
    EXPECT_EQ(file.WMAManager().AttributeCount(), 0);
}

TEST(WMAFile, FfmpegWindowsMediaAudio)
{
    vlktest::TempDir dir;
    const QString path = wmatest::makeWma(dir, QStringLiteral("t.wma"));
    // Without an ffmpeg that can encode wmav2, makeWma yields an empty path and the test is
    // skipped instead of failing.
    if (path.isEmpty())
        VLK_SKIP_WITHOUT_TOOL("ffmpeg with the wmav2 encoder is needed");
    TDRVAudioFileWMAFile file;
    analyse(file, path);
    EXPECT_TRUE(file.Valid());
    EXPECT_EQ(file.SampleRate(), 44100u);
    EXPECT_EQ(file.Channels(), 2);
    EXPECT_EQ(file.Duration(), 3u);
    EXPECT_EQ(file.Bitrate(), 128u);
    EXPECT_FALSE(file.ProfileName().isEmpty());
    EXPECT_EQ(file.FileSize(), QFileInfo(path).size());
    EXPECT_TRUE(file.AnyTags());
}

TEST(WMAFile, CutOrScrambledHeadersNeverCrash)
{
    const QByteArray whole
        = vlktest::readFileBytes(vlktest::fixturePath(QStringLiteral("asf/attributes-everywhere.wma")));
    // A fixed seed makes every run damage the same bytes, so any crash found here repeats.
    quint32 seed = 4242;
    for (int round = 0; round < 2000; ++round) {
        // Even rounds feed a prefix of round % size bytes, moving the cut point through the whole
        // file; odd rounds take the full file and overwrite four bytes instead.
        QByteArray bytes = whole.left(qsizetype(round % whole.size()));
        if (round % 2) {
            bytes = whole;
            for (int flip = 0; flip < 4; ++flip) {
                // Linear congruential step: the bits from 8 up pick the position modulo the size,
                // and the top byte gives the new value.
                seed = seed * 1103515245u + 12345u;
                bytes[qsizetype((seed >> 8) % quint32(bytes.size()))] = char(seed >> 24);
            }
        }
        TASFPropertyReader reader;
        MemoryStream in(bytes);
        reader.LoadFromStream(in);
        // Only returning is required, with the codec name held to at most 65535 characters
        // whatever the input.
        EXPECT_LE(reader.CodecName().size(), 65535);
    }
}

} // namespace
