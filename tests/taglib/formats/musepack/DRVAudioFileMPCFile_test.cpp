/*
 * Tests TDRVAudioFileMPCFile on hand-built headers read from memory: 32-byte fixed headers for
 * stream versions 4 to 7 and SV8 streams built from key-size-payload packets after MPCK. It also
 * covers a fixture with a broken packet and a file written by mpcenc when that tool and ffmpeg are
 * installed. makeSV7, sizeBytes, packet and streamHeader produce the bytes, and load wraps them in
 * a MemoryStream positioned at the given offset before loading. Duration, sample rate, channels
 * and the audio-packet span are checked against values worked out from those bytes.
 * RecalcualteBitrate is called before Bitrate is read wherever a bitrate derived from sizes is
 * wanted.
 */
#include "taglib/formats/musepack/DRVAudioFileMPCFile.h"

#include "support/test_support.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/Stream.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each bN field is written to byte N of the header; w0 and frames fill the first two little-endian
// words.
struct SV7Header {
    quint32 w0 = 0x072B504D;
    quint32 frames = 11025;
    quint8 b1 = 0;
    quint8 b2 = 0;
    quint8 b10 = 0;
    quint8 b11 = 0;
    quint8 b27 = 0;
};

// b1 and b2 overwrite bytes inside w0 only when nonzero, so a zero keeps w0's own bytes; bytes 10,
// 11 and 27 are always written.
QByteArray makeSV7(const SV7Header& h)
{
    QByteArray bytes(32, '\0');
    bytes.replace(0, 4, ByteEncode::uint32LE(h.w0));
    bytes.replace(4, 4, ByteEncode::uint32LE(h.frames));
    if (h.b1)
        bytes[1] = char(h.b1);
    if (h.b2)
        bytes[2] = char(h.b2);
    bytes[10] = char(h.b10);
    bytes[11] = char(h.b11);
    bytes[27] = char(h.b27);
    return bytes;
}

// Big-endian groups of 7 bits, with 0x80 set on every byte but the last: 1004 is 7 × 128 + 108,
// giving 0x87 0x6C.
QByteArray sizeBytes(quint64 value)
{
    QByteArray out;
    out.prepend(char(value & 0x7F));
    value >>= 7;
    while (value) {
        out.prepend(char(0x80 | (value & 0x7F)));
        value >>= 7;
    }
    return out;
}

// The size counts the key, the size bytes themselves and the payload.
QByteArray packet(const char* key, const QByteArray& payload)
{
    // The size counts its own bytes, so the loop grows the guess until it fits: for a 1000-byte
    // payload, one byte gives 1003, which needs two bytes, and two bytes give 1004, which fits.
    int sizeLength = 1;
    while (sizeBytes(quint64(2 + sizeLength + payload.size())).size() != sizeLength)
        ++sizeLength;
    return QByteArray(key, 2) + sizeBytes(quint64(2 + sizeLength + payload.size())) + payload;
}

// A stream header: checksum, version 8, the sample count, beginning silence 0, then the two bytes
// holding the rate index and channel count.
QByteArray streamHeader(quint64 samples, quint8 hi, quint8 lo)
{
    QByteArray payload = QByteArray(4, '\0') + char(8) + sizeBytes(samples) + char(0);
    payload += char(hi);
    payload += char(lo);
    return packet("SH", payload);
}

std::unique_ptr<TDRVAudioFileMPCFile> load(const QByteArray& bytes, qint64 offset = 0)
{
    MemoryStream stream(bytes);
    stream.seek(offset, TSeekOrigin::soBeginning);
    auto file = std::make_unique<TDRVAudioFileMPCFile>();
    file->LoadFromStream(stream, QString(), offset);
    return file;
}

struct SV7Case {
    const char* name;
    SV7Header header;
    const char* version;
    quint32 sampleRate;
    quint32 duration;
    quint8 channels;
    const char* profile;
    quint32 bitrate;
};

class MPCStreamVersion7Family : public testing::TestWithParam<SV7Case> { };

