/*
 * Reads, writes and edits the Vorbis comment block of Ogg Vorbis and FLAC files. The constructor
 * builds one shared field list, a comment iterator over it, and a property getter over that
 * iterator; comments, FLAC pictures and derived rating entries all meet there. LoadFromStream
 * reads the vendor and the comments, renames old keys through kRenamedKeys, and merges repeated
 * keys into one value joined by ';'. It then derives V2_MULTIPLE_ARTISTS and V2_RATING and hands
 * the rating entries to the iterator. The Ogg whole-file paths bypass the stream reader and go
 * through OggCommentEditor and FileRewrite.
 */
#include "taglib/tags/vorbis/DRVAudioFileVorbisCommentTag.h"

#include "foundation/FileRewrite.h"
#include "foundation/IntegerList.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/ParseStop.h"
#include "taglib/model/TagFieldList.h"
#include "taglib/tags/vorbis/DRVAudioFileVorbisCommentPropertyGetter.h"
#include "taglib/tags/vorbis/DRVVorbisCommentField.h"
#include "taglib/tags/vorbis/OggCommentEditor.h"
#include "taglib/tags/vorbis/StrComments.h"
#include "taglib/tags/vorbis/VorbisCommentTagIterator.h"
#include "taglib/tags/vorbis/VorbisText.h"

#include <QHash>
#include <QLoggingCategory>
#include <QStringList>

#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcVorbisTag, "vlk.taglib.vorbis", QtInfoMsg)

// More comments than this mark a block as damaged rather than being read.
constexpr quint32 kMaxCommentCount = 10000;

// Vendor text that SetIsFLAC(true) puts in place.
const char* const kFLACVendor = "reference libFLAC 1.1.0 20030126";
// Vendor text that replaces FVendorName on every save in Ogg mode.
const char* const kOggVendor = "Xiph.Org libVorbis I 20020717";

// Keys the system wrote in earlier versions, and the keys they are read as today.
const struct {
    const char* oldKey;
    const char* newKey;
} kRenamedKeys[] = {
    { "V2_BAND_ORCH", "ENSEMBLE" },
    { "V2_ISRC", "ISRC" },
    { "V2_ORIGINAL_TITLE", "ORIGINALTITLE" },
    { "V2_ORIGINAL_ARTIST", "ORIGINALARTIST" },
    { "V2_LANGUAGE", "LANGUAGE" },
    { "V2_TSO", "TITLESORTORDER" },
    { "V2_ARSO", "ARTISTSORT" },
    { "V2_ASO", "ALBUMSORTORDER" },
    { "V2_ALBUM_ARTIST_SORT_ORDER", "ALBUMARTISTSORT" },
    { "V2_ORIGINAL_FILENAME", "ORIGINALFILENAME" },
    { "V2_CONTENTGROUPDESCRIPTION", "CONTENTGROUPDESCRIPTION" },
    { "CONTENCTGROUPDESCRIPTION", "CONTENTGROUPDESCRIPTION" },
    { "V2_COMMERCIAL_URL", "COMMERCIALURL" },
    { "V2_ORIGINAL_DATE", "ORIGYEAR" },
    { "V2_MOOD", "MOOD" },
    { "V2_ORIGINAL_LYRICIST", "ORIGINALLYRICIST" },
    { "V2_PRODUCEDNOTICE", "PRODUCEDNOTICE" },
    { "V2_TMCL", "MUSICIANCREDITS" },
    { "V2_TIPL", "INVOLVEDPEOPLES" },
    { "V2_BIO", "BIOGRAPHY" },
    { "V2_FILEOWNER", "FILEOWNER" },
    { "V2_RELEASE_YEAR", "RELEASEYEAR" },
    { "V2_TEMPO", "TEMPO" },
    { "V2_PREFERENCE", "PREFERENCE" },
    { "V2_SITUATION", "SITUATION" },
    { "V2_PUBLISHERURL", "PUBLISHERURL" },
    { "V2_CATALOG_NUMBER", "LABELNO" },
    { "V2_MEDIA", "SOURCEMEDIA" },
    { "V2_ENCODEDBY", "ENCODED-BY" },
    { "V2_SOFTWARE_SETTINGS", "ENCODING" },
    { "V2_COMP", "COMPOSER" },
    { "V2_LYRICIST", "LYRICIST" },
    { "V2_SUBTITLE", "PART" },
    { "V2_CONDUCTOR", "CONDUCTOR" },
    { "V2_CD", "DISCNUMBER" },
    { "V2_BPM", "BPM" },
    { "V2_ALBUM_SUBTITLE", "ALBUMSUBTITLE" },
    { "V2_ARTIST_URL", "AUTHORURL" },
    { "V2_AUDIO_FILE_URL", "AUDIOFILEURL" },
    { "V2_RADIOSTATIONURL", "RADIOSTATIONURL" },
    { "V2_LYRICS", "LYRICS" },
};

