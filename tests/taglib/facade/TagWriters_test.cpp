// Every output kind of a split receives its tags through the cached tag application, checked by
// the outside readers; the audio stays as it was.

#include "TagWriterTestFiles.h"
#include "taglib/facade/CachedTagApplication.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

using namespace tagwritertest;

namespace {

// One row of the suite: how to make a file of one kind from the test WAV, which programs that
// needs, and how an outside reader names the cached tags and the picture once they are written.
struct Output {
    const char* Name;
    const char* Extension;
    // Programs this row needs beyond the ones SetUp always requires (sox, ffmpeg, ffprobe,
    // python3); the ape row lists none because writeMonkeyFile builds its bytes itself.
    QStringList Tools;
    // Called with the generated WAV and the target path; a false return fails SetUp with the row's
    // name.
    std::function<bool(const QString& AWav, const QString& ATarget)> Make;
    // "vorbis", "mp4", "asf", "ape" (mutagen) or "info" (ffprobe).
    const char* Reader;
    // The keys of title, artist, album, track, recording date, genre and comment as the reader names them.
    QStringList Keys;
    // The picture as the reader lists it; empty when the kind carries none.
    const char* Picture;
    // A tool that checks the whole stream after the save; empty for none.
    QStringList Verify;
    // The audio is compared by ffmpeg's decoded md5; otherwise by the bytes before the tag.
    bool DecodedAudio = true;
};

// Test names and failure messages show the row's name, not its bytes.
void PrintTo(const Output& AOutput, std::ostream* AStream)
{
    *AStream << AOutput.Name;
}

// Same order as the expected values in the first test, so index 3 is the track ("3/12") and index
// 4 the date ("2009").
const QStringList vorbisKeys { "title", "artist", "album", "tracknumber", "date", "genre", "comment" };
// APEv2 key names in that order, shared by the mpc, wv, aac and ape rows, which are all read with
// mutagen's APEv2 reader.
const QStringList apeKeys { "title", "artist", "album", "track", "year", "genre", "comment" };

// The options go between input and output, so they apply to the output; "-y" lets a second run
// overwrite the target.
bool ffmpegEncode(const QString& AWav, const QString& ATarget, const QStringList& AOptions)
{
    return run(
        "ffmpeg", QStringList { "-v", "error", "-y", "-i", AWav } + AOptions + QStringList { ATarget });
}

// Encodes with ffmpeg, then reshapes the MP4 layout with the fixture script.
std::function<bool(const QString&, const QString&)> mp4Variant(
    const QStringList& AOptions, const char* AVariant)
{
    // Options and the variant pointer are captured by value because the lambda outlives this call;
    // the variant is always a string literal here.
    return [AOptions, AVariant](const QString& AWav, const QString& ATarget) {
        // The intermediate file stays beside the target, which is why expectNoLeftovers accepts
        // names ending in ".in.m4a".
        if (!ffmpegEncode(AWav, ATarget + ".in.m4a", AOptions))
            return false;
        return run("/usr/bin/python3",
            { vlktest::fixturePath("mp4/make_variant.py"), ATarget + ".in.m4a", ATarget, AVariant });
    };
}

// MP4 item names begin with U+00A9 as mutagen reports them; "trkn" reads as "3/12" because the
// script formats track pairs as "%d/%d".
const QStringList mp4Keys { u"\u00A9nam"_qs, u"\u00A9art"_qs, u"\u00A9alb"_qs, "trkn", u"\u00A9day"_qs,
    u"\u00A9gen"_qs, u"\u00A9cmt"_qs };

// AAC at 96k, shared by every m4a row and by the bare ADTS row.
const QStringList aac { "-c:a", "aac", "-b:a", "96k" };

// Built as a function so each QStringList and lambda is made when gtest asks for the parameters.
std::vector<Output> outputs()
{
    return {
        { "flac", "flac", { "flac" },
            [](const QString& w, const QString& t) {
                // "-f" lets flac overwrite; the row's Verify runs "flac -t" on the saved file to
                // test the whole stream.
                return run("flac", { "-s", "-f", w, "-o", t });
            },
            "vorbis", vorbisKeys, "3:image/jpeg", { "flac", "-s", "-t" } },
        { "ogg", "ogg", { "oggenc", "ogginfo" },
            [](const QString& w, const QString& t) {
                // No picture is expected for Ogg, so the row's Picture is empty.
                return run("oggenc", { "-Q", "-b", "96", w, "-o", t });
            },
            "vorbis", vorbisKeys, "", { "ogginfo", "-q" } },
        { "wav", "wav", { "sox" }, [](const QString& w, const QString& t) { return QFile::copy(w, t); },
            "info", { "title", "artist", "album", "track", "", "genre", "comment" }, "", {} },
        { "m4a", "m4a", { "ffmpeg" },
            [](const QString& w, const QString& t) { return ffmpegEncode(w, t, aac); }, "mp4", mp4Keys, "13",
            {} },
        { "m4a_faststart", "m4a", { "ffmpeg" },
            [](const QString& w, const QString& t) {
                // "+faststart" puts the moov box ahead of the media data, so a moov that grows on
                // save moves the audio behind it.
                return ffmpegEncode(w, t, aac + QStringList { "-movflags", "+faststart" });
            },
            "mp4", mp4Keys, "13", {} },
        { "m4a_two_tracks", "m4a", { "ffmpeg" },
            [](const QString& w, const QString& t) {
                // Mapping the audio input twice gives two audio tracks in one MP4.
                return ffmpegEncode(
                    w, t, QStringList { "-map", "0:a", "-map", "0:a", "-movflags", "+faststart" } + aac);
            },
            "mp4", mp4Keys, "13", {} },
        { "m4a_co64", "m4a", { "ffmpeg" },
            mp4Variant(aac + QStringList { "-movflags", "+faststart" }, "co64"), "mp4", mp4Keys, "13", {} },
        { "m4a_no_meta", "m4a", { "ffmpeg" },
            mp4Variant(aac + QStringList { "-movflags", "+faststart" }, "no-meta"), "mp4", mp4Keys, "13",
            {} },
        { "m4a_large_moov", "m4a", { "ffmpeg" },
            mp4Variant(aac + QStringList { "-movflags", "+faststart" }, "large"), "mp4", mp4Keys, "13", {} },
        { "m4a_no_udta", "m4a", { "ffmpeg" },
            mp4Variant(aac + QStringList { "-movflags", "+faststart" }, "no-udta"), "mp4", mp4Keys, "13",
            {} },
        { "wma", "wma", { "ffmpeg" },
            [](const QString& w, const QString& t) {
                // WMA goes into ASF; the keys are mutagen's ASF names, lower-cased by the reader
                // script.
                return ffmpegEncode(w, t, { "-c:a", "wmav2", "-b:a", "96k" });
            },
            "asf",
            { "title", "author", "wm/albumtitle", "wm/tracknumber", "v2/recordingyear", "wm/genre",
                "description" },
            "3", {} },
        { "mpc", "mpc", { "mpcenc" },
            [](const QString& w, const QString& t) {
                // MPC carries APEv2 tags, so it shares apeKeys and the APE picture name.
                return run("mpcenc", { "--silent", "--overwrite", w, t });
            },
            "ape", apeKeys, "Cover Art (Front)", {} },
        { "wv", "wv", { "wavpack", "wvunpack" },
            [](const QString& w, const QString& t) {
                // The Verify entry runs wvunpack's verify mode over the saved file.
                return run("wavpack", { "-q", "-y", w, "-o", t });
            },
            "ape", apeKeys, "Cover Art (Front)", { "wvunpack", "-q", "-v" } },
        { "aac", "aac", { "ffmpeg" },
            [](const QString& w, const QString& t) {
                // "-f adts" writes bare AAC frames with no container around them.
                return ffmpegEncode(w, t, aac + QStringList { "-f", "adts" });
            },
            "ape", apeKeys, "Cover Art (Front)", {} },
        { "ape", "ape", {}, [](const QString&, const QString& t) { return writeMonkeyFile(t); }, "ape",
            apeKeys, "Cover Art (Front)", {}, false },
    };
}

// SetUp makes a fresh source and target per test in its own temporary folder; each test tags the
// target, then checks audio, leftovers and what the readers see.
class TagWriters : public ::testing::TestWithParam<Output> {
protected:
    void SetUp() override
    {
        for (const QString& tool :
            GetParam().Tools + QStringList { "sox", "ffmpeg", "ffprobe", "/usr/bin/python3" })
            VLK_REQUIRE_TOOL(tool);
        m_wav = m_dir.file("source.wav");
        // Three seconds of a 440 Hz sine, 44.1 kHz stereo 16-bit, used as the source for every
        // encoder.
        ASSERT_TRUE(
            run("sox", { "-n", "-r", "44100", "-c", "2", "-b", "16", m_wav, "synth", "3", "sine", "440" }));
        m_target = m_dir.file(QStringLiteral("track.") + GetParam().Extension);
        ASSERT_TRUE(GetParam().Make(m_wav, m_target)) << GetParam().Name << ": the encoder failed";
        // Kept for rows with DecodedAudio false, whose audio is compared by these leading bytes.
        m_original = vlktest::readFileBytes(m_target);
    }

