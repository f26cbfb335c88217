/*
 * Reads and rewrites the metadata held in an ASF file's header object. Reading loads the whole
 * header and walks its objects, including those inside the Header Extension. It turns the four
 * description and metadata objects into one AsfAttribute list, adds a derived duration and
 * bitrate, and drops exact repeats. Writing places each stored attribute into one of those objects
 * and copies the other objects unchanged. It patches the file size in File Properties and copies
 * the file's remainder after the new header.
 */
#include "taglib/tags/wma/ASFAttributeFile.h"

#include "foundation/FileRewrite.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/Stream.h"

#include <QHash>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <array>
#include <limits>

namespace {

constexpr AsfGuid StreamBitratePropertiesObject { "7BF875CE-468D-11D1-8D82-006097C9A2B2" };
constexpr AsfGuid ContentDescriptionObject { "75B22633-668E-11CF-A6D9-00AA0062CE6C" };
constexpr AsfGuid ExtendedContentDescriptionObject { "D2D0A440-E307-11D2-97F0-00A0C95EA850" };
constexpr AsfGuid HeaderExtensionObject { "5FBF03B5-A92E-11CF-8EE3-00C00C205365" };
constexpr AsfGuid HeaderExtensionReserved { "ABD3D211-A9BA-11CF-8EE6-00C00C205365" };
constexpr AsfGuid MetadataObject { "C5F8CBEA-5BAF-4877-8467-AA8C44FA4CCA" };
constexpr AsfGuid MetadataLibraryObject { "44231C94-9498-49D1-A141-1D134E457054" };

// The header object holds a 24-byte GUID and size, a 4-byte object count and two more bytes, so
// its children start at byte 30.
constexpr qint64 HeaderObjectSize = 30;
// Every object starts with a 16-byte GUID and an 8-byte little-endian size that includes these 24
// bytes.
constexpr qint64 ObjectHeaderSize = 24;
// The data of a Header Extension follows its object header, a 16-byte GUID, a 2-byte field and a
// 4-byte data size: 24 + 22 = 46.
constexpr qint64 HeaderExtensionDataStart = ObjectHeaderSize + 22;
// This is the largest value a 16-bit length field can hold. Names and values longer than this
// cannot go into an object that measures them with such a field.
constexpr quint32 MaxWordLength = 0xFFFF;

// The five fixed texts of the Content Description object, in their order there.
const std::array<QString, 5> ContentDescriptionNames = { QStringLiteral("Title"), QStringLiteral("Author"),
    QStringLiteral("Copyright"), QStringLiteral("Description"), QStringLiteral("Rating") };

// Records where an object starts in the header bytes and its stored size, including its own
// 24-byte header.
struct AsfObject {
    qint64 offset = 0;
    qint64 size = 0;

    bool is(const AsfGuid& AGuid, const ByteView& ABytes) const { return AGuid.isAt(ABytes, offset); }
};

// The objects from AStart to AEnd of the bytes. The walk stops at an object smaller than its own
// header or one that reaches past AEnd; the answer says whether it reached AEnd cleanly.
bool walkObjects(const ByteView& ABytes, qint64 AStart, qint64 AEnd, QList<AsfObject>& AObjects)
{
    qint64 position = AStart;
    while (position < AEnd) {
        // Fewer than 24 bytes left cannot hold the next object's GUID and size.
        if (AEnd - position < ObjectHeaderSize)
            return false;
        const quint64 size = ABytes.uint64LE(position + 16);
        // A size of zero would never advance the position, and a size past AEnd would point
        // outside the range.
        if (size < quint64(ObjectHeaderSize) || size > quint64(AEnd - position))
            return false;
        AObjects.append({ position, qint64(size) });
        position += qint64(size);
    }
    return true;
}

QString utf16Text(const ByteView& ABytes, qint64 AOffset, qint64 ALength)
{
    const QByteArrayView bytes = ABytes.view(AOffset, ALength);
    // The zeros that end the text are left out before the text is made rather than chopped after.
    qsizetype units = bytes.size() / 2;
    // For example, the bytes 41 00 42 00 00 00 give three units, and dropping the zero unit leaves
    // "AB". An odd last byte is ignored by the halving.
    while (units > 0 && bytes[2 * units - 2] == 0 && bytes[2 * units - 1] == 0)
        --units;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()), units);
}

QByteArray utf16Bytes(const QString& AText, bool ATerminated = true)
{
    // The units are copied in host byte order, and the ending zero takes two bytes.
    QByteArray bytes(reinterpret_cast<const char*>(AText.utf16()), AText.size() * 2);
    if (ATerminated)
        bytes.append(2, '\0');
    return bytes;
}