// The key match is exact and case-sensitive, and the first matching entry wins; a key not in the
// table keeps its name.
void renameOldKey(TDRVVorbisCommentField& AField)
{
    for (const auto& renamed : kRenamedKeys) {
        if (AField.Key() == QLatin1String(renamed.oldKey)) {
            AField.SetKey(QString::fromLatin1(renamed.newKey));
            return;
        }
    }
}

// Reads four little-endian bytes, so 10 00 00 00 gives 16; on a short read it returns false and
// leaves AValue unchanged.
bool readUInt32LE(Stream& AStream, quint32& AValue)
{
    char bytes[4];
    if (!AStream.readExact(bytes, 4))
        return false;
    AValue = ByteView(QByteArray(bytes, 4)).uint32LE(0);
    return true;
}

} // namespace

// The list must exist before the iterator that walks it. The getter takes the iterator's raw
// pointer before ownership moves into FTagIterator; the move keeps the object at the same address,
// so that pointer stays valid.
TDRVAudioFileVorbisCommentTag::TDRVAudioFileVorbisCommentTag()
{
    FTagList = std::make_unique<TagFieldList>(true);
    auto iterator = std::make_unique<TVorbisCommentTagIterator>(FTagList.get());
    FPropertyGetter = std::make_unique<TDRVAudioFileVorbisCommentPropertyGetter>(iterator.get());
    FTagIterator = std::move(iterator);
}

TDRVAudioFileVorbisCommentTag::~TDRVAudioFileVorbisCommentTag() = default;

// The static_cast holds because the constructor only ever stores a TVorbisCommentTagIterator in
// FTagIterator.
TVorbisCommentTagIterator* TDRVAudioFileVorbisCommentTag::VorbisIterator() const
{
    return static_cast<TVorbisCommentTagIterator*>(FTagIterator.get());
}

void TDRVAudioFileVorbisCommentTag::SetIsFLAC(bool AValue)
{
    FIsFLAC = AValue;
    if (AValue)
        FVendorName = QString::fromLatin1(kFLACVendor);
}

bool TDRVAudioFileVorbisCommentTag::HasPictures() const
{
    return VorbisIterator()->APICCount() > 0;
}

// Gives null for list entries that are not comment fields, such as the FLAC pictures added to the
// same list.
TDRVVorbisCommentField* TDRVAudioFileVorbisCommentTag::CommentAt(int AIndex) const
{
    return dynamic_cast<TDRVVorbisCommentField*>(FTagList->value(AIndex));
}

void TDRVAudioFileVorbisCommentTag::ClearFields()
{
    VorbisIterator()->ClearAll();
    FTagList->clear();
}

int TDRVAudioFileVorbisCommentTag::GetSize() const
{
    // The 8 covers the two 32-bit counts, vendor length and comment count. With a 32-byte vendor
    // and comments of 20 and 15 bytes, the size is 8 + 32 + 35 = 75. Pictures fail the cast and
    // are left out, and so are comments that do not exist, just as SaveToStream skips them.
    qint64 size = 8 + VendorBytes().size();
    for (TDRVAbstractTagField* field : *FTagList) {
        const auto* comment = dynamic_cast<const TDRVVorbisCommentField*>(field);
        if (comment && comment->Exists()) {
            size += comment->Size();
            qCDebug(lcVorbisTag) << comment->Key() << comment->Size();
        }
    }
    return int(size);
}

