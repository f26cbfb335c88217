/*
 * Builds Monkey's Audio headers in memory in both layouts the reader accepts, the newer descriptor
 * followed by a 24-byte header and the older single 36-byte header. It checks what
 * TDRVAudioFileMonkeyFile reports after LoadFromStream. NewHeader and OldHeader hold field values,
 * makeNew and makeOld write them little-endian in file order, and load feeds the bytes through a
 * MemoryStream at an optional start offset. Bitrate stays 0 after loading and is set only by
 * RecalcualteBitrate, which is given tag sizes to leave out.
 */
#include "taglib/formats/ape/DRVAudioFileMonkeyFile.h"

#include "taglib/model/ByteView.h"
#include "taglib/model/Stream.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct NewHeader {
    quint16 version = 3990;
    quint32 descriptorSize = 52;
    quint16 compression = 2000;
    quint32 blocksPerFrame = 73728;
    quint32 finalFrameBlocks = 1000;
    quint32 totalFrames = 10;
    quint16 bits = 16;
    quint16 channels = 2;
    quint32 sampleRate = 44100;
};

// The descriptor (52 bytes, or more when it says so) followed by the 24-byte header.
QByteArray makeNew(const NewHeader& h, const char* magic = "MAC ")
{
    // Bytes 8–11 hold the descriptor size and bytes 12–15 the header size of 24. The zero fill
    // after them moves the header to the offset the descriptor size names.
    QByteArray bytes = QByteArray(magic, 4) + ByteEncode::uint16LE(h.version) + ByteEncode::uint16LE(0)
        + ByteEncode::uint32LE(h.descriptorSize) + ByteEncode::uint32LE(24);
    bytes += QByteArray(int(h.descriptorSize) - bytes.size(), '\0');
    // 24 bytes: compression, a zero flags word, blocks per frame, blocks in the last frame, frame
    // count, bits, channels and rate.
    bytes += ByteEncode::uint16LE(h.compression) + ByteEncode::uint16LE(0)
        + ByteEncode::uint32LE(h.blocksPerFrame) + ByteEncode::uint32LE(h.finalFrameBlocks)
        + ByteEncode::uint32LE(h.totalFrames) + ByteEncode::uint16LE(h.bits) + ByteEncode::uint16LE(h.channels)
        + ByteEncode::uint32LE(h.sampleRate);
    return bytes;
}

struct OldHeader {
    quint16 version = 3970;
    quint16 compression = 2000;
    quint16 flags = 0;
    quint16 channels = 2;
    quint32 sampleRate = 44100;
    quint32 totalFrames = 3;
    quint32 finalFrameBlocks = 100;
    quint32 peak = 0;
};

QByteArray makeOld(const OldHeader& h)
{
    // 36 bytes: magic, version, compression, flags, channels, rate, two zero words, frame count,
    // blocks in the last frame and peak.
    return "MAC " + ByteEncode::uint16LE(h.version) + ByteEncode::uint16LE(h.compression)
        + ByteEncode::uint16LE(h.flags) + ByteEncode::uint16LE(h.channels) + ByteEncode::uint32LE(h.sampleRate)
        + ByteEncode::uint32LE(0) + ByteEncode::uint32LE(0) + ByteEncode::uint32LE(h.totalFrames)
        + ByteEncode::uint32LE(h.finalFrameBlocks) + ByteEncode::uint32LE(h.peak);
}

std::unique_ptr<TDRVAudioFileMonkeyFile> load(const QByteArray& bytes, qint64 offset = 0)
{
    MemoryStream stream(bytes);
    auto file = std::make_unique<TDRVAudioFileMonkeyFile>();
    file->LoadFromStream(stream, QString(), offset);
    return file;
}

TEST(MonkeyFile, NewLayout)
{
    const QByteArray bytes = makeNew(NewHeader {});
    auto file = load(bytes);
    ASSERT_TRUE(file->Exists());
    // (10 − 1) * 73728 + 1000 = 664552 samples, and 664552 / 44100 = 15.069 s.
    EXPECT_EQ(file->TotalSamples(), 664552);
    EXPECT_NEAR(file->ExactDuration(), 15.07, 0.005);
    EXPECT_EQ(file->Duration(), 15u);
    EXPECT_EQ(file->VersionID(), 3990);
    EXPECT_EQ(file->Version(), "Monkey Audio (v. 3.99)");
    EXPECT_EQ(file->ProfileName(), "Normal");
    EXPECT_EQ(file->Channels(), 2);
    EXPECT_EQ(file->BitsPerSample(), 16u);
    EXPECT_EQ(file->SampleRate(), 44100u);
    EXPECT_EQ(file->FileSize(), bytes.size());
    EXPECT_EQ(file->Bitrate(), 0u) << "set only once the tag sizes are known";
    EXPECT_EQ(file->FileType(), "APE");
    EXPECT_TRUE(file->IsVBR());
}

