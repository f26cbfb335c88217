/*
 * Holds a WAVE file's INFO sub-chunks as a field list, with an iterator over that list and a
 * property getter over the iterator. SetLISTSize must run before LoadFromStream, which walks the
 * sub-chunks within the list bounds and stops at the first one that does not fit. GetSize and
 * SaveToStream both cover only existing fields, so the size matches the bytes written.
 */
#include "taglib/tags/riff/DRVWavTag.h"

#include "foundation/Logger.h"
#include "taglib/model/ByteView.h"
#include "taglib/tags/riff/DRVWAVCommentField.h"
#include "taglib/tags/riff/DRVWavPropertyGetter.h"

#include <algorithm>
#include <memory>

TDRVWavTag::TDRVWavTag()
{
    // Each object is built on the one before it (getter on iterator, iterator on list), so this
    // order is required.
    FTagList = std::make_unique<TagFieldList>();
    FTagIterator = std::make_unique<TAbstractTagIterator>(FTagList.get());
    FPropertyGetter = std::make_unique<TDRVWavPropertyGetter>(FTagIterator.get());
}

TDRVWavTag::~TDRVWavTag() = default;

int TDRVWavTag::GetSize() const
{
    // The 4 counts "INFO". One existing "Rock" field gives 4 + 14 = 18. The static_cast relies on
    // every list item being a WAV comment field, as load and SetContentByKey create.
    int size = 4;
    for (const TDRVAbstractTagField* field : *FTagList) {
        if (field->Exists())
            size += static_cast<const TDRVWAVCommentField*>(field)->Size();
    }
    return size;
}

void TDRVWavTag::LoadFromStream(
    Stream* AStream, const QString& /*AFilename*/, qint64 AOffset, TSeekOrigin ASeekOrigin)
{
    // The list and end position are reset even when no stream is given.
    FTagList->clear();
    FEndPosition = 0;
    if (!AStream)
        return;
    const qint64 start = AStream->seek(AOffset, ASeekOrigin);
    // A list cut short by the end of the file (a save that failed part way) ends there: a field
    // cut in two is left out rather than read short.
    const qint64 listEnd = start + std::min(FLISTSize, std::max<qint64>(0, AStream->size() - start));
    // When a round does not advance the position, the loop ends instead of spinning.
    qint64 roundStart = -1;
    while (FTagList->count() < MaxFieldCount) {
        const qint64 position = AStream->position();
        // A single byte left before listEnd can only be a pad, not a header.
        if (position >= AStream->size() || position == roundStart || position >= listEnd - 1)
            break;
        roundStart = position;
        // The header is looked at first: a size that runs past the list would make the field
        // read the chunks after it (the audio, perhaps) as its text.
        const ByteView header(AStream->read(8));
        AStream->setPosition(position);
        bool sizeRead = false;
        const quint32 dataSize = header.uint32LE(4, &sizeRead);
        // Example: with listEnd 120 and position 100, the data may be at most 12 bytes.
        if (!sizeRead || qint64(dataSize) > listEnd - (position + 8)) {
            LogMessage(
                QStringLiteral("RIFF INFO list: the sub-chunk at %1 runs past the list; the list ends there")
                    .arg(position),
                elWarning, false);
            break;
        }

        auto field = std::make_unique<TDRVWAVCommentField>(QString(), true);
        field->LoadFromStream(*AStream, false);
        const QString& key = field->Key();
        // Keys like these mean the read has reached another chunk, so it stops; the unique_ptr
        // frees the field.
        if (key == QLatin1String("cue ") || key == QLatin1String("LIST"))
            break;
        if (key.toLower().contains(QLatin1String("smp"))) {
            // A key containing "smp" in any case moves the stream to the list's end before
            // stopping.
            AStream->setPosition(start + FLISTSize);
            break;
        }
        // A field with an empty key (zero slack) is dropped, but the walk goes on.
        if (!key.isEmpty())
            FTagList->add(field.release());

        quint8 pad = 0;
        // A zero byte is consumed as the pad. A non-zero byte is taken as the start of the next
        // key, so the stream steps back. A failed read leaves the position as it was for the next
        // round's checks.
        if (AStream->readByte(pad) && pad != 0)
            AStream->seek(-1, TSeekOrigin::soCurrent);
    }
    FEndPosition = AStream->position();
}

void TDRVWavTag::SaveToStream(Stream& AStream)
{
    for (TDRVAbstractTagField* field : *FTagList) {
        if (field->Exists())
            field->SaveToStream(AStream);
    }
}

void TDRVWavTag::SetContentByKey(const QString& AKey, const QString& AValue)
{
    // An existing field keeps its place in the list; only its text changes.
    if (auto* field = dynamic_cast<TDRVWAVCommentField*>(FindField(AKey))) {
        field->SetContent(AValue);
        return;
    }
    // A new field is created as existing and appended at the end, so it is saved after the loaded
    // fields.
    auto* field = new TDRVWAVCommentField(AKey, true);
    field->SetContent(AValue);
    FTagList->add(field);
}

void TDRVWavTag::ClearIntegerTags()
{
    for (const char* key : { "ICRD", "IRTD", "RELT", "QUAL", "RECY", "TRKN", "DISC", "OBSC" }) {
        // Only the first field with each key is removed; duplicates remain.
        const int index = IndexOfKey(QLatin1String(key));
        if (index >= 0)
            FTagList->removeAt(index);
    }
}

void TDRVWavTag::Clear()
{
    FTagList->clear();
}

TDRVWAVCommentField* TDRVWavTag::Field(int AIndex) const
{
    return static_cast<TDRVWAVCommentField*>(FTagList->value(AIndex));
}

int TDRVWavTag::FieldCount() const
{
    return FTagList->count();
}
