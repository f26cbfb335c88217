#pragma once

#include "foundation/VLKException.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>

#include <array>

class ByteView;
class Stream;

// Attribute data types, numbered as Windows Media numbers them in its programming interfaces
// (the numbers on disc differ and are translated when reading and writing).
enum class AsfDataType : int { DWord = 0, String = 1, Binary = 2, Bool = 3, QWord = 4, Word = 5, Guid = 6 };

// One attribute of an ASF file's header.
struct AsfAttribute {
    QString name;
    AsfDataType type = AsfDataType::String;
    QString string; // String
    quint64 number = 0; // DWord, Word, QWord; 0 or 1 for Bool
    QByteArray bytes; // Binary; the 16 bytes of a Guid
    quint16 stream = 0; // 0: the whole file
    quint16 language = 0; // index into the file's language list
    // Computed from the header ("Duration", "Bitrate") rather than stored; never written.
    bool derived = false;

    static AsfAttribute fromString(const QString& AName, const QString& AText);
    static AsfAttribute fromBinary(const QString& AName, const QByteArray& ABytes);
    // The value as text: numbers in decimal, "True"/"False", a GUID in its text form; empty for
    // binary values.
    QString text() const;
};

// The value of a "WM/Picture" attribute.
struct AsfPicture {
    QString mimeType;
    quint8 pictureType = 0;
    QString description;
    QByteArray data;

    // False when the bytes are not a whole picture value.
    static bool parse(const QByteArray& ABytes, AsfPicture& APicture);
    QByteArray encode() const;
};

// The value of a "WM/Text" attribute: a user text with its description.
struct AsfUserText {
    QString description;
    QString text;

    static bool parse(const QByteArray& ABytes, AsfUserText& AText);
};

// Raised when an ASF file cannot be read or written; the message says why.
class EAsfFileError : public EVLKException {
public:
    using EVLKException::EVLKException;
    const char* className() const noexcept override { return "EAsfFileError"; }
};

// An object or stream type GUID as the 16 bytes a file holds, made from its text form when the
// program is compiled: every object of every header read is compared with several of them, and
// comparing bytes costs no text per object.
class AsfGuid {
public:
    // AText is the form asfGuidText gives; the first three groups are stored little-endian.
    consteval explicit AsfGuid(const char (&AText)[37])
    {
        constexpr int Positions[16] = { 6, 4, 2, 0, 11, 9, 16, 14, 19, 21, 24, 26, 28, 30, 32, 34 };
        for (int i = 0; i < 16; ++i)
            FBytes[i] = char(hexDigit(AText[Positions[i]]) * 16 + hexDigit(AText[Positions[i] + 1]));
    }

    QByteArrayView bytes() const { return QByteArrayView(FBytes.data(), qsizetype(FBytes.size())); }
    // Whether the 16 bytes at AOffset are this GUID; false when they run past the end.
    bool isAt(const ByteView& ABytes, qint64 AOffset) const;

private:
    static consteval int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        throw "an ASF GUID is written in upper-case hexadecimal digits";
    }

    std::array<char, 16> FBytes {};
};

// Object and stream type GUIDs that both the header reader and the attribute file look for.
namespace AsfGuids {
inline constexpr AsfGuid HeaderObject { "75B22630-668E-11CF-A6D9-00AA0062CE6C" };
inline constexpr AsfGuid FilePropertiesObject { "8CABDCA1-A947-11CF-8EE4-00C00C205365" };
inline constexpr AsfGuid StreamPropertiesObject { "B7DC0791-A9B7-11CF-8EE6-00C00C205365" };
inline constexpr AsfGuid AudioMedia { "F8699E40-5B4D-11CF-A8FD-00805F5C442B" };
} // namespace AsfGuids

// An ASF object GUID in its text form, upper case without braces; the first three groups come
// from the little-endian fields of the 16 bytes.
QString asfGuidText(const ByteView& ABytes, qint64 AOffset);
QByteArray asfGuidBytes(const QString& AText);

// Reads and writes the attributes of an ASF (WMA) file: the Content Description, Extended Content
// Description, Metadata and Metadata Library objects of its header. Reading takes only the header;
// writing rebuilds the header and copies the rest of the file behind it in blocks, into a file
// beside the original that then replaces it.
class AsfAttributeFile {
public:
    // Headers are small (pictures make them a few megabytes); a size beyond this is a lie.
    static constexpr qint64 MaxHeaderSize = qint64(128) << 20;
    // Reading stops here; a header of tiny hostile records would otherwise fill the memory.
    static constexpr int MaxAttributeCount = 100000;

    // Replaces the list with the attributes of the file, the derived ones first. Raises
    // EAsfFileError when the file cannot be opened or has no ASF header.
    void read(const QString& AFilename);
    // The same from a stream already open on the file; AFilename only names it in messages.
    void read(Stream& AStream, const QString& AFilename);

    const QList<AsfAttribute>& attributes() const { return FAttributes; }
    // Removes every attribute of the name, ignoring case.
    void removeAttributes(const QString& AName);
    // Removes every attribute whose lower-cased name is in the set.
    void removeAttributes(const QSet<QString>& ALowerCaseNames);
    void addAttribute(const AsfAttribute& AAttribute);
    void clear() { FAttributes.clear(); }

    // Writes the stored attributes of the list into AFilename in place of those it holds. Raises
    // EAsfFileError when the file is no ASF file, its header objects do not fit its header, or
    // writing fails; the file is then unchanged.
    void write(const QString& AFilename) const;

private:
    QList<AsfAttribute> FAttributes;
};
