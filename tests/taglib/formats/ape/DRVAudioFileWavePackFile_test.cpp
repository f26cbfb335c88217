/*
 * Builds WavPack 4 blocks by hand and loads them through
 * TDRVAudioFileWavePackFile::LoadFromStream. firstBlock carries a RIFF header as its first
 * sub-block, laterBlock adds the blocks that follow in a stream, and bareBlock gives rate, width
 * and channels only through header flags and sub-blocks. The tests check which source wins when
 * they disagree, how the length is found when no total is given, and that broken or out-of-range
 * blocks are refused. The WavePackEncoder fixture instead encodes a tone with the wavpack and
 * ffmpeg tools and compares the properties with the file they write.
 */
#include "taglib/formats/ape/DRVAudioFileWavePackFile.h"

#include "support/test_support.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/Stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

QByteArray riffHeader(quint16 channels, quint32 rate, quint16 bits, quint32 dataSize)
{
    // Bytes per sample frame across all channels: 2 channels of 16 bits give 4, so 44100 Hz gives
    // a byte rate of 176400.
    const quint16 align = quint16(channels * bits / 8);
    // A 44-byte header: the RIFF size is 36 plus the data size, then a 16-byte PCM fmt chunk with
    // format 1, then a data chunk header. No samples follow it.
    return "RIFF" + ByteEncode::uint32LE(36 + dataSize) + "WAVE" + "fmt " + ByteEncode::uint32LE(16)
        + ByteEncode::uint16LE(1) + ByteEncode::uint16LE(channels) + ByteEncode::uint32LE(rate)
        + ByteEncode::uint32LE(rate * align) + ByteEncode::uint16LE(align) + ByteEncode::uint16LE(bits) + "data"
        + ByteEncode::uint32LE(dataSize);
}

QByteArray subBlock(quint8 id, const QByteArray& data)
{
    // The size byte counts 16-bit words, so the 44-byte RIFF header is stored as 22.
    return QByteArray(1, char(id)) + char(data.size() / 2) + data;
}

// A first block as WavPack 4 wrote it: the RIFF header is the block's first sub-block.
QByteArray firstBlock(const QByteArray& subBlocks, quint32 totalSamples, quint32 flags, quint32 padTo = 0)
{
    // padTo only appends zeros after the sub-blocks. A value at or below the body size leaves the
    // body as it is.
    QByteArray body = subBlocks;
    if (padTo > quint32(body.size()))
        body += QByteArray(int(padTo) - body.size(), '\0');
    // A 32-byte header. The block size counts everything after its first 8 bytes, hence 24 plus
    // the body. The version is 0x407, total samples sit at 12, block index 0 at 16, block samples
    // at 20 (set to the total), then flags at 24 and a zero CRC.
    return "wvpk" + ByteEncode::uint32LE(quint32(24 + body.size())) + ByteEncode::uint16LE(0x407)
        + QByteArray(2, '\0') + ByteEncode::uint32LE(totalSamples) + ByteEncode::uint32LE(0)
        + ByteEncode::uint32LE(totalSamples) + ByteEncode::uint32LE(flags) + ByteEncode::uint32LE(0) + body;
}

std::unique_ptr<TDRVAudioFileWavePackFile> load(const QByteArray& bytes, qint64 offset = 0)
{
    MemoryStream stream(bytes);
    auto file = std::make_unique<TDRVAudioFileWavePackFile>();
    file->LoadFromStream(stream, QString(), offset);
    return file;
}

TEST(WavePackFile, HandMadeClassicBlock)
{
    const QByteArray block
        = firstBlock(subBlock(0x21, riffHeader(2, 44100, 16, 441000 * 4)), 441000, 0x00000000, 200);
    auto file = load(block);
    ASSERT_TRUE(file->Exists());
    EXPECT_EQ(file->Version(), "WavePack (v. 4)");
    // 0x407 is 1031 in decimal, and ProfileName shows the version number.
    EXPECT_EQ(file->ProfileName(), "1031");
    EXPECT_EQ(file->Channels(), 2);
    EXPECT_EQ(file->BitsPerSample(), 16u);
    EXPECT_EQ(file->SampleRate(), 44100u);
    // 441000 / 44100 = 10 s.
    EXPECT_EQ(file->Duration(), 10u);
    // The RIFF byte rate gives 176400 * 8 / 1000 = 1411.2, shown as 1411, even though the file is
    // only a few hundred bytes long.
    EXPECT_EQ(file->Bitrate(), 1411u);
    EXPECT_EQ(file->FormatTag(), 1);
    EXPECT_EQ(file->FileType(), "APE");

    // Mono 8-bit at 22050 Hz has a byte rate of 22050, so 176.4 kbps shows as 176. 22050 samples
    // last 1 s.
    const QByteArray mono = firstBlock(subBlock(0x21, riffHeader(1, 22050, 8, 22050)), 22050, 0x04, 100);
    auto monoFile = load(QByteArray(50, 'T') + mono, 50);
    ASSERT_TRUE(monoFile->Exists());
    EXPECT_EQ(monoFile->Channels(), 1);
    EXPECT_EQ(monoFile->BitsPerSample(), 8u);
    EXPECT_EQ(monoFile->Duration(), 1u);
    EXPECT_EQ(monoFile->Bitrate(), 176u);
}

