/*
 * Reads and writes two pieces of Vorbis and FLAC metadata: a single KEY=value comment and a FLAC
 * PICTURE block. A comment is loaded from a little-endian length and UTF-8 text, then split at the
 * first '=' into a trimmed, upper-cased key and a value. It is saved back as the length, the key
 * bytes, '=' and the value, and Size() counts those same bytes. The key tables let a tag writer
 * choose, through IsCopyNeeded, which comments to carry over. A picture is loaded from big-endian
 * fields with length-checked runs, and BlockHead plus the picture bytes rebuild the block so that
 * GetFrameSize agrees with what is written.
 */
#include "taglib/tags/vorbis/DRVVorbisCommentField.h"

#include "foundation/DRVClassHelper.h"
#include "foundation/DRVXMLHelper.h"
#include "foundation/TextTrim.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/DRVAudioFileHelper.h"
#include "taglib/model/DRVAudioFileTypes.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"
#include "taglib/tags/id3v2/PictureGeometry.h"
#include "taglib/tags/vorbis/VorbisText.h"

#include <QFile>

#include <array>

namespace {

// The keys the system itself reads and writes; other keys belong to other programs.
constexpr std::array<const char*, 107> kKnownKeys = {
    "TITLE", "musicip_puid", "ALBUM ARTIST", "ALBUMARTIST", "CATALOG NUMBER", "VERSION", "ALBUM",
    "TRACKNUMBER", "ARTIST", "ORGANIZATION", "COMMENT", "GENRE", "DATE", "LOCATION", "COPYRIGHT",
    "PUBLISHER", "ISRC", "LABELNO", "SOURCEMEDIA", "ENCODED-BY", "ENCODING", "COMPOSER", "LYRICIST",
    "CONDUCTOR", "ENSEMBLE", "PART", "RATING", "V2_SUBTITLE", "V2_ALBUM_SUBTITLE", "V2_BAND_ORCH",
    "V2_FEAT_ARTIST", "DISCNUMBER", "BPM", "V2_RATING", "ORIGYEAR", "MOOD", "ORIGINALLYRICIST",
    "ORIGINALTITLE", "PRODUCEDNOTICE", "PUBLISHERURL", "RELEASEYEAR", "PREFERENCE", "TEMPO", "BIOGRAPHY",
    "FILEOWNER", "INVOLVEDPEOPLES", "V2_MOOD", "MUSICIANCREDITS", "COMMERCIALURL",
    "CONTENCTGROUPDESCRIPTION", "CONTENTGROUPDESCRIPTION", "ORIGINALFILENAME", "ALBUMARTISTSORT",
    "ALBUMSORTORDER", "ARTISTSORT", "TITLESORTORDER", "SITUATION", "V2_SITUATION", "V2_PREFERENCE",
    "V2_TEMPO", "RELEASE_TYPE", "V2_RELEASE_YEAR", "V2_ASO", "V2_ARSO", "V2_TSO", "V2_BIO", "V2_CONDUCTOR",
    "V2_COMP", "V2_ENCODEDBY", "V2_FILEOWNER", "V2_ALBUM_ARTIST", "V2_SUBTRACKS", "V2_LYRICS", "LYRICS",
    "V2_LYRICIST", "V2_ORIGINAL_FILENAME", "V2_ORIGINAL_TITLE", "V2_ORIGINAL_ARTIST", "ORIGINALARTIST",
    "V2_ARTIST_URL", "V2_AUDIO_FILE_URL", "V2_LANGUAGE", "LANGUAGE", "V2_ORIGINAL_LYRICIST",
    "PART_OF_SERIES", "TAGGING_TIME", "QUALITY", "V2_ORIGINAL_DATE", "AUDIOFILEURL", "RADIOSTATIONURL",
    "AUTHORURL", "V2_ALBUM_GUID", "V2_MEDIA", "V2_SOFTWARE_SETTINGS", "V2_COMMERCIAL_URL",
    "V2_CONTENTGROUPDESCRIPTION", "V2_PRODUCEDNOTICE", "V2_PUBLISHERURL", "V2_RADIOSTATIONURL", "V2_TIPL",
    "V2_TMCL", "V2_CATALOG_NUMBER", "V2_ISRC", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_TRACK_GAIN",
    "REPLAYGAIN_ALBUM_PEAK", "REPLAYGAIN_ALBUM_GAIN",
};

// REPLAYGAIN_REFERENCE_LOUDNESS is listed here but not in kKnownKeys, so such a comment is both a
// replay gain field and an unknown one; IsCopyNeeded answers true for it either way.
constexpr std::array<const char*, 5> kReplayGainKeys = {
    "REPLAYGAIN_TRACK_PEAK",
    "REPLAYGAIN_TRACK_GAIN",
    "REPLAYGAIN_ALBUM_PEAK",
    "REPLAYGAIN_ALBUM_GAIN",
    "REPLAYGAIN_REFERENCE_LOUDNESS",
};

// A linear scan that compares through SameTagKey rather than ==, so whatever key equivalence
// SameTagKey allows also holds for both tables.
template <std::size_t N>
bool keyIn(const QString& key, const std::array<const char*, N>& keys)
{
    for (const char* candidate : keys)
        if (SameTagKey(key, QLatin1String(candidate)))
            return true;
    return false;
}

// Every failed or short read in the picture loader ends here. Fields read before the failure keep
// their values, because the loader fills them one by one after Clear.
[[noreturn]] void readError()
{
    throw EDRVAudioFile(QStringLiteral("Stream read error"));
}

// Big-endian, as FLAC picture fields are; the bytes 00 00 01 00 give 256. The Vorbis comment
// length is read little-endian instead.
quint32 readUInt32BE(Stream& AStream)
{
    char bytes[4];
    if (!AStream.readExact(bytes, 4))
        readError();
    return ByteView(QByteArray(bytes, 4)).uint32BE(0);
}

// Reads a length-prefixed run of bytes, refusing a length beyond what the stream still holds.
QByteArray readSizedBytes(Stream& AStream, quint32& ASize)
{
    // The declared size is stored in the caller's field before it is checked, so it holds that
    // value even when the read then raises.
    ASize = readUInt32BE(AStream);
    // The check comes before the read, so a declared length such as 4294967295 raises at once
    // instead of asking for that many bytes. The qint64 cast keeps the comparison unsigned-safe.
    if (qint64(ASize) > AStream.remaining())
        readError();
    QByteArray bytes = AStream.read(qint64(ASize));
    // Checked again after reading, because read may hand back fewer bytes than asked.
    if (bytes.size() != qint64(ASize))
        readError();
    return bytes;
}

} // namespace