TEST_P(MPCStreamVersion7Family, ReadsTheFixedHeader)
{
    const SV7Case& c = GetParam();
    MemoryStream stream(makeSV7(c.header) + QByteArray(100, '\0'));
    auto file = std::make_unique<TDRVAudioFileMPCFile>();
    file->LoadFromStream(stream, QString(), 0);
    ASSERT_TRUE(file->Exists());
    EXPECT_FALSE(file->IsSV8());
    EXPECT_EQ(file->Version(), QString::fromLatin1(c.version));
    EXPECT_EQ(file->SampleRate(), c.sampleRate);
    EXPECT_EQ(file->Duration(), c.duration);
    EXPECT_EQ(file->Channels(), c.channels);
    EXPECT_EQ(file->ProfileName(), QString::fromLatin1(c.profile));
    EXPECT_EQ(file->Bitrate(), c.bitrate);
    // 32 header bytes plus the 100 bytes of padding make 132.
    EXPECT_EQ(file->FileSize(), 132);
    EXPECT_EQ(file->FileType(), "MPC");
    EXPECT_TRUE(file->IsVBR());
}

// Durations follow frames × 1152 / rate: 11025 × 1152 / 44100 = 288 and 1000 × 1152 / 48000 = 24.
INSTANTIATE_TEST_SUITE_P(Headers, MPCStreamVersion7Family,
    testing::Values(SV7Case { "sv7", { 0x072B504D, 11025, 0, 0, 0x00, 0x00, 0 }, "MPC/MusePack SV7", 44100,
                        288, 1, "Unknown", 0 },
        SV7Case { "sv71", { 0x172B504D, 11025, 0, 0, 0x00, 0x40, 0 }, "MPC/MusePack SV71", 44100, 288, 2,
            "Unknown", 0 },
        SV7Case { "standard48k", { 0x072B504D, 1000, 0, 0, 0xA1, 0x3F, 0 }, "MPC/MusePack SV7", 48000, 24, 1,
            "Standard", 0 },
        SV7Case { "experimental", { 0x072B504D, 0, 0, 0, 0x13, 0, 0 }, "MPC/MusePack SV7", 32000, 0, 1,
            "Experimental", 0 },
        // Version 4 keeps its frame count in the high half of the second word and its bitrate in
        // the top bits of the first; the old versions have no profile.
        SV7Case { "sv4", { (160u << 23) | (3u << 9), 11025u << 16, 3 << 1, 0x01, 0xF0, 0, 0 },
            "MPC/MusePack SV4", 44100, 288, 2, "Unknown", 160 },
        SV7Case { "sv5", { (128u << 23) | (7u << 9), 11025, 7 << 1, 0, 0, 0, 0 }, "MPC/MusePack SV5", 44100,
            288, 1, "Unknown", 128 },
        SV7Case { "sv6", { 11u << 9, 11025, 11 << 1, 0, 0, 0, 0 }, "MPC/MusePack SV6", 44100, 288, 1,
            "Unknown", 0 },
        // Before SV7 there is no rate field: byte 10 is audio, whatever its low bits say.
        SV7Case { "sv4ByteTenIsNoRate", { (160u << 23) | (3u << 9), 11025u << 16, 3 << 1, 0x01, 0x03, 0, 0 },
            "MPC/MusePack SV4", 44100, 288, 2, "Unknown", 160 },
        SV7Case { "sv5ByteTenIsNoRate", { (128u << 23) | (7u << 9), 11025, 7 << 1, 0, 0x03, 0, 0 },
            "MPC/MusePack SV5", 44100, 288, 1, "Unknown", 128 },
        SV7Case { "sv6ByteTenIsNoRate", { 11u << 9, 11025, 11 << 1, 0, 0x02, 0, 0 }, "MPC/MusePack SV6",
            44100, 288, 1, "Unknown", 0 }),
    [](const testing::TestParamInfo<SV7Case>& info) { return std::string(info.param.name); });

TEST(MPCFile, RejectsWhatIsNotMusepack)
{
    SV7Header wrong;
    wrong.w0 = 0x46464952; // "RIFF"
    EXPECT_FALSE(load(makeSV7(wrong))->Exists());
    // One byte short of the 32-byte header.
    EXPECT_FALSE(load(makeSV7(SV7Header {}).left(31))->Exists()) << "a short header";
    EXPECT_FALSE(load(QByteArray())->Exists());
}

TEST(MPCFile, ReadsTheHeaderAfterALeadingTag)
{
    const QByteArray leading(200, 'x');
    // The stream already stands past the 200 leading bytes, and the header is read at that offset.
    auto file = load(leading + makeSV7(SV7Header {}), 200);
    EXPECT_TRUE(file->Exists());
    EXPECT_EQ(file->Duration(), 288u);
}

