#include "taglib/formats/mpeg/DRVAudioFileMPEGFile.h"

#include "MPEGFrameBuilder.h"
#include "taglib/model/ByteView.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using mpegtest::FrameHeader;
using mpegtest::frame;
using mpegtest::frames;
using mpegtest::vbrFrame;

std::unique_ptr<TDRVAudioFileMPEGFile> load(const QByteArray& bytes, qint64 offset = 0)
{
    auto a = std::make_unique<TDRVAudioFileMPEGFile>();
    MemoryStream s(bytes);
    a->LoadFromStream(s, QString(), offset);
    return a;
}

// Expected frame lengths by version, layer, bitrate, sample rate and padding: each case is a
// stream of two such frames, found only when the first frame's length points at the second.
struct LengthCase {
    const char* name;
    FrameHeader header;
    int length;
    const char* version;
    quint32 bitrate;
    quint32 sampleRate;
};

class FrameLength : public testing::TestWithParam<LengthCase> {};

TEST_P(FrameLength, TheFollowingHeaderIsFoundAtTheFrameLength)
{
    const LengthCase& c = GetParam();
    const auto a = load(frames(c.header, c.length, 2));
    ASSERT_TRUE(a->Exists());
    EXPECT_EQ(a->FrameSize(), c.length);
    EXPECT_EQ(a->Version(), QString::fromLatin1(c.version));
    EXPECT_EQ(a->Bitrate(), c.bitrate);
    EXPECT_EQ(a->SampleRate(), c.sampleRate);
    EXPECT_EQ(a->BitsPerSample(), 16u);
    EXPECT_FALSE(a->IsVBR());
    EXPECT_EQ(a->FileType(), QStringLiteral("MPEG"));
}

INSTANTIATE_TEST_SUITE_P(MPEGFile, FrameLength,
    testing::Values(
        LengthCase { "mpeg1_layer3_128k", FrameHeader {}, 417, "MPEG 1 (Layer III)", 128, 44100 },
        LengthCase { "mpeg1_layer3_128k_padded", FrameHeader { .padding = true }, 418, "MPEG 1 (Layer III)",
            128, 44100 },
        LengthCase { "mpeg1_layer2_384k_32khz_padded",
            FrameHeader { .layer = 2, .bitrateId = 14, .rateId = 2, .padding = true }, 1729,
            "MPEG 1 (Layer II)", 384, 32000 },
        LengthCase { "mpeg1_layer1_32k_padded", FrameHeader { .layer = 3, .bitrateId = 1, .padding = true },
            38, "MPEG 1 (Layer I)", 32, 44100 },
        LengthCase { "mpeg2_layer3_64k_22khz", FrameHeader { .version = 2, .bitrateId = 8 }, 208,
            "MPEG 2 (Layer III)", 64, 22050 },
        LengthCase { "mpeg2_layer1_256k_16khz", FrameHeader { .version = 2, .layer = 3, .bitrateId = 14, .rateId = 2 },
            768, "MPEG 2 (Layer I)", 256, 16000 },
        LengthCase { "mpeg25_layer3_8k_8khz", FrameHeader { .version = 0, .bitrateId = 1, .rateId = 2 }, 72,
            "MPEG 2.5 (Layer III)", 8, 8000 }),
    [](const testing::TestParamInfo<LengthCase>& info) { return std::string(info.param.name); });

TEST(MPEGFile, HeaderFieldsAndChannelMode)
{
    FrameHeader mono { .mode = 3, .crc = true, .copyright = true, .original = false, .emphasis = 1 };
    auto a = load(frames(mono, 417, 2));
    ASSERT_TRUE(a->Exists());
    EXPECT_EQ(a->Channels(), 3) << "the channel-mode id, not a channel count";
    EXPECT_TRUE(a->Frame().ProtectionBit);
    EXPECT_TRUE(a->Frame().CopyrightBit);
    EXPECT_FALSE(a->Frame().OriginalBit);
    EXPECT_EQ(a->Frame().EmphasisID, 1);
    EXPECT_EQ(a->Frame().Data[0], 0xFF);

    a = load(frames(FrameHeader { .mode = 1 }, 417, 2));
    EXPECT_EQ(a->Channels(), 1);
}

