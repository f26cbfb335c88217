/*
 * Parses attached-picture frames from their raw bytes, with repairs for layouts that some writers
 * damage, and writes them back with a matching size computation. It also exports the picture to a
 * file or an XML element and decodes Base64 text. LoadPicture reads the newer frame layout
 * (encoding byte, zero-terminated MIME type, type byte, terminated description, picture).
 * LoadFromStreamID3v22 reads the older layout, which has a three-letter format instead of a MIME
 * type. CalculateFrameSize and WriteData choose the text encoding by the same test, so the size
 * computed first matches the bytes written after it.
 */
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"

#include "foundation/DRVClassHelper.h"
#include "foundation/DRVXMLHelper.h"
#include "foundation/TextTrim.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/DRVAudioFileHelper.h"
#include "taglib/model/DRVAudioFileTypes.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/id3v2/ID3v2TagHelper.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace {

using H = TID3v2TagHelper;

// Display names indexed by the picture type byte. GetPictureTypeDisplay checks the index only
// against kHighestPictureType, so that constant must stay this array's last index.
const char* const kPictureTypes[] = {
    "Other",
    "32x32 pixels 'file icon'",
    "Other file icon",
    "Cover (front)",
    "Cover (back)",
    "Leaflet page",
    "Media (e.g. lable side of CD)",
    "Lead artist/lead performer/soloist",
    "Artist/performer",
    "Conductor",
    "Band/Orchestra",
    "Composer",
    "Lyricist/text writer",
    "Recording Location",
    "During recording",
    "During performance",
    "Movie/video screen capture",
    "A bright coloured fish",
    "Illustration",
    "Band/artist logotype",
    "Publisher/Studio logotype",
};

constexpr quint8 kHighestPictureType = 20;

// Mime types and names up to a zero byte, as single-byte text with trailing blanks and control
// characters dropped; next receives the offset after the terminator (or the end).
QString zeroTerminatedLatin1(const QByteArray& data, qsizetype from, qsizetype& next)
{
    // Past the end the result is empty and next stays at the end, so chained reads after a missing
    // field all return empty.
    if (from >= data.size()) {
        next = data.size();
        return {};
    }
    // Example: from 1 in "\x00image/png\x00\x03" finds the zero at 10, returns "image/png" and
    // sets next to 11. Without a terminator the text runs to the end, and next is the size.
    const qsizetype zero = data.indexOf('\0', from);
    const qsizetype end = zero < 0 ? data.size() : zero;
    next = zero < 0 ? data.size() : zero + 1;
    return trimBlanksRight(QString::fromLatin1(data.mid(from, end - from)));
}

// Upper-case with braces; used as a frame's ID and as a picture file name.
QString newGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

} // namespace

TDRVID3v2AttachedPictureField::TDRVID3v2AttachedPictureField(const QString& AKey, bool AExists)
    : TDRVID3v2BaseTagField(AKey, AExists)
{
}

// Frames built from a header get a new GUID as their ID; the key-and-exists constructor leaves FID
// empty.
TDRVID3v2AttachedPictureField::TDRVID3v2AttachedPictureField(const TID3v2FrameHeader& AFrameHeader,
                                                             const QString& AKey)
    : TDRVID3v2BaseTagField(AFrameHeader, AKey), FID(newGuidText())
{
}

TDRVID3v2AttachedPictureField::TDRVID3v2AttachedPictureField(const TID3v22FrameHeader& AFrameHeader,
                                                             const QString& AKey)
    : TDRVID3v2BaseTagField(AFrameHeader, AKey), FID(newGuidText())
{
}

QString TDRVID3v2AttachedPictureField::GetPictureTypeDisplay(quint8 AValue)
{
    // Any value above kHighestPictureType shows as the first name.
    return QString::fromLatin1(kPictureTypes[AValue <= kHighestPictureType ? AValue : 0]);
}