// A UTF-16 text ended by a zero unit, starting at AOffset; AOffset moves past the zero. False
// when there is no zero before AEnd.
bool terminatedText(const ByteView& ABytes, qint64& AOffset, qint64 AEnd, QString& AText)
{
    // Steps by whole units from AOffset, so a zero byte pair that straddles two units is not taken
    // as the end.
    for (qint64 at = AOffset; AEnd - at >= 2; at += 2) {
        if (ABytes.uint16LE(at) == 0) {
            AText = utf16Text(ABytes, AOffset, at - AOffset);
            AOffset = at + 2;
            return true;
        }
    }
    return false;
}

// The number in the first AWidth bytes of the value, or in as many as it has.
quint64 littleEndian(const QByteArrayView& AValue, int AWidth)
{
    quint64 value = 0;
    // Builds the value from the highest byte down, so the bytes 34 12 at width 2 give 0x1234. A
    // shorter value uses only the bytes it has.
    for (int i = int(std::min<qsizetype>(AWidth, AValue.size())) - 1; i >= 0; --i)
        value = (value << 8) | quint8(AValue[i]);
    return value;
}

QByteArray littleEndianBytes(quint64 AValue, int AWidth)
{
    QByteArray bytes;
    // Writes the lowest byte first and drops bits past AWidth, so 0x12345 at width 2 gives 45 23.
    for (int i = 0; i < AWidth; ++i)
        bytes.append(char((AValue >> (8 * i)) & 0xFF));
    return bytes;
}

// The type numbers on disc: 0 text, 1 bytes, 2 Boolean, 3 DWORD, 4 QWORD, 5 WORD, 6 GUID.
bool typeFromDisc(quint16 ACode, AsfDataType& AType)
{
    static constexpr std::array<AsfDataType, 7> Types = { AsfDataType::String, AsfDataType::Binary,
        AsfDataType::Bool, AsfDataType::DWord, AsfDataType::QWord, AsfDataType::Word, AsfDataType::Guid };
    // Codes of 7 and above are unknown, and the readers skip such records.
    if (ACode >= Types.size())
        return false;
    AType = Types[ACode];
    return true;
}

quint16 typeToDisc(AsfDataType AType)
{
    switch (AType) {
    case AsfDataType::String:
        return 0;
    case AsfDataType::Binary:
        return 1;
    case AsfDataType::Bool:
        return 2;
    case AsfDataType::DWord:
        return 3;
    case AsfDataType::QWord:
        return 4;
    case AsfDataType::Word:
        return 5;
    case AsfDataType::Guid:
        return 6;
    }
    // Reached only for a value outside the seven types, which is then written with the code for
    // bytes.
    return 1;
}

// The value is the ALength bytes at AOffset, which the caller has checked lie inside the bytes. A
// Boolean takes four bytes in the Extended Content Description object and two in the others.
void decodeValue(AsfAttribute& AAttribute, const ByteView& ABytes, qint64 AOffset, qint64 ALength)
{
    const QByteArrayView value = ABytes.view(AOffset, ALength);
    switch (AAttribute.type) {
    case AsfDataType::String:
        AAttribute.string = utf16Text(ABytes, AOffset, ALength);
        break;
    case AsfDataType::Binary:
    case AsfDataType::Guid:
        AAttribute.bytes = value.toByteArray();
        break;
    case AsfDataType::Bool:
        // Reading at most four bytes covers both the four-byte and the two-byte form, and any
        // nonzero value becomes 1.
        AAttribute.number = littleEndian(value, 4) != 0 ? 1 : 0;
        break;
    case AsfDataType::DWord:
        AAttribute.number = littleEndian(value, 4);
        break;
    case AsfDataType::QWord:
        AAttribute.number = littleEndian(value, 8);
        break;
    case AsfDataType::Word:
        AAttribute.number = littleEndian(value, 2);
        break;
    }
}

QByteArray encodeValue(const AsfAttribute& AAttribute, bool AExtendedContent)
{
    switch (AAttribute.type) {
    case AsfDataType::String:
        return utf16Bytes(AAttribute.string);
    case AsfDataType::Binary:
        return AAttribute.bytes;
    case AsfDataType::Guid:
        // A GUID always takes 16 bytes: shorter data is padded with zeros and longer data is cut.
        return AAttribute.bytes.leftJustified(16, '\0', true);
    case AsfDataType::Bool:
        return littleEndianBytes(AAttribute.number != 0 ? 1 : 0, AExtendedContent ? 4 : 2);
    case AsfDataType::DWord:
        return littleEndianBytes(AAttribute.number, 4);
    case AsfDataType::QWord:
        return littleEndianBytes(AAttribute.number, 8);
    case AsfDataType::Word:
        return littleEndianBytes(AAttribute.number, 2);
    }
    return QByteArray();
}

QByteArray object(const AsfGuid& AGuid, const QByteArray& AData)
{
    // Puts the GUID and the total size in front of AData, so 10 data bytes give a size of 34.
    return AGuid.bytes().toByteArray() + ByteEncode::uint64LE(quint64(ObjectHeaderSize + AData.size()))
        + AData;
}