// Headers that fail the header test are never accepted, even followed by a valid one.
TEST(MPEGFile, InvalidHeadersAreNeverAccepted)
{
    const std::vector<FrameHeader> invalid = {
        FrameHeader { .bitrateId = 0 }, // free format
        FrameHeader { .bitrateId = 15 },
        FrameHeader { .rateId = 3 },
        FrameHeader { .version = 1 },
        FrameHeader { .layer = 0 },
        FrameHeader { .emphasis = 2 },
    };
    for (const FrameHeader& h : invalid) {
        // A zero-filled body would otherwise count as a VBR header frame.
        QByteArray bytes = frame(h, 417, '\0') + frame(h, 417, '\0');
        EXPECT_FALSE(load(bytes)->Exists());
    }
}

TEST(MPEGFile, CandidateIsAcceptedOnlyWithAFollowingHeaderOrZeroSideInfo)
{
    const FrameHeader h;
    // A lone header with a body of non-zero bytes is passed over; the real pair after it is found.
    QByteArray bytes = frame(h, 100) + frames(h, 417, 2);
    auto a = load(bytes);
    ASSERT_TRUE(a->Exists());
    EXPECT_EQ(a->Frame().Position, 100);
    EXPECT_FALSE(a->Frame().Xing);

    // Six zero bytes after the header accept the frame with nothing after it.
    a = load(QByteArray(50, 'U') + frame(h, 417, '\0'));
    ASSERT_TRUE(a->Exists());
    EXPECT_EQ(a->Frame().Position, 50);
    EXPECT_TRUE(a->Frame().Xing);
}

TEST(MPEGFile, NoFrameAnywhereLeavesExistsFalse)
{
    const QByteArray junk(60000, 'U');
    const auto a = load(junk);
    EXPECT_FALSE(a->Exists());
    EXPECT_EQ(a->FileSize(), junk.size());
    EXPECT_FALSE(a->Frame().Found);
    EXPECT_TRUE(a->Version().isEmpty());
}

TEST(MPEGFile, LeadingZerosAfterTheTagAreSkipped)
{
    const QByteArray tag(1000, 'I');
    const QByteArray zeros(8 * 16384 + 123, '\0');
    auto a = load(tag + zeros + frames(FrameHeader {}, 417, 3), tag.size());
    ASSERT_TRUE(a->Exists());
    EXPECT_EQ(a->Frame().Position, 0) << "the window starts at the first non-zero byte";

    // Nine whole blocks: the scan gives up at the end of the tenth, and a later frame is found.
    a = load(tag + QByteArray(9 * 16384, '\0') + frames(FrameHeader {}, 417, 60), tag.size());
    EXPECT_TRUE(a->Exists());
}

// An ID3v2 tag of version 4 (flags 0x10: with a footer), its body filled with bytes that hold no
// frame header.
QByteArray id3v2Tag(quint32 bodySize, quint8 flags = 0, quint32 claimedSize = 0)
{
    QByteArray tag = QByteArray("ID3\x04\x00", 5) + char(flags)
        + ByteEncode::synchSafeUInt32(claimedSize ? claimedSize : bodySize) + QByteArray(int(bodySize), 'T');
    if (flags & 0x10)
        tag += QByteArray("3DI\x04\x00", 5) + char(flags) + ByteEncode::synchSafeUInt32(bodySize);
    return tag;
}

// Taggers that prepend a tag leave the older one behind it; the caller skips only the first.
TEST(MPEGFile, StackedID3v2TagsAreSkipped)
{
    // 200 frames of 417 bytes at 128 kbit/s: 5.2 s.
    const QByteArray audio = frames(FrameHeader {}, 417, 200);
    const QByteArray first = id3v2Tag(100);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        { "a second tag longer than the frame search", first + id3v2Tag(500000) + audio },
        { "three tags", first + id3v2Tag(300000) + id3v2Tag(300000) + audio },
        { "a second tag with a footer", first + id3v2Tag(500000, 0x10) + audio },
    };
    for (const Case& c : cases) {
        const auto a = load(c.bytes, first.size());
        ASSERT_TRUE(a->Exists()) << c.name;
        EXPECT_EQ(a->Bitrate(), 128u) << c.name;
        EXPECT_EQ(a->Duration(), 5u) << c.name;
    }
    // A second tag claiming more than the file holds is not skipped: the search starts at it.
    const auto lying = load(first + id3v2Tag(100, 0, 0x0FFFFFFF) + audio, first.size());
    ASSERT_TRUE(lying->Exists());
    EXPECT_EQ(lying->Duration(), 5u);
}

