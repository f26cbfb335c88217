/*
 * Reads and writes the item list of an MP4 tag. LoadFromStream goes from the meta atom through its
 * handler and an optional free atom to ilst. It hands the items to ReadItems, records any padding
 * that follows, turns a numeric genre and v2ra text into their converted forms, and registers
 * pictures with the iterator. A writer calls PrepareForSave to drop the items it will replace and
 * appends new ones with the Set...ByKey methods. SaveToStream then emits a whole meta atom whose
 * size MetaDataSize computes with the same isWritten rule, so the two must stay in step.
 */
#include "taglib/tags/mp4/M4ATag.h"

#include "taglib/model/M4AAtoms.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/DRVAudioFileHelper.h"
#include "taglib/model/ParseStop.h"
#include "taglib/tags/genres/GenreObject.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"
#include "taglib/tags/mp4/DRVM4ATextField.h"
#include "taglib/tags/mp4/M4ATagIterator.h"

#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// With QtInfoMsg as the threshold, the qCDebug size traces in SaveToStream stay hidden unless
// debug output is enabled for this category.
Q_LOGGING_CATEGORY(lcM4ATag, "vlk.taglib.mp4.tag", QtInfoMsg)

// meta header and version (12), handler (34), ilst header (8).
constexpr qint64 MetaOverhead = 54;
// SaveToStream writes this value as the hdlr atom's size, so it must equal the bytes written from
// that header through the two trailing single bytes; MetaOverhead counts it as well.
constexpr quint32 HandlerSize = 34;
// Padding is written in chunks of at most this many bytes, so a large free atom needs no buffer of
// its full size; e.g. a free size of 100000 writes 99992 zeros as 65536 and then 34456.
constexpr qint64 ZeroBlockSize = 64 * 1024;

// All free-form items share this key and differ only by description, which is why isWritten,
// SaveToStream and PrepareForSave treat them apart from the rest.
const QString CustomKey = QStringLiteral("----");

// The items a writer replaces, in the order they are removed. Beyond the items every tag
// writer sets, the list holds the ones the writer appends anew ("muar", "puid", "soaa", "tkey"),
// so that a rewritten file never keeps an old value in front of the new one.
const QStringList& ReplacedItems()
{
    // Built once on first call; PrepareForSave removes every item with each of these keys,
    // duplicates included, not only the first.
    static const QStringList names = { u"\u00A9nam"_qs, u"\u00A9ART"_qs, u"\u00A9alb"_qs, "gnre", u"\u00A9day"_qs,
        "cpil", "tmpo", u"\u00A9cmt"_qs, u"\u00A9wrt"_qs, "trkn", "disk", "furl", "aurl", "surl", "rurl", "burl",
        "orch", "cond", "lyrt", "olyr", "rnam", "labl", u"\u00A9gen"_qs, u"\u00A9ope"_qs, u"\u00A9cpy"_qs,
        u"\u00A9enc"_qs, "mood", "ISRC", "cat#", "rati", "obsc", u"\u00A9grp"_qs, u"\u00A9lyr"_qs, "covr",
        u"\u00A9too"_qs, "temp", "aART", "rtyp", "tit3", "alba", "feat", "remx", "soal", "soar", "sonm", "biog",
        "orfn", "pref", "situ", "stud", "otit", "mlng", "pose", "rely", "qual", "astt", "oyer", "agui", "tmed",
        "curl", "owne", "pron", "purl", "tipl", "tmcl", "vcf1", "vcf2", "vcf3", "vcf4", "vcf5", "v2ra", "muar",
        "puid", "soaa", "tkey" };
    return names;
}

// The free-form items the property getter reads; a writer appends them anew as well.
const QStringList& ReplacedFreeFormDescriptions()
{
    // PrepareForSave matches these exactly, case included, against each free-form item's
    // description; the property getter's FreeForm looks up the same strings.
    static const QStringList names = { "MusicBrainz Artist Id", "MusicBrainz Album Id", "MusicBrainz Track Id",
        "Acoustid Fingerprint", "Acoustid Id" };
    return names;
}

// complete is false when the stream gave fewer than 8 bytes, and ReadItems stops on that.
struct ItemHeader {
    qint64 size = 0;
    QString type;
    bool complete = false;
};

// Reads the big-endian 32-bit size and the four-byte name, leaving the stream 8 bytes on, the
// position from which ReadItems lets the item load.
ItemHeader readItemHeader(Stream& AStream)
{
    const ByteView header(AStream.read(8));
    return { header.uint32BE(0), TM4AHelper::AtomNameFromBytes(header.bytes(4, 4)), header.size() == 8 };
}

