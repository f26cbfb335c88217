/*
 * Reads and writes the 10-byte ID3v2 tag header, steps over the extended header, and reads the
 * frame headers of version 2.2 and of versions 2.3 and 2.4. It also finds where several tags
 * stored back to back end. Loads read at the stream's current position. A writer calls Update
 * before SaveToStream, so the header carries the new size and version.
 */
#include "taglib/tags/id3v2/InternalID3v2TagHeader.h"

#include "taglib/model/ByteView.h"
#include "taglib/model/Stream.h"

namespace {

// Bytes outside the view read as NUL. Written straight into the text: every frame header of every
// tag read makes two of these.
QString charsOf(const ByteView& bytes, qint64 offset, qint64 count)
{
    // QLatin1Char maps each byte 0 to 255 to the code point of the same value, so every byte gives
    // one character.
    QString text(count, Qt::Uninitialized);
    for (qint64 i = 0; i < count; ++i)
        text[i] = QLatin1Char(char(bytes.at(offset + i)));
    return text;
}

bool allZeroCharacters(const QString& key)
{
    // An empty key also passes; IsPadding checks the length first.
    for (QChar c : key) {
        if (c.unicode() != 0)
            return false;
    }
    return true;
}

} // namespace

void TInternalID3v2TagHeader::LoadFromStream(Stream& AStream)
{
    FBrokenHeader = false;
    const ByteView magic = AStream.read(3);
    // Without the magic the rest is not read, and version, flags and size keep their earlier
    // values.
    if (!magic.startsWith("ID3")) {
        FExists = false;
        return;
    }
    FExists = true;
    const ByteView rest = AStream.read(7);
    FMajorVersion = rest.at(0);
    FMinorVersion = rest.at(1);
    const quint8 flags = rest.at(2);
    // Bits 7 to 4 of the flags byte: unsynchronisation, extended header, experimental, footer.
    FUnsynchronisation = flags & 0x80;
    FExtendedHeader = flags & 0x40;
    FExperimental = flags & 0x20;
    FFooterPresent = flags & 0x10;
    // Sync-safe size in header bytes 6 to 9, seven bits per byte: 00 00 02 01 gives 2*128+1 = 257.
    const qint64 size = qint64(rest.synchSafeUInt32(3, nullptr, ByteView::TopBits::Unmasked));
    FTagSize = int(size);
    // Compared with the whole stream's size, not with what follows the header.
    if (size > AStream.size()) {
        FTagSize = 0;
        FBrokenHeader = true;
    }
}

void TInternalID3v2TagHeader::SaveToStream(Stream& AStream) const
{
    QByteArray bytes("ID3");
    bytes.append(char(FMajorVersion));
    bytes.append(char(FMinorVersion));
    quint8 flags = 0;
    if (FUnsynchronisation)
        flags |= 0x80;
    if (FExtendedHeader)
        flags |= 0x40;
    if (FExperimental)
        flags |= 0x20;
    if (FFooterPresent)
        flags |= 0x10;
    bytes.append(char(flags));
    // A negative size, as in a header never loaded, is written as 0.
    bytes.append(ByteEncode::synchSafeUInt32(quint32(qMax(FTagSize, 0))));
    AStream.write(bytes);
}

void TInternalID3v2TagHeader::Update(int ANewTagSize, TID3v2TagModes ATagModes)
{
    FTagSize = ANewTagSize;
    // Version 2.4 only when tmSaveID3v24 is set, else 2.3; the flags are cleared so the header
    // announces no extended header, footer or unsynchronisation.
    FMajorVersion = ATagModes.contains(tmSaveID3v24) ? 4 : 3;
    FMinorVersion = 0;
    FUnsynchronisation = false;
    FExtendedHeader = false;
    FExperimental = false;
    FFooterPresent = false;
}

int TInternalID3v2TagHeader::SizeOnDisc() const
{
    // A tag size of 1000 gives 1010; the 2.4 footer is added by EndOfStackedID3v2Tags.
    return FExists ? FTagSize + 10 : 0;
}

bool TInternalID3v2TagHeader::ValidTag() const
{
    // A missing magic, a version outside 2 to 4, a size of zero or less, or a size beyond the
    // stream all reject the tag.
    return FExists && FMajorVersion >= 2 && FMajorVersion <= 4 && FTagSize > 0 && !FBrokenHeader;
}

