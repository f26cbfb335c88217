// Reads real files of every kind through the probe program and compares with ffprobe and mutagen.

#include "TagWriterTestFiles.h"
#include "support/test_support.h"
#include "taglib/model/ByteView.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Makes one eight-second pink-noise WAVE, encodes it into each audio kind, tags the result with
// mutagen where the kind has a setup script, runs the probe program on it and checks the JSON line
// it prints against ffprobe and the source's length. Each row of kinds carries what differs
// between kinds: the encoder, the expected file type, the channel field, the basis of the bit rate
// and the tagging script. The parameterised test runs once per row. A second test checks the
// probe's output for a file it cannot recognise and for one that does not exist.
const QString probeTool = QStringLiteral(VLK_BINARY_DIR "/tests/vlk_tag_probe");

// Name names the test case and, unless Extension is set, gives the file's extension; FileType is
// the probe's expected "fileType".
struct Kind {
    const char* Name;
    const char* FileType;
    // Our channel field for a stereo file: a count for most kinds, the channel-mode id for MPEG.
    int StereoChannels;
    // What our bit rate matches: ffprobe's stream figure, the file's average (Ogg Vorbis, Musepack), or
    // the uncompressed audio (lossless WavPack).
    enum { StreamRate, FileAverage, Uncompressed } Bitrate;
    // Encodes the source WAVE file into the target; empty when the encoder is missing.
    std::function<bool(const QString& AWav, const QString& ATarget)> Make;
    // mutagen's tagging of the file: the class name and the tag keys.
    const char* MutagenSetup;
    // The file's extension where the name is not it.
    const char* Extension = nullptr;
};

// False both when the program is not on PATH and when it exits non-zero, so a Make that returns
// false leads the test to VLK_SKIP_WITHOUT_TOOL rather than to an assertion.
bool run(const QString& AProgram, const QStringList& AArgs)
{
    if (!vlktest::toolAvailable(AProgram))
        return false;
    return vlktest::runTool(AProgram, AArgs).exitCode == 0;
}

// Each setup script uses a variable path, which the prefix built in the test defines from
// sys.argv[1]. The track text "4/9" must come back as track 4 of 9.
const char* const id3Setup = "from mutagen.id3 import ID3, TIT2, TPE1, TALB, TRCK\n"
                             "t = ID3()\n"
                             "t.add(TIT2(encoding=3, text='Probe Title'))\n"
                             "t.add(TPE1(encoding=3, text='Probe Artist'))\n"
                             "t.add(TALB(encoding=3, text='Probe Album'))\n"
                             "t.add(TRCK(encoding=3, text='4/9'))\n"
                             "t.save(path, v2_version=3)\n";
// Shared by the Musepack, Monkey's Audio and both WavPack rows.
const char* const apeSetup = "from mutagen.apev2 import APEv2\n"
                             "t = APEv2()\n"
                             "t['Title'] = 'Probe Title'\n"
                             "t['Artist'] = 'Probe Artist'\n"
                             "t['Album'] = 'Probe Album'\n"
                             "t['Track'] = '4/9'\n"
                             "t.save(path)\n";
// Opens the encoded file in place and gives the track pair as the tuple (4, 9) rather than as
// text.
const char* const mp4Setup = "from mutagen.mp4 import MP4\n"
                             "t = MP4(path)\n"
                             "t['\\xa9nam'] = 'Probe Title'\n"
                             "t['\\xa9ART'] = 'Probe Artist'\n"
                             "t['\\xa9alb'] = 'Probe Album'\n"
                             "t['trkn'] = [(4, 9)]\n"
                             "t.save()\n";

// mutagen's File picks the class from the file's content, so one script serves both Ogg Vorbis and
// FLAC.
const char* const vorbisSetup = "from mutagen import File\n"
                                "t = File(path)\n"
                                "t['TITLE'] = 'Probe Title'\n"
                                "t['ARTIST'] = 'Probe Artist'\n"
                                "t['ALBUM'] = 'Probe Album'\n"
                                "t['TRACKNUMBER'] = '4/9'\n"
                                "t.save()\n";