    // Writes a fresh cache file into the folder on each call, so a second apply sees the same tags
    // again; failures land in AErrors.
    bool apply(TSaveErrorList& AErrors)
    {
        return TThrededTagUpdateManager::ApplyCachedTags(
            m_target, writeCache(m_dir), QString(), QString(), -1, false, true, false, true, &AErrors);
    }

    ReadTags read() const
    {
        // Only "info" goes to ffprobe; every other kind is passed to the mutagen script as its
        // reader name.
        return QLatin1String(GetParam().Reader) == "info" ? readWithFFprobe(m_target)
                                                          : readWithMutagen(m_target, GetParam().Reader);
    }

    void expectAudioUnchanged()
    {
        if (GetParam().DecodedAudio) {
            // m_audio must have been taken before the save, or this compares against an empty
            // array.
            EXPECT_EQ(audioMD5(m_target), m_audio);
        } else {
            // The file must still start with its exact pre-tag bytes; anything after them is not
            // checked here.
            EXPECT_EQ(vlktest::readFileBytes(m_target).left(m_original.size()), m_original);
        }
        if (!GetParam().Verify.isEmpty()) {
            const auto r = vlktest::runTool(
                GetParam().Verify.first(), GetParam().Verify.mid(1) + QStringList { m_target });
            EXPECT_EQ(r.exitCode, 0) << r.out.constData() << r.err.constData();
            // ogginfo can exit 0 yet still warn, so its output is also searched for "WARNING".
            if (GetParam().Verify.first() == "ogginfo") {
                EXPECT_FALSE(r.out.contains("WARNING") || r.err.contains("WARNING")) << r.out.constData();
            }
        }
    }