// Tests run in a fixed order and the first match wins; a key that no test accepts still becomes an
// unknown-item field, so no item is dropped for its type alone.
TDRVAbstractTagField* createItem(const QString& AType)
{
    if (TM4AHelper::IsTextAtom(AType))
        return new TDRVM4ATextField(AType, true);
    if (TM4AHelper::IsInteger16Atom(AType))
        return new TDRVM4AInt16Field(AType, true);
    if (TM4AHelper::IsTrackAtom(AType))
        return new TDRVM4ATrackNumberField(AType, true);
    if (TM4AHelper::IsBooleanAtom(AType))
        return new TDRVM4ABooleanField(AType, true);
    if (TM4AHelper::IsPictureAtom(AType))
        return new TDRVM4APictureContainerAtom(AType, true);
    if (TM4AHelper::IsCustomAtom(AType))
        return new TDRVM4ACustomField(AType, true);
    return new TDRVM4AUnkownField(AType, true);
}

// Shared by MetaDataSize and SaveToStream so the counted size and the written bytes agree;
// free-form items are written only when they exist.
bool isWritten(const TDRVAbstractTagField* AItem)
{
    if (AItem->Key() == CustomKey)
        return AItem->Exists();
    // A tempo of 0 is written too.
    return AItem->Exists() || AItem->Key() == QLatin1String("tmpo");
}

} // namespace

// The iterator is given the list and the property getter the iterator, so each must be built
// before the next.
TM4ATag::TM4ATag()
{
    FTagList = std::make_unique<TagFieldList>();
    FTagIterator = std::make_unique<TM4ATagIterator>(FTagList.get());
    FPropertyGetter = std::make_unique<TDRVAudioFileM4APropertyGetter>(M4AIterator());
}

TM4ATag::~TM4ATag() = default;

// Valid because the constructor always stores a TM4ATagIterator in FTagIterator.
TM4ATagIterator* TM4ATag::M4AIterator() const
{
    return static_cast<TM4ATagIterator*>(FTagIterator.get());
}

// True when no item was read or added, even when a meta atom was found and Exists is true.
bool TM4ATag::GetIsEmpty() const
{
    return FTagList->isEmpty();
}

// Everything is reset first, so a load that stops early leaves no items and Exists false.
void TM4ATag::LoadFromStream(Stream* AStream, const QString& /*AFilename*/, qint64 AOffset, TSeekOrigin ASeekOrigin)
{
    FFreeSize = 0;
    FTagSize = 0;
    M4AIterator()->ClearAll();
    FTagList->clear();
    SetExists(false);
    if (!AStream)
        return;

    // AOffset lies 8 bytes past the meta atom's start, so stepping back 8 lands on its header.
    AStream->seek(AOffset - 8, ASeekOrigin);
    TM4AAtom meta;
    // The atom must hold at least its header and the 4-byte version field that follows it.
    if (!meta.LoadFromStream(*AStream) || meta.Size < quint64(meta.HeaderSize) + 4)
        return;
    SetOffsetInStream(meta.Offset);
    // The atom size is 64-bit; any size above INT_MAX is reported as INT_MAX.
    FTagSize = int(std::min<quint64>(meta.Size, quint64(std::numeric_limits<int>::max())));
    // Nothing inside the tag is read beyond the meta atom or the end of the stream.
    const qint64 metaEnd = std::min(meta.EndOffset(), AStream->size());
    // An atom fits when it starts no later than metaEnd, is at least as big as its own header and
    // ends by metaEnd; e.g. with metaEnd 1000, an atom at 900 of size 120 is rejected because 120
    // > 100.
    const auto fits = [&](const TM4AAtom& atom) {
        return atom.Offset <= metaEnd && atom.Size >= quint64(atom.HeaderSize)
            && atom.Size <= quint64(metaEnd - atom.Offset);
    };
    // Skips the meta header and its 4-byte version field to reach the handler.
    AStream->seek(meta.Offset + meta.HeaderSize + 4, TSeekOrigin::soBeginning);

    TM4AAtom handler;
    if (!handler.LoadFromStream(*AStream) || !fits(handler))
        return;
    AStream->seek(handler.EndOffset(), TSeekOrigin::soBeginning);

    TM4AAtom list;
    if (!list.LoadFromStream(*AStream) || !fits(list))
        return;
    // One free atom between the handler and the list is stepped over; a second one fails the ilst
    // check below and ends the load.
    if (list.Name == QLatin1String("free")) {
        AStream->seek(list.EndOffset(), TSeekOrigin::soBeginning);
        if (!list.LoadFromStream(*AStream) || !fits(list))
            return;
    }
    // Only an item list is read as one: any other atom here would turn into items that a
    // later save writes into the new list.
    if (list.Name != QLatin1String("ilst"))
        return;

    ReadItems(*AStream, list.EndOffset());

    // ReadItems may stop early, so the position goes back to the list's end before looking for
    // padding.
    AStream->seek(list.EndOffset(), TSeekOrigin::soBeginning);
    TM4AAtom free;
    // Padding counts only when it lies inside the meta atom: a size read from anywhere else
    // would make the saved tag as large as whatever atom follows.
    if (free.LoadFromStream(*AStream) && free.Name == QLatin1String("free") && free.HeaderSize == 8 && fits(free))
        FFreeSize = quint32(free.Size);

    // Runs after every item is read, so a ©gen item anywhere in the list keeps gnre from being
    // converted.
    ConvertGenreNumber();
    ParseRatings();
    SetExists(true);

    // Only the first picture container's pictures reach the iterator; the loop breaks after it.
    for (TDRVAbstractTagField* item : *FTagList) {
        if (auto* container = dynamic_cast<TDRVM4APictureContainerAtom*>(item)) {
            for (int i = 0; i < container->PictureCount(); ++i)
                M4AIterator()->AddAPICFrame(container->GetPicture(i));
            break;
        }
    }
}

// Items are read back to back up to AEnd. Each one is followed by a seek to its declared end, so
// an item that reads more or less than its size does not shift the next.
void TM4ATag::ReadItems(Stream& AStream, qint64 AEnd)
{
    while (AStream.position() < AEnd) {
        const qint64 start = AStream.position();
        const ItemHeader header = readItemHeader(AStream);
        // An item smaller than its header or running past the list ends the list.
        if (!header.complete || header.size < 8 || header.size > AEnd - start) {
            // E.g. with 20 bytes left before AEnd and a declared size of 24, the item would run
            // past the list, so reading stops and the items read so far stay.
            ParseStopped("MP4 tag", QStringLiteral("item '%1' at %2 has an impossible size %3").arg(header.type).arg(start).arg(header.size));
            break;
        }
        if (FTagList->count() >= MaxItemCount) {
            ParseStopped("MP4 tag", QStringLiteral("more than %1 items; the rest is not read").arg(MaxItemCount));
            break;
        }
        const qint64 end = start + header.size;
        // A second text item of a key keeps the first one.
        if (TM4AHelper::IsTextAtom(header.type) && IndexOfField(header.type) >= 0) {
            // The seek skips the duplicate without loading it and keeps the stream on the next
            // item.
            AStream.seek(end, TSeekOrigin::soBeginning);
            continue;
        }
        // Held by unique_ptr until it is added, so it is freed if loading throws.
        std::unique_ptr<TDRVAbstractTagField> item(createItem(header.type));
        // Reference cast: every class createItem returns must derive from TM4AItemSize, otherwise
        // std::bad_cast is thrown.
        dynamic_cast<TM4AItemSize&>(*item).SetSize(int(header.size));
        item->LoadFromStream(AStream, false);
        AStream.seek(end, TSeekOrigin::soBeginning);
        // Only rati values from 1 to 5 are widened through UpsizeSmallRating; 0 and values above 5
        // stay as read.
        if (auto* number = dynamic_cast<TDRVM4AInt16Field*>(item.get());
            number && number->Key() == QLatin1String("rati") && number->Content() >= 1 && number->Content() <= 5)
            number->SetContent(TDRVAudioFileHelper::UpsizeSmallRating(number->Content()));
        // The list owns the item from here on.
        FTagList->add(item.release());
    }
}

void TM4ATag::ConvertGenreNumber()
{
    const int number = IndexOfField(QStringLiteral("gnre"));
    // Without a gnre item, or with a ©gen item already present, nothing changes and gnre stays in
    // the list.
    if (number < 0 || IndexOfField(QString::fromUtf8("\u00A9gen")) >= 0)
        return;
    // A gnre item that is not a 16-bit integer field is left as it is.
    const auto* item = dynamic_cast<const TDRVM4AInt16Field*>(FTagList->at(number));
    if (!item)
        return;
    // Numbers past the table all name its last genre.
    const quint8 genre = quint8(std::clamp(item->Content(), 0, 255));
    // The text item is appended first and the first gnre item removed afterwards, so the genre
    // ends up last in the list.
    SetContentByKey(QString::fromUtf8("\u00A9gen"), TGenreObject().GetGenreiTunes(genre));
    RemoveField(QStringLiteral("gnre"));
}