TEST(MPCFile, EncoderTextFollowsTheLastDigit)
{
    EXPECT_EQ(TDRVAudioFileMPCFile::EncoderText(116), "1.16 Beta");
    EXPECT_EQ(TDRVAudioFileMPCFile::EncoderText(120), "1.2 Release");
    EXPECT_EQ(TDRVAudioFileMPCFile::EncoderText(115), "1.15 --Alpha--");
    EXPECT_EQ(TDRVAudioFileMPCFile::EncoderText(0), "");
    SV7Header h;
    h.b27 = 116;
    // Byte 27 of the header carries the value that Encoder turns into text.
    EXPECT_EQ(load(makeSV7(h))->Encoder(), "1.16 Beta");
}

TEST(MPCFile, SV7BitrateComesFromTheSizeLessTheTags)
{
    SV7Header h;
    h.frames = 1000;
    const QByteArray bytes = makeSV7(h) + QByteArray(200000 - 32, '\0');
    auto file = load(bytes);
    ASSERT_EQ(file->Bitrate(), 0u);
    // The three arguments add up to the 1628 bytes taken off the file size in the expected value
    // below.
    file->RecalcualteBitrate(1000, 500, 128);
    // (200000 - 1628) * 8 * 44.1 / 1000 / 1152 = 60.75...
    EXPECT_EQ(file->Bitrate(), 61u);
}

TEST(MPCFile, SV8StreamHeaderGivesRateAndChannels)
{
    const QByteArray bytes = "MPCK" + streamHeader(480000, 0x3F, 0x18) + packet("AP", QByteArray(1000, 'a'))
        + packet("AP", QByteArray(1000, 'b')) + packet("SE", {});
    auto file = load(bytes);
    ASSERT_TRUE(file->Exists());
    EXPECT_TRUE(file->IsSV8());
    EXPECT_EQ(file->Version(), "MPC/MusePack SV8");
    EXPECT_EQ(file->SampleRate(), 48000u);
    EXPECT_EQ(file->Channels(), 2);
    // 480000 samples at 48000 Hz make 10 s.
    EXPECT_EQ(file->Duration(), 10u);
    EXPECT_EQ(file->FrameCount(), 480000u);
    // MPCK is 4 bytes and the stream header packet 14: key 2, size 1, checksum 4, version 1,
    // sample count 3 (480000 needs three 7-bit groups), silence 1 and the two rate bytes.
    const qint64 firstAudio = 4 + 14;
    EXPECT_EQ(file->APStart(), firstAudio);
    // Each 1000-byte audio packet takes 1004 bytes with its key and two size bytes, so the span
    // ends two packets later.
    EXPECT_EQ(file->APEnd(), firstAudio + 2 * 1004);
    file->RecalcualteBitrate(0, 0, 0);
    EXPECT_EQ(file->Bitrate(), 1u); // 2008 bytes over 10 s
}

TEST(MPCFile, SV8AudioRunningToTheEndHasNoBitrate)
{
    auto file = load("MPCK" + streamHeader(44100, 0, 0x10) + packet("AP", QByteArray(500, 'a')));
    EXPECT_EQ(file->SampleRate(), 44100u);
    EXPECT_EQ(file->Channels(), 2);
    EXPECT_EQ(file->Duration(), 1u);
    // With no packet after the audio there is no known end, so APEnd stays -1 and the bitrate 0.
    EXPECT_EQ(file->APEnd(), -1);
    file->RecalcualteBitrate(0, 0, 0);
    EXPECT_EQ(file->Bitrate(), 0u);
}

TEST(MPCFile, SV8WithoutStreamHeaderKeepsTheDefaults)
{
    // The two trailing bytes are too few for another packet's key and size.
    auto file = load("MPCK" + packet("AP", QByteArray(10, 'a')) + "XX");
    EXPECT_TRUE(file->Exists());
    EXPECT_EQ(file->SampleRate(), 44100u);
    // Without a stream header the rate stays at 44100 while channels and duration stay 0.
    EXPECT_EQ(file->Channels(), 0);
    EXPECT_EQ(file->Duration(), 0u);
}

