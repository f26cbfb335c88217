#include "taglib/model/M4AAtoms.h"

#include "foundation/AnsiCodePage.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/ParseStop.h"

#include <QHash>
#include <QSet>

#include <cmath>
#include <limits>

namespace {


// The sample description of an audio track is a few hundred bytes; more is never read.
constexpr qint64 MaxSampleDescriptionBytes = 1024 * 1024;
// A chunk offset table larger than this is not read (it would be larger than any real file needs).
constexpr quint32 MaxChunkOffsetEntries = 1u << 22;

double fixedPoint16(const ByteView& bytes, qint64 offset)
{
    return double(bytes.uint16BE(offset)) + double(bytes.uint16BE(offset + 2)) / 65536.0;
}

// Reads an MPEG-4 descriptor header: a tag byte, then a length of up to four bytes of seven bits.
bool readDescriptor(const ByteView& bytes, qint64& pos, quint8 expectedTag, qint64& length)
{
    if (bytes.at(pos) != expectedTag || !bytes.has(pos, 2))
        return false;
    ++pos;
    length = 0;
    for (int i = 0; i < 4; ++i) {
        const quint8 b = bytes.at(pos++);
        length = (length << 7) | (b & 0x7F);
        if (!(b & 0x80))
            return true;
    }
    return true;
}

// The channel count of the AudioSpecificConfig inside an "esds" body (version and flags first),
// 0 when it cannot be read. The sample entry's own channel field says 2 for mono AAC as
// encoders write it; the decoder configuration is what players use.
quint32 channelsFromEsds(const ByteView& esds)
{
    qint64 pos = 4;
    qint64 length = 0;
    if (!readDescriptor(esds, pos, 0x03, length))
        return 0;
    const quint8 flags = esds.at(pos + 2);
    pos += 3;
    if (flags & 0x80)
        pos += 2;
    if (flags & 0x40)
        pos += 1 + esds.at(pos);
    if (flags & 0x20)
        pos += 2;
    if (!readDescriptor(esds, pos, 0x04, length))
        return 0;
    pos += 13;
    if (!readDescriptor(esds, pos, 0x05, length) || !esds.has(pos, 2))
        return 0;
    // Object type (5 bits, or 6 more after the escape 31), frequency index (4 bits, or 24 more
    // after the escape 15), then the channel configuration (4 bits).
    quint64 bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | esds.at(pos + i);
    int used = 5;
    if ((bits >> (64 - 5)) == 31)
        used += 6;
    const quint64 frequency = (bits >> (64 - used - 4)) & 0xF;
    used += 4;
    if (frequency == 15)
        used += 24;
    const quint32 configuration = quint32((bits >> (64 - used - 4)) & 0xF);
    if (configuration >= 1 && configuration <= 6)
        return configuration;
    return configuration == 7 ? 8 : 0;
}

// The channel count from the "esds" child of an "mp4a" entry, 0 when there is none.
quint32 channelsFromChildren(const ByteView& entry, qint64 childStart)
{
    qint64 pos = childStart;
    while (entry.has(pos, 8)) {
        const qint64 size = entry.uint32BE(pos);
        if (size < 8 || size > entry.size() - pos)
            return 0;
        if (entry.matches(pos + 4, "esds"))
            return channelsFromEsds(entry.mid(pos + 8, size - 8));
        pos += size;
    }
    return 0;
}

} // namespace

// Rounds to the nearest whole number, halves to even, clamped into 32 bits.
quint32 M4AAtoms::RoundToUInt32(double value)
{
    const double rounded = std::nearbyint(value);
    if (!(rounded > 0))
        return 0;
    if (rounded >= double(std::numeric_limits<quint32>::max()))
        return std::numeric_limits<quint32>::max();
    return quint32(rounded);
}

// ---- TM4AHelper

quint32 TM4AHelper::GetBytes(Stream& AStream, quint8 ACount)
{
    const QByteArray bytes = AStream.read(ACount);
    if (ACount < 1 || ACount > 4)
        return 0;
    quint32 value = 0;
    for (const char b : bytes)
        value = (value << 8) | quint8(b);
    return value;
}

double TM4AHelper::GetFP16(Stream& AStream)
{
    return fixedPoint16(ByteView(AStream.read(4)), 0);
}

