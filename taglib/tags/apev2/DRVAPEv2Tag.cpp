/*
 * Reads an APEv2 tag backwards from its end: the 32-byte footer gives the tag size, item count and
 * header flag, which locate the items and the optional header before it. The item bytes are copied
 * out and parsed on their own by ReadItems, which fills the field list and hands picture items to
 * the iterator. BuildRatings then splits "V2_Rating" into the iterator's rating list, so it has to
 * run after ReadItems. Saving sizes all present items first, because the header written before
 * them carries the total.
 */
#include "taglib/tags/apev2/DRVAPEv2Tag.h"

#include "foundation/AnsiCodePage.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/DRVAudioFileHelper.h"
#include "taglib/model/ParseStop.h"
#include "taglib/tags/apev2/APEv2TagIterator.h"
#include "taglib/tags/apev2/DRVAPE2TextField.h"
#include "taglib/tags/apev2/DRVAudioFileAPEv2PropertyGetter.h"

#include <memory>

namespace {

const QByteArray Preamble("APETAGEX");
constexpr quint32 WrittenVersion = 2000;
constexpr quint32 HasHeaderFlag = 0x80000000;
constexpr quint32 IsHeaderFlag = 0x20000000;

// Layout: 8-byte preamble, then version, tag size, item count and flags as 32-bit little-endian
// values at offsets 8, 12, 16 and 20, then 8 zero bytes, 32 bytes in all; LoadFromStream reads the
// footer at these offsets.
QByteArray headerOrFooter(quint32 ATagSize, quint32 AItemCount, quint32 AFlags)
{
    return Preamble + ByteEncode::uint32LE(WrittenVersion) + ByteEncode::uint32LE(ATagSize)
        + ByteEncode::uint32LE(AItemCount) + ByteEncode::uint32LE(AFlags) + QByteArray(8, '\0');
}

} // namespace

QByteArray TDRVAPEv2Tag::EmptyTagFooter(quint32 ATagSize)
{
    return headerOrFooter(ATagSize, 0, 0);
}

TDRVAPEv2Tag::TDRVAPEv2Tag()
{
    FTagList = std::make_unique<TagFieldList>(true);
    auto iterator = std::make_unique<TAPEv2TagIterator>(FTagList.get());
    // The property getter gets a pointer to the same iterator before FTagIterator takes ownership
    // of it, so both see one set of pictures and ratings.
    FPropertyGetter = std::make_unique<TDRVAudioFileAPEv2PropertyGetter>(iterator.get());
    FTagIterator = std::move(iterator);
}

TDRVAPEv2Tag::~TDRVAPEv2Tag() = default;

TAPEv2TagIterator* TDRVAPEv2Tag::APEv2Iterator() const
{
    // The constructor puts a TAPEv2TagIterator in FTagIterator, which is what makes this
    // static_cast hold.
    return static_cast<TAPEv2TagIterator*>(FTagIterator.get());
}

QString TDRVAPEv2Tag::GetVersion() const
{
    // The minor part stays 0, so a version-2000 header reads "2.0", and a tag without header or
    // with another version number reads "0.0".
    return QStringLiteral("%1.%2").arg(FMajVersion).arg(FMinVersion);
}

int TDRVAPEv2Tag::GetSize() const
{
    return Exists() ? int(FTagSize) : 0;
}

