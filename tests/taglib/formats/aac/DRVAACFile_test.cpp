/*
 * Builds AAC streams bit by bit in memory, both ADTS frames and ADIF headers, loads them through
 * TDRVAACFile::LoadFromStream and checks the header type, version, profile, rate, channels,
 * bitrate and duration it reports. BitWriter collects bits most significant first. adtsFrame and
 * adifHeader feed it field by field in header order, and adtsStream repeats one frame. load wraps
 * the bytes in a MemoryStream that lives only for the load call. The last test instead encodes a
 * tone with ffmpeg and compares the result with the bitrate ffprobe measures.
 */
#include "taglib/formats/aac/DRVAACFile.h"

#include "support/test_support.h"
#include "taglib/model/Stream.h"

#include <gtest/gtest.h>

#include <memory>

#include <vector>

namespace {

// Writes bit fields most significant bit first, as AAC headers are laid out.
class BitWriter {
public:
    // Writes the low count bits of value, highest first. Positions at 64 or above write zero bits,
    // so put(0, 72) emits a 72-bit zero field without shifting a 64-bit value out of range.
    void put(quint64 value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            m_bits.push_back(i < 64 && ((value >> i) & 1));
    }
    QByteArray bytes() const
    {
        // Rounds up to whole bytes, so the unused bits of the last byte stay zero. Bit i lands in
        // byte i / 8 under mask 0x80 >> (i % 8), which makes bit 0 the top bit of byte 0.
        QByteArray out((int(m_bits.size()) + 7) / 8, '\0');
        for (size_t i = 0; i < m_bits.size(); ++i)
            if (m_bits[i])
                out[int(i / 8)] = char(quint8(out[int(i / 8)]) | (0x80 >> (i % 8)));
        return out;
    }

private:
    std::vector<bool> m_bits;
};

struct ADTSFrame {
    int id = 0; // 0: MPEG-4, 1: MPEG-2
    int profile = 1; // stored value: 1 is LC
    int rateIndex = 4; // 44100
    int channels = 2;
    // Whole frame length in bytes, header included, as the 13-bit field holds it.
    int length = 371;
    // The loader reads the all-ones fullness 0x7FF as variable rate. Another value, such as the
    // 0x100 used below, reads as constant rate.
    int fullness = 0x7FF;
};

// A frame of the given length: the seven-byte header in the standard's layout, then filler.
QByteArray adtsFrame(const ADTSFrame& f)
{
    BitWriter w;
    // The sync word comes first. Then come the one-bit id, a layer of 0 and protection_absent set
    // to 1, so no CRC follows and the header is seven bytes long.
    w.put(0xFFF, 12);
    w.put(f.id, 1);
    w.put(0, 2);
    w.put(1, 1);
    w.put(f.profile, 2);
    w.put(f.rateIndex, 4);
    w.put(0, 1);
    w.put(f.channels, 3);
    w.put(0, 4);
    w.put(f.length, 13);
    w.put(f.fullness, 11);
    // Number of raw data blocks in the frame minus one.
    w.put(0, 2);
    QByteArray frame = w.bytes();
    // A length under seven, such as 0, leaves the bare header with no filler.
    if (f.length > frame.size())
        frame += QByteArray(f.length - frame.size(), '\x21');
    return frame;
}

QByteArray adtsStream(const ADTSFrame& f, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += adtsFrame(f);
    return out;
}

std::unique_ptr<TDRVAACFile> load(const QByteArray& bytes)
{
    MemoryStream stream(bytes);
    auto file = std::make_unique<TDRVAACFile>();
    file->LoadFromStream(stream, QString(), 0);
    return file;
}

TEST(AACFile, VariableRateADTS)
{
    auto file = load(adtsStream(ADTSFrame {}, 400));
    EXPECT_TRUE(file->Exists());
    EXPECT_EQ(file->HeaderTypeID(), 2);
    EXPECT_EQ(file->Version(), "MPEG-4");
    EXPECT_EQ(file->ProfileName(), "AAC LC");
    EXPECT_EQ(file->SampleRate(), 44100u);
    EXPECT_EQ(file->Channels(), 2);
    EXPECT_EQ(file->BitsPerSample(), 16u);
    EXPECT_TRUE(file->IsVBR());
    EXPECT_EQ(file->TotalFrames(), 400);
    // 371 bytes per 1024 samples at 44100 Hz.
    EXPECT_EQ(file->ExactBitRate(), 127821);
    EXPECT_EQ(file->Bitrate(), 128u);
    // 400 frames of 1024 samples take 409600 / 44100 = 9.29 s, shown in whole seconds.
    EXPECT_EQ(file->Duration(), 9u);
    EXPECT_EQ(file->FileSize(), 400 * 371);
    EXPECT_EQ(file->FileType(), "AAC");
}

// Both MPEG ids keep the frame length at bit 30: a header read with the length at bit 32 would
// report about four times the real bitrate.
TEST(AACFile, FrameLengthLayoutIsTheSameForBothIds)
{
    ADTSFrame mpeg2;
    mpeg2.id = 1;
    mpeg2.profile = 0;
    mpeg2.rateIndex = 3;
    mpeg2.channels = 1;
    mpeg2.length = 200;
    auto two = load(adtsStream(mpeg2, 50));
    EXPECT_EQ(two->Version(), "MPEG-2");
    EXPECT_EQ(two->ProfileName(), "AAC Main");
    EXPECT_EQ(two->SampleRate(), 48000u);
    EXPECT_EQ(two->Channels(), 1);
    // 200 * 8 * 48000 / 1024 = 75000 exactly, and the MPEG-4 copy below must give the same.
    EXPECT_EQ(two->ExactBitRate(), 75000);

    ADTSFrame mpeg4 = mpeg2;
    mpeg4.id = 0;
    auto four = load(adtsStream(mpeg4, 50));
    EXPECT_EQ(four->Version(), "MPEG-4");
    EXPECT_EQ(four->ExactBitRate(), 75000);
}

TEST(AACFile, ConstantRateStopsAfterTheFirstFrame)
{
    ADTSFrame f;
    f.fullness = 0x100;
    f.length = 400;
    auto file = load(adtsStream(f, 20));
    EXPECT_FALSE(file->IsVBR());
    EXPECT_EQ(file->BitRateTypeID(), 1);
    EXPECT_EQ(file->TotalFrames(), 1);
    // 400 * 8 * 44100 / 1024 = 137812.5, reported as 137813.
    EXPECT_EQ(file->ExactBitRate(), 137813); // 400 * 8 * 44100 / 1024
}

TEST(AACFile, WalkIsBounded)
{
    ADTSFrame small;
    small.length = 10;
    // 1500 frames are present, but the walk stops at the cap of 1000.
    EXPECT_EQ(load(adtsStream(small, 1500))->TotalFrames(), 1000);

    // A frame length of 0 would name the same frame again and again; the frame cap ends it.
    ADTSFrame zero;
    zero.length = 0;
    auto stuck = load(adtsFrame(zero) + QByteArray(100, '\0'));
    EXPECT_EQ(stuck->TotalFrames(), 1000);
    EXPECT_EQ(stuck->Bitrate(), 0u);

    // Junk after the frames ends the walk at the first lost sync.
    auto junk = load(adtsStream(ADTSFrame {}, 3) + QByteArray(500, 'j'));
    EXPECT_EQ(junk->HeaderTypeID(), 2);
    EXPECT_EQ(junk->SampleRate(), 44100u);
}

TEST(AACFile, UnrecognisedStartStillExists)
{
    // The "ID3" prefix is not skipped: a stream that starts with neither ADTS sync nor ADIF reads
    // as unknown, even with valid frames behind it. The single 0xFF byte holds only part of a sync
    // word.
    const QByteArray id3 = "ID3" + QByteArray(7, '\0') + adtsStream(ADTSFrame {}, 5);
    for (const QByteArray& bytes : { id3, QByteArray(), QByteArray("\xFF", 1) }) {
        auto file = load(bytes);
        EXPECT_TRUE(file->Exists());
        EXPECT_EQ(file->HeaderTypeID(), 0);
        EXPECT_EQ(file->Version(), "Unknown");
        EXPECT_EQ(file->ProfileName(), "Unknown");
        // Header type 0 also maps to "Unknown" in the bit-rate type names.
        EXPECT_EQ(TDRVAACFile::BitRateTypeNames().at(file->BitRateTypeID()), "Unknown");
        EXPECT_EQ(file->Bitrate(), 0u);
        EXPECT_EQ(file->Duration(), 0u);
        EXPECT_EQ(file->FileSize(), bytes.size());
    }
}

TEST(AACFile, ReservedSampleRateIndex)
{
    ADTSFrame f;
    f.rateIndex = 13;
    auto file = load(adtsStream(f, 3));
    EXPECT_EQ(file->SampleRate(), 0u);
    EXPECT_EQ(file->Bitrate(), 0u);
    EXPECT_EQ(file->Duration(), 0u);
    // Index 11 is the last rate in the table, so index 12 already gives 0, like the 13 used above.
    EXPECT_EQ(TDRVAACFile::SampleRateFromIndex(11), 8000u);
    EXPECT_EQ(TDRVAACFile::SampleRateFromIndex(12), 0u);
}

QByteArray adifHeader(bool copyright, bool variable, quint32 bitrate)
{
    BitWriter w;
    w.put(0x41444946, 32); // "ADIF"
    w.put(copyright, 1);
    if (copyright)
        w.put(0, 72);
    w.put(0, 2); // original/copy, home
    w.put(variable, 1);
    w.put(bitrate, 23);
    w.put(0, 4); // program config elements - 1
    // The 20-bit fullness appears only in constant-rate headers, so the loop's four layouts put
    // the program config element at different bit offsets.
    if (!variable)
        w.put(0, 20); // buffer fullness
    w.put(0, 4); // element tag
    w.put(1, 2); // profile LC
    w.put(3, 4); // 48000 Hz
    w.put(1, 4); // front elements
    w.put(0, 4); // side
    w.put(1, 4); // back
    w.put(1, 2); // LFE
    w.put(0, 64);
    return w.bytes();
}

TEST(AACFile, ADIFHeader)
{
    for (const bool copyright : { false, true }) {
        for (const bool variable : { false, true }) {
            // 120000 bytes after the header at 96000 bit/s gives 120000 * 8 / 96000 = 10 s.
            auto file = load(adifHeader(copyright, variable, 96000) + QByteArray(120000, '\0'));
            SCOPED_TRACE(testing::Message() << "copyright " << copyright << ", variable " << variable);
            EXPECT_EQ(file->HeaderTypeID(), 1);
            EXPECT_EQ(file->IsVBR(), variable);
            EXPECT_EQ(file->Version(), "MPEG-4");
            EXPECT_EQ(file->ProfileName(), "AAC LC");
            EXPECT_EQ(file->SampleRate(), 48000u);
            // One front, no side, one back and one LFE element add up to 3.
            EXPECT_EQ(file->Channels(), 3) << "a count of channel elements";
            EXPECT_EQ(file->Bitrate(), 96u);
            EXPECT_EQ(file->Duration(), 10u);
        }
    }
}

TEST(AACFile, EncoderOutputADTS)
{
    if (!vlktest::toolAvailable("ffmpeg") || !vlktest::toolAvailable("ffprobe"))
        VLK_SKIP_WITHOUT_TOOL("ffmpeg or ffprobe missing");
    vlktest::TempDir dir;
    const QString aac = dir.file("tone.aac");
    ASSERT_EQ(vlktest::runTool("ffmpeg",
                  { "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                      "sine=frequency=440:duration=8:sample_rate=44100", "-ac", "2", "-c:a", "aac", "-f",
                      "adts", aac })
                  .exitCode,
        0);
    const vlktest::ToolResult probe = vlktest::runTool("ffprobe",
        { "-v", "error", "-show_entries", "format=bit_rate", "-of", "default=nw=1:nk=1", aac });
    ASSERT_EQ(probe.exitCode, 0);
    // ffprobe prints bit/s, and dividing by 1000 matches Bitrate's kbps for the 3 kbps tolerance.
    const double probed = probe.out.trimmed().toDouble() / 1000;
    ASSERT_GT(probed, 0);

    FileStream stream(aac, FileStream::Mode::Read);
    ASSERT_TRUE(stream.isOpen());
    auto file = std::make_unique<TDRVAACFile>();
    file->LoadFromStream(stream, aac, 0);
    EXPECT_EQ(TDRVAACFile::HeaderTypeNames().at(file->HeaderTypeID()), "ADTS");
    EXPECT_EQ(file->Version(), "MPEG-4");
    EXPECT_EQ(file->ProfileName(), "AAC LC");
    EXPECT_EQ(file->SampleRate(), 44100u);
    EXPECT_EQ(file->Channels(), 2);
    EXPECT_NEAR(file->Bitrate(), probed, 3.0);
    EXPECT_NEAR(file->Duration(), 8, 1);
}

} // namespace