void TDRVAudioFileVorbisCommentTag::LoadFromStream(
    Stream* AStream, const QString& /*AFilename*/, qint64 AOffset, TSeekOrigin ASeekOrigin)
{
    ClearFields();
    FIsErrorFile = false;
    FVendorName.clear();
    FVendorLength = 0;
    FCommentCount = 0;
    if (!AStream)
        return;
    AStream->seek(AOffset, ASeekOrigin);
    // Set to the block start first, so every early return leaves it there.
    FEndPosition = AStream->position();

    quint32 vendorLength = 0;
    quint32 count = 0;
    // A vendor or count that the stream cannot hold marks the block as damaged.
    if (!readUInt32LE(*AStream, vendorLength) || qint64(vendorLength) > AStream->remaining()) {
        ParseStopped("Vorbis comments", QStringLiteral("the vendor length %1 runs past the block").arg(vendorLength));
        FIsErrorFile = true;
        return;
    }
    FVendorLength = int(vendorLength);
    const QByteArray vendor = AStream->read(qint64(vendorLength));
    FVendorName = QString::fromLatin1(vendor);
    // The count is recorded even on rejection, so CommentCount reports what the block claimed.
    if (!readUInt32LE(*AStream, count) || vendor.contains('\0') || count > kMaxCommentCount) {
        FCommentCount = int(count);
        ParseStopped("Vorbis comments", QStringLiteral("the comment count %1 is cut off or too large").arg(count));
        FIsErrorFile = true;
        return;
    }
    FCommentCount = int(count);

    bool artistRepeated = false;
    // The values of a repeated key are joined once at the end: joining at every repeat would copy
    // the growing text each time, and a block of thousands of repeats would take minutes.
    QHash<int, QStringList> repeats;
    for (quint32 i = 0; i < count; ++i) {
        auto field = std::make_unique<TDRVVorbisCommentField>(QString(), false);
        // A field whose key comes back empty is dropped and never reaches the list.
        field->LoadFromStream(*AStream, false);
        if (field->Key().isEmpty())
            continue;
        renameOldKey(*field);
        // Repeats are keyed by the index of the first comment with that key. For ARTIST=A,
        // ARTIST=B, ARTIST=C the first comment ends up holding "A;B;C", and the later two are
        // discarded.
        const int existing = IndexOfKey(field->Key());
        if (existing >= 0) {
            // If that index holds no comment field, the new field is added as a separate entry.
            if (TDRVVorbisCommentField* first = CommentAt(existing)) {
                QStringList& values = repeats[existing];
                if (values.isEmpty())
                    values.append(first->Content());
                values.append(field->Content());
                if (SameTagKey(field->Key(), QStringLiteral("Artist")))
                    artistRepeated = true;
                continue;
            }
        }
        FTagList->add(field.release());
    }
    for (auto it = repeats.cbegin(); it != repeats.cend(); ++it)
        CommentAt(it.key())->SetValue(it.value().join(QLatin1Char(';')));

    // A repeated artist yields "|A|,|B|,|C|" from "A;B;C", unless the block already carried its
    // own V2_MULTIPLE_ARTISTS.
    if (artistRepeated && IndexOfKey(QStringLiteral("V2_MULTIPLE_ARTISTS")) < 0) {
        const QStringList artists = GetContentByKey(QStringLiteral("ARTIST")).split(QLatin1Char(';'));
        auto field = std::make_unique<TDRVVorbisCommentField>(QStringLiteral("V2_MULTIPLE_ARTISTS"), true);
        field->SetValue(QLatin1Char('|') + artists.join(QStringLiteral("|,|")) + QLatin1Char('|'));
        FTagList->add(field.release());
    }

    if (IndexOfKey(QStringLiteral("RATING")) >= 0 && IndexOfKey(QStringLiteral("V2_RATING")) < 0) {
        // Stars map to the 0–255 scale by ×51, so RATING 3 gives 153. Zero or unparsable text
        // gives an empty value. SetContentByKey then writes RATING back as 153 / 51 = 3, leaving
        // it unchanged.
        const int rating = VorbisText::ToIntDef(GetContentByKey(QStringLiteral("RATING")), 0) * 51;
        SetContentByKey(QStringLiteral("V2_RATING"), rating < 1 ? QString() : QString::number(rating));
    }
    ParseRatingEntries();
    // Marks the byte after the last comment read.
    FEndPosition = AStream->position();
}