// The same four values under the ASF attribute names.
const char* const asfSetup = "from mutagen.asf import ASF\n"
                             "t = ASF(path)\n"
                             "t['Title'] = 'Probe Title'\n"
                             "t['Author'] = 'Probe Artist'\n"
                             "t['WM/AlbumTitle'] = 'Probe Album'\n"
                             "t['WM/TrackNumber'] = '4/9'\n"
                             "t.save()\n";

using tagwritertest::writeMonkeyFile;

// Rows with a null setup (raw AAC, WAVE) skip the tag checks. The Monkey's Audio row ignores the
// WAVE and has writeMonkeyFile build its file.
const Kind kinds[] = {
    { "mp3", "MPEG", 1, Kind::StreamRate,
        [](const QString& w, const QString& t) { return run("lame", { "--quiet", "-b", "192", w, t }); }, id3Setup },
    { "mpc", "MPC", 2, Kind::FileAverage,
        [](const QString& w, const QString& t) { return run("mpcenc", { "--silent", "--overwrite", w, t }); },
        apeSetup },
    { "aac", "AAC", 2, Kind::StreamRate,
        [](const QString& w, const QString& t) {
            // Forces the ADTS muxer so the output is a bare AAC stream rather than an MP4
            // container.
            return run("ffmpeg", { "-v", "error", "-y", "-i", w, "-c:a", "aac", "-b:a", "128k", "-f", "adts", t });
        },
        nullptr },
    { "m4a", "M4A", 2, Kind::StreamRate,
        [](const QString& w, const QString& t) {
            return run("ffmpeg", { "-v", "error", "-y", "-i", w, "-c:a", "aac", "-b:a", "128k", t });
        },
        mp4Setup },
    { "ogg", "OGG", 2, Kind::FileAverage,
        [](const QString& w, const QString& t) { return run("oggenc", { "-Q", "-b", "128", w, "-o", t }); },
        vorbisSetup },
    { "flac", "FLAC", 2, Kind::StreamRate,
        [](const QString& w, const QString& t) { return run("flac", { "-s", "-f", w, "-o", t }); }, vorbisSetup },
    // RIFF/WAVE reports its channel count less one.
    { "wav", "WAV", 1, Kind::StreamRate, [](const QString& w, const QString& t) { return QFile::copy(w, t); }, nullptr },
    { "wma", "WMA", 2, Kind::StreamRate,
        [](const QString& w, const QString& t) {
            return run("ffmpeg", { "-v", "error", "-y", "-i", w, "-c:a", "wmav2", "-b:a", "128k", t });
        },
        asfSetup },
    { "ape", "APE", 2, Kind::FileAverage, [](const QString&, const QString& t) { return writeMonkeyFile(t); },
        apeSetup },
    { "wv", "APE", 2, Kind::Uncompressed, [](const QString& w, const QString& t) { return run("wavpack", { "-q", "-y", w, "-o", t }); },
        apeSetup },
    // The converter stores no RIFF header: the block headers alone give the properties.
    { "wv_without_riff_header", "APE", 2, Kind::FileAverage,
        [](const QString& w, const QString& t) {
            return run("ffmpeg", { "-v", "error", "-y", "-i", w, "-c:a", "wavpack", t });
        },
        apeSetup, "wv" },
};

class AudioFileProbe : public ::testing::TestWithParam<Kind> { };

// Every stream and the container in one JSON object; an empty object when ffprobe prints nothing
// parseable.
QJsonObject ffprobe(const QString& APath)
{
    const auto r = vlktest::runTool("ffprobe",
        { "-v", "error", "-print_format", "json", "-show_format", "-show_streams", "-select_streams", "a:0", APath });
    return QJsonDocument::fromJson(r.out).object();
}

} // namespace

TEST_P(AudioFileProbe, StreamPropertiesAndTagsAgreeWithOutsideReaders)
{
    const Kind& kind = GetParam();
    if (!vlktest::toolAvailable("sox") || !vlktest::toolAvailable("ffprobe"))
        VLK_SKIP_WITHOUT_TOOL("sox and ffprobe are needed");
    vlktest::TempDir dir;
    const QString wav = dir.file("in.wav");
    // 44100 Hz, two channels, 16 bits: the figures that the Uncompressed bit rate and the channel
    // check below assume.
    ASSERT_TRUE(run("sox", { "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "8", "pinknoise" }));
    const QString target = dir.file(QStringLiteral("probe.") + (kind.Extension ? kind.Extension : kind.Name));
    if (!kind.Make(wav, target))
        VLK_SKIP_WITHOUT_TOOL("no encoder for " << kind.Name);
    if (kind.MutagenSetup) {
        // Puts the file name into path before the kind's script runs.
        const QString script = QStringLiteral("import sys\npath = sys.argv[1]\n") + kind.MutagenSetup;
        const auto r = vlktest::runTool("/usr/bin/python3", { "-c", script, target });
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    }

    const auto r = vlktest::runTool(probeTool, { target });
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // The probe prints one JSON object per file, so the trimmed output is this file's only line.
    const QJsonObject ours = QJsonDocument::fromJson(r.out.trimmed()).object();
    ASSERT_FALSE(ours.isEmpty()) << r.out.constData();
    EXPECT_EQ(ours["fileType"].toString(), kind.FileType);
    EXPECT_TRUE(ours["recognised"].toBool());

    const QJsonObject theirs = ffprobe(target);
    const QJsonObject stream = theirs["streams"].toArray().at(0).toObject();
    // ffprobe estimates the length of a Musepack SV8 stream from its bit rate; the source's length
    // is the truth for every kind.
    const double seconds = ffprobe(wav)["format"].toObject()["duration"].toString().toDouble();
    // One second of slack either side, since each format rounds its length differently (frames,
    // blocks, granules).
    EXPECT_LE(std::abs(ours["duration"].toDouble() - seconds), 1.0) << seconds;
    EXPECT_EQ(ours["sampleRate"].toInt(), stream["sample_rate"].toString().toInt());
    // Asserts that the encoder kept both channels before comparing our field, which is a count or
    // a mode id depending on the kind.
    ASSERT_EQ(stream["channels"].toInt(), 2);
    EXPECT_EQ(ours["channels"].toInt(), kind.StereoChannels);
    // Bit rates are worked out from different byte counts (with or without container overhead).
    double kbps = stream["bit_rate"].toString().toDouble() / 1000;
    if (kbps <= 0 || kind.Bitrate == Kind::FileAverage)
        kbps = QFileInfo(target).size() * 8 / seconds / 1000;
    if (kind.Bitrate == Kind::Uncompressed)
        kbps = 44100.0 * 2 * 16 / 1000;
    EXPECT_NEAR(ours["bitrate"].toDouble(), kbps, kbps * 0.1 + 2) << kind.Name;

    if (kind.MutagenSetup) {
        EXPECT_EQ(ours["title"].toString(), "Probe Title");
        EXPECT_EQ(ours["artist"].toString(), "Probe Artist");
        EXPECT_EQ(ours["album"].toString(), "Probe Album");
        EXPECT_EQ(ours["track"].toInt(), 4);
        EXPECT_EQ(ours["totalTracks"].toInt(), 9);
    }
}

// Each case is named after the row's Name, which is why it holds only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(EveryKind, AudioFileProbe, ::testing::ValuesIn(kinds),
    [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.Name); });

TEST(AudioFileProbeTool, OneLinePerFileAndErrorsForMissingFiles)
{
    vlktest::TempDir dir;
    const QString junk = dir.file("junk.xyz");
    // A thousand bytes with no format's signature.
    ASSERT_TRUE(vlktest::writeFileBytes(junk, QByteArray(1000, '\x55')));
    const auto r = vlktest::runTool(probeTool, { junk, dir.file("missing.mp3") });
    // The probe exits 0 even though one of its files is missing; the failure shows only in that
    // file's line.
    ASSERT_EQ(r.exitCode, 0);
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QJsonObject unknown = QJsonDocument::fromJson(lines[0]).object();
    // The probe reports "DB" as the file type of content it does not recognise, with empty tags.
    EXPECT_EQ(unknown["fileType"].toString(), "DB");
    EXPECT_EQ(unknown["title"].toString(), "");
    // The missing file still gets its own line, holding an "error" text instead of properties.
    EXPECT_TRUE(QJsonDocument::fromJson(lines[1]).object()["error"].toString().startsWith("File not found ("));
}