// A comment exists only while it has a value, so "KEY=" with nothing after it reads as absent.
bool TDRVVorbisCommentField::GetExists() const
{
    return !FContent.isEmpty();
}

void TDRVVorbisCommentField::Clear()
{
    TDRVAbstractTextField::Clear();
    FContent.clear();
}

void TDRVVorbisCommentField::LoadFromStream(Stream& AStream, bool /*AUnsynchronization*/)
{
    // Both are reset first, so every early return below leaves an empty value rather than the
    // previous comment's.
    FContent.clear();
    FContainsOggS = false;
    // Taken before the length is read, so the offset points at the comment's length field.
    FOffsetInStream = AStream.position();
    char lengthBytes[4];
    if (!AStream.readExact(lengthBytes, 4)) {
        // Fewer than 4 bytes left means no comment here: the field keeps a zero length and an
        // empty value.
        FTagLength = 0;
        return;
    }
    // The bytes 0C 00 00 00 give a length of 12.
    const quint32 length = ByteView(QByteArray(lengthBytes, 4)).uint32LE(0);
    // The declared length is kept even when the check below refuses to read the text.
    FTagLength = int(length);
    // A length beyond the bytes left (a "negative" one included) leaves the field empty.
    if (qint64(length) > AStream.remaining())
        return;
    const QByteArray raw = AStream.read(qint64(length));
    const QString text = QString::fromUtf8(raw);
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    // Text without '=' becomes the whole value, the key is left untouched, and ContainsOggS stays
    // false.
    if (equals < 0) {
        FContent = text;
        return;
    }
    FContainsOggS = raw.contains("OggS");
    // " title =Song " gives the key "TITLE" and the value "Song ": only the key is trimmed and
    // upper-cased.
    SetKey(VorbisText::UpperAscii(trimBlanks(text.left(equals))));
    FContent = text.mid(equals + 1);
    // An exact comparison works here because the key has just been upper-cased. Values 1 to 5 are
    // passed to UpsizeSmallRating; 0, 6 or non-numbers stay as read.
    if (Key() == QLatin1String("V2_RATING")) {
        bool ok = false;
        const int stars = FContent.toInt(&ok);
        if (ok && stars >= 1 && stars <= 5)
            FContent = TDRVAudioFileHelper::UpsizeSmallRating(FContent);
    }
}

void TDRVVorbisCommentField::SaveToStream(Stream& AStream)
{
    // The length field counts the key, '=' and value but not its own 4 bytes. For TITLE=Song it
    // holds 10, and Size() answers 14.
    const QByteArray text = KeyBytes() + '=' + FContent.toUtf8();
    AStream.write(ByteEncode::uint32LE(quint32(text.size())));
    AStream.write(text);
}

