// Odd files of the kinds users' libraries hold (crafted by tests/fixtures/wild/make_fixtures.py),
// read through the facade and compared with what mutagen and ffprobe make of the same file.

#include "support/test_support.h"
#include "taglib/facade/DRVAudioFile.h"
#include "taglib/model/DRVAbstractFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Which of our values an outside reader gets right for a file; where it is wrong or fails, the
// row's value is the one argued for in the row's comment.
enum Field : unsigned {
    None = 0,
    Duration = 1,
    Rate = 2,
    Channels = 4,
    Tag = 8,
    Stream = Duration | Rate | Channels
};

struct WildFile {
    const char* Name;
    // Not recognised: the facade falls back to the unknown-file analyser.
    const char* FileType;
    quint32 Duration; // whole seconds
    quint32 SampleRate;
    // Our channel field (a count, a count less one for WAVE, a mode id for MPEG and old Musepack)
    // and the channel count the outside readers give.
    int OurChannels;
    int ChannelCount;
    // A tag value read through the facade: "title", "genre" or "comment"; null for none.
    const char* TagName;
    const char* TagValue;
    unsigned MutagenAgrees;
    unsigned FfprobeAgrees;
};

const char* const unknown = "DB";

const WildFile wildFiles[] = {
    // Every block says "length unknown": the blocks give 3.7 s. ffprobe leaves the duration out;
    // mutagen's channel field for WavPack is a flag, not a count.
    { "wavpack-unknown-sample-count.wv", "APE", 4, 8000, 1, 1, nullptr, nullptr, Duration | Rate,
        Rate | Channels },
    // Wrong RIFF sizes (0, 8, 4, all ones): mutagen fails on some or reads 0 s from the size field.
    { "wave-riff-size-zero.wav", "WAV", 1, 8000, 0, 1, nullptr, nullptr, None, Stream },
    { "wave-riff-size-eight.wav", "WAV", 1, 8000, 0, 1, nullptr, nullptr, Rate | Channels, Stream },
    { "wave-riff-size-short.wav", "WAV", 1, 8000, 0, 1, nullptr, nullptr, None, Stream },
    { "wave-riff-size-unknown.wav", "WAV", 1, 8000, 0, 1, nullptr, nullptr, Stream, Stream },
    // No stream to describe: ffprobe fails on both, mutagen on the first and reports 0 channels on
    // the second.
    { "wave-without-fmt.wav", unknown, 0, 0, 0, 0, nullptr, nullptr, None, None },
    { "wave-zero-channels.wav", unknown, 0, 0, 0, 0, nullptr, nullptr, None, None },
    { "mpeg-two-id3v2-tags.mp3", "MPEG", 3, 8000, 3, 1, "title", "Newer Tag", Stream | Tag, Stream | Tag },
    // Streams before SV7 are always 44.1 kHz; ffprobe reads no Musepack stream before SV7.
    { "musepack-sv4-no-rate-field.mpc", "MPC", 5, 44100, 1, 2, nullptr, nullptr, Stream, None },
    { "musepack-sv5-no-rate-field.mpc", "MPC", 5, 44100, 1, 2, nullptr, nullptr, Stream, None },
    { "id3v2-genre-bare-number.mp3", "MPEG", 3, 8000, 3, 1, "genre", "Pop", Stream | Tag, Stream | Tag },
    // ffprobe takes the leading 2 for a genre number ("Country").
    { "id3v2-genre-starting-with-digits.mp3", "MPEG", 3, 8000, 3, 1, "genre", "2 Unlimited", Stream | Tag,
        Stream },
    // ffprobe refuses the whole file over the picture's length.
    { "flac-picture-length-past-next-block.flac", "FLAC", 3, 8000, 1, 1, "title", "Kept Before The Picture",
        Stream | Tag, None },
    // Values no encoder writes: mutagen repeats them, ffprobe finds no seek table to read.
    { "monkey-rate-in-billions.ape", unknown, 0, 0, 0, 0, nullptr, nullptr, None, None },
    { "monkey-zero-channels.ape", unknown, 0, 0, 0, 0, nullptr, nullptr, None, None },
    { "monkey-sixty-four-channels.ape", unknown, 0, 0, 0, 0, nullptr, nullptr, None, None },
    { "monkey-four-bits.ape", unknown, 0, 0, 0, 0, nullptr, nullptr, None, None },
    { "id3v2-comment-odd-language.mp3", "MPEG", 3, 8000, 3, 1, "comment", "Odd Language", Stream | Tag,
        Stream | Tag },
    { "id3v2-comment-zero-language.mp3", "MPEG", 3, 8000, 3, 1, "comment", "Zero Language", Stream | Tag,
        Stream | Tag },
    // Language 0, "e", 0 and a UTF-16 description that is empty but for its byte-order mark: the
    // normal layout, not a frame without a language.
    { "id3v2-comment-odd-language-utf16.mp3", "MPEG", 3, 8000, 3, 1, "comment", "Marked Comment",
        Stream | Tag, Stream | Tag },
    // DSD64 kept as bytes: 352,800 of them a second, 2.4 s; the header's rate index says a quarter.
    { "wavpack-dsd-rate-factor.wv", "APE", 2, 352800, 2, 2, nullptr, nullptr, Stream, Stream },
    // AAC at 22,050 Hz whose configuration announces SBR: the decoder gives 44,100 Hz, and stereo
    // from mono, as parametric stereo may follow.
    { "mp4-he-aac-explicit-sbr.m4a", "M4A", 1, 44100, 2, 2, nullptr, nullptr, Stream, Stream },
    { "mp4-he-aac-explicit-ps.m4a", "M4A", 1, 44100, 2, 2, nullptr, nullptr, Stream, Stream },
    { "mp4-he-aac-sync-extension-sbr.m4a", "M4A", 1, 44100, 2, 2, nullptr, nullptr, Stream, Stream },
    // FLAC at 96 kHz in MP4: the rate comes from the STREAMINFO in "dfLa"; mutagen repeats the
    // sample entry's 16-bit field (0 as ffmpeg writes it, or half the rate).
    { "mp4-flac-rate-only-in-dfla.mp4", "M4A", 0, 96000, 2, 2, nullptr, nullptr, Duration | Channels,
        Stream },
    { "mp4-flac-entry-rate-halved.mp4", "M4A", 0, 96000, 2, 2, nullptr, nullptr, Duration | Channels,
        Stream },
    { "mp4-alac-rate-above-16-bits.m4a", "M4A", 0, 96000, 2, 2, nullptr, nullptr, Stream, Stream },
    // Raw AAC behind an ID3v2 tag: read from where the stream starts. mutagen takes the tag for
    // an MP3's and fails to find MPEG audio.
    { "aac-adts-behind-id3v2.aac", "AAC", 3, 44100, 2, 2, nullptr, nullptr, None, Stream },
};

