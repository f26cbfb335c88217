#pragma once

#include "foundation/VLKException.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

class ByteView;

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

// Object and stream type GUIDs that both the header reader and the attribute file look for, in the
// text form asfGuidText gives.
namespace AsfGuid {
inline const QString HeaderObject = QStringLiteral("75B22630-668E-11CF-A6D9-00AA0062CE6C");
inline const QString FilePropertiesObject = QStringLiteral("8CABDCA1-A947-11CF-8EE4-00C00C205365");
inline const QString StreamPropertiesObject = QStringLiteral("B7DC0791-A9B7-11CF-8EE6-00C00C205365");
inline const QString AudioMedia = QStringLiteral("F8699E40-5B4D-11CF-A8FD-00805F5C442B");
} // namespace AsfGuid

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
