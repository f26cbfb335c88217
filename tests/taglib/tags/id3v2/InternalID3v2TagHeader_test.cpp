/*
 * Tests how the ID3v2 tag header is parsed and written, how frame headers of versions 2.2 to 2.4
 * are read, and how an extended header is skipped. headerFrom pads the given start bytes with
 * zeros to a chosen stream size, so a test controls whether the declared tag size fits, then loads
 * a TInternalID3v2TagHeader. Frame headers are read straight from a MemoryStream, with tag modes
 * selecting the 2.3 or 2.4 layout.
 */
#include "taglib/model/Stream.h"
#include "taglib/tags/id3v2/InternalID3v2TagHeader.h"

#include "id3v2_test_util.h"

#include <gtest/gtest.h>

using id3test::bytes;

namespace {

TInternalID3v2TagHeader headerFrom(const QByteArray& start, qint64 streamSize)
{
    QByteArray data = start;
    // The padding sets the stream length that the header's size check is compared against.
    data.resize(streamSize, '\0');
    MemoryStream stream(data);
    TInternalID3v2TagHeader header;
    header.LoadFromStream(stream);
    return header;
}

} // namespace

TEST(InternalID3v2TagHeader, ReadsVersionFlagsAndSyncSafeSize)
{
    // Size bytes 0 0 2 1 are sync-safe, seven bits each, so the size is 2 × 128 + 1 = 257.
    // SizeOnDisc adds the 10-byte header, giving 267.
    const auto header = headerFrom(QByteArray("ID3") + bytes({ 4, 0, 0, 0, 0, 2, 1 }), 500);
    EXPECT_TRUE(header.Exists());
    EXPECT_EQ(header.MajorVersion(), 4);
    EXPECT_EQ(header.MinorVersion(), 0);
    EXPECT_EQ(header.TagSize(), 257);
    EXPECT_EQ(header.SizeOnDisc(), 267);
    EXPECT_TRUE(header.ValidTag());
    EXPECT_FALSE(header.Unsynchronisation() || header.ExtendedHeader() || header.Experimental());
}

TEST(InternalID3v2TagHeader, SizeBeyondTheStreamBreaksTheHeader)
{
    // Four 0x7F bytes give 268435455, far beyond the 1000-byte stream, so the size reads as 0 and
    // the header is marked broken.
    const auto header = headerFrom(QByteArray("ID3") + bytes({ 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F }), 1000);
    EXPECT_EQ(header.TagSize(), 0);
    EXPECT_TRUE(header.BrokenHeader());
    EXPECT_FALSE(header.ValidTag());
}

TEST(InternalID3v2TagHeader, InvalidTags)
{
    // Major version 5 is rejected, and so is a 2.3 header declaring size 0.
    EXPECT_FALSE(headerFrom(QByteArray("ID3") + bytes({ 5, 0, 0, 0, 0, 0, 10 }), 100).ValidTag());
    EXPECT_FALSE(headerFrom(QByteArray("ID3") + bytes({ 3, 0, 0, 0, 0, 0, 0 }), 100).ValidTag());
    // Without the ID3 marker there is no tag, and it takes no room on disc.
    const auto none = headerFrom("TAG", 100);
    EXPECT_FALSE(none.Exists());
    EXPECT_EQ(none.SizeOnDisc(), 0);
    // A header cut short in the middle of its size field is not trusted.
    EXPECT_FALSE(headerFrom(QByteArray("ID3") + bytes({ 3, 0, 0, 0 }), 7).ValidTag());
}

TEST(InternalID3v2TagHeader, FlagBits)
{
    const auto unsynchronised = headerFrom(QByteArray("ID3") + bytes({ 3, 0, 0x80, 0, 0, 0, 10 }), 100);
    EXPECT_TRUE(unsynchronised.Unsynchronisation());
    EXPECT_FALSE(unsynchronised.ExtendedHeader());
    EXPECT_FALSE(unsynchronised.Experimental());
    const auto extended = headerFrom(QByteArray("ID3") + bytes({ 3, 0, 0x40, 0, 0, 0, 10 }), 100);
    EXPECT_TRUE(extended.ExtendedHeader());
    EXPECT_FALSE(extended.Unsynchronisation());
}

TEST(InternalID3v2TagHeader, UpdateWritesAHeaderWithoutFlags)
{
    // Minor version 1 and flags 0xF0 are loaded, yet Update writes minor 0 and no flags. 300 is 2
    // × 128 + 44, hence the size bytes 2 and 0x2C.
    auto header = headerFrom(QByteArray("ID3") + bytes({ 3, 1, 0xF0, 0, 0, 0, 10 }), 100);
    header.Update(300, { tmSaveID3v24 });
    MemoryStream out;
    header.SaveToStream(out);
    EXPECT_EQ(out.bytes(), QByteArray("ID3") + bytes({ 4, 0, 0, 0, 0, 2, 0x2C }));

    // tmCompatible selects major version 3 with the same size.
    header.Update(300, { tmCompatible });
    MemoryStream out23;
    header.SaveToStream(out23);
    EXPECT_EQ(out23.bytes(), QByteArray("ID3") + bytes({ 3, 0, 0, 0, 0, 2, 0x2C }));
}

