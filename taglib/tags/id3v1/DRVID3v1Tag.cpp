/*
 * Reads and writes the 128-byte ID3v1 block at the end of a stream. LoadFromStream seeks to the
 * last 128 bytes, checks the "TAG" mark, decodes the fixed-width zero-padded areas into the seven
 * member fields, and picks version 1.0 or 1.1 from the byte at 125. Only after a successful read
 * are the fields put in the list that the key-based getters, setters and Clear search.
 * SaveToStream builds a fresh zero-filled block from whichever fields exist. The genre field keeps
 * its byte and its name in step through one shared genre list.
 */
#include "taglib/tags/id3v1/DRVID3v1Tag.h"

#include "foundation/AnsiCodePage.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/TagFieldList.h"
#include "taglib/tags/genres/GenreObject.h"

namespace {

// Offsets and widths inside the block.
constexpr int TitleOffset = 3;
constexpr int ArtistOffset = 33;
constexpr int AlbumOffset = 63;
constexpr int TextWidth = 30;
constexpr int YearOffset = 93;
constexpr int YearWidth = 4;
// In version 1.1 the comment stops after 28 bytes (97 to 124), which frees byte 125 for the zero
// mark and byte 126 for the track.
constexpr int CommentOffset = 97;
constexpr int CommentWidth = 30;
constexpr int ShortCommentWidth = 28;
constexpr int VersionMarkOffset = 125;
constexpr int TrackOffset = 126;
constexpr int GenreOffset = 127;

// One genre list is built on first use and shared by every tag and genre field.
const TGenreObject& genres()
{
    static const TGenreObject list;
    return list;
}

// The text of a zero-padded area: the bytes up to the first zero, in the Western code page.
QString textAt(const ByteView& block, int offset, int width)
{
    // For example, an area holding "Abc" followed by zeros gives "Abc"; an area with no zero byte
    // keeps all of its width.
    QByteArray bytes = block.bytes(offset, width);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return ansiToUnicode(bytes);
}

void writeAt(QByteArray& block, int offset, const QByteArray& bytes, int width)
{
    // Longer texts are cut to the area's width, so a 35-byte title keeps its first 30 bytes;
    // shorter ones leave the block's zeros as padding.
    const QByteArray cut = bytes.left(width);
    block.replace(offset, cut.size(), cut);
}

} // namespace

void TDRVID3v1GenreField::SetGenreIndex(int AValue)
{
    FGenreIndex = AValue;
    // An index outside 0 to 255 gives an empty name, as does an index past the end of the list.
    FContent = (AValue >= 0 && AValue <= 255) ? genres().GetGenre(quint8(AValue)) : QString();
}

void TDRVID3v1GenreField::SetValue(const QString& AValue)
{
    FContent = AValue;
    // An unknown or empty name gives 255 (NoGenre), so the field then reports that it does not
    // exist.
    FGenreIndex = genres().GetIndex(AValue);
}

TDRVID3v1Tag::TDRVID3v1Tag()
{
    FTagList = std::make_unique<TagFieldList>(false);
    FTagIterator = std::make_unique<TAbstractTagIterator>(FTagList.get());
    // -1 marks the year and track as absent until a block is read.
    FYearField.SetValue(-1);
    FTrackField.SetValue(-1);
}

// The list points at member fields, which go before the base frees the list.
TDRVID3v1Tag::~TDRVID3v1Tag()
{
    FTagList->clear();
}

QString TDRVID3v1Tag::GetVersion() const
{
    return QStringLiteral("%1.%2").arg(FMajVersion).arg(FMinVersion);
}

bool TDRVID3v1Tag::TagIsEmpty() const
{
    return !FTitleField.Exists() && !FArtistField.Exists() && !FAlbumField.Exists() && !FYearField.Exists()
        && !FCommentField.Exists() && !FTrackField.Exists() && !FGenreField.Exists();
}