void TDRVAudioFileVorbisCommentTag::ParseRatingEntries()
{
    // Unlike SameTagKey, this key test is exact. The ratings are appended here; the iterator was
    // emptied by ClearFields at the start of LoadFromStream.
    for (TDRVAbstractTagField* field : *FTagList) {
        const auto* comment = dynamic_cast<const TDRVVorbisCommentField*>(field);
        if (!comment || comment->Key() != QLatin1String("V2_RATING"))
            continue;
        const QString value = comment->Content();
        const QStringList entries
            = value.contains(QLatin1Char(';')) ? value.split(QLatin1Char(';')) : QStringList { value };
        for (const QString& entry : entries) {
            auto rating = std::make_unique<TVorbisRating>();
            const qsizetype equals = entry.indexOf(QLatin1Char('='));
            if (equals < 0) {
                rating->Rating = VorbisText::ToIntDef(entry, 0);
            } else {
                rating->EMail = entry.left(equals);
                rating->Rating = VorbisText::ToIntDef(entry.mid(equals + 1), 0);
            }
            VorbisIterator()->AddRating(rating.release());
        }
    }
}

void TDRVAudioFileVorbisCommentTag::SaveToStream(Stream& AStream)
{
    // Existing comments are gathered first so the count written matches the comments that follow.
    QList<TDRVVorbisCommentField*> written;
    for (TDRVAbstractTagField* field : *FTagList) {
        auto* comment = dynamic_cast<TDRVVorbisCommentField*>(field);
        if (comment && comment->Exists())
            written.append(comment);
    }
    if (!FIsFLAC) {
        // The 7-byte Ogg comment packet header is packet type 3 followed by "vorbis". In this mode
        // FVendorName is overwritten for good, not just for this write.
        AStream.write(QByteArray("\x03vorbis", 7));
        FVendorName = QString::fromLatin1(kOggVendor);
    }
    const QByteArray vendor = VendorBytes();
    AStream.write(ByteEncode::uint32LE(quint32(vendor.size())));
    AStream.write(vendor);
    AStream.write(ByteEncode::uint32LE(quint32(written.size())));
    // Pictures are not part of this block; SavePicturesToStream writes them separately.
    for (TDRVVorbisCommentField* comment : written)
        comment->SaveToStream(AStream);
}

QString TDRVAudioFileVorbisCommentTag::GetContentByKey(const QString& AKey) const
{
    // The search runs from the end, so the last comment with a matching key wins.
    for (int i = FTagList->count() - 1; i >= 0; --i) {
        const TDRVVorbisCommentField* comment = CommentAt(i);
        if (comment && SameTagKey(comment->Key(), AKey))
            return comment->Content();
    }
    return {};
}

void TDRVAudioFileVorbisCommentTag::SetContentByKey(const QString& AKey, const QString& AValue)
{
    TDRVVorbisCommentField* target = nullptr;
    // Only the first matching comment is changed. Without a match, a new existing comment is
    // appended.
    for (int i = 0; i < FTagList->count() && !target; ++i) {
        TDRVVorbisCommentField* comment = CommentAt(i);
        if (comment && SameTagKey(comment->Key(), AKey))
            target = comment;
    }
    if (target) {
        target->SetValue(AValue);
    } else {
        auto field = std::make_unique<TDRVVorbisCommentField>(AKey, true);
        field->SetValue(AValue);
        FTagList->add(field.release());
    }
    // The exact key "V2_RATING" mirrors into RATING: 200 / 51 = 3 stars, and 40 / 51 = 0 empties
    // RATING. The inner call uses "RATING", so the mirroring stops there.
    if (AKey == QLatin1String("V2_RATING")) {
        const int stars = VorbisText::ToIntDef(AValue, 0) / 51;
        SetContentByKey(QStringLiteral("RATING"), stars < 1 ? QString() : QString::number(stars));
    }
}

void TDRVAudioFileVorbisCommentTag::Clear()
{
    for (TDRVAbstractTagField* field : *FTagList)
        if (auto* comment = dynamic_cast<TDRVVorbisCommentField*>(field))
            comment->Clear();
}

// The flag is ignored.
void TDRVAudioFileVorbisCommentTag::ClearVorbisTag(bool /*APreserveReplayGain*/)
{
    // ReplayGain values always stay: they describe the audio, not the tag.
    for (int i = FTagList->count() - 1; i >= 0; --i) {
        const TDRVVorbisCommentField* comment = CommentAt(i);
        if (comment && comment->KnowField() && !comment->IsReplayGainField())
            FTagList->removeAt(i);
    }
    // The iterator's lists are emptied and then rebuilt from the fields that remain.
    VorbisIterator()->ClearAll();
    VorbisIterator()->UpdateFieldLinks();
}