TEST(ID3v2FrameHeader, SizeIsPlainIn23AndSyncSafeIn24)
{
    // Size bytes 0 0 1 0 read as 256 when plain, but as 128 when each byte carries seven bits.
    const QByteArray raw = QByteArray("TIT2") + bytes({ 0, 0, 1, 0, 0, 0 });
    TID3v2FrameHeader header;
    MemoryStream plain(raw);
    header.LoadFromStream(plain, {});
    EXPECT_EQ(header.Key(), "TIT2");
    EXPECT_EQ(header.Size(), 256);
    MemoryStream syncSafe(raw);
    header.LoadFromStream(syncSafe, { tmTrueID3v24 });
    EXPECT_EQ(header.Size(), 128);
}

TEST(ID3v2FrameHeader, WrittenSizesReadBack)
{
    // The sizes straddle each seven-bit boundary (127/128, 16383/16384, 2097151/2097152), so a
    // slip in either encoding shows.
    for (const qint64 size : { 0, 1, 127, 128, 300, 16383, 16384, 2097151, 2097152 }) {
        const QByteArray data(size, 'x');
        for (const int version : { 3, 4 }) {
            MemoryStream stream(id3test::frame("TALB", data, version));
            TID3v2FrameHeader header;
            // The frame header bytes carry no version, so the reader learns it from the modes.
            header.LoadFromStream(stream, version == 4 ? TID3v2TagModes { tmTrueID3v24 } : TID3v2TagModes {});
            EXPECT_EQ(header.Size(), size) << "version " << version;
        }
    }
}

TEST(ID3v2FrameHeader, FlagsSitWhereEachVersionPutsThem)
{
    struct Case {
        quint8 status, format;
        TID3v2TagModes modes;
        bool fileAlter, compression, encryption, grouping, unsync, lengthIndicator;
    };
    // Version 2.4 puts file-alter preservation at 0x20 of the status byte, while 2.3 puts it at
    // 0x40. In the 2.4 format byte, 0x40 is grouping, 0x08 compression, 0x04 encryption, 0x02
    // unsynchronisation and 0x01 the data length indicator.
    const Case cases[] = {
        { 0x40, 0x03, { tmTrueID3v24 }, false, false, false, false, true, true },
        { 0x20, 0x4C, { tmTrueID3v24 }, true, true, true, true, false, false },
        { 0x40, 0x00, {}, true, false, false, false, false, false },
        // Version 2.3 keeps compression, encryption and grouping in the top three bits.
        { 0x00, 0x80, {}, false, true, false, false, false, false },
        { 0x00, 0x40, {}, false, false, true, false, false, false },
        { 0x00, 0x23, {}, false, false, false, true, false, false },
    };
    for (const Case& c : cases) {
        MemoryStream stream(QByteArray("TIT2") + bytes({ 0, 0, 0, 1, c.status, c.format }));
        TID3v2FrameHeader header;
        header.LoadFromStream(stream, c.modes);
        EXPECT_EQ(header.FileAlterPreservation(), c.fileAlter);
        EXPECT_EQ(header.Compression(), c.compression);
        EXPECT_EQ(header.Encryption(), c.encryption);
        EXPECT_EQ(header.GroupingIdentity(), c.grouping);
        EXPECT_EQ(header.Unsynchronization(), c.unsync);
        EXPECT_EQ(header.DataLengthIndicator(), c.lengthIndicator);
    }
}

TEST(ID3v2FrameHeader, PaddingAndFirstFourBytes)
{
    TID3v2FrameHeader header;
    MemoryStream zeros(QByteArray(10, '\0'));
    header.LoadFromStream(zeros, {});
    // Ten zero bytes read as padding, but a real id with zero size and flags does not.
    EXPECT_TRUE(header.IsPadding());

    MemoryStream empty(QByteArray("TIT2") + QByteArray(6, '\0'));
    header.LoadFromStream(empty, {});
    EXPECT_FALSE(header.IsPadding());

    // The four bytes of the size field are returned as text, TPE1 here, which exposes an id where
    // a size was expected.
    MemoryStream shifted(QByteArray("TIT2TPE1") + bytes({ 0, 0 }));
    header.LoadFromStream(shifted, {});
    EXPECT_EQ(header.FirstFourBytesAsString(), "TPE1");

    // A 2.2 header is six bytes: a three-letter id and a 24-bit big-endian size, so 0 1 2 gives
    // 256 + 2 = 258.
    TID3v22FrameHeader header22;
    MemoryStream zeros22(QByteArray(6, '\0'));
    header22.LoadFromStream(zeros22);
    EXPECT_TRUE(header22.IsPadding());
    MemoryStream tt2(QByteArray("TT2") + bytes({ 0, 1, 2 }));
    header22.LoadFromStream(tt2);
    EXPECT_EQ(header22.Key(), "TT2");
    EXPECT_EQ(header22.Size(), 258);
}

TEST(InternalID3v2ExtendedHeader, SkipsToTheFirstFrame)
{
    // 2.3: the size does not count its own four bytes.
    MemoryStream v23(ByteEncode::uint32BE(6) + QByteArray(6, '\0') + "TIT2");
    TInternalID3v2ExtendedHeader::Decode(v23, 3);
    // That is 4 size bytes plus the 6 bytes counted, so the stream stands at the first frame.
    EXPECT_EQ(v23.position(), 10);
    // 2.4: the sync-safe size counts the whole extended header.
    MemoryStream v24(ByteEncode::synchSafeUInt32(6) + QByteArray(2, '\0') + "TIT2");
    TInternalID3v2ExtendedHeader::Decode(v24, 4);
    // The counted 6 already include the size field itself.
    EXPECT_EQ(v24.position(), 6);
}