// ---- reading ----

// Equal for two attributes of one name (ignoring case), type, value, stream and language.
bool sameAttribute(const AsfAttribute& A, const AsfAttribute& B)
{
    // The name lengths are compared before both names are lowered, which rules out most differing
    // names cheaply.
    return A.type == B.type && A.number == B.number && A.stream == B.stream && A.language == B.language
        && A.derived == B.derived && A.string == B.string && A.bytes == B.bytes && A.name.size() == B.name.size()
        && A.name.toLower() == B.name.toLower();
}

// Agrees for attributes sameAttribute takes for one; made without copying anything, as every
// attribute of every file read gets one.
size_t attributeHash(const AsfAttribute& A)
{
    // Only the name's length enters the hash, not its text, so names that differ only in case
    // share a key, as sameAttribute needs.
    return qHashMulti(0, int(A.type), A.number, A.stream, A.language, A.derived, A.string, A.bytes, A.name.size());
}

bool full(const QList<AsfAttribute>& AList)
{
    // The readers stop adding records once the list reaches the cap, whatever objects remain
    // unread.
    return AList.size() >= AsfAttributeFile::MaxAttributeCount;
}

void readContentDescription(const ByteView& ABytes, const AsfObject& AObject, QList<AsfAttribute>& AList)
{
    const qint64 end = AObject.offset + AObject.size;
    // Five 16-bit lengths follow the object header, so the texts begin 10 bytes later, in the
    // order of ContentDescriptionNames.
    qint64 position = AObject.offset + ObjectHeaderSize + 10;
    for (int i = 0; i < 5; ++i) {
        const qint64 length = ABytes.uint16LE(AObject.offset + ObjectHeaderSize + 2 * i);
        // A length that runs past the object ends the read but keeps the texts already taken.
        if (position > end || length > end - position)
            return;
        const QString text = utf16Text(ABytes, position, length);
        position += length;
        // An empty slot adds no attribute, so an empty Title gives no Title at all.
        if (!text.isEmpty())
            AList.append(AsfAttribute::fromString(ContentDescriptionNames[i], text));
    }
}

void readExtendedContentDescription(
    const ByteView& ABytes, const AsfObject& AObject, QList<AsfAttribute>& AList)
{
    const qint64 end = AObject.offset + AObject.size;
    // Each record holds a name length, the name, a type and a value length (all 16-bit), then the
    // value.
    const int count = ABytes.uint16LE(AObject.offset + ObjectHeaderSize);
    qint64 position = AObject.offset + ObjectHeaderSize + 2;
    for (int i = 0; i < count && !full(AList); ++i) {
        if (end - position < 2)
            return;
        const qint64 nameLength = ABytes.uint16LE(position);
        // The name and its type and value-length fields must fit before any of them is read.
        if (end - position - 2 < nameLength + 4)
            return;
        const QString name = utf16Text(ABytes, position + 2, nameLength);
        const quint16 type = ABytes.uint16LE(position + 2 + nameLength);
        const qint64 valueLength = ABytes.uint16LE(position + 4 + nameLength);
        const qint64 valueStart = position + 6 + nameLength;
        if (end - valueStart < valueLength)
            return;
        AsfAttribute attribute;
        attribute.name = name;
        // Records of an unknown type or of the GUID type are skipped, but the position still moves
        // past them.
        if (typeFromDisc(type, attribute.type) && attribute.type != AsfDataType::Guid) {
            decodeValue(attribute, ABytes, valueStart, valueLength);
            AList.append(std::move(attribute));
        }
        position = valueStart + valueLength;
    }
}

// The Metadata and the Metadata Library objects share one record layout.
void readMetadataRecords(const ByteView& ABytes, const AsfObject& AObject, QList<AsfAttribute>& AList)
{
    const qint64 end = AObject.offset + AObject.size;
    const int count = ABytes.uint16LE(AObject.offset + ObjectHeaderSize);
    qint64 position = AObject.offset + ObjectHeaderSize + 2;
    for (int i = 0; i < count && !full(AList); ++i) {
        // Each record starts with 12 bytes of fixed fields: the language, stream, name length and
        // type (16-bit each), then a 32-bit value length.
        if (end - position < 12)
            return;
        AsfAttribute attribute;
        attribute.language = ABytes.uint16LE(position);
        attribute.stream = ABytes.uint16LE(position + 2);
        const qint64 nameLength = ABytes.uint16LE(position + 4);
        const quint16 type = ABytes.uint16LE(position + 6);
        const qint64 valueLength = ABytes.uint32LE(position + 8);
        const qint64 nameStart = position + 12;
        // Both the name and the value must end inside the object; otherwise reading of this object
        // stops.
        if (end - nameStart < nameLength || end - nameStart - nameLength < valueLength)
            return;
        attribute.name = utf16Text(ABytes, nameStart, nameLength);
        // Unlike in the Extended Content Description, GUID values are kept here.
        if (typeFromDisc(type, attribute.type)) {
            decodeValue(attribute, ABytes, nameStart + nameLength, valueLength);
            AList.append(std::move(attribute));
        }
        position = nameStart + nameLength + valueLength;
    }
}