// A packet whose size does not even cover its own key and size bytes must end the walk: with a
// size of 0 the walk would otherwise read the same packet forever.
TEST(MPCFile, SV8PacketSmallerThanItsHeaderEndsTheWalk)
{
    const QByteArray bytes = vlktest::readFileBytes(vlktest::fixturePath("musepack/zero-size-packet.mpc"));
    ASSERT_FALSE(bytes.isEmpty());
    auto file = load(bytes);
    EXPECT_TRUE(file->Exists());
    EXPECT_EQ(file->SampleRate(), 44100u);
    EXPECT_EQ(file->Duration(), 5u);
    EXPECT_EQ(file->APStart(), -1) << "the audio packet behind the broken one is never reached";

    // A size of 2 cannot cover the two key bytes and the size byte itself.
    auto tiny = load("MPCK" + streamHeader(44100, 0, 0x10) + QByteArray("AP\x02", 3));
    EXPECT_EQ(tiny->APStart(), -1);
}

// Only a stream read whole up to its end packet has ended; an encoder cut off before it wrote the
// end left a sample count it never confirmed.
TEST(MPCFile, SV8StreamEndsOnlyWithAWholeEndPacket)
{
    const QByteArray head = "MPCK" + streamHeader(44100, 0, 0x10);
    const QByteArray audio = packet("AP", QByteArray(500, 'a'));
    // Only the first case reaches a complete SE packet; the others stop after the audio, inside
    // it, or after just the SE key.
    const struct {
        const char* name;
        QByteArray bytes;
        bool ended;
    } cases[] = {
        { "whole", head + audio + packet("ST", QByteArray(4, 's')) + packet("SE", {}), true },
        { "cut after the audio", head + audio, false },
        { "cut inside the audio", head + audio.left(300), false },
        { "cut inside the end packet", head + audio + QByteArray("SE", 2), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(load(c.bytes)->StreamEnded(), c.ended) << c.name;
}

TEST(MPCFile, SV8HugeSizeEndsAtTheEndOfTheStream)
{
    // Eight continuation bytes and a final 0x7F encode a size far past the stream's end; the walk
    // must stop there and keep the header's 1 s.
    QByteArray bytes = "MPCK" + streamHeader(44100, 0, 0x10) + "AP" + QByteArray(8, char(0xFF)) + char(0x7F);
    auto file = load(bytes);
    EXPECT_TRUE(file->Exists());
    EXPECT_EQ(file->Duration(), 1u);
}

TEST(MPCFile, EncoderOutputSV8)
{
    if (!vlktest::toolAvailable("mpcenc") || !vlktest::toolAvailable("ffmpeg"))
        VLK_SKIP_WITHOUT_TOOL("mpcenc or ffmpeg missing");
    vlktest::TempDir dir;
    const QString wav = dir.file("tone.wav");
    const QString mpc = dir.file("tone.mpc");
    ASSERT_EQ(vlktest::runTool("ffmpeg",
                  { "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                      "sine=frequency=440:duration=5:sample_rate=44100", "-ac", "2", "-c:a", "pcm_s16le",
                      wav })
                  .exitCode,
        0);
    ASSERT_EQ(vlktest::runTool("mpcenc", { "--silent", "--overwrite", wav, mpc }).exitCode, 0);

    FileStream stream(mpc, FileStream::Mode::Read);
    ASSERT_TRUE(stream.isOpen());
    auto file = std::make_unique<TDRVAudioFileMPCFile>();
    file->LoadFromStream(stream, mpc, 0);
    ASSERT_TRUE(file->Exists());
    EXPECT_EQ(file->Version(), "MPC/MusePack SV8");
    EXPECT_EQ(file->SampleRate(), 44100u);
    EXPECT_EQ(file->Channels(), 2);
    // 5 s at 44100 Hz.
    EXPECT_EQ(file->FrameCount(), 220500u);
    EXPECT_EQ(file->Duration(), 5u);
    EXPECT_EQ(file->FileSize(), stream.size());
    EXPECT_EQ(file->Filename(), mpc);
    ASSERT_GT(file->APStart(), 0);
    ASSERT_GT(file->APEnd(), file->APStart());
    file->RecalcualteBitrate(0, 0, 0);
    // The audio span in kbit over 5 s; the quint32 cast drops the fraction.
    const double audioKbits = double(file->APEnd() - file->APStart()) * 8 / 5 / 1000;
    EXPECT_EQ(file->Bitrate(), quint32(audioKbits));
    EXPECT_GT(file->Bitrate(), 10u);
}

} // namespace