void TDRVAudioFileVorbisCommentTag::LoadPictures(Stream& AStream, const TIntegerList& AOffsets)
{
    for (int i = 0; i < AOffsets.Count(); ++i) {
        auto picture = std::make_unique<TFLACPicture>();
        // Each offset is the position of one picture body in AStream.
        picture->LoadFromStream(AStream, qint64(AOffsets.Get(i)));
        // The iterator gets the pointer before the list takes ownership through release; both
        // refer to the same object.
        VorbisIterator()->AddAPICFrame(picture.get());
        FTagList->add(picture.release());
    }
}

void TDRVAudioFileVorbisCommentTag::AddPictureFromAPIC(const TDRVID3v2AttachedPictureField& APIC)
{
    auto picture = std::make_unique<TFLACPicture>();
    picture->AssignFromAPIC(APIC);
    VorbisIterator()->AddAPICFrame(picture.get());
    FTagList->add(picture.release());
}

void TDRVAudioFileVorbisCommentTag::SavePicturesToStream(Stream& AStream) const
{
    // Pictures are written in the iterator's order.
    for (int i = 0; i < VorbisIterator()->APICCount(); ++i)
        VorbisIterator()->GetAPIC(i)->SaveToStream(AStream);
}

bool TDRVAudioFileVorbisCommentTag::ContainsOggSegments() const
{
    for (TDRVAbstractTagField* field : *FTagList) {
        const auto* comment = dynamic_cast<const TDRVVorbisCommentField*>(field);
        if (comment && comment->ContainsOggS())
            return true;
    }
    return false;
}

void TDRVAudioFileVorbisCommentTag::LoadVorbisTagsFromOggFile(const QString& AFilename)
{
    // Cleared first, so any failure below leaves the tag empty.
    ClearFields();
    FileStream file(AFilename, FileStream::Mode::Read);
    if (!file.isOpen())
        return;
    OggCommentEditor editor;
    // An unreadable file simply leaves the tag empty.
    if (editor.open([&file](char* buffer, qint64 size) { return file.read(buffer, size); }) != 0)
        return;
    const TStrComments comments(*editor.comments(), TStrCommentMode::scmUTF8);
    for (const TStrComment& comment : comments) {
        // Unlike LoadFromStream, repeated keys are kept as separate comments, and no
        // multiple-artists or rating fields are derived.
        auto field = std::make_unique<TDRVVorbisCommentField>(comment.Name, true);
        field->SetValue(comment.Value);
        renameOldKey(*field);
        FTagList->add(field.release());
    }
}

void TDRVAudioFileVorbisCommentTag::DeleteOggVorbisTags(const QString& AFilename)
{
    FileStream source(AFilename, FileStream::Mode::Read);
    OggCommentEditor editor;
    if (!source.isOpen()
        || editor.open([&source](char* buffer, qint64 size) { return source.read(buffer, size); }) != 0) {
        // The message reports the file's error if it could not be opened, and the editor's error
        // otherwise.
        const QString error = source.isOpen() ? editor.lastError() : source.errorString();
        throw EVLKException(QStringLiteral("Cannot open ") + AFilename + QStringLiteral(": ") + error);
    }
    // libvorbis clear and init empty the comment set; then the single placeholder comment is
    // added.
    vorbis_comment_clear(editor.comments());
    vorbis_comment_init(editor.comments());
    vorbis_comment_add(editor.comments(), "TITLE=Dummy");
    bool produced = false;
    QString editorError;
    FileRewrite::Plan plan;
    // The callback records whether the editor produced output and what error it gave, so a failed
    // Apply can be traced to its stage.
    plan.Produce([&](const FileRewrite::Sink& AOut, QString&) {
        produced = editor.write(AOut) == 0;
        editorError = editor.lastError();
        return produced;
    });
    QString error;
    if (FileRewrite::Apply(AFilename, plan, {}, &error))
        return;
    // The editor wrote its output, so the failure happened while the file was being replaced.
    if (produced)
        throw EVLKException(QStringLiteral("Error writing OGG file"));
    throw EVLKException(editorError.isEmpty() ? QStringLiteral("Cannot write comments")
                                              : QStringLiteral("Cannot write comments: ") + editorError);
}