// What Windows Media reports of every file besides its stored attributes.
void addDerived(const ByteView& ABytes, const QList<AsfObject>& AObjects, QList<AsfAttribute>& AList)
{
    quint64 streamBitrates = 0;
    quint64 audioBitrate = 0;
    for (const AsfObject& object : AObjects) {
        const qint64 data = object.offset + ObjectHeaderSize;
        // The object must reach 80 data bytes so that the play duration at 40 and the preroll at
        // 56 can be read.
        if (object.is(AsfGuids::FilePropertiesObject, ABytes) && object.size >= ObjectHeaderSize + 80) {
            const quint64 play = ABytes.uint64LE(data + 40);
            const quint64 preroll = ABytes.uint64LE(data + 56);
            AsfAttribute duration;
            duration.name = QStringLiteral("Duration");
            duration.type = AsfDataType::QWord;
            // 100-ns units; a preroll beyond the play time leaves nothing rather than wrapping.
            const quint64 prerollUnits = preroll > std::numeric_limits<quint64>::max() / 10000
                ? std::numeric_limits<quint64>::max()
                : preroll * 10000;
            // For example, a play time of 50,000,000 (five seconds) with a preroll of 3000 gives
            // 50,000,000 − 30,000,000 = 20,000,000, which is two seconds.
            duration.number = play > prerollUnits ? play - prerollUnits : 0;
            duration.derived = true;
            AList.append(std::move(duration));
        } else if (object.is(StreamBitratePropertiesObject, ABytes) && object.size >= ObjectHeaderSize + 2) {
            // Six bytes a record: flags (the stream number) and the average bit rate.
            const qint64 fits = (object.size - ObjectHeaderSize - 2) / 6;
            const qint64 count = std::min<qint64>(ABytes.uint16LE(data), fits);
            for (qint64 i = 0; i < count; ++i)
                streamBitrates += ABytes.uint32LE(data + 2 + 6 * i + 2);
        } else if (object.is(AsfGuids::StreamPropertiesObject, ABytes) && object.size >= ObjectHeaderSize + 66
            && AsfGuids::AudioMedia.isAt(ABytes, data)) {
            // The average bytes per second of the stream's wave format.
            audioBitrate = quint64(ABytes.uint32LE(data + 62)) * 8;
        }
    }
    // The summed stream bit rates win when present. Otherwise the audio stream's rate is used, and
    // the last audio stream seen sets it.
    const quint64 bitrate = streamBitrates > 0 ? streamBitrates : audioBitrate;
    if (bitrate > 0) {
        AsfAttribute attribute;
        attribute.name = QStringLiteral("Bitrate");
        attribute.type = AsfDataType::DWord;
        // Clamped to 32 bits, since the attribute is a DWORD.
        attribute.number = std::min<quint64>(bitrate, std::numeric_limits<quint32>::max());
        attribute.derived = true;
        AList.append(std::move(attribute));
    }
}

struct AsfHeader {
    QByteArray bytes;
    QList<AsfObject> objects;
    bool whole = false; // every object fits the header
};

AsfHeader readHeader(Stream& AFile, const QString& AFilename)
{
    // The first 30 bytes are read only to check the GUID and the size; then the whole header is
    // read again from the start.
    AFile.setPosition(0);
    const ByteView start(AFile.read(HeaderObjectSize));
    if (start.size() < HeaderObjectSize || !AsfGuids::HeaderObject.isAt(start, 0))
        throw EAsfFileError(QStringLiteral("Not an ASF file: %1").arg(AFilename));
    const quint64 size = start.uint64LE(16);
    // The size must cover the 30 fixed bytes, fit in the file and stay within MaxHeaderSize, which
    // bounds the single read that follows.
    if (size < quint64(HeaderObjectSize) || size > quint64(AFile.size())
        || size > quint64(AsfAttributeFile::MaxHeaderSize))
        throw EAsfFileError(QStringLiteral("The ASF header of %1 has an impossible size").arg(AFilename));
    AsfHeader header;
    AFile.setPosition(0);
    header.bytes = AFile.read(qint64(size));
    if (header.bytes.size() != qint64(size))
        throw EAsfFileError(QStringLiteral("Cannot read the ASF header of %1").arg(AFilename));
    // Reading uses whatever objects were walked before a bad one, while write refuses to proceed
    // when whole is false.
    header.whole = walkObjects(ByteView(header.bytes), HeaderObjectSize, qint64(size), header.objects);
    return header;
}