void TDRVAPEv2Tag::LoadFromStream(Stream* AStream, const QString& /*AFilename*/, qint64 AOffset, TSeekOrigin ASeekOrigin)
{
    // Everything is reset first, so each early return leaves an absent, empty tag with no stale
    // pictures or ratings.
    FTagList->clear();
    APEv2Iterator()->ClearAll();
    SetExists(false);
    FBadHeader = false;
    FMajVersion = 0;
    FMinVersion = 0;
    FValidFooter = false;
    FHasHeader = false;
    FTagSize = 0;
    FNumberOfItems = 0;
    if (!AStream)
        return;

    // seek answers the position it reached, which is where the tag ends.
    const qint64 tagEnd = AStream->seek(AOffset, ASeekOrigin);
    const qint64 footerPos = tagEnd - HeaderSize;
    if (footerPos < 0 || tagEnd > AStream->size())
        return;
    AStream->seek(footerPos, TSeekOrigin::soBeginning);
    const ByteView footer = AStream->read(HeaderSize);
    FValidFooter = footer.size() == HeaderSize && footer.startsWith(Preamble);
    if (!FValidFooter)
        return;
    // Offsets follow headerOrFooter: size at 12, item count at 16, flags at 20.
    FTagSize = footer.uint32LE(12);
    FNumberOfItems = footer.uint32LE(16);
    FHasHeader = (footer.uint32LE(20) & HasHeaderFlag) != 0;

    // The tag size counts the items and the footer; both, and the header, must lie in the file
    // before the footer's end.
    const qint64 itemBytes = qint64(FTagSize) - HeaderSize;
    // Example: a tag ending at 10000 puts the footer at 9968; a tag size of 500 leaves 468 item
    // bytes starting at 9500, and a header would start at 9468.
    if (itemBytes < 0 || itemBytes > footerPos) {
        ParseStopped("APEv2", QStringLiteral("the footer's tag size %1 does not fit the file").arg(FTagSize));
        return;
    }
    const qint64 itemsPos = footerPos - itemBytes;
    if (FHasHeader && itemsPos < HeaderSize) {
        ParseStopped("APEv2", QStringLiteral("no room for the header the footer announces"));
        return;
    }

    if (FHasHeader) {
        const qint64 headerPos = itemsPos - HeaderSize;
        AStream->seek(headerPos, TSeekOrigin::soBeginning);
        const ByteView header = AStream->read(HeaderSize);
        // Only the preamble is checked; a header whose other fields disagree with the footer is
        // still accepted.
        if (!header.startsWith(Preamble)) {
            ParseStopped("APEv2", QStringLiteral("no header where the footer places it"));
            FBadHeader = true;
            SetOffsetInStream(itemsPos);
            return;
        }
        SetOffsetInStream(headerPos);
        const quint32 version = header.uint32LE(8);
        // Versions other than 1000 and 2000 give major 0; without a header it stays 0 as well.
        FMajVersion = version == 1000 ? 1 : version == 2000 ? 2 : 0;
    } else {
        SetOffsetInStream(itemsPos);
    }

    AStream->seek(itemsPos, TSeekOrigin::soBeginning);
    // The checks above already put all itemBytes inside the file, between position 0 and the
    // footer.
    ReadItems(AStream->read(itemBytes), itemsPos);
    SetExists(true);
    BuildRatings();
}

// The items are parsed from their own bytes, so that no item can reach past the footer.
void TDRVAPEv2Tag::ReadItems(const QByteArray& AItems, qint64 AItemsOffset)
{
    // items is walked by the field loaders; bytes views the same data so sizes can be checked
    // ahead without moving the stream.
    MemoryStream items(AItems);
    const ByteView bytes(AItems);
    for (quint32 i = 0; i < FNumberOfItems; ++i) {
        const qint64 start = items.position();
        // An item whose value runs past the items is damage (a tag half written over an older
        // one leaves such sizes): kept cut short, its key and text would be carried into every
        // later save.
        const qint64 keyEnd = bytes.indexOf(QByteArrayView("\0", 1), start + 8);
        // The key ends at the first zero from start + 8, and the value must fit in the bytes after
        // it. Example: 30 item bytes with the key's zero at 13 leave 16, so a size of 17 stops
        // here. A start at or past the end skips this test, and the loader's empty key ends the
        // loop instead.
        if (start < bytes.size() && (keyEnd < 0 || bytes.uint32LE(start) > quint64(bytes.size() - keyEnd - 1))) {
            ParseStopped("APEv2", QStringLiteral("item %1 at %2 runs past the tag; the items end there")
                                      .arg(i + 1)
                                      .arg(AItemsOffset + start));
            break;
        }
        auto text = std::make_unique<TDRVAPE2TextField>(QString());
        text->LoadFromStream(items, false);
        if (text->IsImage()) {
            // Back to the item's start so the picture loader reads size, flags and key again.
            items.seek(start, TSeekOrigin::soBeginning);
            auto image = std::make_unique<TDRVAPE2ImageField>(QString());
            image->LoadFromStream(items, false);
            // A picture that does not fit ends the item list like a broken text item.
            if (image->Key().isEmpty())
                break;
            image->SetOffsetInStream(AItemsOffset + start);
            // The field list takes the item, and the iterator keeps a raw pointer to that same
            // item.
            TDRVAPE2ImageField* raw = image.release();
            FTagList->add(raw);
            APEv2Iterator()->AddAPICFrame(raw);
            continue;
        }
        if (text->Key().isEmpty())
            break;
        text->SetOffsetInStream(AItemsOffset + start);
        FTagList->add(text.release());
    }
}