// What an outside reader gave: absent members mean the reader had no value.
struct Reading {
    bool ok = false;
    double duration = -1;
    int sampleRate = -1;
    int channels = -1;
    QString tag;
    bool hasTag = false;
};

const char* const mutagenScript = R"(
import json, sys, mutagen
f = mutagen.File(sys.argv[1])
if f is None:
    sys.exit(1)
out = {"duration": f.info.length, "rate": f.info.sample_rate, "channels": f.info.channels}
t = f.tags
if t is not None and hasattr(t, "getall"):
    for key, frame, value in (("title", "TIT2", lambda fr: str(fr.text[0])),
                              ("genre", "TCON", lambda fr: fr.genres[0]),
                              ("comment", "COMM", lambda fr: fr.text[0])):
        frames = t.getall(frame)
        if frames:
            out[key] = value(frames[0])
elif t is not None and "title" in t:
    out["title"] = t["title"][0]
print(json.dumps(out))
)";

// A reader that is missing skips the comparison, unless the run says every tool must be there.
bool readerAvailable(const QString& AProgram)
{
    if (vlktest::toolAvailable(AProgram))
        return true;
    if (qEnvironmentVariableIsSet("VLK_REQUIRE_TOOLS"))
        ADD_FAILURE() << AProgram.toStdString() << " is required";
    return false;
}

Reading mutagen(const QString& APath, const char* ATagName)
{
    Reading r;
    const auto run = vlktest::runTool("/usr/bin/python3", { "-c", mutagenScript, APath });
    const QJsonObject o = QJsonDocument::fromJson(run.out).object();
    if (run.exitCode != 0 || o.isEmpty())
        return r;
    r.ok = true;
    r.duration = o["duration"].toDouble(-1);
    r.sampleRate = o["rate"].toInt(-1);
    r.channels = o["channels"].isDouble() ? o["channels"].toInt() : -1;
    if (ATagName && o.contains(ATagName)) {
        r.hasTag = true;
        r.tag = o[ATagName].toString();
    }
    return r;
}