// The inner objects of a Header Extension object; false when they do not fit it.
bool extensionObjects(const ByteView& ABytes, const AsfObject& AObject, QList<AsfObject>& AInner)
{
    // Too small to hold the reserved fields and the data size.
    if (AObject.size < HeaderExtensionDataStart)
        return false;
    const qint64 dataSize = ABytes.uint32LE(AObject.offset + ObjectHeaderSize + 18);
    const qint64 start = AObject.offset + HeaderExtensionDataStart;
    // The stated data size must fit in the rest of the object: an object of 100 bytes leaves room
    // for 54.
    if (dataSize > AObject.size - HeaderExtensionDataStart)
        return false;
    return walkObjects(ABytes, start, start + dataSize, AInner);
}

// ---- writing ----

struct Placement {
    // Holds one slot per fixed text, in the order of ContentDescriptionNames, with null meaning no
    // value.
    std::array<const AsfAttribute*, 5> contentDescription {};
    // Holds pointers into the list given to place, which stay valid only while that list is
    // unchanged.
    QList<const AsfAttribute*> extendedContent;
    QList<const AsfAttribute*> metadata;
    QList<const AsfAttribute*> library;
};

// Where each stored attribute goes: the five fixed texts to the Content Description object, the
// first value of every other name to the Extended Content Description object when it fits there,
// values for one stream to the Metadata object and everything else (further values of a name,
// languages, GUIDs, values over 64 KiB) to the Metadata Library object.
Placement place(const QList<AsfAttribute>& AAttributes)
{
    Placement placement;
    QSet<QString> extendedNames;
    for (const AsfAttribute& attribute : AAttributes) {
        if (attribute.derived)
            continue;
        // Only values with no stream and no language may go to the two description objects.
        const bool wholeFile = attribute.stream == 0 && attribute.language == 0;
        // The name is stored with its ending zero unit at two bytes per unit, so "Title" takes 12
        // bytes.
        const qint64 nameBytes = (attribute.name.size() + 1) * 2;
        if (nameBytes > MaxWordLength)
            continue; // no object can hold such a name
        // Measured with the four-byte Boolean, since the 16-bit value length of the description
        // objects is what limits these values.
        const qint64 valueBytes = encodeValue(attribute, true).size();
        if (wholeFile && attribute.type == AsfDataType::String) {
            const auto* fixed
                = std::find(ContentDescriptionNames.begin(), ContentDescriptionNames.end(), attribute.name);
            if (fixed != ContentDescriptionNames.end()) {
                const auto slot = std::size_t(fixed - ContentDescriptionNames.begin());
                // Only the first value of a fixed name that fits takes the slot. Its name is then
                // marked, so any further value of it goes to Metadata or the library rather than
                // the Extended Content Description.
                if (!placement.contentDescription[slot] && valueBytes <= MaxWordLength) {
                    placement.contentDescription[slot] = &attribute;
                    extendedNames.insert(attribute.name);
                    continue;
                }
            }
        }
        if (wholeFile && attribute.type != AsfDataType::Guid && valueBytes <= MaxWordLength
            && !extendedNames.contains(attribute.name)) {
            placement.extendedContent.append(&attribute);
            extendedNames.insert(attribute.name);
        } else if (attribute.stream != 0 && attribute.language == 0 && attribute.type != AsfDataType::Guid
            && valueBytes <= MaxWordLength) {
            placement.metadata.append(&attribute);
        } else {
            placement.library.append(&attribute);
        }
    }
    return placement;
}

QByteArray contentDescription(const std::array<const AsfAttribute*, 5>& AFixed)
{
    // With no fixed text at all, the object is left out.
    if (std::all_of(AFixed.begin(), AFixed.end(), [](const AsfAttribute* a) { return a == nullptr; }))
        return QByteArray();
    QByteArray lengths;
    QByteArray texts;
    for (const AsfAttribute* attribute : AFixed) {
        // An empty slot still writes a zero length, so that the five lengths keep their order.
        const QByteArray text = attribute ? utf16Bytes(attribute->string) : QByteArray();
        lengths += ByteEncode::uint16LE(quint16(text.size()));
        texts += text;
    }
    return object(ContentDescriptionObject, lengths + texts);
}

QByteArray extendedContentDescription(const QList<const AsfAttribute*>& AList)
{
    if (AList.isEmpty())
        return QByteArray();
    QByteArray data = ByteEncode::uint16LE(quint16(AList.size()));
    for (const AsfAttribute* attribute : AList) {
        const QByteArray name = utf16Bytes(attribute->name);
        const QByteArray value = encodeValue(*attribute, true);
        // The name length includes the ending zero unit that utf16Bytes adds.
        data += ByteEncode::uint16LE(quint16(name.size())) + name
            + ByteEncode::uint16LE(typeToDisc(attribute->type)) + ByteEncode::uint16LE(quint16(value.size()))
            + value;
    }
    return object(ExtendedContentDescriptionObject, data);
}