QString TDRVVorbisCommentField::ToXML() const
{
    // Only the first ISO-8859-1 declaration is removed, so the stored fragment can nest inside the
    // export.
    if (SameTagKey(Key(), QStringLiteral("V2_SUBTRACKS"))) {
        QString fragment = FContent;
        const QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
        const qsizetype at = fragment.indexOf(declaration);
        if (at >= 0)
            fragment.remove(at, declaration.size());
        return QStringLiteral("  <TagField name=\"%1\" description=\"\">%2</TagField>")
            .arg(TagFieldXMLName(Key()), fragment);
    }
    // An empty lyrics value produces no export line at all; a non-empty one goes through
    // PrepareXMLStringWithBR as an attribute.
    if (SameTagKey(Key(), QStringLiteral("LYRICS"))) {
        if (FContent.isEmpty())
            return {};
        return QStringLiteral("  <TagField name=\"%1\" language=\"\" description=\"\" content=\"%2\"/>")
            .arg(TagFieldXMLName(Key()), TDRVXMLHelper::PrepareXMLStringWithBR(FContent));
    }
    return TDRVAbstractTextField::ToXML();
}

void TDRVVorbisCommentField::SetData(const QString& AKey, const QString& AContent)
{
    // The key is stored exactly as given, not trimmed or upper-cased as LoadFromStream does.
    SetKey(AKey);
    FContent = AContent;
}

quint32 TDRVVorbisCommentField::Size() const
{
    // Mirrors SaveToStream byte for byte: 4 for the length, the UTF-8 key, 1 for '=', and the
    // UTF-8 value.
    return quint32(4 + KeyBytes().size() + 1 + FContent.toUtf8().size());
}

bool TDRVVorbisCommentField::KnowField() const
{
    return keyIn(Key(), kKnownKeys);
}

bool TDRVVorbisCommentField::IsReplayGainField() const
{
    return keyIn(Key(), kReplayGainKeys);
}

bool TDRVVorbisCommentField::IsCopyNeeded() const
{
    // TITLE answers false. REPLAYGAIN_TRACK_GAIN and V2_SUBTRACKS answer true even though both are
    // in kKnownKeys, and so does any key missing from that table.
    return IsReplayGainField() || SameTagKey(Key(), QStringLiteral("V2_SUBTRACKS")) || !KnowField();
}

TFLACPicture::TFLACPicture()
    : TDRVAbstractTagField(QString(), false)
{
}

bool TFLACPicture::GetExists() const
{
    // FPictureSize is set only by LoadFromStream and SetPicture, each from the picture bytes'
    // length.
    return FPictureSize != 0;
}

void TFLACPicture::Clear()
{
    TDRVAbstractTagField::Clear();
    FPictureData.clear();
    FPictureType = 0;
    FMIMESize = 0;
    FMIME.clear();
    FDescriptionSize = 0;
    FDescription.clear();
    FWidth = FHeight = FColorDepth = FColorsUsed = 0;
    FPictureSize = 0;
}

// The 32 covers eight 4-byte fields. For MIME "image/png" (9 bytes), no description and 1000
// picture bytes, it is 32 + 9 + 0 + 1000 = 1041.
int TFLACPicture::GetFrameSize() const
{
    // Measured on the bytes SaveToStream writes, so the block length always matches the body.
    return int(32 + FMIME.toLatin1().size() + FDescription.toUtf8().size() + FPictureData.size());
}

void TFLACPicture::LoadFromStream(Stream& AStream, bool /*AUnsynchronization*/)
{
    // The stream's current position becomes the block offset.
    LoadFromStream(AStream, AStream.position());
}

void TFLACPicture::LoadFromStream(Stream& AStream, qint64 AOffset)
{
    // Cleared first, so a read that raises part way leaves every later field at zero.
    Clear();
    FOffset = AOffset;
    FOffsetInStream = AOffset;
    AStream.setPosition(AOffset);
    FPictureType = readUInt32BE(AStream);
    // The MIME type is Latin-1 and the description UTF-8, matching how BlockHead encodes them.
    FMIME = QString::fromLatin1(readSizedBytes(AStream, FMIMESize));
    FDescription = QString::fromUtf8(readSizedBytes(AStream, FDescriptionSize));
    FWidth = readUInt32BE(AStream);
    FHeight = readUInt32BE(AStream);
    FColorDepth = readUInt32BE(AStream);
    FColorsUsed = readUInt32BE(AStream);
    FPictureData = readSizedBytes(AStream, FPictureSize);
}

