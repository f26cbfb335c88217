/*
 * Reads and writes single APEv2 items, each a little-endian value size and flags, a
 * zero-terminated key, then the value. TDRVAPE2TextField holds text values as UTF-8. When an item
 * with nonzero flags carries a picture name, it only marks the item and stops right after the key.
 * The tag then rewinds and reads the same bytes with TDRVAPE2ImageField, whose value is a
 * zero-terminated description followed by picture bytes. The picture-name table maps picture types
 * to keys both ways, and each ItemSize matches its SaveToStream byte for byte so the tag can size
 * itself before writing.
 */
#include "taglib/tags/apev2/DRVAPE2TextField.h"

#include "foundation/AnsiCodePage.h"
#include "foundation/DRVClassHelper.h"
#include "foundation/DRVXMLHelper.h"
#include "foundation/TextTrim.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/DRVAudioFileHelper.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"

#include <QFile>

namespace {

// Written as the flags of every text item, whatever flags it was read with; on reading, any
// nonzero flags on a picture-named key make the item a picture.
constexpr quint32 TextItemFlags = 0;
// Written as the flags of every picture item.
constexpr quint32 BinaryItemFlags = 2;

// The keys whose "0" means "not set", so that the item is left out.
bool isZeroMeansAbsentKey(const QString& AKey)
{
    // Compared with exact case, unlike the picture names: "quality" is an ordinary key, so its "0"
    // counts as present.
    return AKey == QLatin1String("ReleaseType") || AKey == QLatin1String("Quality")
        || AKey == QLatin1String("V2_Rating");
}

// The keys the system maps onto its own properties; an item outside them is carried over when a
// file's tag is rebuilt from a tag cache.
const QStringList& mappedKeys()
{
    // IsCopyNeeded tests membership with exact case, so a mapped key spelled in another case
    // counts as unmapped and is carried over.
    static const QStringList keys = { "Title", "Subtitle", "Artist", "Album", "Debut Album", "Publisher",
        "Conductor", "Track", "Composer", "Comment", "Copyright", "Publicationright", "EAN/UPC", "ISBN",
        "Catalog", "Year", "Record Date", "Record Location", "Genre", "ISRC", "Language", "Bibliography",
        "MP3GAIN_ALBUM_MINMAX", "REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN",
        "REPLAYGAIN_ALBUM_PEAK", "Remix", "V2_Rating", "ReleaseType", "ReleaseYear", "V2_FeaturedArtist",
        "V2_BPM", "Mood", "Preference", "Situation", "Tempo", "CD", "SetSubtitle", "V2_AlbumGUID",
        "ArtistSortOrder", "AlbumSortOrder", "TitleSortOrder", "BandOrchestra", "AlbumArtist", "V2_Subtracks",
        "Lyrics", "EncodedBy", "Lyricist", "OriginalFilename", "OriginalTitle", "OriginalArtist", "ArtistURL",
        "AudioFileURL", "OriginalLyricist", "PartOfSeries", "V2_TaggingTime", "Quality",
        "OriginalRecordingDate", "Media", "SoftwareSettings", "CommercialURL", "ContentGroupDescription",
        "FileOwner", "ProducedNotice", "PublisherURL", "RadioStationURL", "V2_TIPL", "V2_TMCL",
        "CatalogNumber", "V2_ISRC" };
    return keys;
}

// Reads up to and including a zero byte (or to the end of the stream); the zero is not kept.
QByteArray readZeroTerminated(Stream& AStream)
{
    QByteArray bytes;
    quint8 b = 0;
    // Ends on the zero byte or when readByte fails at the end, leaving the stream just past the
    // terminator so callers can measure the bytes consumed, terminator included.
    while (AStream.readByte(b) && b != 0)
        bytes.append(char(b));
    return bytes;
}

// Value size and flags; false when the stream ends inside them.
bool readItemHeader(Stream& AStream, int& ATagLength, int& AFlags)
{
    const ByteView header = AStream.read(8);
    if (header.size() < 8)
        return false;
    // A size above the int range may come out negative here; readers cast it back through quint32
    // before using it as a length.
    ATagLength = int(header.uint32LE(0));
    AFlags = int(header.uint32LE(4));
    return true;
}

void writeItemHeader(Stream& AStream, quint32 AValueSize, quint32 AFlags, const QByteArray& AKey)
{
    AStream.write(ByteEncode::uint32LE(AValueSize));
    AStream.write(ByteEncode::uint32LE(AFlags));
    AStream.write(AKey);
    // The key's terminator; with the 4-byte size and 4-byte flags this is where the 9 extra bytes
    // in the text ItemSize come from.
    AStream.write(QByteArray(1, '\0'));
}

} // namespace