// Each v2ra text item becomes iterator ratings, and the v2ra item stays in the list; e.g.
// "Default=200;128;" yields Default with 200 and an unnamed rating of 128, while "x=high" yields x
// with 0.
void TM4ATag::ParseRatings()
{
    for (const TDRVAbstractTagField* item : *FTagList) {
        const auto* text = dynamic_cast<const TDRVM4ATextField*>(item);
        if (!text || text->Key() != QLatin1String("v2ra"))
            continue;
        // Text without ';' is one entry; even empty text gives one entry, which parses to rating
        // 0.
        QStringList entries { text->Content() };
        if (text->Content().contains(u';')) {
            entries = text->Content().split(u';');
            // As lines of text: a trailing separator opens no further entry.
            if (entries.last().isEmpty())
                entries.removeLast();
        }
        for (const QString& entry : entries) {
            auto rating = std::make_unique<TM4ARating>();
            const qsizetype equals = entry.indexOf(u'=');
            bool ok = false;
            if (equals < 0) {
                rating->Rating = entry.toInt(&ok);
            } else {
                rating->EMail = entry.left(equals);
                rating->Rating = entry.mid(equals + 1).toInt(&ok);
            }
            if (!ok)
                rating->Rating = 0;
            M4AIterator()->AddRating(std::move(rating));
        }
    }
}

// E.g. three written items of 25 bytes each and no padding read from the file: 54 + 75 + 2048 =
// 2177.
qint64 TM4ATag::MetaDataSize() const
{
    qint64 items = 0;
    for (const TDRVAbstractTagField* item : *FTagList) {
        if (isWritten(item))
            items += item->FrameSize();
    }
    return MetaOverhead + items + (FFreeSize > 0 ? FFreeSize : DefaultFreeSize);
}

// Sizes are worked out before writing because each atom header states its size up front; the ilst
// size is 8 plus the same item sum MetaDataSize used.
void TM4ATag::SaveToStream(Stream& AStream)
{
    const qint64 metaSize = MetaDataSize();
    const quint32 freeSize = FFreeSize > 0 ? FFreeSize : DefaultFreeSize;
    const qint64 itemsSize = metaSize - MetaOverhead - freeSize;

    TM4AHelper::WriteAtomHeader(AStream, QStringLiteral("meta"), quint32(metaSize));
    TM4AHelper::WriteBigEndian(AStream, 0);
    TM4AHelper::WriteAtomHeader(AStream, QStringLiteral("hdlr"), HandlerSize);
    TM4AHelper::WriteBigEndian(AStream, 0);
    TM4AHelper::WriteBigEndian(AStream, 0);
    TM4AHelper::WriteString(AStream, QStringLiteral("mdirappl"));
    TM4AHelper::WriteBigEndian(AStream, 0);
    TM4AHelper::WriteBigEndian(AStream, 0);
    TM4AHelper::WriteByte(AStream, 0);
    TM4AHelper::WriteByte(AStream, 0);
    TM4AHelper::WriteAtomHeader(AStream, QStringLiteral("ilst"), quint32(8 + itemsSize));
    // Free-form items go last.
    for (const bool custom : { false, true }) {
        // The first pass writes every other item in list order and the second every free-form one,
        // each filtered by isWritten just as MetaDataSize counted them.
        for (TDRVAbstractTagField* item : *FTagList) {
            if ((item->Key() == CustomKey) != custom || !isWritten(item))
                continue;
            qCDebug(lcM4ATag).noquote() << "include: " + item->ToString() + " Size: " << item->FrameSize();
            item->SaveToStream(AStream);
        }
    }
    qCDebug(lcM4ATag) << "Meta size: " << metaSize;
    // The padding read from the file is reused when there was any, else DefaultFreeSize; its
    // 8-byte header is part of that size and the rest is zeros.
    TM4AHelper::WriteAtomHeader(AStream, QStringLiteral("free"), freeSize);
    const QByteArray zeros(qint64(std::min<qint64>(freeSize - 8, ZeroBlockSize)), '\0');
    for (qint64 left = freeSize - 8; left > 0; left -= zeros.size())
        AStream.write(zeros.constData(), std::min<qint64>(left, zeros.size()));
}