TEST(MonkeyFile, CompressionText)
{
    // The six named levels are multiples of 1000. Other nonzero values print as numbers, and 0
    // prints as "Unknown".
    const std::pair<quint16, const char*> cases[] = { { 1000, "Fast" }, { 2000, "Normal" }, { 3000, "High" },
        { 4000, "Extra High" }, { 5000, "Insane" }, { 6000, "BrainDead" }, { 2500, "2500" }, { 7000, "7000" },
        { 0, "Unknown" } };
    for (const auto& [level, text] : cases) {
        NewHeader h;
        h.compression = level;
        EXPECT_EQ(load(makeNew(h))->ProfileName(), QString::fromLatin1(text)) << level;
    }
}

TEST(MonkeyFile, NewLayoutSkipsALongerDescriptorAndAcceptsLowerCase)
{
    NewHeader h;
    // The header now starts at offset 60 instead of 52, and the result must not change.
    h.descriptorSize = 60;
    EXPECT_EQ(load(makeNew(h))->TotalSamples(), 664552);
    auto lower = load(makeNew(NewHeader {}, "mac "));
    EXPECT_TRUE(lower->Exists());
    EXPECT_EQ(lower->Duration(), 15u);
}

TEST(MonkeyFile, OldLayoutPeakAndBits)
{
    OldHeader h;
    h.flags = 0x0020;
    // With flag 0x0020 set, a peak of 16384 reads back as a ratio of 12.5.
    h.peak = 16384;
    auto file = load(makeOld(h));
    ASSERT_TRUE(file->Exists());
    EXPECT_EQ(file->Version(), "Monkey Audio (v. 3.97)");
    EXPECT_TRUE(file->HasPeakLevel());
    EXPECT_EQ(file->PeakLevel(), 16384u);
    EXPECT_DOUBLE_EQ(file->PeakLevelRatio(), 12.5);
    EXPECT_EQ(file->BitsPerSample(), 16u);

    // 0x0001 selects 8 bits, 0x0004 seek elements and 0x0010 WAV not stored. Without 0x0020 there
    // is no peak, and the ratio is 0.
    h.flags = 0x0001 | 0x0004 | 0x0010;
    file = load(makeOld(h));
    EXPECT_EQ(file->BitsPerSample(), 8u);
    EXPECT_TRUE(file->HasSeekElements());
    EXPECT_TRUE(file->WavNotStored());
    EXPECT_FALSE(file->HasPeakLevel());
    EXPECT_EQ(file->PeakLevelRatio(), 0);

    h.flags = 0x0009;
    EXPECT_EQ(load(makeOld(h))->BitsPerSample(), 24u) << "the 24-bit flag wins over the 8-bit one";
}

TEST(MonkeyFile, OldLayoutBlocksPerFrameByVersion)
{
    struct Case {
        quint16 version;
        quint16 compression;
        qint64 blocksPerFrame;
    };
    // In these cases versions 3950 and up use 294912 blocks per frame and 3900 to 3940 use 73728.
    // At 3800 only compression 4000 reaches 73728, while 3800 at 3000 and 3700 at 4000 use 9216.
    const Case cases[] = { { 3970, 2000, 294912 }, { 3950, 2000, 294912 }, { 3940, 2000, 73728 },
        { 3900, 1000, 73728 }, { 3800, 4000, 73728 }, { 3800, 3000, 9216 }, { 3700, 4000, 9216 } };
    for (const Case& c : cases) {
        OldHeader h;
        h.version = c.version;
        h.compression = c.compression;
        // Three frames: two full ones plus the 100 blocks of the last.
        EXPECT_EQ(load(makeOld(h))->TotalSamples(), 2 * c.blocksPerFrame + 100) << c.version << " " << c.compression;
    }
}