    // Nothing beside the target but its source and the cover: no "~" file, no cache.
    void expectNoLeftovers()
    {
        const QStringList left = QDir(m_dir.path()).entryList(QDir::Files);
        for (const QString& name : left) {
            // The cover drawn by writeCache and the mp4Variant intermediate are expected; the
            // cache file itself must be gone.
            EXPECT_TRUE(name == "source.wav" || name == "cover.jpg" || name.endsWith(".in.m4a")
                || m_dir.file(name) == m_target)
                << qPrintable(name);
        }
    }

    vlktest::TempDir m_dir;
    QString m_wav;
    QString m_target;
    QByteArray m_original;
    QByteArray m_audio;
};

TEST_P(TagWriters, CacheReachesTheFileUnderItsKeysAndTheAudioStays)
{
    const Output& o = GetParam();
    // Taken before the save so the later comparison shows the samples survived; audioMD5 caches
    // answers by file content.
    if (o.DecodedAudio)
        m_audio = audioMD5(m_target);
    TSaveErrorList errors;
    ASSERT_TRUE(apply(errors)) << qPrintable(errors.value(0).ExceptionMessage);
    expectAudioUnchanged();
    expectNoLeftovers();

    const ReadTags tags = read();
    ASSERT_TRUE(tags.Error.isEmpty()) << qPrintable(tags.Error);
    const QStringList expected { cacheTitle(), "Cache Artist", "Cache Album", "3/12", "2009", "Rock",
        "Cache Comment" };
    // Rows with an empty key (WAV's date) are skipped, so the row's keys line up with expected by
    // index.
    for (int i = 0; i < expected.size(); ++i) {
        if (o.Keys[i].isEmpty())
            continue;
        // INFO keeps the track alone in the key ffprobe reads.
        const QString want = QLatin1String(o.Reader) == "info" && i == 3 ? QStringLiteral("3") : expected[i];
        EXPECT_EQ(tags.Values.value(o.Keys[i]).join('|'), want) << qPrintable(o.Keys[i]);
    }
    // An empty Picture string means the file must list no picture at all.
    const QStringList pictures = *o.Picture ? QStringList { QString::fromLatin1(o.Picture) } : QStringList();
    EXPECT_EQ(tags.Pictures, pictures);

    // The same cache again gives the same file, byte for byte.
    const QByteArray first = vlktest::readFileBytes(m_target);
    // writeCache rewrites the same cache (the cover already exists), and the result must match the
    // first save byte for byte.
    ASSERT_TRUE(apply(errors)) << qPrintable(errors.value(0).ExceptionMessage);
    EXPECT_EQ(vlktest::readFileBytes(m_target), first);
}

TEST_P(TagWriters, ClearTagsLeavesNoTagAndTheAudio)
{
    const Output& o = GetParam();
    if (o.DecodedAudio)
        m_audio = audioMD5(m_target);
    TSaveErrorList errors;
    ASSERT_TRUE(apply(errors)) << qPrintable(errors.value(0).ExceptionMessage);
    // Recorded so the MP4 check below can compare the cleared file's size against it.
    const qint64 taggedSize = QFileInfo(m_target).size();

    TDRVAudioFile().ClearTags(m_target, true, true, true, true, true, true, true, true, false);
    expectAudioUnchanged();
    expectNoLeftovers();
    const ReadTags tags = read();
    ASSERT_TRUE(tags.Error.isEmpty()) << qPrintable(tags.Error);
    // ffmpeg's own encoder mark is not a tag of ours; everything else must be gone.
    QStringList left = tags.Values.keys();
    // Encoder marks left by the tools that made the file, not tags written from the cache.
    left.removeAll("encoder");
    left.removeAll("vendor");
    left.removeAll("wm/encodingsettings");
    EXPECT_TRUE(left.isEmpty()) << qPrintable(left.join(", "));
    EXPECT_TRUE(tags.Pictures.isEmpty());
    if (QLatin1String(o.Reader) == "mp4") {
        // For MP4 the cleared file must be exactly as large as the tagged one.
        EXPECT_EQ(QFileInfo(m_target).size(), taggedSize);
    }
}

// Each instance is named after its row, so failures read as EveryOutput/TagWriters.<test>/<row
// name>.
INSTANTIATE_TEST_SUITE_P(EveryOutput, TagWriters, ::testing::ValuesIn(outputs()),
    [](const ::testing::TestParamInfo<Output>& AInfo) { return std::string(AInfo.param.Name); });

} // namespace
