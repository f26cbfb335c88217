/*
 * Tests the MPEG frame parser in memory. It covers the first-frame search in Decode2,
 * single-header reads with ReadFrameHeader, the VBRI, Xing and LAME readers, and the report
 * writers. Inputs come from the mpegtest builders (frames, frame, header, vbrFrame), so each case
 * fixes byte offsets and frame lengths exactly, and expected values can be derived by hand.
 * Parameterised suites pair those bytes with the expected start offset, frame size, validity or
 * blank flag. readFirstFrame runs the header and VBR readers in sequence on one stream and one
 * TMPEGFrame, so later readers see what earlier ones stored.
 */
#include "analyser/MPEGAnalyserHelperClassUnit.h"

#include "taglib/formats/mpeg/MPEGFrameBuilder.h"
#include "taglib/model/Stream.h"

#include <gtest/gtest.h>

using namespace mpegtest;

namespace {

// Garbage that never holds a sync byte.
QByteArray garbage(int size) { return QByteArray(size, 'G'); }

// Holds the parser state together with the offset Decode2 returned, so a test can check the return
// value and StartPosition() against each other.
struct Decoded {
    TMPEGInfoClass info;
    quint32 start = 0;
};

// Wraps the bytes in a MemoryStream and passes the tag size and ID3v1 flag straight to Decode2. By
// default there is no ID3v2 tag and no ID3v1 tag.
Decoded decode(const QByteArray& bytes, qint64 id3v2Size = 0, bool id3v1 = false)
{
    Decoded d;
    MemoryStream stream(bytes);
    d.start = d.info.Decode2(stream, id3v2Size, id3v1);
    return d;
}

// start is the expected offset of the first frame; frameSize is its expected length in bytes.
struct SearchCase {
    const char* name;
    QByteArray bytes;
    qint64 start;
    int frameSize;
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class FirstFrameSearch : public testing::TestWithParam<SearchCase> {};

// Found is asserted first, because the start and size checks mean nothing when no frame was found.
TEST_P(FirstFrameSearch, FindsTheFirstFrameWhereverItLies)
{
    const SearchCase& c = GetParam();
    const Decoded d = decode(c.bytes);
    ASSERT_TRUE(d.info.Frame().Found);
    EXPECT_EQ(d.start, c.start);
    EXPECT_EQ(d.info.StartPosition(), c.start);
    EXPECT_EQ(d.info.FrameSize(), c.frameSize);
}

const FrameHeader MPEG1; // 128 kbit/s, 44100 Hz: 417 bytes
// Layer II at 64 kbit/s and 22050 Hz gives 144 × 64000 / 22050 = 417.96, which truncates to the
// 417 bytes the case below builds.
const FrameHeader MPEG2Layer2 { .version = 2, .layer = 2, .bitrateId = 8 }; // 64 kbit/s, 22050 Hz
// MPEG 2.5 Layer II at 160 kbit/s and 8000 Hz gives 144 × 160000 / 8000 = 2880, plus one padding
// byte, for 2881.
const FrameHeader MPEG25Layer2Longest { .version = 0, .layer = 2, .bitrateId = 14, .rateId = 2, .padding = true };

// The straddling case puts the header at 16382, so its four bytes cross offset 16384. The
// lone-header case cuts a frame to 100 bytes; no header follows that one a frame length later, so
// the search has to pass it by and report 100.
INSTANTIATE_TEST_SUITE_P(Analyser, FirstFrameSearch,
    testing::Values(
        // A fixed-block search judged only the first half of each block and missed these.
        SearchCase { "in_the_second_half_of_the_first_block", garbage(2000) + frames(MPEG1, 417, 3), 2000, 417 },
        SearchCase { "straddling_two_reads", garbage(16382) + frames(MPEG1, 417, 3), 16382, 417 },
        SearchCase { "far_into_the_file", garbage(100000) + frames(MPEG1, 417, 3), 100000, 417 },
        // Layer II frames are 1152 samples in every version: with half the length the second
        // header is looked for in the wrong place.
        SearchCase { "mpeg2_layer2", frames(MPEG2Layer2, 417, 3), 0, 417 },
        SearchCase { "mpeg25_layer2_longest_frame", garbage(100) + frames(MPEG25Layer2Longest, 2881, 3), 100, 2881 },
        SearchCase { "after_zero_padding_of_many_blocks", QByteArray(40000, '\0') + frames(MPEG1, 417, 3), 40000, 417 },
        SearchCase { "lone_header_before_the_stream", frame(MPEG1, 100) + frames(MPEG1, 417, 2), 100, 417 }),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// The inputs are: nothing; three bytes, one short of a header; a lone header; zeros; and all 0xFF.
// Each must leave Found false and every accessor at its unknown default.
TEST(FrameParser, HostileOrEmptyStreamsYieldNoFrame)
{
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("\xFF\xFB\x90", 3),
        header(FrameHeader {}), // a header whose frame the stream does not hold
        QByteArray(50000, '\0'),
        QByteArray(50000, '\xFF'),
    };
    for (const QByteArray& bytes : cases) {
        const Decoded d = decode(bytes);
        // The size is printed so a failure shows which input caused it.
        EXPECT_FALSE(d.info.Frame().Found) << bytes.size();
        EXPECT_EQ(d.info.MPEGVersion(), QStringLiteral("MPEG ?"));
        EXPECT_EQ(d.info.Channels(), QStringLiteral("Unknown"));
        EXPECT_EQ(d.info.Duration(), 0);
    }
}

// The length of the audio counts from the first frame's place in the file, whatever lay before.
TEST(FrameParser, DurationAndFrameCountCountFromTheFirstFrame)
{
    // The ten-byte ID3 header declares 0x10 bytes, followed by 16 'T' bytes, so the tag is 26
    // bytes and the audio starts at 26 + 20000 + 3000 = 23026.
    const QByteArray tag = QByteArray("ID3\x03\x00\x00\x00\x00\x00\x10", 10) + QByteArray(16, 'T');
    const QByteArray bytes = tag + QByteArray(20000, '\0') + garbage(3000) + frames(MPEG1, 417, 200);
    const Decoded d = decode(bytes, tag.size());
    ASSERT_TRUE(d.info.Frame().Found);
    EXPECT_EQ(d.start, 26 + 20000 + 3000);
    EXPECT_EQ(d.info.TotalFrames(), 200);
    // 200 frames × 417 bytes × 8 bits / 128000 bit/s = 5.2125 s.
    EXPECT_NEAR(d.info.Duration(), 200 * 417 * 8 / 128000.0, 1e-9);
    EXPECT_EQ(d.info.Bitrate(), 128);
}

TEST(FrameParser, VBRHeaderGivesRateDurationAndFrames)
{
    const FrameHeader h;
    // 100 frames of 522 bytes each are 160 kbit/s.
    const QByteArray bytes = vbrFrame(h, 417, "Xing", 100, 52200, "LAME3.99") + frames(h, 417, 3);
    const Decoded d = decode(bytes);
    ASSERT_TRUE(d.info.VBR());
    EXPECT_EQ(d.info.TotalFrames(), 100);
    EXPECT_NEAR(d.info.Duration(), 1152.0 * 100 / 44100, 1e-9);
    EXPECT_EQ(d.info.Bitrate(), 160);
    // The parser inserts a space between the encoder name and the version from the "LAME3.99"
    // tail.
    EXPECT_EQ(d.info.EncoderText(), QStringLiteral("LAME 3.99"));
}

TEST(FrameParser, LyingVBRFrameCountsStayHarmless)
{
    const FrameHeader h;
    // 0x80000000 turns negative as a qint32, 0x7FFFFFFF is huge, and 0 leaves no frame count to
    // divide by. The checks only demand a non-negative count and duration and a finite rate.
    for (const qint64 count : { qint64(0x80000000), qint64(0x7FFFFFFF), qint64(0) }) {
        const QByteArray bytes = vbrFrame(h, 417, "Xing", qint32(quint32(count)), 1000, "LAME3.99") + frames(h, 417, 3);
        const Decoded d = decode(bytes);
        ASSERT_TRUE(d.info.VBR());
        EXPECT_GE(d.info.TotalFrames(), 0) << count;
        EXPECT_GE(d.info.Duration(), 0) << count;
        EXPECT_TRUE(std::isfinite(d.info.BitrateExact())) << count;
    }
}

TEST(FrameParser, TrailingVendorTextNamesTheEncoder)
{
    const FrameHeader h { .crc = true }; // traits alone would say LAME too; the text adds the version
    struct Case {
        QByteArray tail;
        const char* encoder;
    };
    const Case cases[] = {
        { "LAME3.97", "LAME 3.97" },
        { "LAMEx.97", "LAME" },
        { "GOGO-NO-", "GoGo" },
    };
    for (const Case& c : cases) {
        // Small files put the text near offset 0: the scan must stay inside the bytes.
        QByteArray bytes = frames(h, 417, 2);
        // The two frames are 834 bytes, so the tail is written at offset 814, inside the last
        // frame.
        bytes.replace(bytes.size() - 20, c.tail.size(), c.tail);
        // "LAMEx.97" has no digit where the version starts and yields the bare name.
        EXPECT_EQ(decode(bytes).info.EncoderText(), QString::fromLatin1(c.encoder)) << c.tail.constData();
    }
}

struct HeaderCase {
    const char* name;
    QByteArray bytes;
    bool valid;
    bool blank;
    double length;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class FrameHeaderReader : public testing::TestWithParam<HeaderCase> {};

TEST_P(FrameHeaderReader, JudgesAndMeasuresTheHeader)
{
    const HeaderCase& c = GetParam();
    MemoryStream stream(c.bytes);
    TMPEGFrame frame;
    ReadFrameHeader(frame, stream);
    EXPECT_EQ(frame.FIsValid, c.valid);
    EXPECT_EQ(frame.FIsBlank, c.blank);
    // FFrameLength is compared only for valid headers, because invalid cases give no length.
    if (c.valid) {
        EXPECT_EQ(frame.FFrameLength, c.length);
    }
}

INSTANTIATE_TEST_SUITE_P(Analyser, FrameHeaderReader,
    testing::Values(HeaderCase { "mpeg1_layer3", header(FrameHeader {}), true, false, 417 },
        HeaderCase { "padded", header(FrameHeader { .padding = true }), true, false, 418 },
        HeaderCase { "mpeg2_layer2", header(FrameHeader { .version = 2, .layer = 2, .bitrateId = 8 }), true, false, 417 },
        HeaderCase { "mpeg2_layer1", header(FrameHeader { .version = 2, .layer = 3, .bitrateId = 14, .rateId = 2 }), true,
            false, 768 },
        HeaderCase { "mpeg25_layer3", header(FrameHeader { .version = 0, .bitrateId = 1, .rateId = 2 }), true, false, 72 },
        // Headers that describe no frame would leave the walk nowhere to jump.
        HeaderCase { "free_format", header(FrameHeader { .bitrateId = 0 }), false, false, 0 },
        HeaderCase { "bad_bitrate", header(FrameHeader { .bitrateId = 15 }), false, false, 0 },
        HeaderCase { "reserved_layer", header(FrameHeader { .layer = 0 }), false, false, 0 },
        HeaderCase { "reserved_rate", header(FrameHeader { .rateId = 3 }), false, false, 0 },
        HeaderCase { "reserved_version", header(FrameHeader { .version = 1 }), false, false, 0 },
        HeaderCase { "no_sync", QByteArray("\xFF\x1B\x90\x64", 4), false, false, 0 },
        HeaderCase { "zeros", QByteArray(4, '\0'), false, true, 0 },
        HeaderCase { "short_read", QByteArray("\xFF\xFB", 2), false, false, 0 }),
    [](const testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// Reads the VBR headers of a first frame as the walk does.
TMPEGFrame readFirstFrame(const QByteArray& bytes)
{
    // Every reader gets the same stream and the same frame, so the Xing and LAME results
    // accumulate in one TMPEGFrame.
    MemoryStream stream(bytes);
    TMPEGFrame frame;
    ReadFrameHeader(frame, stream);
    ReadVBRIHeader(frame, stream);
    ReadXingHeader(frame, stream);
    ReadLAMETag(frame, stream);
    return frame;
}

TEST(FrameParser, XingHeaderIsFoundWhereTheSideInformationEnds)
{
    // The padding bit lengthens the frame's end only; the header stays at offset 36.
    const QByteArray padded = vbrFrame(FrameHeader { .padding = true }, 418, "Xing", 1000, 400000, "LAME3.99");
    TMPEGFrame first = readFirstFrame(padded);
    EXPECT_TRUE(first.FIsXing);
    EXPECT_FALSE(first.FErrorInXingHeader);
    EXPECT_EQ(first.FXingFrames, 1000u);
    EXPECT_EQ(first.FXingBytes, 400000u);

    // Found only at another offset: the frame says it is broken.
    QByteArray moved = frame(FrameHeader {}, 417, '\0');
    // "Info" sits at 21, where a 17-byte side information would end, not at 36. The reader still
    // marks the frame as Xing but sets FErrorInXingHeader.
    moved.replace(4 + 17, 4, "Info");
    first = readFirstFrame(moved);
    EXPECT_TRUE(first.FIsXing);
    EXPECT_TRUE(first.FErrorInXingHeader);
}

TEST(FrameParser, LameTagFieldsAndReportLines)
{
    QByteArray bytes = vbrFrame(FrameHeader {}, 417, "Xing", 1000, 400000, "");
    // The LAME tag follows the Xing fields (flags 0x0F: frames, bytes, TOC, quality).
    const int lame = 4 + 32 + 4 + 4 + 4 + 4 + 100 + 4;
    QByteArray tag = QByteArray("LAME3.99r", 9);
    tag += char(0x13); // rev1, vbr old / vbr rh
    tag += char(180); // lowpass 18000
    tag += QByteArray(8, '\0');
    tag += char(0x35); // nspsytune, nssafejoint, ATH 5
    tag += char(32); // minimum bitrate
    // The three bytes split into two 12-bit values: 0x240 is 576 and 0xA71 is 2673.
    tag += QByteArray("\x24\x0A\x71", 3); // delay 576, padding 2673
    tag += char(0x4C); // joint stereo, 44.1 kHz
    tag += char(0x85); // -7.5 dB
    tag += QByteArray("\x08\x01", 2); // DPL encoding, preset 1
    // These bytes are read big-endian as a 32-bit length, giving 0x060D45.
    tag += QByteArray("\x00\x06\x0D\x45", 4);
    bytes.replace(lame, tag.size(), tag);
    const TMPEGFrame frame = readFirstFrame(bytes);
    ASSERT_TRUE(frame.FIsLAME);
    EXPECT_EQ(frame.FLameTagRevision, QStringLiteral("rev1"));
    EXPECT_EQ(frame.FLameVBRMethod, QStringLiteral("vbr old / vbr rh"));
    // The stored lowpass byte 180 is scaled by 100.
    EXPECT_EQ(frame.FLameLowpass, 18000u);
    EXPECT_TRUE(frame.FLame_nspsytune);
    EXPECT_TRUE(frame.FLame_nssafejoint);
    EXPECT_EQ(frame.FLameATH, 5);
    EXPECT_EQ(frame.FLameEncoderDelay, 576u);
    EXPECT_EQ(frame.FLamePaddedSamples, 2673u);
    EXPECT_EQ(frame.FLameStereoMode, QStringLiteral("joint"));
    EXPECT_EQ(frame.FLameInputFreq, QStringLiteral("44.1 khz"));
    EXPECT_EQ(frame.FLameSurroundInfo, QStringLiteral("DPL encoding"));
    EXPECT_EQ(frame.FLamePreset, 1u);
    EXPECT_EQ(frame.FLameLength, 0x060D45u);

    // All three writers append to one list. The LAME lines come first, and the VBRI writer adds no
    // block when the frame has no VBRI header.
    QStringList lines;
    WriteLAMETag(frame, lines);
    WriteXingTag(frame, lines);
    WriteVBRITag(frame, lines);
    EXPECT_EQ(lines.first(), QStringLiteral("<lame-tag>"));
    EXPECT_TRUE(lines.contains(QStringLiteral("<gain value=\"-7.5 dB\"/>")));
    EXPECT_TRUE(lines.contains(QStringLiteral("<minimum-bitrate value=\"32\" is-abr=\"0\"/>")));
    EXPECT_TRUE(lines.contains(QStringLiteral("<toc/>")));
    EXPECT_TRUE(lines.contains(QStringLiteral("<frames value=\"1000\"/>")));
    EXPECT_FALSE(lines.contains(QStringLiteral("<vbri-tag>")));
}

TEST(FrameParser, LameGainTexts)
{
    // The top bit is a sign and the low bits count 1.5 dB steps: 0x85 is -5 × 1.5. A negative zero
    // (0x80) prints as plain 0 dB.
    EXPECT_EQ(LameGainText(0x80), QStringLiteral("0 dB"));
    EXPECT_EQ(LameGainText(0x00), QStringLiteral("0 dB"));
    EXPECT_EQ(LameGainText(0x85), QStringLiteral("-7.5 dB"));
    EXPECT_EQ(LameGainText(0x05), QStringLiteral("7.5 dB"));
}

TEST(FrameParser, VBRIHeaderFields)
{
    const QByteArray bytes = vbrFrame(FrameHeader {}, 417, "VBRI", 321, 123456, "");
    const TMPEGFrame frame = readFirstFrame(bytes);
    ASSERT_TRUE(frame.FIsVBRI);
    EXPECT_EQ(frame.FVBRIFrames, 321u);
    EXPECT_EQ(frame.FVBRIBytes, 123456u);
    // The frame holds only a VBRI header, so reading it must not also flag Xing.
    EXPECT_FALSE(frame.FIsXing);
}

} // namespace