QByteArray metadataRecords(const AsfGuid& AGuid, const QList<const AsfAttribute*>& AList)
{
    QByteArray data;
    int count = 0;
    for (const AsfAttribute* attribute : AList) {
        const QByteArray name = utf16Bytes(attribute->name);
        // Booleans take two bytes in these objects.
        const QByteArray value = encodeValue(*attribute, false);
        // The record count is a 16-bit field and each value length a 32-bit one. Going past either
        // throws before the file is touched.
        if (count == int(MaxWordLength) || value.size() > qint64(std::numeric_limits<quint32>::max()))
            throw EAsfFileError(QStringLiteral("Too many or too large ASF attributes"));
        data += ByteEncode::uint16LE(attribute->language) + ByteEncode::uint16LE(attribute->stream)
            + ByteEncode::uint16LE(quint16(name.size())) + ByteEncode::uint16LE(typeToDisc(attribute->type))
            + ByteEncode::uint32LE(quint32(value.size())) + name + value;
        ++count;
    }
    // An empty list yields no object, so write never adds an empty Metadata or Metadata Library
    // object.
    return count == 0 ? QByteArray() : object(AGuid, ByteEncode::uint16LE(quint16(count)) + data);
}

QByteArray headerExtension(const QByteArray& AReserved, const QByteArray& AInner)
{
    // AReserved is the 18 bytes before the data size, either copied from the old object or built
    // fresh.
    return object(HeaderExtensionObject, AReserved + ByteEncode::uint32LE(quint32(AInner.size())) + AInner);
}

} // namespace

QString asfGuidText(const ByteView& ABytes, qint64 AOffset)
{
    // Fewer than 16 bytes give an empty text.
    if (!ABytes.has(AOffset, 16))
        return QString();
    // Every object of a header is named by this text, so it is written digit by digit rather
    // than through a chain of formatted temporaries.
    static constexpr char Hex[] = "0123456789ABCDEF";
    char text[36];
    int at = 0;
    const auto put = [&](quint64 value, int digits) {
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
            text[at++] = Hex[(value >> shift) & 0xF];
    };
    // The first three groups are little-endian numbers. The last eight bytes are written in their
    // stored order, grouped as 2 and 6.
    put(ABytes.uint32LE(AOffset), 8);
    text[at++] = '-';
    put(ABytes.uint16LE(AOffset + 4), 4);
    text[at++] = '-';
    put(ABytes.uint16LE(AOffset + 6), 4);
    for (int i = 8; i < 16; ++i) {
        if (i == 8 || i == 10)
            text[at++] = '-';
        put(ABytes.at(AOffset + i), 2);
    }
    // The text has 36 characters: 32 digits and four dashes.
    return QString::fromLatin1(text, at);
}

QByteArray asfGuidBytes(const QString& AText)
{
    const QUuid uuid(AText);
    // Uses the same layout as asfGuidText, with the first three fields little-endian. A text that
    // QUuid cannot parse gives 16 zero bytes.
    return uuid.isNull() ? QByteArray(16, '\0')
                         : ByteEncode::uint32LE(uuid.data1) + ByteEncode::uint16LE(uuid.data2)
            + ByteEncode::uint16LE(uuid.data3) + QByteArray(reinterpret_cast<const char*>(uuid.data4), 8);
}

AsfAttribute AsfAttribute::fromString(const QString& AName, const QString& AText)
{
    AsfAttribute attribute;
    attribute.name = AName;
    attribute.type = AsfDataType::String;
    attribute.string = AText;
    return attribute;
}

AsfAttribute AsfAttribute::fromBinary(const QString& AName, const QByteArray& ABytes)
{
    AsfAttribute attribute;
    attribute.name = AName;
    attribute.type = AsfDataType::Binary;
    attribute.bytes = ABytes;
    return attribute;
}

QString AsfAttribute::text() const
{
    switch (type) {
    case AsfDataType::String:
        return string;
    case AsfDataType::Bool:
        return number != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case AsfDataType::DWord:
    case AsfDataType::QWord:
    case AsfDataType::Word:
        return QString::number(number);
    case AsfDataType::Guid:
        return asfGuidText(ByteView(bytes), 0);
    case AsfDataType::Binary:
        // Binary values have no text form and give an empty string.
        break;
    }
    return QString();
}