qint64 EndOfStackedID3v2Tags(Stream& AStream, qint64 AOffset)
{
    // Every valid tag moves on by at least eleven bytes; the count bounds the walk all the same.
    constexpr int maxStackedTags = 64;
    constexpr qint64 footerSize = 10;
    const qint64 fileSize = AStream.size();
    qint64 offset = AOffset;
    for (int n = 0; n < maxStackedTags && offset < fileSize; ++n) {
        AStream.setPosition(offset);
        TInternalID3v2TagHeader header;
        header.LoadFromStream(AStream);
        if (!header.ValidTag())
            break;
        // Example: a 2.4 tag at 0 of size 1000 with a footer spans 1020 bytes, so the next header
        // is sought at 1020.
        qint64 tagBytes = header.SizeOnDisc();
        if (header.MajorVersion() == 4 && header.FooterPresent())
            tagBytes += footerSize;
        // A tag reaching past the end stops the walk at its start, keeping the result inside the
        // stream.
        if (tagBytes > fileSize - offset)
            break;
        offset += tagBytes;
    }
    return offset;
}

void TInternalID3v2ExtendedHeader::Decode(Stream& AStream, quint8 AMajorVersion)
{
    const qint64 start = AStream.position();
    const ByteView length = AStream.read(4);
    if (AMajorVersion == 3) {
        // The 2.3 length leaves out its own four bytes: a length of 6 moves to start + 10.
        AStream.setPosition(start + 4 + qint64(length.uint32BE(0)));
    } else if (AMajorVersion == 4) {
        // The 2.4 length counts the whole extended header, its own four bytes included, so anything
        // shorter cannot be and is stepped over as four bytes.
        AStream.setPosition(start + qMax<qint64>(qint64(length.synchSafeUInt32(0, nullptr, ByteView::TopBits::Unmasked)), 4));
    } else {
        // Version 2.2 has no extended header; the same flag bit means compression there.
        AStream.setPosition(start);
    }
}

TID3v22FrameHeader::TID3v22FrameHeader(const QString& AKey) : FKey(AKey.toUpper()) { }

void TID3v22FrameHeader::Invalidate()
{
    FExist = false;
    FKey.clear();
    FSize = -1;
}

bool TID3v22FrameHeader::IsPadding() const
{
    // Padding reads as a key of three NUL characters with size 0; a key of any other length is
    // never padding.
    return FKey.size() == 3 && allZeroCharacters(FKey) && FSize == 0;
}

void TID3v22FrameHeader::LoadFromStream(Stream& AStream)
{
    const ByteView bytes = AStream.read(6);
    FKey = charsOf(bytes, 0, 3);
    // Three-byte big-endian size: 00 01 00 gives 256.
    FSize = bytes.uint24BE(3);
    FExist = true;
}

TID3v2FrameHeader::TID3v2FrameHeader(const QString& AKey) : FKey(AKey.toUpper()) { }

void TID3v2FrameHeader::Invalidate()
{
    FExist = false;
    FKey.clear();
    FSize = -1;
    FTagAlterPreservation = false;
    FFileAlterPreservation = false;
    FReadOnly = false;
    FCompression = false;
    FEncryption = false;
    FGroupingIdentity = false;
    FUnsynchronization = false;
    FDataLengthIndicator = false;
}

bool TID3v2FrameHeader::IsPadding() const
{
    return FKey.size() == 4 && allZeroCharacters(FKey) && FSize == 0;
}

void TID3v2FrameHeader::LoadFromStream(Stream& AStream, TID3v2TagModes ATagMode)
{
    const ByteView bytes = AStream.read(10);
    FKey = charsOf(bytes, 0, 4);
    // The version comes from the modes, not from the bytes, so the caller must set tmTrueID3v24
    // for 2.4 tags.
    const bool version24 = ATagMode.contains(tmTrueID3v24);
    FSize = version24 ? qint64(bytes.synchSafeUInt32(4, nullptr, ByteView::TopBits::Unmasked)) : qint64(bytes.uint32BE(4));
    FFirstFourBytesAsString = charsOf(bytes, 4, 4);
    const quint8 status = bytes.at(8);
    const quint8 format = bytes.at(9);
    if (version24) {
        // The 2.4 status flags sit one bit lower than in 2.3 and the format byte uses other bits,
        // hence two decodings.
        FTagAlterPreservation = status & 0x40;
        FFileAlterPreservation = status & 0x20;
        FReadOnly = status & 0x10;
        FGroupingIdentity = format & 0x40;
        FCompression = format & 0x08;
        FEncryption = format & 0x04;
        FUnsynchronization = format & 0x02;
        FDataLengthIndicator = format & 0x01;
    } else {
        // Version 2.3 knows no per-frame unsynchronisation or length indicator.
        FTagAlterPreservation = status & 0x80;
        FFileAlterPreservation = status & 0x40;
        FReadOnly = status & 0x20;
        FCompression = format & 0x80;
        FEncryption = format & 0x40;
        FGroupingIdentity = format & 0x20;
        FUnsynchronization = false;
        FDataLengthIndicator = false;
    }
    FExist = true;
}