// A later block: its index (the samples before it) and its own sample count.
QByteArray laterBlock(quint32 index, quint32 samples, quint32 totalSamples, int bodySize = 40)
{
    // Version 0x410, mono flag 0x04, and a body of 0x5A filler.
    return "wvpk" + ByteEncode::uint32LE(quint32(24 + bodySize)) + ByteEncode::uint16LE(0x410)
        + QByteArray(2, '\0') + ByteEncode::uint32LE(totalSamples) + ByteEncode::uint32LE(index)
        + ByteEncode::uint32LE(samples) + ByteEncode::uint32LE(0x04) + ByteEncode::uint32LE(0)
        + QByteArray(bodySize, '\x5A');
}

// Streaming encoders write the "unknown" count (all ones) into every block: the length is where
// the last block ends, never the marker divided by the rate.
TEST(WavePackFile, UnknownSampleCountIsTakenFromTheBlocks)
{
    const quint32 unknown = 0xFFFFFFFF;
    QByteArray first = firstBlock(subBlock(0x21, riffHeader(1, 22050, 16, 66150 * 2)), unknown, 0x04, 100);
    // Offset 20 is the block-samples field. The first block covers 22050 samples of its own, not
    // the unknown marker.
    first.replace(20, 4, ByteEncode::uint32LE(22050)); // the first block's own samples
    // The later blocks start at 22050 and 44100 with 22050 samples each, so the stream ends at
    // 66150 samples, which is 3 s at 22050 Hz.
    const QByteArray blocks = first + laterBlock(22050, 22050, unknown) + laterBlock(44100, 22050, unknown);
    struct Case {
        const char* name;
        QByteArray bytes;
        quint32 duration;
    };
    // The APEv2 tag stops the walk without changing the length. A last block cut short still
    // counts through its intact header. A huge size in the second block puts the third out of
    // reach, leaving 22050 + 22050 samples, or 2 s.
    const Case cases[] = {
        { "three blocks", blocks, 3 },
        { "a tag after the blocks", blocks + "APETAGEX" + QByteArray(24, '\0'), 3 },
        { "last block cut short", blocks.left(blocks.size() - 20), 3 },
        { "a lying block size ends the walk",
            first + laterBlock(22050, 22050, unknown).replace(4, 4, ByteEncode::uint32LE(0x7FFFFFF0))
                + laterBlock(44100, 22050, unknown),
            2 },
        { "only the first block", first, 1 },
    };
    for (const Case& c : cases) {
        auto file = load(c.bytes);
        ASSERT_TRUE(file->Exists()) << c.name;
        EXPECT_EQ(file->Duration(), c.duration) << c.name;
        EXPECT_EQ(file->SampleRate(), 22050u) << c.name;
    }
}

// Six channels are spread over three blocks of a pair each; the first block says only "not mono".
TEST(WavePackFile, ChannelCountOfAMultichannelSourceComesFromItsRiffHeader)
{
    struct Case {
        const char* name;
        quint16 riffChannels;
        quint32 flags;
        int channels;
    };
    const Case cases[] = {
        { "six channels", 6, 0x00, 6 },
        { "stereo", 2, 0x00, 2 },
        { "mono", 1, 0x04, 1 },
        { "mono flag over a stereo header", 2, 0x04, 1 },
    };
    for (const Case& c : cases) {
        const QByteArray block
            = firstBlock(subBlock(0x21, riffHeader(c.riffChannels, 48000, 16, 48000 * 2 * c.riffChannels)),
                48000, c.flags, 200);
        auto file = load(block);
        ASSERT_TRUE(file->Exists()) << c.name;
        // The mono flag overrides a stereo RIFF header. Without it, the RIFF channel count stands,
        // six included.
        EXPECT_EQ(file->Channels(), c.channels) << c.name;
        EXPECT_EQ(file->Duration(), 1u) << c.name;
    }
}