bool AsfPicture::parse(const QByteArray& ABytes, AsfPicture& APicture)
{
    const ByteView bytes(ABytes);
    if (bytes.size() < 5)
        return false;
    // The layout is one type byte, a 32-bit data length, then the MIME type and description as
    // zero-ended UTF-16 texts, then the data.
    APicture.pictureType = bytes.at(0);
    const qint64 length = bytes.uint32LE(1);
    qint64 position = 5;
    if (!terminatedText(bytes, position, bytes.size(), APicture.mimeType)
        || !terminatedText(bytes, position, bytes.size(), APicture.description)
        || length > bytes.size() - position)
        return false;
    APicture.data = bytes.bytes(position, length);
    return true;
}

QByteArray AsfPicture::encode() const
{
    return QByteArray(1, char(pictureType)) + ByteEncode::uint32LE(quint32(data.size()))
        + utf16Bytes(mimeType) + utf16Bytes(description) + data;
}

bool AsfUserText::parse(const QByteArray& ABytes, AsfUserText& AText)
{
    const ByteView bytes(ABytes);
    qint64 position = 0;
    if (!terminatedText(bytes, position, bytes.size(), AText.description))
        return false;
    // A text without its final zero still counts.
    if (!terminatedText(bytes, position, bytes.size(), AText.text))
        AText.text = utf16Text(bytes, position, bytes.size() - position);
    return true;
}

bool AsfGuid::isAt(const ByteView& ABytes, qint64 AOffset) const
{
    return ABytes.matches(AOffset, bytes());
}

void AsfAttributeFile::read(const QString& AFilename)
{
    // Cleared before the file is opened, so a failure to open leaves an empty list.
    FAttributes.clear();
    FileStream file(AFilename, FileStream::Mode::Read);
    if (!file.isOpen())
        throw EAsfFileError(QStringLiteral("Cannot open %1: %2").arg(AFilename, file.errorString()));
    read(file, AFilename);
}

void AsfAttributeFile::read(Stream& AStream, const QString& AFilename)
{
    FAttributes.clear();
    // Throws when the stream is not ASF or its header cannot be read.
    const AsfHeader header = readHeader(AStream, AFilename);
    const ByteView bytes(header.bytes);
    // Derived values come first in the list, ahead of the stored ones.
    addDerived(bytes, header.objects, FAttributes);
    // Whatever the order of the objects, the fixed texts come first and the further values of
    // a name (kept in the Metadata Library) after its first one.
    QList<AsfObject> metadata;
    QList<AsfObject> library;
    for (const AsfObject& object : header.objects) {
        if (!object.is(HeaderExtensionObject, bytes))
            continue;
        QList<AsfObject> inner;
        // The result is ignored: inner objects walked before a bad one are still read.
        extensionObjects(bytes, object, inner);
        for (const AsfObject& sub : inner) {
            if (sub.is(MetadataObject, bytes))
                metadata.append(sub);
            else if (sub.is(MetadataLibraryObject, bytes))
                library.append(sub);
        }
    }
    for (const AsfObject& object : header.objects) {
        if (object.is(ContentDescriptionObject, bytes))
            readContentDescription(bytes, object, FAttributes);
    }
    for (const AsfObject& object : header.objects) {
        if (object.is(ExtendedContentDescriptionObject, bytes))
            readExtendedContentDescription(bytes, object, FAttributes);
    }
    // All Metadata objects come before all Metadata Library objects.
    for (const AsfObject& object : metadata + library)
        readMetadataRecords(bytes, object, FAttributes);
    // Some writers put the fixed texts into both description objects; one value, read twice,
    // would show as "A & A".
    // The values kept are moved to the front of the list, in their order.
    QMultiHash<size_t, qsizetype> seen; // hash -> index of a kept value
    seen.reserve(FAttributes.size());
    qsizetype kept = 0;
    // For example, A, B, A2 with A2 equal to A leaves A, B. seen keeps each value's new index, so
    // later comparisons read the moved copy.
    for (qsizetype i = 0; i < FAttributes.size(); ++i) {
        const size_t hash = attributeHash(FAttributes.at(i));
        bool repeated = false;
        // Visits only the entries under this hash, and sameAttribute tells apart values whose
        // hashes collide.
        for (auto it = seen.constFind(hash); it != seen.cend() && it.key() == hash && !repeated; ++it)
            repeated = sameAttribute(FAttributes.at(it.value()), FAttributes.at(i));
        if (repeated)
            continue;
        seen.insert(hash, kept);
        if (kept != i)
            FAttributes[kept] = std::move(FAttributes[i]);
        ++kept;
    }
    // Drops the tail left behind by the moves.
    FAttributes.resize(kept);
}

void AsfAttributeFile::removeAttributes(const QString& AName)
{
    // Names match without regard to case.
    FAttributes.removeIf([&](const AsfAttribute& attribute) {
        return attribute.name.compare(AName, Qt::CaseInsensitive) == 0;
    });
}

void AsfAttributeFile::removeAttributes(const QSet<QString>& ALowerCaseNames)
{
    // Only the attribute's name is lowered, so the set must already hold lower-case names.
    FAttributes.removeIf(
        [&](const AsfAttribute& attribute) { return ALowerCaseNames.contains(attribute.name.toLower()); });
}