void TDRVID3v1Tag::LoadFromStream(
    Stream* AStream, const QString& /*AFilename*/, qint64 /*AOffset*/, TSeekOrigin /*ASeekOrigin*/)
{
    // State is reset first, so a stream that is too short or has no mark leaves no tag and an
    // offset of -1.
    FTagList->clear();
    SetOffsetInStream(-1);
    SetExists(false);
    if (!AStream || AStream->size() < BlockSize)
        return;
    const qint64 start = AStream->seek(-BlockSize, TSeekOrigin::soEnd);
    const ByteView block = AStream->read(BlockSize);
    // A short read or a block that does not start with "TAG" is taken as no ID3v1 tag.
    if (block.size() != BlockSize || !block.startsWith("TAG"))
        return;
    SetOffsetInStream(start);

    FTitleField.SetContent(textAt(block, TitleOffset, TextWidth));
    FArtistField.SetContent(textAt(block, ArtistOffset, TextWidth));
    FAlbumField.SetContent(textAt(block, AlbumOffset, TextWidth));
    FYearField.SetValueAsString(textAt(block, YearOffset, YearWidth));
    // A nonzero byte at 125 means the comment fills all 30 bytes (1.0); a zero there means 1.1,
    // and byte 126 holds the track, where 255 stands for no track.
    if (block.at(VersionMarkOffset) != 0) {
        FMinVersion = 0;
        FCommentField.SetContent(textAt(block, CommentOffset, CommentWidth));
        FTrackField.SetValue(-1);
    } else {
        FMinVersion = 1;
        FCommentField.SetContent(textAt(block, CommentOffset, ShortCommentWidth));
        const int track = block.at(TrackOffset);
        FTrackField.SetValue(track == 255 ? -1 : track);
    }
    FGenreField.SetGenreIndex(block.at(GenreOffset));

    // The list is filled only here, so before a successful load the list-based lookups find
    // nothing.
    for (TDRVAbstractTagField* field : { static_cast<TDRVAbstractTagField*>(&FTitleField),
             static_cast<TDRVAbstractTagField*>(&FArtistField), static_cast<TDRVAbstractTagField*>(&FAlbumField),
             static_cast<TDRVAbstractTagField*>(&FYearField), static_cast<TDRVAbstractTagField*>(&FCommentField),
             static_cast<TDRVAbstractTagField*>(&FTrackField), static_cast<TDRVAbstractTagField*>(&FGenreField) })
        FTagList->add(field);
    SetExists(true);
}

void TDRVID3v1Tag::SaveToStream(Stream& AStream)
{
    // A zero-filled block gives absent fields and short texts their zero padding.
    QByteArray block(BlockSize, '\0');
    block.replace(0, 3, "TAG");
    if (FTitleField.Exists())
        writeAt(block, TitleOffset, unicodeToAnsi(FTitleField.Content()), TextWidth);
    if (FArtistField.Exists())
        writeAt(block, ArtistOffset, unicodeToAnsi(FArtistField.Content()), TextWidth);
    if (FAlbumField.Exists())
        writeAt(block, AlbumOffset, unicodeToAnsi(FAlbumField.Content()), TextWidth);
    if (FYearField.Exists())
        writeAt(block, YearOffset, QByteArray::number(FYearField.Content()), YearWidth);
    // With a track the comment is cut to 28 bytes, so byte 125 stays zero and marks the block as
    // 1.1.
    const bool withTrack = FTrackField.Exists();
    if (FCommentField.Exists())
        writeAt(block, CommentOffset, unicodeToAnsi(FCommentField.Content()),
            withTrack ? ShortCommentWidth : CommentWidth);
    if (withTrack)
        block[TrackOffset] = char(FTrackField.Content() & 0xFF);
    // The genre byte is always written; a field without a genre writes 255.
    block[GenreOffset] = char(FGenreField.GenreIndex() & 0xFF);
    AStream.write(block);
}

QString TDRVID3v1Tag::GetContentByKey(const QString& AKey) const
{
    const TDRVAbstractTagField* field = FindField(AKey);
    // A text field (the genre included) gives its text; a year or track gives its number as
    // decimal text.
    if (const auto* text = dynamic_cast<const TDRVAbstractTextField*>(field))
        return text->Content();
    if (const auto* value = dynamic_cast<const TDRVAbstractValueField*>(field))
        return QString::number(value->Content());
    return {};
}

int TDRVID3v1Tag::GetContentByKeyAsInteger(const QString& AKey) const
{
    const auto* value = dynamic_cast<const TDRVAbstractValueField*>(FindField(AKey));
    // -1 for a key that is not in the list or that names a text field.
    return value ? value->Content() : -1;
}

void TDRVID3v1Tag::SetContentByKey(const QString& AKey, const QString& AValue)
{
    // When the key is in the list, only a text field there is changed; a year or track key does
    // nothing here.
    if (IndexOfKey(AKey) >= 0) {
        if (auto* text = dynamic_cast<TDRVID3v1TextField*>(FindField(AKey)))
            text->SetContent(AValue);
        return;
    }
    for (TDRVID3v1TextField* field : { &FTitleField, &FArtistField, &FAlbumField, &FCommentField,
             static_cast<TDRVID3v1TextField*>(&FGenreField) }) {
        if (field->Key() == AKey) {
            field->SetContent(AValue);
            return;
        }
    }
}

void TDRVID3v1Tag::SetContentByKeyAsInteger(const QString& AKey, int AValue)
{
    // When the key is in the list, only a year or track field there is changed.
    if (IndexOfKey(AKey) >= 0) {
        if (auto* value = dynamic_cast<TDRVID3v1ValueField*>(FindField(AKey)))
            value->SetContent(AValue);
        return;
    }
    for (TDRVID3v1ValueField* field : { &FYearField, &FTrackField }) {
        if (field->Key() == AKey) {
            field->SetContent(AValue);
            return;
        }
    }
}

void TDRVID3v1Tag::Clear()
{
    // The genre field is a text field, so it is emptied along with the other texts.
    for (TDRVAbstractTagField* field : *FTagList) {
        if (auto* text = dynamic_cast<TDRVID3v1TextField*>(field))
            text->SetContent(QString());
        else if (auto* value = dynamic_cast<TDRVID3v1ValueField*>(field))
            value->SetContent(-1);
    }
}