// "V2_Rating" holds "owner=rating" entries separated by ";".
void TDRVAPEv2Tag::BuildRatings()
{
    for (const TDRVAbstractTagField* field : *FTagList) {
        // Picture items fail this cast and are skipped; every "V2_Rating" item adds its entries,
        // in list order.
        const auto* text = dynamic_cast<const TDRVAPE2TextField*>(field);
        if (!text || text->Key() != QLatin1String("V2_Rating"))
            continue;
        QStringList entries = text->Content().split(QLatin1Char(';'));
        // A closing ";" ends the last entry rather than starting an empty one.
        if (!entries.isEmpty() && entries.last().isEmpty())
            entries.removeLast();
        for (const QString& entry : entries) {
            auto rating = std::make_unique<TAPERating>();
            const qsizetype equals = entry.indexOf(QLatin1Char('='));
            // Example: "Default=80;x@y=60;" gives owner "Default" with 80 and owner "x@y" with 60;
            // an entry "75" has no owner and rating 75; "a=b" gives 0.
            const QString number = equals < 0 ? entry : entry.mid(equals + 1);
            if (equals >= 0)
                rating->EMail = entry.left(equals);
            bool ok = false;
            const int value = number.toInt(&ok, 10);
            rating->Rating = ok ? value : 0;
            APEv2Iterator()->AddRating(std::move(rating));
        }
    }
}

void TDRVAPEv2Tag::SaveToStream(Stream& AStream)
{
    // The starting 32 counts the footer, not the header, as LoadFromStream expects. Example: one
    // item "Title" = "Abc" adds 17, so the tag size is 49 and 81 bytes are written in all.
    qint64 tagSize = HeaderSize;
    quint32 count = 0;
    for (const TDRVAbstractTagField* field : *FTagList) {
        // The same tests as the writing loop below, so count and size match what is written.
        if (!field->Exists())
            continue;
        if (const auto* text = dynamic_cast<const TDRVAPE2TextField*>(field))
            tagSize += text->ItemSize();
        else if (const auto* image = dynamic_cast<const TDRVAPE2ImageField*>(field))
            tagSize += image->ItemSize();
        else
            continue;
        ++count;
    }
    // Only the header carries IsHeaderFlag; header and footer both announce a header.
    AStream.write(headerOrFooter(quint32(tagSize), count, HasHeaderFlag | IsHeaderFlag));
    for (TDRVAbstractTagField* field : *FTagList) {
        if (field->Exists()
            && (dynamic_cast<TDRVAPE2TextField*>(field) || dynamic_cast<TDRVAPE2ImageField*>(field)))
            field->SaveToStream(AStream);
    }
    AStream.write(headerOrFooter(quint32(tagSize), count, HasHeaderFlag));
}

QString TDRVAPEv2Tag::GetContentByKey(const QString& AKey) const
{
    // A picture item under the key passes this cast with empty Content, so it answers "".
    const auto* field = dynamic_cast<const TDRVAbstractTextField*>(FindField(AKey));
    return field ? field->Content() : QString();
}

int TDRVAPEv2Tag::GetContentByKeyAsInteger(const QString& AKey) const
{
    if (!FindField(AKey))
        return -1;
    const QString value = GetContentByKey(AKey);
    // Compared with exact case; any other key, "track" included, is parsed as a plain decimal
    // number.
    if (AKey == QLatin1String("Track"))
        return TDRVAudioFileHelper::SplitTrackIntoParts(value).Current;
    bool ok = false;
    const int number = value.toInt(&ok, 10);
    return ok ? number : -1;
}

TDRVAudioFileTrackRecord TDRVAPEv2Tag::GetTrack() const
{
    // Without a Track item the record stays default-made.
    if (!FindField(QStringLiteral("Track")))
        return {};
    return TDRVAudioFileHelper::SplitTrackIntoParts(GetContentByKey(QStringLiteral("Track")));
}

TDRVAudioFileTrackRecord TDRVAPEv2Tag::GetCD() const
{
    if (!FindField(QStringLiteral("CD")))
        return {};
    return TDRVAudioFileHelper::SplitTrackIntoParts(GetContentByKey(QStringLiteral("CD")));
}

void TDRVAPEv2Tag::SetContentByKey(const QString& AKey, const QString& AValue)
{
    TDRVAbstractTagField* field = FindField(AKey);
    if (!field) {
        // Keys are 8-bit text on disc; the new item holds the key as it will be written.
        auto text = std::make_unique<TDRVAPE2TextField>(ansiToUnicode(unicodeToAnsi(AKey)));
        text->SetValue(AValue);
        FTagList->add(text.release());
        return;
    }
    if (auto* text = dynamic_cast<TDRVAPE2TextField*>(field))
        text->SetValue(AValue);
}

void TDRVAPEv2Tag::AddPictureFromAPIC(const TDRVID3v2AttachedPictureField& APIC)
{
    auto image = std::make_unique<TDRVAPE2ImageField>(QString());
    image->AssignFromAPIC(APIC);
    TDRVAPE2ImageField* raw = image.release();
    FTagList->add(raw);
    // Like a loaded picture, it goes into both the field list and the iterator's picture list,
    // ready for the next save.
    APEv2Iterator()->AddAPICFrame(raw);
}

void TDRVAPEv2Tag::Clear()
{
    for (TDRVAbstractTagField* field : *FTagList)
        if (auto* text = dynamic_cast<TDRVAPE2TextField*>(field))
            text->SetValue(QString());
}