// The length of the audio is counted from where the first frame really is, not from the start of
// the window it was found in.
TEST(MPEGFile, DurationWithoutVBRHeaderCountsFromTheFramePosition)
{
    // 32 kbit/s frames of 104 bytes: 100 frames are 2.6 s, the bytes before them another 12.8 s.
    const FrameHeader h { .bitrateId = 1 };
    const QByteArray zeros(3 * 16384, '\0');
    const QByteArray junk(2000, 'U');
    auto a = load(zeros + junk + frames(h, 104, 100));
    ASSERT_TRUE(a->Exists());
    EXPECT_NE(a->Frame().Position, 0) << "found in a later window";
    EXPECT_EQ(a->Bitrate(), 32u);
    EXPECT_EQ(a->Duration(), 3u);
}

// A frame whose start lies past the candidates of one window is found by the next one.
TEST(MPEGFile, FrameInTheSecondHalfOfAWindowIsFound)
{
    const FrameHeader h;
    const QByteArray bytes = QByteArray(2000, 'U') + vbrFrame(h, 417, "Xing", 500, 500 * 417, "LAME3.99")
        + frames(h, 417, 20);
    const auto a = load(bytes);
    ASSERT_TRUE(a->Exists());
    EXPECT_TRUE(a->IsVBR()) << "the VBR header frame itself is the one found";
    EXPECT_EQ(a->Frame().Position, 2000 - 1726);
    EXPECT_EQ(a->VBR().Frames, 500);
}

// A window cut short by the end of the file is searched only as far as it was read: the zero
// "side information" of a header in the last bytes is not invented from bytes never read.
TEST(MPEGFile, ShortFileIsSearchedOnlyWithinItsBytes)
{
    QByteArray bytes = QByteArray(200, 'U') + frame(FrameHeader {}, 417).left(7);
    bytes[204] = 0;
    bytes[205] = 0;
    bytes[206] = 0;
    EXPECT_FALSE(load(bytes)->Exists());
    EXPECT_FALSE(load(QByteArray("\xFF\xFB\x90", 3))->Exists());
    EXPECT_FALSE(load(QByteArray())->Exists());
}

// A Layer II frame of 1729 bytes at the last candidate has its successor beyond the window; it
// is not accepted there but judged again in the next window, which sees its successor.
TEST(MPEGFile, LargeFrameAtTheEndOfTheWindowIsNotCheckedBeyondIt)
{
    const FrameHeader h { .layer = 2, .bitrateId = 14, .rateId = 2, .padding = true };
    const QByteArray bytes = QByteArray(1729, 'U') + frames(h, 1729, 4);
    const auto a = load(bytes);
    ASSERT_TRUE(a->Exists());
    EXPECT_EQ(a->Frame().Position, 1729 - 1726);
}

struct VBRCase {
    const char* name;
    QByteArray id;
    QByteArray vendor;
    int frames;
    const char* profile;
    quint32 bitrate;
    quint32 duration;
};

class VBRHeader : public testing::TestWithParam<VBRCase> {};

TEST_P(VBRHeader, GivesEncoderBitrateAndDuration)
{
    const VBRCase& c = GetParam();
    const FrameHeader h;
    // 1000 frames of 300 bytes on average: 300 * 44100 / 144 / 1000 = 91.875 kbit/s.
    const QByteArray bytes = vbrFrame(h, 417, c.id, c.frames, 300 * c.frames, c.vendor) + frames(h, 417, 3);
    const auto a = load(bytes);
    ASSERT_TRUE(a->Exists());
    EXPECT_TRUE(a->IsVBR());
    EXPECT_EQ(a->VBR().ID, QString::fromLatin1(c.id));
    EXPECT_EQ(a->ProfileName(), QString::fromLatin1(c.profile));
    EXPECT_EQ(a->Bitrate(), c.bitrate);
    EXPECT_EQ(a->Duration(), c.duration);
}