Reading ffprobe(const QString& APath, const char* ATagName)
{
    Reading r;
    const auto run = vlktest::runTool("ffprobe",
        { "-v", "error", "-print_format", "json", "-show_format", "-show_streams", "-select_streams", "a:0",
            APath });
    const QJsonObject o = QJsonDocument::fromJson(run.out).object();
    const QJsonObject stream = o["streams"].toArray().at(0).toObject();
    if (run.exitCode != 0 || stream.isEmpty())
        return r;
    r.ok = true;
    const QJsonObject format = o["format"].toObject();
    if (format.contains("duration"))
        r.duration = format["duration"].toString().toDouble();
    r.sampleRate = stream["sample_rate"].toString().toInt();
    r.channels = stream["channels"].toInt(-1);
    const QJsonObject tags = format["tags"].toObject();
    for (auto it = tags.begin(); ATagName && it != tags.end(); ++it) {
        if (it.key().compare(QLatin1String(ATagName), Qt::CaseInsensitive) == 0) {
            r.hasTag = true;
            r.tag = it.value().toString();
        }
    }
    return r;
}

QString ourTag(TDRVAudioFile& AFile, const char* ATagName)
{
    const QLatin1String name(ATagName);
    if (name == QLatin1String("title"))
        return AFile.Title();
    if (name == QLatin1String("genre"))
        return AFile.Genre();
    return AFile.Comment();
}

void expectAgreement(const char* AReader, const Reading& ATheirs, unsigned AFields, const WildFile& AFile)
{
    if (AFields == None)
        return;
    ASSERT_TRUE(ATheirs.ok) << AReader << " could not read the file";
    // Our durations are whole seconds.
    if (AFields & Duration) {
        EXPECT_LE(std::abs(ATheirs.duration - AFile.Duration), 0.5)
            << AReader << " duration " << ATheirs.duration;
    }
    if (AFields & Rate) {
        EXPECT_EQ(ATheirs.sampleRate, int(AFile.SampleRate)) << AReader;
    }
    if (AFields & Channels) {
        EXPECT_EQ(ATheirs.channels, AFile.ChannelCount) << AReader;
    }
    if (AFields & Tag) {
        EXPECT_TRUE(ATheirs.hasTag) << AReader << " found no " << AFile.TagName;
        EXPECT_EQ(ATheirs.tag.toStdString(), AFile.TagValue) << AReader;
    }
}

class WildFiles : public ::testing::TestWithParam<WildFile> { };

} // namespace

TEST_P(WildFiles, FacadeReadsWhatTheOutsideReadersAgreeOn)
{
    const WildFile& row = GetParam();
    const QString path = vlktest::fixturePath(QStringLiteral("wild/") + QLatin1String(row.Name));

    TDRVAudioFile file;
    ASSERT_TRUE(file.LoadFromFile(path));
    const TDRVAbstractFile* stream = file.ActiveFileClass();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->FileType().toStdString(), row.FileType);
    if (QLatin1String(row.FileType) != QLatin1String(unknown)) {
        EXPECT_TRUE(stream->Exists());
        EXPECT_EQ(stream->Duration(), row.Duration);
        EXPECT_EQ(stream->SampleRate(), row.SampleRate);
        EXPECT_EQ(int(stream->Channels()), row.OurChannels);
    }
    if (row.TagName) {
        EXPECT_EQ(ourTag(file, row.TagName).toStdString(), row.TagValue);
    }

    if (row.MutagenAgrees != None && readerAvailable("/usr/bin/python3"))
        expectAgreement("mutagen", mutagen(path, row.TagName), row.MutagenAgrees, row);
    if (row.FfprobeAgrees != None && readerAvailable("ffprobe"))
        expectAgreement("ffprobe", ffprobe(path, row.TagName), row.FfprobeAgrees, row);
}

INSTANTIATE_TEST_SUITE_P(
    Crafted, WildFiles, ::testing::ValuesIn(wildFiles), [](const ::testing::TestParamInfo<WildFile>& info) {
        std::string name = info.param.Name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });
