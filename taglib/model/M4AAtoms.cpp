#include "taglib/model/M4AAtoms.h"

#include "foundation/AnsiCodePage.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/ParseStop.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <iterator>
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

// What a decoder makes of a sample entry, as the entry's configuration box says; 0 where it says
// nothing. The entry's own fields are what the container was told, often wrongly: 2 channels for
// mono AAC, the core rate of HE-AAC, 16 bits of a 16.16 rate that cannot hold 96,000.
struct DecoderOutput {
    quint32 channels = 0;
    quint32 sampleRate = 0;
    quint32 bits = 0;
};

// Reads a bit string most significant bit first; reads past the end give zeros and mark it.
class BitReader {
public:
    explicit BitReader(const ByteView& bytes)
        : FBytes(bytes)
    {
    }
    quint32 read(int count)
    {
        quint32 value = 0;
        for (int i = 0; i < count; ++i, ++FPosition) {
            const quint8 byte = FBytes.at(FPosition / 8);
            value = (value << 1) | ((byte >> (7 - FPosition % 8)) & 1);
        }
        return value;
    }
    qint64 left() const { return FBytes.size() * 8 - FPosition; }
    bool overrun() const { return left() < 0; }
    qint64 position() const { return FPosition; }
    void setPosition(qint64 APosition) { FPosition = APosition; }

private:
    ByteView FBytes;
    qint64 FPosition = 0;
};

constexpr quint32 AacSampleRates[]
    = { 96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350 };
constexpr quint32 AacObjectSbr = 5;
constexpr quint32 AacObjectPs = 29;
constexpr quint32 AacSyncExtension = 0x2B7;
constexpr quint32 AacPsSyncExtension = 0x548;
// A configuration is a few bytes (more only with a program configuration); the search for the sync
// word goes no further than this.
constexpr qint64 MaxAudioSpecificConfigBytes = 256;

quint32 aacObjectType(BitReader& bits)
{
    const quint32 type = bits.read(5);
    return type == 31 ? 32 + bits.read(6) : type;
}

// A frequency index, or the escape 15 and the rate itself; 0 for an index without a rate.
quint32 aacSampleRate(BitReader& bits)
{
    const quint32 index = bits.read(4);
    if (index == 15)
        return bits.read(24);
    return index < std::size(AacSampleRates) ? AacSampleRates[index] : 0;
}

// The AudioSpecificConfig of an "esds" body (version and flags first): what an AAC decoder puts
// out. SBR, announced by its own object type or by the sync extension after the core's
// configuration, doubles the rate; a mono stream with SBR comes out in stereo unless the
// configuration rules parametric stereo out, since parametric stereo may follow unannounced.
DecoderOutput outputOfEsds(const ByteView& esds)
{
    qint64 pos = 4;
    qint64 length = 0;
    if (!readDescriptor(esds, pos, 0x03, length))
        return {};
    const quint8 flags = esds.at(pos + 2);
    pos += 3;
    if (flags & 0x80)
        pos += 2;
    if (flags & 0x40)
        pos += 1 + esds.at(pos);
    if (flags & 0x20)
        pos += 2;
    if (!readDescriptor(esds, pos, 0x04, length))
        return {};
    pos += 13;
    if (!readDescriptor(esds, pos, 0x05, length) || !esds.has(pos, 2))
        return {};
    BitReader bits(esds.mid(pos, std::min({ length, esds.size() - pos, MaxAudioSpecificConfigBytes })));

    DecoderOutput output;
    const quint32 objectType = aacObjectType(bits);
    output.sampleRate = aacSampleRate(bits);
    const quint32 configuration = bits.read(4);
    if (bits.overrun())
        return {};
    bool sbr = false;
    // -1: the configuration does not say whether parametric stereo is there.
    int parametricStereo = -1;
    quint32 sbrRate = 0;
    if (objectType == AacObjectSbr || objectType == AacObjectPs) {
        sbr = true;
        if (objectType == AacObjectPs)
            parametricStereo = 1;
        sbrRate = aacSampleRate(bits);
    } else {
        // The sync word follows the core's own configuration, whose length depends on the core;
        // decoders search for it bit by bit.
        while (bits.left() >= 16) {
            const qint64 at = bits.position();
            if (bits.read(11) != AacSyncExtension) {
                bits.setPosition(at + 1);
                continue;
            }
            if (aacObjectType(bits) == AacObjectSbr && bits.read(1) == 1) {
                sbr = true;
                sbrRate = aacSampleRate(bits);
            }
            if (bits.left() >= 12 && bits.read(11) == AacPsSyncExtension)
                parametricStereo = int(bits.read(1));
            break;
        }
    }
    if (bits.overrun()) {
        sbr = false;
        parametricStereo = -1;
    }
    if (sbr && sbrRate != 0 && sbrRate != output.sampleRate)
        output.sampleRate = sbrRate;
    else
        sbr = false;

    if (configuration >= 1 && configuration <= 6)
        output.channels = configuration;
    else if (configuration == 7)
        output.channels = 8;
    if (output.channels == 1 && (parametricStereo == 1 || (sbr && parametricStereo != 0)))
        output.channels = 2;
    return output;
}

// The STREAMINFO block that starts a "dfLa" body (version and flags first): 20 bits of rate,
// 3 of channels less one, 5 of bits per sample less one.
DecoderOutput outputOfDfla(const ByteView& dfla)
{
    constexpr qint64 blockStart = 4;
    constexpr qint64 streamInfoBytes = 34;
    if ((dfla.at(blockStart) & 0x7F) != 0 || dfla.uint24BE(blockStart + 1) < streamInfoBytes
        || !dfla.has(blockStart + 4, streamInfoBytes))
        return {};
    BitReader bits(dfla.mid(blockStart + 4 + 10, 4));
    DecoderOutput output;
    output.sampleRate = bits.read(20);
    output.channels = bits.read(3) + 1;
    output.bits = bits.read(5) + 1;
    return output;
}

// The "alac" box inside an "alac" entry (version and flags first): the frame length, a version,
// the bit depth, three tuning bytes, the channels, then after three more fields the 32-bit rate.
DecoderOutput outputOfAlac(const ByteView& alac)
{
    if (!alac.has(4, 24))
        return {};
    DecoderOutput output;
    output.bits = alac.at(4 + 5);
    output.channels = alac.at(4 + 9);
    output.sampleRate = alac.uint32BE(4 + 20);
    return output;
}

// The box inside a sample entry that configures the entry's decoder, and how it is read.
struct DecoderConfigurationBox {
    const char* format;
    const char* box;
    DecoderOutput (*read)(const ByteView& body);
};

const DecoderConfigurationBox DecoderConfigurationBoxes[] = {
    { "mp4a", "esds", outputOfEsds },
    { "fLaC", "dfLa", outputOfDfla },
    { "alac", "alac", outputOfAlac },
};

// What the configuration box among an entry's children (from childStart on) says.
DecoderOutput outputOfChildren(const ByteView& entry, const QString& format, qint64 childStart)
{
    const auto kind = std::find_if(std::begin(DecoderConfigurationBoxes), std::end(DecoderConfigurationBoxes),
        [&format](const DecoderConfigurationBox& k) { return format == QLatin1String(k.format); });
    if (kind == std::end(DecoderConfigurationBoxes))
        return {};
    qint64 pos = childStart;
    while (entry.has(pos, 8)) {
        const qint64 size = entry.uint32BE(pos);
        if (size < 8 || size > entry.size() - pos)
            return {};
        if (entry.matches(pos + 4, kind->box))
            return kind->read(entry.mid(pos + 8, size - 8));
        pos += size;
    }
    return {};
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
            if (entry.Size >= 36 && entry.Size <= quint64(body.size() - pos)) {
                // Versions 1 and 2 of the sound entry carry 16 and 36 more bytes before the children.
                const qint64 childStart = 36 + (entry.EncoderVersion == 1 ? 16 : entry.EncoderVersion == 2 ? 36 : 0);
                const DecoderOutput output
                    = outputOfChildren(body.mid(pos, entry.Size), entry.DataFormat, childStart);
                if (output.channels != 0)
                    entry.AudioChannels = output.channels;
                if (output.sampleRate != 0)
                    entry.AudioSampleRate = output.sampleRate;
                if (output.bits != 0)
                    entry.AudioBitDepth = output.bits;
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