INSTANTIATE_TEST_SUITE_P(MPEGFile, VBRHeader,
    testing::Values(
        // 1152 samples * 1000 frames / 44100 Hz = 26.12 s.
        VBRCase { "xing_lame", "Xing", "LAME3.97", 1000, "LAME 3.97", 92, 26 },
        VBRCase { "xing_lame_odd_version", "Xing", "LAME3.9x", 1000, "LAME", 92, 26 },
        VBRCase { "xing_gogo", "Xing", "GOGO1.00", 1000, "GoGo", 92, 26 },
        VBRCase { "xing_other", "Xing", "", 1000, "Xing", 92, 26 },
        VBRCase { "vbri", "VBRI", "", 1000, "FhG", 92, 26 },
        // No frame count: the table bitrate and the length of the file, yet still VBR.
        VBRCase { "xing_without_frames", "Xing", "LAME3.97", 0, "LAME 3.97", 128, 0 }),
    [](const testing::TestParamInfo<VBRCase>& info) { return std::string(info.param.name); });

struct EncoderCase {
    const char* name;
    FrameHeader header;
    QByteArray tail;
    const char* profile;
};

class EncoderGuess : public testing::TestWithParam<EncoderCase> {};

TEST_P(EncoderGuess, FromHeaderBitsAndTrailingVendor)
{
    const EncoderCase& c = GetParam();
    const auto a = load(frames(c.header, 417, 4) + c.tail);
    ASSERT_TRUE(a->Exists());
    EXPECT_EQ(a->ProfileName(), QString::fromLatin1(c.profile));
}

INSTANTIATE_TEST_SUITE_P(MPEGFile, EncoderGuess,
    testing::Values(EncoderCase { "plain", FrameHeader { .original = false }, {}, "FhG" },
        EncoderCase { "crc_and_original", FrameHeader { .crc = true, .original = true }, {}, "LAME" },
        EncoderCase { "stereo_up_to_160k", FrameHeader { .mode = 0, .original = false }, {}, "Blade" },
        EncoderCase { "copyright_original_no_crc", FrameHeader { .copyright = true, .original = true }, {},
            "Xing" },
        EncoderCase { "dual_channel_crc", FrameHeader { .mode = 2, .crc = true }, {}, "Shine" },
        EncoderCase { "lame_at_the_end", FrameHeader { .original = false }, "LAME3.98UUUU", "LAME 3.98" },
        EncoderCase { "gogo_at_the_end", FrameHeader { .original = false }, "GOGOUUUU", "GoGo" },
        // The text nearest the end wins; one further back than two frames is not the encoder's.
        EncoderCase { "gogo_after_lame", FrameHeader { .original = false }, "LAME3.98UUGOGOUUUU", "GoGo" },
        EncoderCase { "lame_after_gogo", FrameHeader { .original = false }, "GOGOUULAME3.98UUUU", "LAME 3.98" },
        EncoderCase { "lame_two_frames_back", FrameHeader { .original = false },
            "LAME3.98" + QByteArray(2 * 417 - 8, 'U') + "UUUUUUUU", "LAME 3.98" },
        EncoderCase { "lame_beyond_two_frames", FrameHeader { .original = false },
            "LAME3.98" + QByteArray(2 * 417 - 7, 'U') + "UUUUUUUU", "FhG" }),
    [](const testing::TestParamInfo<EncoderCase>& info) { return std::string(info.param.name); });

// The analyser of a facade is reused from file to file; the second file's encoder must not be
// taken from the first file's trailing vendor text.
TEST(MPEGFile, ReloadForgetsTheLastFile)
{
    TDRVAudioFileMPEGFile a;
    MemoryStream lame(frames(FrameHeader { .original = false }, 417, 4) + "LAME3.98UUUU");
    a.LoadFromStream(lame, QString(), 0);
    ASSERT_EQ(a.ProfileName(), QStringLiteral("LAME 3.98"));

    MemoryStream xing(vbrFrame(FrameHeader {}, 417, "Xing", 10, 4170, QByteArray(8, '\0')));
    a.LoadFromStream(xing, QString(), 0);
    EXPECT_EQ(a.ProfileName(), QStringLiteral("Xing"));

    MemoryStream junk(QByteArray(5000, 'U'));
    a.LoadFromStream(junk, QString(), 0);
    EXPECT_FALSE(a.Exists());
    EXPECT_FALSE(a.IsVBR());
}

} // namespace