TEST(MonkeyFile, BrokenHeadersAreNotRecognised)
{
    EXPECT_FALSE(load(QByteArray())->Exists());
    EXPECT_FALSE(load("MAC ")->Exists());
    // 35 bytes is one short of the 36-byte old header.
    EXPECT_FALSE(load(makeOld(OldHeader {}).left(35))->Exists()) << "short old header";
    // The descriptor needs 52 bytes, and the header after it ends at 76, so 40 and 70 bytes each
    // stop short.
    EXPECT_FALSE(load(makeNew(NewHeader {}).left(40))->Exists()) << "short descriptor";
    EXPECT_FALSE(load(makeNew(NewHeader {}).left(70))->Exists()) << "short header";
    EXPECT_FALSE(load("fLaC" + makeNew(NewHeader {}).mid(4))->Exists());

    NewHeader h;
    h.descriptorSize = 0xFFFFFFF0; // a descriptor far beyond the file leaves no header to read
    QByteArray lying = makeNew(NewHeader {});
    // Only the size field changes, so the header would start 0xFFFFFFF0 bytes into a file of 76.
    lying.replace(8, 4, ByteEncode::uint32LE(h.descriptorSize));
    EXPECT_FALSE(load(lying)->Exists());

    // Pointers to members let one loop zero each field in turn.
    for (auto zero : { &NewHeader::bits, &NewHeader::channels }) {
        NewHeader z;
        z.*zero = 0;
        EXPECT_FALSE(load(makeNew(z))->Exists());
    }
    NewHeader noFrames;
    noFrames.totalFrames = 0;
    EXPECT_FALSE(load(makeNew(noFrames))->Exists());
    NewHeader noRate;
    noRate.sampleRate = 0;
    auto silent = load(makeNew(noRate));
    EXPECT_FALSE(silent->Exists());
    EXPECT_EQ(silent->Duration(), 0u);
}

// Values no encoder writes make the header invalid; the limits themselves are accepted.
TEST(MonkeyFile, HeaderValuesOutsideTheRealRangesAreNotRecognised)
{
    struct Case {
        const char* name;
        quint32 sampleRate;
        quint16 channels;
        quint16 bits;
        bool exists;
    };
    // Accepted ranges: rate 1 to 768000, channels 1 to 32, bits 8 to 32. One step past a limit is
    // refused.
    const Case cases[] = {
        { "lowest values", 1, 1, 8, true },
        { "highest values", 768000, 32, 32, true },
        { "rate in the billions", 3000000000u, 2, 16, false },
        { "rate just too high", 768001, 2, 16, false },
        { "33 channels", 44100, 33, 16, false },
        { "7 bits", 44100, 2, 7, false },
        { "33 bits", 44100, 2, 33, false },
    };
    for (const Case& c : cases) {
        NewHeader h;
        h.sampleRate = c.sampleRate;
        h.channels = c.channels;
        h.bits = c.bits;
        EXPECT_EQ(load(makeNew(h))->Exists(), c.exists) << c.name;
    }
    OldHeader old;
    old.sampleRate = 3000000000u;
    EXPECT_FALSE(load(makeOld(old))->Exists()) << "old layout";
}

TEST(MonkeyFile, ReadsAfterALeadingTag)
{
    // The offset given to LoadFromStream skips the 300 filler bytes in front of the header.
    auto file = load(QByteArray(300, 'I') + makeNew(NewHeader {}), 300);
    EXPECT_TRUE(file->Exists());
    EXPECT_EQ(file->TotalSamples(), 664552);
}

TEST(MonkeyFile, BitrateLeavesTheTagsOut)
{
    QByteArray bytes = makeNew(NewHeader {});
    bytes += QByteArray(1000000 - bytes.size(), '\0');
    auto file = load(bytes);
    // 1000000 * 8 / 15.069 s = 530884 bit/s, shown as 531 kbps.
    file->RecalcualteBitrate(0, 0, 0);
    EXPECT_EQ(file->Bitrate(), 531u);
    // The three sizes add up to 1628 bytes and come off the file size: 998372 * 8 / 15.069 s =
    // 530020 bit/s, which is 530 kbps.
    file->RecalcualteBitrate(1000, 500, 128);
    EXPECT_EQ(file->Bitrate(), 530u);

    auto empty = load(QByteArray());
    // A file that was not recognised keeps Bitrate at 0.
    empty->RecalcualteBitrate(0, 0, 0);
    EXPECT_EQ(empty->Bitrate(), 0u);
}

} // namespace