TEST(WavePackFile, WithoutABlockHeaderTheDataSizeGivesTheDuration)
{
    // The RIFF header where the first sub-block would put it, but no block header anywhere.
    QByteArray bytes = QByteArray(34, '\0') + riffHeader(2, 48000, 16, 192000 * 3);
    bytes += QByteArray(192000 * 2, '\0');
    auto file = load(bytes);
    ASSERT_TRUE(file->Exists());
    EXPECT_EQ(file->Duration(), 2u) << "the data chunk claims 3 s, but the stream holds only 2";
    // With no block header the version reads as 0.
    EXPECT_EQ(file->ProfileName(), "0");
}

TEST(WavePackFile, BrokenFilesAreNotRecognised)
{
    EXPECT_FALSE(load(QByteArray())->Exists());
    // No RIFF header, and a rate index that points to a rate sub-block the block does not hold.
    EXPECT_FALSE(load(firstBlock(subBlock(0x22, QByteArray(20, 'x')), 1, 0x07800000, 64))->Exists())
        << "no RIFF header and no sample rate";
    QByteArray notWave = riffHeader(2, 44100, 16, 4);
    // Bytes 8–11 held "WAVE".
    notWave.replace(8, 4, "AVI ");
    // Broken blocks here also leave the block header without a sample rate of its own.
    EXPECT_FALSE(load(firstBlock(subBlock(0x21, notWave), 1, 0x07800000, 64))->Exists());

    // A sub-block walk that runs past the block and the stream.
    const QByteArray runaway = firstBlock(QByteArray("\xA2\xFF\xFF\xFF", 4), 1, 0x07800000);
    EXPECT_FALSE(load(runaway)->Exists());
}

TEST(WavePackFile, LyingChunkSizeEndsTheWalk)
{
    // The format chunk is read, but its size sends the walk past the end: no data chunk is met.
    QByteArray lying = riffHeader(2, 44100, 16, 4);
    // Bytes 16–19 are the fmt chunk's size. Its fields are still read, which gives 44100 Hz, but
    // the jump past the chunk lands beyond the end. No data chunk is met and the duration stays 0,
    // whatever the block header's 44100 samples say.
    lying.replace(16, 4, ByteEncode::uint32LE(0xFFFFFFF0));
    auto file = load(firstBlock(subBlock(0x21, lying), 44100, 0));
    EXPECT_EQ(file->SampleRate(), 44100u);
    EXPECT_EQ(file->Duration(), 0u);
}

// A block as encoders without a RIFF header write it: everything is in the block header and its
// sub-blocks.
QByteArray bareBlock(quint32 totalSamples, quint32 index, quint32 samples, quint32 flags,
    const QByteArray& subBlocks = QByteArray(16, '\x05'), quint16 version = 0x410)
{
    // Same 32-byte layout as firstBlock. The default sub-blocks are 16 filler bytes of 0x05, and
    // the version defaults to 0x410.
    return "wvpk" + ByteEncode::uint32LE(quint32(24 + subBlocks.size())) + ByteEncode::uint16LE(version)
        + QByteArray(2, '\0') + ByteEncode::uint32LE(totalSamples) + ByteEncode::uint32LE(index)
        + ByteEncode::uint32LE(samples) + ByteEncode::uint32LE(flags) + ByteEncode::uint32LE(0) + subBlocks;
}