QString TM4AHelper::GetString(Stream& AStream, int ACount)
{
    return ansiToUnicode(AStream.read(ACount));
}

QString TM4AHelper::GetStringUTF8(Stream& AStream, int ACount)
{
    return QString::fromUtf8(AStream.read(ACount));
}

void TM4AHelper::WriteBigEndian(Stream& AStream, qint32 ASize)
{
    AStream.write(ByteEncode::uint32BE(quint32(ASize)));
}

void TM4AHelper::WriteBigEndian16Bit(Stream& AStream, qint16 ASize)
{
    AStream.write(ByteEncode::uint16BE(quint16(ASize)));
}

void TM4AHelper::WriteByte(Stream& AStream, quint8 AValue)
{
    const char c = char(AValue);
    AStream.write(&c, 1);
}

void TM4AHelper::WriteString(Stream& AStream, const QString& AString)
{
    AStream.write(unicodeToAnsi(AString));
}

void TM4AHelper::WriteAtomHeader(Stream& AStream, const QString& AName, quint32 ASize)
{
    AStream.write(ByteEncode::uint32BE(ASize));
    AStream.write(AtomNameToBytes(AName));
}

quint32 TM4AHelper::ConvertCardinalToBigEndian(quint32 ACardinal)
{
    return ((ACardinal & 0xFFu) << 24) | ((ACardinal & 0xFF00u) << 8) | ((ACardinal >> 8) & 0xFF00u)
        | (ACardinal >> 24);
}

QString TM4AHelper::AtomNameFromBytes(const QByteArray& AType)
{
    return ansiToUnicode(AType);
}

QByteArray TM4AHelper::AtomNameToBytes(const QString& AName)
{
    QByteArray bytes = unicodeToAnsi(AName.left(4));
    while (bytes.size() < 4)
        bytes.append(' ');
    return bytes;
}

QString TM4AHelper::GetAtomName(const QString& AName)
{
    static const QHash<QString, QString> names = {
        { QStringLiteral("moov"), QStringLiteral("Movie resource atom") },
        { QStringLiteral("mvhd"), QStringLiteral("Movie header atom") },
        { QStringLiteral("trak"), QStringLiteral("Track atom") },
        { QStringLiteral("tkhd"), QStringLiteral("Track header atom") },
        { QStringLiteral("mdia"), QStringLiteral("Media atom") },
        { QStringLiteral("mdhd"), QStringLiteral("Media header atom") },
        { QStringLiteral("hdlr"), QStringLiteral("Handler reference atom") },
        { QStringLiteral("minf"), QStringLiteral("Media information atom") },
        { QStringLiteral("smhd"), QStringLiteral("Sound media info header atom") },
        { QStringLiteral("dinf"), QStringLiteral("Data information atom") },
        { QStringLiteral("dref"), QStringLiteral("Data refrence atom") },
        { QStringLiteral("stbl"), QStringLiteral("Sample table atom") },
        { QStringLiteral("stsd"), QStringLiteral("Sample description atom") },
        { QStringLiteral("stts"), QStringLiteral("Time-to-sample atom") },
        { QStringLiteral("stsz"), QStringLiteral("Sample size atom") },
        { QStringLiteral("stsc"), QStringLiteral("Sample-to-chunk atom") },
        { QStringLiteral("stco"), QStringLiteral("Chunk offset atom") },
        { QStringLiteral("udta"), QStringLiteral("User defined data atom") },
        { QStringLiteral("meta"), QStringLiteral("Meta data atom") },
    };
    return names.value(AName, QStringLiteral("<Unknown>"));
}

bool TM4AHelper::IsContainerAtom(const QString& AName)
{
    static const QSet<QString> names = { "moov", "trak", "mdia", "udta", "minf", "dinf", "stbl" };
    return names.contains(AName);
}

bool TM4AHelper::IsKnownAtom(const QString& AName)
{
    static const QSet<QString> names
        = { "moov", "mvhd", "trak", "tkhd", "mdia", "minf", "dinf", "udta", "stbl", "meta" };
    return names.contains(AName);
}

bool TM4AHelper::IsTextAtom(const QString& AName)
{
    static const QSet<QString> names = { u"\u00A9nam"_qs, "muar", "tit3", "alba", "aART", "remx", "feat",
        "soal", "also", "soar", "arso", "sonm", "tiso", "biog", "orfn", "pref", "situ", "stud", "temp", "otit",
        "mlng", "pose", "sutr", "rely", "astt", "oyer", "agui", "tmed", "curl", "owne", "pron", "purl", "tipl",
        "tmcl", "soaa", u"\u00A9cpy"_qs, u"\u00A9day"_qs, u"\u00A9ART"_qs, u"\u00A9gen"_qs, "labl",
        u"\u00A9alb"_qs, u"\u00A9cmt"_qs, u"\u00A9too"_qs, u"\u00A9wrt"_qs, "furl", "aurl", "surl", "rurl",
        "burl", "orch", "cond", "lyrt", "olyr", "rnam", u"\u00A9ope"_qs, u"\u00A9url"_qs, u"\u00A9enc"_qs,
        "mood", "ISRC", "cat#", u"\u00A9grp"_qs, u"\u00A9lyr"_qs, "tkey", "puid", "vcf1", "vcf2", "vcf3",
        "vcf4", "vcf5", "v2ra" };
    return names.contains(AName);
}

bool TM4AHelper::IsTrackAtom(const QString& AName)
{
    return AName == QLatin1String("trkn") || AName == QLatin1String("disk");
}

bool TM4AHelper::IsInteger16Atom(const QString& AName)
{
    static const QSet<QString> names = { "gnre", "obsc", "rtyp", "qual", "tmpo", "rati" };
    return names.contains(AName);
}

bool TM4AHelper::IsBooleanAtom(const QString& AName)
{
    return AName == QLatin1String("cpil");
}

bool TM4AHelper::IsPictureAtom(const QString& AName)
{
    return AName == QLatin1String("covr");
}

bool TM4AHelper::IsCustomAtom(const QString& AName)
{
    return AName == QLatin1String("----");
}

quint32 TM4AHelper::GetFlagsForTextAtom(const QString& AName)
{
    if (AName.startsWith(QChar(0x00A9)) || AName.compare(QLatin1String("aArt"), Qt::CaseInsensitive) == 0)
        return 1;
    return 0;
}

quint32 TM4AHelper::GetFlagsForInt16Atom(const QString& AName)
{
    return AName == QLatin1String("tmpo") ? 21 : 0;
}

// ---- TM4AAtom and its kinds

TM4AAtom::TM4AAtom(const QString& AKey, bool AExists)
    : Key(AKey)
    , FExists(AExists)
{
}

TM4AAtom::~TM4AAtom() = default;

bool TM4AAtom::LoadFromStream(Stream& AStream)
{
    Offset = AStream.position();
    HeaderSize = 8;
    const ByteView header(AStream.read(8));
    Size = header.uint32BE(0);
    Name = TM4AHelper::AtomNameFromBytes(header.bytes(4, 4));
    if (header.size() < 8)
        return false;
    if (Size == 1) {
        // The size did not fit 32 bits and follows the type.
        const ByteView large(AStream.read(8));
        if (large.size() < 8)
            return false;
        Size = large.uint64BE(0);
        HeaderSize = 16;
    }
    return true;
}

qint64 TM4AAtom::EndOffset() const
{
    const quint64 room = quint64(std::numeric_limits<qint64>::max() - Offset);
    return Size > room ? std::numeric_limits<qint64>::max() : Offset + qint64(Size);
}

TChunkOffset* TM4ASTCOAtom::GetChunkOffset(int Index)
{
    if (Index < 0 || Index >= EntryCount())
        return nullptr;
    return &FEntries[std::size_t(Index)];
}

bool TM4ASTCOAtom::LoadFromStream(Stream& AStream)
{
    Offset = AStream.position();
    FEntries.clear();
    FComplete = false;
    const ByteView head(AStream.read(8));
    Version = head.at(0);
    Flags = head.uint24BE(1);
    const quint32 claimed = head.uint32BE(4);
    NumberOfEntries = 0;
    const qint64 width = Is64Bit() ? 8 : 4;
    if (head.size() < 8) {
        Size = 16;
        return false;
    }
    if (claimed > MaxChunkOffsetEntries) {
        ParseStopped("MP4", QStringLiteral("chunk offset table of %1 entries not read").arg(claimed));
        Size = 16;
        return false;
    }
    // Entries are read only as far as the atom and the stream reach.
    const quint64 bodyStart = quint64(HeaderSize) + 8;
    const qint64 room = Size > bodyStart ? qint64(std::min<quint64>(Size - bodyStart, quint64(AStream.remaining())))
                                         : 0;
    const qint64 count = std::min<qint64>(claimed, room / width);
    const ByteView entries(AStream.read(count * width));
    FEntries.resize(std::size_t(entries.size() / width));
    for (std::size_t i = 0; i < FEntries.size(); ++i) {
        const qint64 at = qint64(i) * width;
        FEntries[i].Offset = Is64Bit() ? entries.uint64BE(at) : entries.uint32BE(at);
    }
    NumberOfEntries = quint32(FEntries.size());
    FComplete = NumberOfEntries == claimed;
    Size = quint64(NumberOfEntries) * quint64(width) + 16;
    return true;
}

bool TM4ASTSDAtom::LoadFromStream(Stream& AStream)
{
    Offset = AStream.position();
    SampleDescriptionTable = TSampleDescriptionTable();
    const quint64 bodySize = Size > quint64(HeaderSize) ? Size - quint64(HeaderSize) : 0;
    const ByteView body(AStream.read(qint64(std::min<quint64>(bodySize, MaxSampleDescriptionBytes))));
    if (body.size() < 8)
        return false;
    Version = body.at(0);
    Flags = body.uint24BE(1);
    NumberOfEntries = body.uint32BE(4);
    qint64 pos = 8;
    for (quint32 i = 0; i < NumberOfEntries && body.has(pos, 8); ++i) {
        TSampleDescriptionTable entry;
        entry.Size = body.uint32BE(pos);
        entry.DataFormat = ansiToUnicode(body.bytes(pos + 4, 4));
        entry.ReferenceIndex = body.uint16BE(pos + 14);
        entry.EncoderVersion = body.uint16BE(pos + 16);
        entry.EncoderRevision = body.uint16BE(pos + 18);
        const QByteArray vendor = body.bytes(pos + 20, 4);
        entry.EncoderVendor = ansiToUnicode(vendor);
        if (vendor == QByteArray(4, '\0')) {
            entry.AudioChannels = body.uint16BE(pos + 24);
            entry.AudioBitDepth = body.uint16BE(pos + 26);
            entry.AudioCompressionID = body.uint16BE(pos + 28);
            entry.AudioPacketSize = body.uint16BE(pos + 30);
            entry.AudioSampleRate = M4AAtoms::RoundToUInt32(fixedPoint16(body, pos + 32));
            if (entry.DataFormat == QLatin1String("mp4a") && entry.Size >= 36 && entry.Size <= quint64(body.size() - pos)) {
                // Versions 1 and 2 of the sound entry carry 16 and 36 more bytes before the children.
                const qint64 childStart = 36 + (entry.EncoderVersion == 1 ? 16 : entry.EncoderVersion == 2 ? 36 : 0);
                if (const quint32 channels = channelsFromChildren(body.mid(pos, entry.Size), childStart))
                    entry.AudioChannels = channels;
            }
        }
        SampleDescriptionTable = entry;
        // The next entry starts where this one's size says; a size that cannot be right ends the list.
        if (entry.Size < 16 || entry.Size > quint64(body.size() - pos))
            break;
        pos += entry.Size;
    }
    return true;
}

bool TM4AMVHDAtom::LoadFromStream(Stream& AStream)
{
    Offset = AStream.position();
    const quint64 bodySize = Size > quint64(HeaderSize) ? Size - quint64(HeaderSize) : 0;
    const ByteView body(AStream.read(qint64(std::min<quint64>(bodySize, 36))));
    Version = body.at(0);
    Flags = body.uint24BE(1);
    bool ok = false;
    if (Version == 1) {
        CreationTime = body.uint64BE(4);
        ModifyTime = body.uint64BE(12);
        TimeScale = body.uint32BE(20);
        Duration = body.uint64BE(24, &ok);
        LanguageID = body.int16BE(32);
        Quality = body.int16BE(34);
    } else {
        CreationTime = body.uint32BE(4);
        ModifyTime = body.uint32BE(8);
        TimeScale = body.uint32BE(12);
        Duration = body.uint32BE(16, &ok);
        LanguageID = body.int16BE(20);
        Quality = body.int16BE(22);
    }
    return ok;
}