QByteArray TFLACPicture::BlockHead() const
{
    QByteArray block;
    // Block type 6 (PICTURE) with the last-block flag bit clear, followed by the 24-bit body
    // length.
    block += char(6);
    block += ByteEncode::uint24BE(quint32(GetFrameSize()));
    const QByteArray mime = FMIME.toLatin1();
    const QByteArray description = FDescription.toUtf8();
    block += ByteEncode::uint32BE(FPictureType);
    // The sizes come from the freshly encoded bytes, not from FMIMESize or FDescriptionSize, so
    // each length always matches the bytes that follow it.
    block += ByteEncode::uint32BE(quint32(mime.size()));
    block += mime;
    block += ByteEncode::uint32BE(quint32(description.size()));
    block += description;
    block += ByteEncode::uint32BE(FWidth);
    block += ByteEncode::uint32BE(FHeight);
    block += ByteEncode::uint32BE(FColorDepth);
    block += ByteEncode::uint32BE(FColorsUsed);
    block += ByteEncode::uint32BE(quint32(FPictureData.size()));
    return block;
}

void TFLACPicture::SaveToStream(Stream& AStream)
{
    AStream.write(BlockHead());
    AStream.write(FPictureData);
}

void TFLACPicture::SavePictureToStream(Stream& AStream) const
{
    // Only the image bytes, with no block header or fields.
    AStream.write(FPictureData);
}

void TFLACPicture::SetPicture(quint32 APictureType, const QString& AMIME, const QString& ADescription,
    const QByteArray& AData, quint32 AWidth, quint32 AHeight, quint32 AColorDepth, quint32 AColorsUsed)
{
    FPictureType = APictureType;
    FMIME = AMIME;
    // The sizes are measured on the same encodings BlockHead uses.
    FMIMESize = quint32(AMIME.toLatin1().size());
    FDescription = ADescription;
    FDescriptionSize = quint32(ADescription.toUtf8().size());
    FPictureData = AData;
    FPictureSize = quint32(AData.size());
    FWidth = AWidth;
    FHeight = AHeight;
    FColorDepth = AColorDepth;
    FColorsUsed = AColorsUsed;
}

QString TFLACPicture::FileType() const { return PictureFileTypeFromMIME(FMIME); }

// Clamped rather than cast directly: a type of 300 becomes 255, not 44.
QString TFLACPicture::PictureTypeDisplay() const
{
    // Types beyond a byte are no picture type at all: they read as "Other" like any above 20.
    return TDRVID3v2AttachedPictureField::GetPictureTypeDisplay(quint8(std::min<quint32>(FPictureType, 255)));
}

void TFLACPicture::AssignFromAPIC(const TDRVID3v2AttachedPictureField& APIC)
{
    QString mime = APIC.MIMEType();
    // Normalised to the standard MIME name image/jpeg before it is stored.
    if (mime == QLatin1String("image/jpg"))
        mime = QStringLiteral("image/jpeg");
    // The frame's bytes are shared, not copied: a cover is often a megabyte.
    SetPicture(APIC.PictureType(), mime, APIC.Description(), APIC.PictureData());
    // Only jpg, png and bmp are measured. Any other type keeps the width, height and depth of zero
    // that SetPicture's defaults give.
    const QString type = FileType();
    if (type == QLatin1String("jpg") || type == QLatin1String("png") || type == QLatin1String("bmp")) {
        // A picture that cannot be decoded keeps zeros rather than stopping the whole tag.
        const TPictureGeometry geometry = ReadPictureGeometry(FPictureData, type);
        FWidth = geometry.Width;
        FHeight = geometry.Height;
        FColorDepth = geometry.ColourDepth;
    }
}

QString TFLACPicture::SavePictureToFilename(
    const QString& APath, int AIndex, bool ARename, bool AGUIDName, const QString& APrefix) const
{
    QString name = FDescription;
    if (name.isEmpty())
        name = AGUIDName ? TDRVClassHelper::GetNewGUID() : QStringLiteral("No Description. (Index %1)").arg(AIndex + 1);
    name = TDRVAudioFileHelper::RenameFileRemoveIllegalChars(name);
    // These separators are replaced after RenameFileRemoveIllegalChars, so a description like
    // "a/b" cannot name a subfolder.
    for (const QChar c : { QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':') })
        name.replace(c, QLatin1Char('_'));
    // The extension goes on the name too, so that a dot inside the description is not taken for one.
    const QString extension = QLatin1Char('.') + FileType();
    QString file = TDRVClassHelper::GetUniqueFilename(APath, name + extension, extension, APrefix);
    // ARename applies to the whole name GetUniqueFilename returned, not only to the description
    // part.
    if (ARename)
        file = TDRVAudioFileHelper::RenameFileRemoveIllegalChars(file);
    QFile out(file);
    // A write shorter than the picture fails just as a failed open does, and both raise with the
    // device's error text.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(FPictureData) != FPictureData.size())
        throw EVLKException(QStringLiteral("Cannot create file \"%1\". %2").arg(file, out.errorString()));
    return file;
}