void AsfAttributeFile::addAttribute(const AsfAttribute& AAttribute)
{
    // No duplicate check is made here, and MaxAttributeCount bounds only reading.
    FAttributes.append(AAttribute);
}

void AsfAttributeFile::write(const QString& AFilename) const
{
    FileStream source(AFilename, FileStream::Mode::Read);
    if (!source.isOpen())
        throw EAsfFileError(QStringLiteral("Cannot open %1: %2").arg(AFilename, source.errorString()));
    // The header is read afresh from the file rather than taken from the last read.
    const AsfHeader header = readHeader(source, AFilename);
    const ByteView bytes(header.bytes);
    const auto damaged = [&]() {
        return EAsfFileError(
            QStringLiteral("The ASF header of %1 is damaged; it is left as it is").arg(AFilename));
    };
    // A header whose objects do not all fit is not rewritten.
    if (!header.whole)
        throw damaged();

    // place skips derived attributes, so the duration and bitrate are never written back.
    const Placement placement = place(FAttributes);
    const QByteArray fixedTexts = contentDescription(placement.contentDescription);
    const QByteArray extendedContent = extendedContentDescription(placement.extendedContent);
    // The number of objects the two description blobs add to the header's object count.
    const int descriptionCount = (fixedTexts.isEmpty() ? 0 : 1) + (extendedContent.isEmpty() ? 0 : 1);
    const QByteArray metadata = metadataRecords(MetadataObject, placement.metadata)
        + metadataRecords(MetadataLibraryObject, placement.library);

    QByteArray objects;
    int objectCount = 0;
    qint64 filePropertiesAt = -1;
    bool descriptionsPlaced = false;
    bool metadataPlaced = false;
    const auto append = [&](const QByteArray& AObject, int ACount) {
        objects += AObject;
        objectCount += ACount;
    };
    // Walks the old objects in order and copies each one that is kept byte for byte.
    for (const AsfObject& object : header.objects) {
        if (object.is(ContentDescriptionObject, bytes)
            || object.is(ExtendedContentDescriptionObject, bytes)) {
            // Both new description objects take the place of the first old one, and any later old
            // ones are dropped.
            if (!descriptionsPlaced)
                append(fixedTexts + extendedContent, descriptionCount);
            descriptionsPlaced = true;
        } else if (object.is(HeaderExtensionObject, bytes) && !metadataPlaced) {
            QList<AsfObject> inner;
            if (!extensionObjects(bytes, object, inner))
                throw damaged();
            QByteArray kept;
            for (const AsfObject& sub : inner) {
                if (!sub.is(MetadataObject, bytes) && !sub.is(MetadataLibraryObject, bytes))
                    kept += bytes.bytes(sub.offset, sub.size);
            }
            append(headerExtension(bytes.bytes(object.offset + ObjectHeaderSize, 18), kept + metadata), 1);
            metadataPlaced = true;
        } else {
            if (object.is(AsfGuids::FilePropertiesObject, bytes) && object.size >= ObjectHeaderSize + 24)
                filePropertiesAt = HeaderObjectSize + objects.size();
            append(bytes.bytes(object.offset, object.size), 1);
        }
    }
    // With no description object in the old header, the new ones go at the end.
    if (!descriptionsPlaced)
        append(fixedTexts + extendedContent, descriptionCount);
    if (!metadataPlaced && !metadata.isEmpty()) {
        // A fresh Header Extension gets the reserved GUID and 6 in its 16-bit field.
        const QByteArray reserved = HeaderExtensionReserved.bytes().toByteArray() + ByteEncode::uint16LE(6);
        append(headerExtension(reserved, metadata), 1);
    }

    // Everything after the old header is copied unchanged.
    const qint64 rest = source.size() - qint64(header.bytes.size());
    QByteArray newHeader = AsfGuids::HeaderObject.bytes().toByteArray()
        + ByteEncode::uint64LE(quint64(HeaderObjectSize + objects.size()))
        + ByteEncode::uint32LE(quint32(objectCount)) + bytes.bytes(28, 2) + objects;
    if (filePropertiesAt >= 0)
        newHeader.replace(filePropertiesAt + ObjectHeaderSize + 16, 8,
            ByteEncode::uint64LE(quint64(newHeader.size() + rest)));

    // The source is closed before FileRewrite replaces the file.
    source.close();
    QString error;
    // The plan writes the new header, then copies the rest of the old file from the end of its old
    // header.
    if (!FileRewrite::Apply(AFilename, FileRewrite::Plan().Add(newHeader).Copy(header.bytes.size(), rest), {}, &error))
        throw EAsfFileError(QStringLiteral("Cannot write %1: %2").arg(AFilename, error));
}