TEST(WavePackFile, WithoutARiffHeaderTheBlockHeadersGiveTheProperties)
{
    // Bits 23–26 of the flags hold the rate index: 9 for 44100, 10 for 48000, 12 for 88200, and 15
    // for a rate given in its own sub-block.
    constexpr quint32 rate44100 = 9u << 23, rate48000 = 10u << 23, customRate = 15u << 23;
    // The lowest two flag bits hold bytes per sample minus one, so 1 means 16 bits and 2 means 24.
    // 0x04 marks mono, and all ones marks an unknown total.
    constexpr quint32 bytes2 = 1, bytes3 = 2, mono = 0x04, unknown = 0xFFFFFFFF;
    // Sub-block 0x27 holds the rate as three little-endian bytes plus a zero, so its word count
    // stays whole.
    const QByteArray rate37800 = subBlock(0x27, ByteEncode::uint32LE(37800).left(3) + '\0');
    // The case below expects this 0x0D sub-block to set six channels.
    const QByteArray sixChannels = subBlock(0x0D, QByteArray("\x06\x3F\x00\x00", 4));
    // The top flag bit marks DSD, and the first byte of sub-block 0x0E is the left shift applied
    // to the header rate.
    constexpr quint32 rate88200 = 12u << 23, dsd = 0x80000000;
    const QByteArray dsdShift2 = subBlock(0x0E, QByteArray("\x02\x00", 2));
    // Three blocks of a stream whose length was not known when its first block was written;
    // an APEv2 footer after them ends the walk.
    const QByteArray streamed = bareBlock(unknown, 0, 48000, rate48000 | bytes2)
        + bareBlock(unknown, 48000, 48000, rate48000 | bytes2)
        + bareBlock(unknown, 96000, 48000, rate48000 | bytes2) + "APETAGEX" + QByteArray(24, '\0');
    const struct {
        const char* Name;
        QByteArray Bytes;
        qint64 Offset;
        bool Exists;
        quint32 Rate, Bits, Duration;
        int Channels;
    } cases[] = {
        { "stereo 16 bits at 44.1 kHz", bareBlock(441000, 0, 22050, rate44100 | bytes2), 0, true, 44100, 16,
            10, 2 },
        { "mono 24 bits at 48 kHz", bareBlock(96000, 0, 48000, rate48000 | bytes3 | mono), 0, true, 48000, 24,
            2, 1 },
        { "rate of its own sub-block", bareBlock(75600, 0, 37800, customRate | bytes2, rate37800), 0, true,
            37800, 16, 2, 2 },
        { "channel count of its own sub-block", bareBlock(96000, 0, 48000, rate48000 | bytes2, sixChannels),
            0, true, 48000, 16, 2, 6 },
        { "length by walking the blocks", streamed, 0, true, 48000, 16, 3, 2 },
        { "after a leading tag", QByteArray(100, 'T') + bareBlock(441000, 0, 22050, rate44100 | bytes2), 100,
            true, 44100, 16, 10, 2 },
        { "custom rate without its sub-block", bareBlock(75600, 0, 37800, customRate | bytes2), 0, false, 0,
            0, 0, 0 },
        { "rate sub-block cut by the block's end",
            bareBlock(1, 0, 1, customRate, QByteArray("\x27\x7F\x01", 3)), 0, false, 0, 0, 0, 0 },
        { "version no encoder writes", bareBlock(441000, 0, 22050, rate44100, QByteArray(16, '\0'), 0x999), 0,
            false, 0, 0, 0, 0 },
        { "header cut short", bareBlock(441000, 0, 22050, rate44100).left(20), 0, false, 0, 0, 0, 0 },
        // DSD64 as WavPack 5 keeps it: a quarter of the byte rate in the header, the shift of 2 in
        // the DSD sub-block.
        { "DSD rate shifted by its sub-block", bareBlock(705600, 0, 44100, rate88200 | dsd, dsdShift2), 0,
            true, 352800, 8, 2, 2 },
        { "DSD without its sub-block", bareBlock(705600, 0, 44100, rate88200 | dsd), 0, false, 0, 0, 0, 0 },
        { "DSD shift no stream has",
            bareBlock(705600, 0, 44100, rate88200 | dsd, subBlock(0x0E, QByteArray("\x09\x00", 2))), 0, false,
            0, 0, 0, 0 },
        { "DSD shift past any rate",
            bareBlock(705600, 0, 44100, customRate | dsd,
                subBlock(0x27, ByteEncode::uint32LE(16000000).left(3) + '\0')
                    + subBlock(0x0E, QByteArray("\x08\x00", 2))),
            0, false, 0, 0, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto file = load(c.Bytes, c.Offset);
        EXPECT_EQ(file->Exists(), c.Exists);
        EXPECT_EQ(file->SampleRate(), c.Rate);
        EXPECT_EQ(file->BitsPerSample(), c.Bits);
        EXPECT_EQ(file->Duration(), c.Duration);
        EXPECT_EQ(file->Channels(), c.Channels);
        if (c.Exists) {
            EXPECT_EQ(file->Version(), "WavePack (v. 4)");
            // Without a RIFF byte rate the bitrate is measured as the bytes after the offset * 8 /
            // duration / 1000. The first case's 48 bytes over 10 s round to 0 kbps.
            const double expected = double(c.Bytes.size() - c.Offset) * 8 / c.Duration / 1000;
            EXPECT_EQ(file->Bitrate(), quint32(std::llround(expected)));
        }
    }
}

class WavePackEncoder : public testing::Test {
protected:
    // Skips every test of the fixture when either tool is absent.
    void SetUp() override
    {
        if (!vlktest::toolAvailable("wavpack") || !vlktest::toolAvailable("ffmpeg"))
            VLK_SKIP_WITHOUT_TOOL("wavpack or ffmpeg missing");
    }

    // Five seconds of a tone encoded with the given options.
    std::unique_ptr<TDRVAudioFileWavePackFile> encode(int channels, const QStringList& options)
    {
        // Both files live in the fixture's temp directory, so HybridMono can read tone.wv again
        // after encode returns.
        const QString wav = m_dir.file("tone.wav");
        const QString wv = m_dir.file("tone.wv");
        EXPECT_EQ(vlktest::runTool("ffmpeg",
                      { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                          "sine=frequency=440:duration=5:sample_rate=44100", "-ac", QString::number(channels),
                          "-c:a", "pcm_s16le", wav })
                      .exitCode,
            0);
        EXPECT_EQ(vlktest::runTool("wavpack", QStringList { "-q", "-y" } + options + QStringList { wav, "-o", wv })
                      .exitCode,
            0);
        FileStream stream(wv, FileStream::Mode::Read);
        EXPECT_TRUE(stream.isOpen());
        // Recorded so tests can compare FileSize and measure bitrates against the real file size.
        m_size = stream.size();
        auto file = std::make_unique<TDRVAudioFileWavePackFile>();
        file->LoadFromStream(stream, wv, 0);
        return file;
    }

    vlktest::TempDir m_dir;
    qint64 m_size = 0;
};

TEST_F(WavePackEncoder, LosslessStereo)
{
    auto file = encode(2, {});
    ASSERT_TRUE(file->Exists());
    EXPECT_EQ(file->Version(), "WavePack (v. 4)");
    EXPECT_EQ(file->ProfileName(), QString::number(file->VersionID()));
    EXPECT_GE(file->VersionID(), 0x402);
    EXPECT_EQ(file->FileType(), "APE");
    EXPECT_EQ(file->Channels(), 2);
    EXPECT_EQ(file->BitsPerSample(), 16u);
    EXPECT_EQ(file->SampleRate(), 44100u);
    EXPECT_EQ(file->Duration(), 5u);
    // A lossless file reports the source's byte rate, 44100 * 4 * 8 / 1000 = 1411.2, not its
    // compressed size.
    EXPECT_EQ(file->Bitrate(), 1411u);
    EXPECT_EQ(file->FileSize(), m_size);
}

// The converter writes no RIFF header into its WavPack files.
TEST_F(WavePackEncoder, WrittenByTheConverter)
{
    const QString wv = m_dir.file("converted.wv");
    ASSERT_EQ(vlktest::runTool("ffmpeg",
                  { "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      "sine=frequency=440:duration=5:sample_rate=48000", "-ac", "1", "-c:a", "wavpack", wv })
                  .exitCode,
        0);
    FileStream stream(wv, FileStream::Mode::Read);
    TDRVAudioFileWavePackFile file;
    file.LoadFromStream(stream, wv, 0);
    ASSERT_TRUE(file.Exists());
    EXPECT_EQ(file.SampleRate(), 48000u);
    EXPECT_EQ(file.Channels(), 1);
    EXPECT_EQ(file.BitsPerSample(), 16u);
    EXPECT_EQ(file.Duration(), 5u);
    // With no RIFF header the bitrate is the whole file's size over its 5 seconds.
    EXPECT_EQ(file.Bitrate(), quint32(std::llround(double(stream.size()) * 8 / 5 / 1000)));
}

TEST_F(WavePackEncoder, HybridMono)
{
    auto file = encode(1, { "-b128" });
    ASSERT_TRUE(file->Exists());
    EXPECT_EQ(file->Channels(), 1);
    EXPECT_EQ(file->Duration(), 5u);
    // A hybrid file's bitrate is measured from the file less its first block, not taken from the
    // source's byte rate.
    const QByteArray bytes = vlktest::readFileBytes(m_dir.file("tone.wv"));
    // Bytes 4–7 hold the first block's size field, and that value comes off the file size before
    // dividing by 5 s.
    const double measured = double(m_size - ByteView(bytes).uint32LE(4)) * 8 / 5 / 1000;
    EXPECT_EQ(file->Bitrate(), quint32(std::lround(measured)));
    // 705 is about the rate of 16-bit mono at 44.1 kHz, 705.6 kbps. A file encoded with -b128 must
    // come out well under half of it, which the source byte rate would not.
    EXPECT_LT(file->Bitrate(), 705u / 2);
}

} // namespace