const QStringList& APEv2PictureNames()
{
    static const QStringList names = { "Other", "32x32 pixels 'file icon'", "Other file icon",
        "Cover Art (Front)", "Cover Art (Back)", "Leaflet page", "Media (e.g. lable side of CD)",
        "Lead artist/lead performer/soloist", "Artist/performer", "Conductor", "Band/Orchestra", "Composer",
        "Lyricist/text writer", "Recording Location", "During recording", "During performance",
        "Movie/video screen capture", "A bright coloured fish", "Illustration", "Band/artist logotype",
        "Publisher/Studio logotype" };
    return names;
}

int APEv2PictureTypeOfKey(const QString& AKey)
{
    const QStringList& names = APEv2PictureNames();
    // The index of the first matching name is the picture type, so the table's order must not
    // change.
    for (int i = 0; i < names.size(); ++i)
        if (SameTagKey(names.at(i), AKey))
            return i;
    return -1;
}

// --- text items

TDRVAPE2TextField::TDRVAPE2TextField(const QString& AKey, bool AExists)
    : TDRVAbstractTextField(AKey, AExists)
{
}

bool TDRVAPE2TextField::GetExists() const
{
    if (isZeroMeansAbsentKey(Key()))
        return FContent != QLatin1String("0");
    return !FContent.isEmpty();
}

bool TDRVAPE2TextField::IsCopyNeeded() const
{
    const QString& key = Key();
    // These prefixes are tested before the mapped list, so "REPLAYGAIN_TRACK_GAIN" is carried over
    // although mappedKeys lists it; the five names below are listed there too and are forced the
    // same way.
    if (key.contains(QLatin1String("MP3GAIN_")) || key.contains(QLatin1String("REPLAYGAIN_")))
        return true;
    for (const char* name : { "Debut Album", "Publicationright", "EAN/UPC", "ISBN", "V2_Subtracks" })
        if (SameTagKey(key, QLatin1String(name)))
            return true;
    return !mappedKeys().contains(key);
}

void TDRVAPE2TextField::LoadFromStream(Stream& AStream, bool /*AUnsynchronization*/)
{
    // Reset first, so an item that stops early keeps no image mark or value from an earlier load.
    FIsImage = false;
    FContent.clear();
    if (!readItemHeader(AStream, FTagLength, FFlags)) {
        SetKey(QString());
        return;
    }
    SetKey(TDRVAudioFileHelper::GetNullTerminatedString(AStream));
    if (Key().size() == 1) {
        SetKey(QString());
        return;
    }
    // The value is left unread: ReadItems rewinds to the item's start and reads it again as a
    // picture, so the stream position after this return does not matter.
    if (FFlags != 0 && APEv2PictureTypeOfKey(Key()) >= 0) {
        FIsImage = true;
        return;
    }
    // The stream read gives at most what is left, so a lying size cannot ask for more.
    const QByteArray value = AStream.read(qint64(quint32(FTagLength)));
    // An "IMAGE" item's value is still consumed, which keeps the stream at the next item, but its
    // text is dropped.
    if (Key() != QLatin1String("IMAGE"))
        FContent = QString::fromUtf8(value);
}

qint64 TDRVAPE2TextField::ItemSize() const
{
    // Key bytes plus UTF-8 value bytes plus 4 size, 4 flags and 1 terminator: "Title" = "Abc"
    // gives 5 + 3 + 9 = 17.
    return unicodeToAnsi(Key()).size() + FContent.toUtf8().size() + 9;
}

void TDRVAPE2TextField::SaveToStream(Stream& AStream)
{
    // The size written is the UTF-8 byte count, so a value with non-ASCII text takes more bytes
    // than its length in characters.
    const QByteArray value = FContent.toUtf8();
    writeItemHeader(AStream, quint32(value.size()), TextItemFlags, unicodeToAnsi(Key()));
    AStream.write(value);
}

QString TDRVAPE2TextField::ToXML() const
{
    if (SameTagKey(Key(), QLatin1String("V2_Subtracks"))) {
        QString fragment = FContent;
        const QString declaration = TDRVXMLHelper::GetXMLProcessingInstruction();
        // Only the first XML declaration is cut out, so the stored fragment can sit inside the
        // tag's own XML.
        const qsizetype at = fragment.indexOf(declaration);
        if (at >= 0)
            fragment.remove(at, declaration.size());
        return QStringLiteral("  <TagField name=\"%1\" description=\"%2\">%3</TagField>")
            .arg(Key().toUpper(), QString(), fragment);
    }
    if (SameTagKey(Key(), QLatin1String("Lyrics"))) {
        // An absent lyrics item yields no element at all rather than an empty one.
        if (!Exists())
            return QString();
        return QStringLiteral("  <TagField name=\"%1\" language=\"%2\" description=\"%3\" content=\"%4\"/>")
            .arg(Key().toUpper(), QString(), QString(), TDRVXMLHelper::PrepareXMLStringWithBR(FContent));
    }
    return TDRVAbstractTextField::ToXML();
}

// --- picture items

TDRVAPE2ImageField::TDRVAPE2ImageField(const QString& AKey, bool AExists)
    : TDRVAbstractTextField(AKey, AExists)
    , FPictureType(APEv2PictureTypeOfKey(AKey))
{
}

void TDRVAPE2ImageField::SetPictureSize(quint32 AValue)
{
    FPictureSize = AValue;
    // resize pads with zero bytes when growing and cuts when shrinking, so the data always holds
    // exactly the size that will be written.
    FPictureData.resize(qsizetype(AValue), '\0');
}

void TDRVAPE2ImageField::LoadFromStream(Stream& AStream, bool /*AUnsynchronization*/)
{
    // Reset first, so a failed load leaves no picture behind and GetExists answers false.
    FPictureData.clear();
    FPictureSize = 0;
    FImageDescription.clear();
    if (!readItemHeader(AStream, FTagLength, FFlags)) {
        SetKey(QString());
        return;
    }
    SetKey(TDRVAudioFileHelper::GetNullTerminatedString(AStream));
    if (Key().size() == 1) {
        SetKey(QString());
        return;
    }
    // Taken from the key just read; a key that names no picture gives -1.
    FPictureType = APEv2PictureTypeOfKey(Key());

    // The description is written as UTF-8, so it is read as UTF-8: reading it as 8-bit text
    // would change every non-ASCII description on each load and save.
    const qint64 descriptionStart = AStream.position();
    FImageDescription = trimBlanksRight(QString::fromUtf8(readZeroTerminated(AStream)));
    // Counts the terminator: a description "Cover" takes 6 bytes, so an item size of 1006 leaves
    // 1000 picture bytes.
    const qint64 descriptionBytes = AStream.position() - descriptionStart;
    const qint64 pictureBytes = qint64(quint32(FTagLength)) - descriptionBytes;
    // Negative when no zero byte lies within the value's size; too large when fewer bytes are left
    // in the items. Either way the empty key ends the item list.
    if (pictureBytes < 0 || pictureBytes > AStream.remaining()) {
        SetKey(QString());
        FImageDescription.clear();
        return;
    }
    FPictureData = AStream.read(pictureBytes);
    FPictureSize = quint32(FPictureData.size());
}

qint64 TDRVAPE2ImageField::ItemSize() const
{
    // Key, description and picture bytes plus 4 size, 4 flags, the key's terminator and the
    // description's terminator, the same bytes SaveToStream writes.
    return unicodeToAnsi(Key()).size() + FImageDescription.toUtf8().size() + qint64(FPictureSize) + 10;
}

void TDRVAPE2ImageField::SaveToStream(Stream& AStream)
{
    const QByteArray description = FImageDescription.toUtf8();
    // The value size counts description, its terminator and the picture, which is what
    // LoadFromStream subtracts back out.
    writeItemHeader(AStream, quint32(FPictureSize + description.size() + 1), BinaryItemFlags,
        unicodeToAnsi(Key()));
    AStream.write(description);
    AStream.write(QByteArray(1, '\0'));
    // left keeps the write at FPictureSize bytes, the count the item header and ItemSize promised.
    AStream.write(FPictureData.left(qsizetype(FPictureSize)));
}

void TDRVAPE2ImageField::AssignFromAPIC(const TDRVID3v2AttachedPictureField& APIC)
{
    // With 21 names, type 25 becomes 0, so the at() below stays in range and the item takes the
    // name of type 0.
    FPictureType = APIC.PictureType() < APEv2PictureNames().size() ? APIC.PictureType() : 0;
    SetKey(APEv2PictureNames().at(FPictureType));
    FImageDescription = APIC.Description();
    MemoryStream picture;
    APIC.SavePictureToStream(picture);
    // The size is taken from the bytes themselves so the header written on save matches them.
    FPictureData = picture.bytes();
    FPictureSize = quint32(FPictureData.size());
}

QString TDRVAPE2ImageField::PictureKind() const
{
    const ByteView data(FPictureData);
    // Every JPEG starts with a start-of-image marker followed by another marker (E0 for JFIF, E1
    // for Exif, DB and others for bare streams).
    if (data.startsWith(QByteArray("\xFF\xD8\xFF", 3)) && data.size() >= 4)
        return QStringLiteral("jpg");
    if (data.startsWith(QByteArray("\x89PNG", 4)))
        return QStringLiteral("png");
    return QString();
}

QString TDRVAPE2ImageField::MIME() const
{
    const QString kind = PictureKind();
    return kind.isEmpty() ? QStringLiteral("Unknown") : QStringLiteral("Image/") + kind;
}

QString TDRVAPE2ImageField::SavePictureToFilename(
    const QString& APath, int AIndex, bool ARename, bool AGUIDName, const QString& APrefix) const
{
    QString name = FImageDescription;
    // A picture without description is named by a new GUID, or by its 1-based position: AIndex 0
    // gives "No Description. (Index 1)".
    if (name.isEmpty())
        name = AGUIDName ? TDRVClassHelper::GetNewGUID()
                         : QString::asprintf("No Description. (Index %d)", AIndex + 1);
    name = TDRVAudioFileHelper::RenameFileRemoveIllegalChars(name);
    // Slashes go after the illegal-character pass, so a description cannot make the file land
    // outside APath.
    name.replace(QLatin1Char('\\'), QLatin1Char('_')).replace(QLatin1Char('/'), QLatin1Char('_'));

    const QString kind = PictureKind();
    const QString extension = kind.isEmpty() ? QString() : QStringLiteral(".") + kind;
    // The extension follows the picture's first bytes, not its key or description.
    QString path = TDRVClassHelper::GetUniqueFilename(APath, name, extension, APrefix);
    if (ARename)
        path = TDRVAudioFileHelper::RenameFileRemoveIllegalChars(path);
    if (kind.isEmpty())
        return QString();

    QFile file(path);
    // A file that cannot be opened answers "" just as an unknown picture does.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(FPictureData.left(qsizetype(FPictureSize)));
    return path;
}