QString TDRVID3v2AttachedPictureField::GetFileExtension() const
{
    // Picture frames written by some taggers carry the bare extension as their MIME type.
    if (FMIMEType.compare(QLatin1String("jpg"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("jpg");
    return PictureFileTypeFromMIME(FMIMEType);
}

TPictureGeometry TDRVID3v2AttachedPictureField::GetPictureGeometry() const
{
    // The extension tells ReadPictureGeometry how to read the bytes.
    return ReadPictureGeometry(FData, GetFileExtension());
}

void TDRVID3v2AttachedPictureField::SetMIMETypeFromExtension(const QString& AExtension)
{
    // Matching is exact and case-sensitive, so callers lower-case the extension first. An unknown
    // extension leaves FMIMEType unchanged.
    static const struct {
        const char* extension;
        const char* mime;
    } kTable[] = {
        { "jpeg", "image/jpeg" }, { "jpg", "image/jpg" }, { "bmp", "image/bitmap" },
        { "png", "image/png" },   { "gif", "image/gif" }, { "ico", "image/ico" },
    };
    for (const auto& entry : kTable) {
        if (AExtension == QLatin1String(entry.extension)) {
            FMIMEType = QString::fromLatin1(entry.mime);
            return;
        }
    }
}

bool TDRVID3v2AttachedPictureField::GetExists() const
{
    // A picture of 64 bytes or fewer counts as absent, which makes ToXML return an empty string
    // for it.
    return !FMIMEType.isEmpty() && FData.size() > 64;
}

void TDRVID3v2AttachedPictureField::Clear()
{
    // 255 marks the text encoding and the picture type as unset.
    FTextEncoding = 255;
    FMIMEType.clear();
    FPictureType = 255;
    FDescription.clear();
    FData.clear();
}

void TDRVID3v2AttachedPictureField::CheckContentAgainstMIMEType(bool AFromBitmap)
{
    const ByteView data(FData);
    const QString extension = GetFileExtension();
    // Relabels a picture whose MIME type says JPEG when its bytes start with a bitmap or GIF
    // signature. The JFIF check at byte 6 runs only when AFromBitmap is true, which LoadPicture
    // passes and LoadFromStreamID3v22 does not.
    if (extension == QLatin1String("jpg")) {
        if (data.startsWith("BM"))
            FMIMEType = QStringLiteral("image/bitmap");
        else if (data.startsWith("GIF"))
            FMIMEType = QStringLiteral("image/gif");
    } else if (AFromBitmap && extension == QLatin1String("bmp") && data.matches(6, "JFIF")) {
        FMIMEType = QStringLiteral("image/jpg");
    }
}

void TDRVID3v2AttachedPictureField::LoadFromData(const QByteArray& AData)
{
    LoadPicture(AData);
}

// Moving the bytes in lets LoadPicture cut off the frame's front part without copying the picture.
void TDRVID3v2AttachedPictureField::TakeData(QByteArray&& AData)
{
    LoadPicture(std::move(AData));
}

void TDRVID3v2AttachedPictureField::LoadPicture(QByteArray AData)
{
    FMIMEType.clear();
    FDescription.clear();
    FData.clear();
    // Views that end with the call: a view shares the bytes, which would make the cut below copy them.
    const auto byteAt = [&AData](qsizetype AAt) { return ByteView(AData).at(AAt); };
    const quint8 encoding = byteAt(0);
    // An encoding above 3 becomes 255, which reaches the switch's default case: no description is
    // read, pictureStart stays -1 and FData stays empty.
    FTextEncoding = encoding <= 3 ? encoding : 255;

    qsizetype offset = 1;
    FMIMEType = zeroTerminatedLatin1(AData, 1, offset);
    bool damaged = false;
    // "JPG" is accepted as a MIME type even though it lacks "image".
    if (FMIMEType.contains(QLatin1String("image")) || FMIMEType == QLatin1String("JPG")) {
        // a proper MIME type
    } else if (FMIMEType == QLatin1String("-->")) {
        // A picture given as a link holds no picture.
        Clear();
        return;
    } else {
        // Some writers put four more bytes in front of the MIME type.
        FMIMEType = zeroTerminatedLatin1(AData, 5, offset);
        damaged = true;
    }
    // With single-byte text and still no MIME type, one more zero-terminated field is skipped and
    // the field after it is taken as the MIME type.
    if (FTextEncoding == 0 && FMIMEType.isEmpty()) {
        zeroTerminatedLatin1(AData, offset, offset);
        FMIMEType = zeroTerminatedLatin1(AData, offset, offset);
        damaged = true;
    }

    // Type bytes above kHighestPictureType are read as 0.
    FPictureType = byteAt(offset);
    if (FPictureType > kHighestPictureType)
        FPictureType = 0;
    ++offset;

    // The description ends at its first terminator; whatever follows is the picture.
    const qsizetype bodyStart = std::min<qsizetype>(offset, AData.size());
    // A view, not a copy: the picture is a megabyte at times.
    const QByteArray body = QByteArray::fromRawData(AData.constData() + bodyStart, AData.size() - bodyStart);
    qsizetype pictureStart = -1;
    // Sets pictureStart just past the description's terminator. Without a terminator the whole
    // body is taken as the description, pictureStart stays -1 and no picture is kept.
    const auto describedBy = [&](quint8 ATextEncoding) {
        const qsizetype end = H::TerminatorAt(body, ATextEncoding);
        if (end >= 0)
            pictureStart = bodyStart + end + H::TerminatorLength(ATextEncoding);
        return H::DecodeText(end >= 0 ? body.left(end) : body, ATextEncoding);
    };
    switch (FTextEncoding) {
    case 0: {
        const ByteView view(body);
        if (view.startsWith("\xFF\xD8\xFF")) {
            // A JPEG picture right after the type byte: the description and its terminator are missing.
            pictureStart = bodyStart;
        } else if (view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF")) {
            // UTF-16 text behind an encoding byte that says single bytes.
            FDescription = trimBlanksRight(describedBy(1));
        } else {
            FDescription = trimBlanksRight(describedBy(0));
        }
        break;
    }
    case 1:
    case 2:
    case 3:
        FDescription = trimBlanksRight(describedBy(FTextEncoding));
        // Drops byte-order marks that decoding left in the text. For encodings 1 and 2 a missing
        // MIME type defaults to JPEG.
        FDescription.remove(QChar(0xFEFF));
        if (FTextEncoding != 3 && FMIMEType.isEmpty())
            FMIMEType = QStringLiteral("image/jpg");
        break;
    default:
        break;
    }
    // Keeps the picture only when more than 2 bytes follow its start. Example: 100 frame bytes
    // with pictureStart 20 keep 80 bytes; a start of 98 keeps none.
    if (pictureStart >= 0 && AData.size() - pictureStart > 2) {
        // Cutting off the front of data nobody else holds moves no byte.
        AData.remove(0, pictureStart);
        FData = std::move(AData);
        CheckContentAgainstMIMEType(true);
    }
    // Runs even when no picture was kept, on an empty FData.
    if (damaged)
        H::UnsynchronizeData(FData);
}

void TDRVID3v2AttachedPictureField::LoadFromStreamID3v22(Stream& AStream)
{
    FOffsetInStream = AStream.position();
    // qMax guards against a negative frame size. FFrameSize then becomes the count actually read,
    // so a short stream shrinks it.
    const QByteArray bytes = AStream.read(qMax(FFrameSize, 0));
    FFrameSize = int(bytes.size());
    const ByteView data(bytes);
    FMIMEType.clear();
    FDescription.clear();
    FData.clear();
    const quint8 encoding = data.at(0);
    // This layout accepts only encodings 0 and 1. Any other value leaves the description empty,
    // and FData empty as well, since picture is filled only by the split below.
    FTextEncoding = encoding <= 1 ? encoding : 255;
    const QString format = QString::fromLatin1(data.bytes(1, 3));
    FMIMEType = format;
    // Example: "PNG" becomes "image/png". An unknown format keeps its three raw letters as the
    // MIME type.
    SetMIMETypeFromExtension(format.toLower());
    FPictureType = data.at(4);
    QByteArray picture;
    const QByteArray body = bytes.mid(5);
    if (FTextEncoding == 0 || FTextEncoding == 1) {
        // The bytes after the description's terminator land in picture.
        FDescription = trimBlanksRight(H::DecodeText(H::SplitAtTerminator(body, FTextEncoding, &picture), FTextEncoding));
        FDescription.remove(QChar(0xFEFF));
    }
    FData = picture;
    CheckContentAgainstMIMEType(false);
}

void TDRVID3v2AttachedPictureField::CalculateFrameSize(TID3v2TagModes)
{
    // Encoding byte + MIME type + its zero + type byte + description with terminator + picture.
    // This must use the same encoding test as WriteData, or the written size would disagree with
    // the bytes.
    const quint8 encoding = H::FitsLatin1(FDescription) ? 0 : 1;
    FFrameSize = 1 + int(FMIMEType.toLatin1().size()) + 1 + 1 + H::EncodedLength(FDescription, encoding, true)
        + int(FData.size());
}

void TDRVID3v2AttachedPictureField::WriteData(Stream& AStream, TID3v2TagModes)
{
    // Single bytes unless the description needs more; Unicode modes leave pictures alone.
    FTextEncoding = H::FitsLatin1(FDescription) ? 0 : 1;
    AStream.write(QByteArray(1, char(FTextEncoding)) + FMIMEType.toLatin1() + QByteArray(1, '\0')
                  + QByteArray(1, char(FPictureType)));
    H::WriteEncodedStringNullterminated(AStream, FDescription, FTextEncoding);
    AStream.write(FData);
}

QString TDRVID3v2AttachedPictureField::ToString() const
{
    return QStringLiteral("Key: %1, PicType: %2, DataSize: %3, MIME: %4, Description: %5, Class: %6, Exists: %7")
        .arg(Key(), PictureTypeDisplay(), QString::number(FData.size()), FMIMEType, FDescription, ClassName(),
             BoolText(Exists()));
}

QString TDRVID3v2AttachedPictureField::ToXML() const
{
    if (!Exists())
        return {};
    // Writes the picture to the temp folder as a side effect. Without a description the file is
    // named "No Description. (Index 1)".
    const QString file = SavePictureToFilename(TDRVAudioFileHelper::GetTempPath(), 0, false, false, QString());
    const auto escaped = [](const QString& text) { return TDRVXMLHelper::PrepareXMLString(text); };
    return QStringLiteral("  <TagField name=\"%1\" picture_type=\"%2\" mime_type=\"%3\" picture_type_byte=\"%4\" "
                          "description=\"%5\" filename=\"%6\">%7</TagField>")
        .arg(Key(), escaped(PictureTypeDisplay()), escaped(FMIMEType), QString::number(FPictureType),
             escaped(FDescription), escaped(file), TDRVAudioFileHelper::FixFilenameForJavaScript(file));
}

void TDRVID3v2AttachedPictureField::AssignFromAPIC(const TDRVID3v2AttachedPictureField& ASource)
{
    // Copies the content only; the source's text encoding and ID are not taken.
    FData = ASource.FData;
    FMIMEType = ASource.FMIMEType;
    FPictureType = ASource.FPictureType;
    FDescription = ASource.FDescription;
}

void TDRVID3v2AttachedPictureField::LoadPictureFromFile(const QString& AFilename)
{
    const QFileInfo info(AFilename);
    // A missing file empties the picture but keeps the current MIME type.
    if (!info.exists()) {
        FData.clear();
        return;
    }
    SetMIMETypeFromExtension(info.suffix().toLower());
    FileStream file(AFilename, FileStream::Mode::Read);
    if (!file.isOpen())
        throw EDRVAudioFile(QStringLiteral("Cannot open file \"%1\". %2").arg(AFilename, file.errorString()));
    FData = file.read(file.size());
}

void TDRVID3v2AttachedPictureField::LoadPictureFromStream(Stream& AStream)
{
    // Always reads the whole stream from its start, whatever its current position.
    AStream.setPosition(0);
    FData = AStream.read(AStream.size());
}

void TDRVID3v2AttachedPictureField::SavePictureToStream(Stream& AStream) const
{
    AStream.write(FData);
}

QString TDRVID3v2AttachedPictureField::SavePictureToFilename(const QString& APath, int AIndex, bool,
                                                             bool AGUIDName, const QString& APrefix) const
{
    // The file name is the description's first line, with "n/a" treated as no description.
    QString name = FDescription;
    const qsizetype lineBreak = name.indexOf(QLatin1String("\r\n"));
    if (lineBreak >= 0)
        name.truncate(lineBreak);
    if (name.compare(QLatin1String("n/a"), Qt::CaseInsensitive) == 0)
        name.clear();
    if (name.isEmpty())
        name = AGUIDName ? newGuidText() : QStringLiteral("No Description. (Index %1)").arg(AIndex + 1);
    name = TDRVAudioFileHelper::RenameFileRemoveIllegalChars(name).trimmed();
    for (const QChar c : { QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char('?'), QLatin1Char('"'), QLatin1Char(':') })
        name.replace(c, QLatin1Char('_'));
    const QString extension = QLatin1Char('.') + GetFileExtension();

    // If the named file cannot be created, a second try uses "attachedpicture" as the name.
    QString target = TDRVClassHelper::GetUniqueFilename(APath, name + extension, extension, APrefix);
    FileStream file(target, FileStream::Mode::Create);
    if (!file.isOpen()) {
        target = TDRVClassHelper::GetUniqueFilename(APath, QStringLiteral("attachedpicture") + extension, extension,
                                                    APrefix);
        file.open(target, FileStream::Mode::Create);
        if (!file.isOpen())
            throw EDRVAudioFile(QStringLiteral("Cannot create file \"%1\". %2").arg(target, file.errorString()));
    }
    // A short write throws, and the partly written file stays on disc.
    if (file.write(FData) != FData.size())
        throw EDRVAudioFile(QStringLiteral("Cannot write file \"%1\". %2").arg(target, file.errorString()));
    return target;
}

// Each four characters become three bytes, and one byte is dropped per trailing '='. Characters
// outside the alphabet count as 61 without an error. Example: "TWE=" gives 19, 22, 4 and 61, a
// group of 0x4D613D, bytes "Ma=". The one '=' drops the last byte, leaving "Ma".
QByteArray Base64ToStr(const QString& AInput)
{
    if (AInput.size() < 4 || AInput.size() % 4 != 0)
        throw EDRVAudioFile(QStringLiteral("Base64ToStr: illegal input length!"));
    auto valueOf = [](QChar c) -> quint32 {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            return u - 'A';
        if (u >= 'a' && u <= 'z')
            return u - 'a' + 26;
        if (u >= '0' && u <= '9')
            return u - '0' + 52;
        if (u == '+')
            return 62;
        if (u == '/')
            return 63;
        return 61; // anything else, the padding included
    };
    QByteArray out;
    out.reserve(AInput.size() / 4 * 3);
    for (qsizetype i = 0; i < AInput.size(); i += 4) {
        const quint32 group = (valueOf(AInput.at(i)) << 18) | (valueOf(AInput.at(i + 1)) << 12)
            | (valueOf(AInput.at(i + 2)) << 6) | valueOf(AInput.at(i + 3));
        out.append(char((group >> 16) & 0xFF));
        out.append(char((group >> 8) & 0xFF));
        out.append(char(group & 0xFF));
    }
    int padding = 0;
    for (qsizetype i = AInput.size() - 1; i >= 0 && AInput.at(i) == QLatin1Char('='); --i)
        ++padding;
    // Every trailing '=' is counted, so the chop is capped at the output's length.
    out.chop(qMin(padding, int(out.size())));
    return out;
}