// Each listed key is removed repeatedly until IndexOfField finds none. The free-form pass walks
// from the end so that removals do not shift indices it has yet to visit.
void TM4ATag::PrepareForSave()
{
    for (const QString& name : ReplacedItems()) {
        for (int index = IndexOfField(name); index >= 0; index = IndexOfField(name))
            RemoveAt(index);
    }
    for (int i = FTagList->count() - 1; i >= 0; --i) {
        const auto* custom = dynamic_cast<const TDRVM4ACustomField*>(FTagList->at(i));
        if (custom && ReplacedFreeFormDescriptions().contains(custom->Description()))
            RemoveAt(i);
    }
}

// Removes only the first sutr item.
void TM4ATag::ClearSubtracks()
{
    RemoveField(QStringLiteral("sutr"));
}

// Each appender builds a new item and hands it to the list, which owns it; an item already present
// with the same key stays.
void TM4ATag::SetContentByKey(const QString& AKey, const QString& AValue)
{
    auto* item = new TDRVM4ATextField(AKey, true);
    item->SetContent(AValue);
    FTagList->add(item);
}

void TM4ATag::SetIntegerContentByKey(const QString& AKey, qint16 AValue)
{
    auto* item = new TDRVM4AInt16Field(AKey, true);
    item->SetContent(AValue);
    FTagList->add(item);
}

void TM4ATag::SetBooleanByKey(const QString& AKey, bool AValue)
{
    auto* item = new TDRVM4ABooleanField(AKey, true);
    item->SetValue(AValue);
    FTagList->add(item);
}

void TM4ATag::SetTrackContentByKey(const QString& AKey, const TDRVAudioFileTrackRecord& AValue)
{
    auto* item = new TDRVM4ATrackNumberField(AKey, true);
    item->SetCurrent(qint16(AValue.Current));
    item->SetTotal(qint16(AValue.Total));
    FTagList->add(item);
}

void TM4ATag::SetCustomContentByKey(const QString& AKey, const QString& AValue)
{
    // The key is "----"; AKey becomes the description, which PrepareForSave and the getter's
    // FreeForm match.
    auto* item = new TDRVM4ACustomField(CustomKey, true);
    item->SetNamespace(QStringLiteral("com.apple.iTunes"));
    item->SetDescription(AKey);
    item->SetContent(AValue);
    FTagList->add(item);
}

void TM4ATag::SetPictureContentByKey(const QString& AKey, const TDRVID3v2AttachedPictureField* AValue)
{
    if (!AValue)
        return;
    // The picture is copied by writing the ID3v2 picture to memory and reading it back; the rewind
    // is needed because writing leaves the position at the end.
    MemoryStream bytes;
    AValue->SavePictureToStream(bytes);
    bytes.seek(0, TSeekOrigin::soBeginning);
    auto picture = std::make_unique<TPictureDataAtom>();
    picture->LoadPictureFromStream(bytes);
    const QString& mime = AValue->MIMEType();
    if (mime == QLatin1String("image/jpeg") || mime == QLatin1String("image/jpg"))
        picture->SetPictureType(TPictureDataAtom::PictureTypeJPEG);
    else if (mime == QLatin1String("image/png"))
        picture->SetPictureType(TPictureDataAtom::PictureTypePNG);
    // The new container's picture is not registered with the iterator here; only LoadFromStream
    // registers pictures.
    auto* item = new TDRVM4APictureContainerAtom(AKey, true);
    item->AddPicture(std::move(picture));
    FTagList->add(item);
}

// Linear scan with an exact, case-sensitive key comparison.
int TM4ATag::IndexOfField(const QString& AName) const
{
    for (int i = 0; i < FTagList->count(); ++i) {
        if (FTagList->at(i)->Key() == AName)
            return i;
    }
    return -1;
}

void TM4ATag::RemoveField(const QString& AName)
{
    const int index = IndexOfField(AName);
    if (index >= 0)
        RemoveAt(index);
}

void TM4ATag::RemoveAt(int AIndex)
{
    // The iterator lists the pictures of a "covr" item; they go with it.
    M4AIterator()->RemovePicturesOf(FTagList->at(AIndex));
    // The pictures are unregistered first, while the item can still be inspected.
    FTagList->removeAt(AIndex);
}

// Lines are joined with CRLF and end with one; a file that cannot be opened is skipped without
// notice, and the lines are still returned.
QStringList TM4ATag::DumpList(const QString& AName) const
{
    QStringList lines;
    for (const TDRVAbstractTagField* item : *FTagList) {
        if (item->Exists())
            lines << item->Key() + u' ' + item->ToString();
    }
    if (!AName.isEmpty()) {
        QFile file(AName);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    }
    return lines;
}
