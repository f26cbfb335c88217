// New ID3v2, Lyrics3v2 and ID3v1 tags for an MPEG audio file, from tag cache files.

#include "taglib/facade/DRVAudioFile.h"
#include "taglib/facade/TagWriterSupport.h"

#include "taglib/formats/mpeg/DRVAudioFileMPEGFile.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/FileErrors.h"
#include "foundation/FileRewrite.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/apev2/DRVAPEv2Tag.h"
#include "taglib/tags/id3v1/DRVID3v1Tag.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"
#include "taglib/tags/id3v2/ID3v2TagHelper.h"
#include "taglib/tags/id3v2/InternalID3v2TagHeader.h"
#include "taglib/tags/lyrics3/DRVLyrics3v2Tag.h"

#include <QFile>
#include <QFileInfo>

using FT = TDRVAudioFileFileTypes;

namespace {

// Room the rewrite keeps free beside what it writes.
constexpr qint64 SpareDiscSpace = 10 * 1024 * 1024;
// A Lyrics3v2 tag announces at most six decimal digits of size.
constexpr qint64 MaximumLyrics3CacheSize = 999999 + 15;

const QByteArray Lyrics3Begin = QByteArrayLiteral("LYRICSBEGIN");
const QByteArray Lyrics3End = QByteArrayLiteral("LYRICS200");
constexpr int Lyrics3SizeDigits = 6;

void checkID3v2Cache(const QString& AFilename, const QByteArray& ABytes)
{
    MemoryStream stream(ABytes);
    TInternalID3v2TagHeader header;
    header.LoadFromStream(stream);
    if (!header.ValidTag() || header.SizeOnDisc() != ABytes.size())
        throw EDRVAudioFile(QStringLiteral("The ID3v2 cache \"%1\" holds no valid ID3v2 tag").arg(AFilename));
}

void checkID3v1Cache(const QString& AFilename, const QByteArray& ABytes)
{
    if (ABytes.size() != TDRVID3v1Tag::BlockSize || !ABytes.startsWith("TAG"))
        throw EDRVAudioFile(QStringLiteral("The ID3v1 cache \"%1\" holds no valid ID3v1 tag").arg(AFilename));
}

void checkLyrics3Cache(const QString& AFilename, const QByteArray& ABytes)
{
    const qsizetype trailer = Lyrics3SizeDigits + Lyrics3End.size();
    bool valid = ABytes.startsWith(Lyrics3Begin) && ABytes.endsWith(Lyrics3End)
        && ABytes.size() >= Lyrics3Begin.size() + trailer;
    if (valid) {
        const QByteArray digits = ABytes.mid(ABytes.size() - trailer, Lyrics3SizeDigits);
        bool ok = false;
        const int size = digits.toInt(&ok, 10);
        valid = ok && size == ABytes.size() - trailer;
    }
    if (!valid)
        throw EDRVAudioFile(
            QStringLiteral("The Lyrics3v2 cache \"%1\" holds no valid Lyrics3v2 tag").arg(AFilename));
}

// "TAG", zeros and genre 255: the cache of a tag the user emptied, which asks for removal.
bool isEmptyID3v1Block(const QByteArray& ABytes)
{
    if (ABytes.size() < 5 || quint8(ABytes.back()) != 255)
        return false;
    for (qsizetype i = 3; i < ABytes.size() - 1; ++i)
        if (ABytes.at(i) != 0)
            return false;
    return true;
}

// Room a rewritten ID3v2 tag keeps behind its frames, so that a later save that grows it a little
// fits where it is: a few KiB and a share of the frames.
constexpr qint64 RoomBase = 4 * 1024;
constexpr qint64 RoomShare = 32;
// A tag that fits the room it has is rewritten all the same when it would leave more than this many
// times the room a rewrite leaves: a picture taken out gives its bytes back.
constexpr qint64 MostRoomShares = 8;
// Zeros behind the frames that every reader takes for padding: a whole frame header.
constexpr qint64 PaddingRun = 10;
// The largest tag a header can give the size of.
constexpr qint64 LargestTag = 10 + 0x0FFFFFFF;

qint64 roomFor(qint64 AFramesEnd)
{
    return RoomBase + AFramesEnd / RoomShare;
}

// Where the frames of a tag begin and where its padding begins (the tag's size when it has none),
// as every reader walks them.
struct FrameWalk {
    QList<qint64> Starts;
    qint64 End = 0;
};

// Walks the frames of ATag, its header included. Only tags of version 2.3 or 2.4 without flags
// (what our writer makes), whose frames lie within the tag and are followed by a whole run of zeros
// or the tag's end, are walked; false for anything else.
bool walkFrames(const QByteArray& ATag, FrameWalk& AWalk)
{
    const ByteView tag(ATag);
    const qint64 size = ATag.size();
    if (size < 10 || !ATag.startsWith("ID3") || (tag.at(3) != 3 && tag.at(3) != 4) || tag.at(5) != 0)
        return false;
    const auto synchSafe = [&tag](qint64 AAt, qint64& AValue) {
        AValue = 0;
        for (int i = 0; i < 4; ++i) {
            if (tag.at(AAt + i) & 0x80)
                return false;
            AValue = AValue << 7 | tag.at(AAt + i);
        }
        return true;
    };
    qint64 tagSize = 0;
    if (!synchSafe(6, tagSize) || tagSize != size - 10)
        return false;
    AWalk = {};
    for (qint64 at = 10; at < size;) {
        if (tag.at(at) == 0) {
            for (qint64 i = at; i < std::min(size, at + PaddingRun); ++i) {
                if (tag.at(i) != 0)
                    return false;
            }
            AWalk.End = at;
            return true;
        }
        if (size - at < 10)
            return false;
        for (int i = 0; i < 4; ++i) {
            const char c = char(tag.at(at + i));
            if ((c < 'A' || c > 'Z') && (c < '0' || c > '9'))
                return false;
        }
        qint64 frameSize = tag.uint32BE(at + 4);
        if ((tag.at(3) == 4 && !synchSafe(at + 4, frameSize)) || frameSize > size - at - 10)
            return false;
        AWalk.Starts.append(at);
        at += 10 + frameSize;
    }
    AWalk.End = size;
    return true;
}

// ATag with its pictures in front of its other frames, each kind in its own order (readers give
// frame order no meaning), and AWalk walking it. Every tag we write is so: a text that changes
// length then moves only the texts behind it within the tag's room, never a cover that is many
// times that room.
QByteArray picturesFirst(const QByteArray& ATag, FrameWalk& AWalk)
{
    QByteArray pictures;
    QByteArray others;
    for (qsizetype i = 0; i < AWalk.Starts.size(); ++i) {
        const qint64 at = AWalk.Starts.at(i);
        const qint64 end = i + 1 < AWalk.Starts.size() ? AWalk.Starts.at(i + 1) : AWalk.End;
        (ATag.mid(at, 4) == "APIC" ? pictures : others).append(ATag.mid(at, end - at));
    }
    if (AWalk.Starts.isEmpty() || AWalk.Starts.first() != 10)
        return ATag;
    const QByteArray tag = ATag.left(10) + pictures + others + ATag.mid(AWalk.End);
    FrameWalk walk;
    if (!walkFrames(tag, walk))
        return ATag;
    AWalk = walk;
    return tag;
}

// The frames of ATag (ending at AFramesEnd) followed by zeros up to ASize bytes, under a header
// that says so.
QByteArray resized(const QByteArray& ATag, qint64 AFramesEnd, qint64 ASize)
{
    QByteArray bytes = ATag.left(AFramesEnd);
    bytes.append(QByteArray(ASize - AFramesEnd, '\0'));
    bytes.replace(6, 4, ByteEncode::synchSafeUInt32(quint32(ASize - 10)));
    return bytes;
}

// How the old tag AOld becomes ANew (a tag of the same size, same header) in steps over the file,
// each flushed before the next, so that every reader finds the old tag or the new one whatever
// step fails (see FileRewrite::ApplyInSteps). A change within one sector is one write. Otherwise
// the new frames from the first that changes on are first written behind the frames of both tags,
// where readers take them for padding; then one write puts the header of a frame every reader skips
// ("NCON") over the first of them, reaching up to the copy, and readers find the new frames; then
// the new frames are written at their place under it, and the first one's header switches back to
// them; last the copy is cleared. Empty when the room does not hold the copy.
TagWriterSupport::InPlaceSteps stepsIntoRoom(
    const QByteArray& AOld, const FrameWalk& AOldWalk, const QByteArray& ANew, const FrameWalk& ANewWalk)
{
    using FileRewrite::Patch;
    TagWriterSupport::InPlaceSteps result;
    const qint64 size = ANew.size();
    const QList<Patch> all = TagWriterSupport::Changes(AOld, ANew);
    if (all.isEmpty()) {
        // Nothing changes: the first byte is written again, so that the save still dates the file.
        result.Steps = { { Patch { 0, ANew.left(1) } } };
        result.Switch = 0;
        return result;
    }
    const qint64 first = all.first().At;
    const qint64 last = all.last().At + all.last().Bytes.size();
    if (FileRewrite::WithinOneSector(first, last - first)) {
        result.Steps = { { Patch { first, ANew.mid(first, last - first) } } };
        result.Switch = 0;
        return result;
    }
    QByteArray now = AOld;
    const auto step = [&](const QByteArray& ANext) {
        const QList<Patch> patches = TagWriterSupport::Changes(now, ANext);
        if (!patches.isEmpty())
            result.Steps.append(patches);
        now = ANext;
    };
    const qint64 run = std::min(PaddingRun, size - ANewWalk.End);
    if (first >= ANewWalk.End && FileRewrite::WithinOneSector(ANewWalk.End, run)) {
        // The frames stay as they are up to the new tag's end: zeros there end the tag.
        result.Switch = 0;
        result.Steps = { { Patch { ANewWalk.End, QByteArray(run, '\0') } } };
        now.replace(ANewWalk.End, run, QByteArray(run, '\0'));
        step(ANew);
        return result;
    }
    qint64 from = -1;
    for (qsizetype i = ANewWalk.Starts.size() - 1; i >= 0 && from < 0; --i) {
        const qint64 at = ANewWalk.Starts.at(i);
        // Our reader goes on behind a skipped frame only to a frame it knows.
        if (at <= first && FileRewrite::WithinOneSector(at, 10)
            && TID3v2TagHelper::IsListedFrameID(QString::fromLatin1(ANew.mid(at, 4))))
            from = at;
    }
    const qint64 tail = ANewWalk.End - from;
    const qint64 copyAt = std::max(AOldWalk.End, ANewWalk.End) + PaddingRun;
    if (from < 0 || tail <= 0 || copyAt + tail > size)
        return {};

    QByteArray next = now;
    next.replace(copyAt, tail, ANew.mid(from, tail));
    const qint64 behind = std::min(PaddingRun, size - copyAt - tail);
    next.replace(copyAt + tail, behind, QByteArray(behind, '\0'));
    step(next);
    const quint32 skipped = quint32(copyAt - from - 10);
    const QByteArray skip = "NCON"
        + (ANew.at(3) == 4 ? ByteEncode::synchSafeUInt32(skipped) : ByteEncode::uint32BE(skipped))
        + QByteArray(2, '\0');
    result.Switch = result.Steps.size();
    result.Steps.append({ Patch { from, skip } });
    now.replace(from, 10, skip);
    next = now;
    next.replace(from + 10, copyAt - from - 10, ANew.mid(from + 10, copyAt - from - 10));
    step(next);
    result.Steps.append({ Patch { from, ANew.mid(from, 10) } });
    now.replace(from, 10, ANew.mid(from, 10));
    step(ANew);
    return result;
}

QByteArray readRange(FileStream& AStream, qint64 AStart, qint64 ALength, const QString& AFilename)
{
    AStream.setPosition(AStart);
    QByteArray bytes = AStream.read(ALength);
    if (bytes.size() != ALength)
        throw EDRVAudioFile(QStringLiteral("Cannot read file \"%1\"").arg(AFilename));
    return bytes;
}

// Takes the owner's write permission away again on every way out, once it was lent for the save.
class ReadOnlyGuard {
public:
    explicit ReadOnlyGuard(const QString& AFilename)
        : FFilename(AFilename)
    {
    }
    ~ReadOnlyGuard()
    {
        if (FChanged)
            TDRVAudioFileHelper::RestoreReadOnlyAttribute(FFilename, FHiddenChanged);
    }
    ReadOnlyGuard(const ReadOnlyGuard&) = delete;
    ReadOnlyGuard& operator=(const ReadOnlyGuard&) = delete;

    void lift()
    {
        if (!TDRVAudioFileHelper::RemoveReadOnlyAttribute(FFilename, FChanged, FHiddenChanged))
            throw EFOpenError(
                QStringLiteral("The file \"%1\" is read-only and cannot be made writable").arg(FFilename));
    }

private:
    QString FFilename;
    bool FChanged = false;
    bool FHiddenChanged = false;
};

} // namespace

void TDRVAudioFile::ApplyID3AndLyricsTagsToMPEGFile(const QString& AFilename, const QString& AID3v2Cache,
    const QString& ALyrics3Cache, const QString& AID3v1Cache, bool AClearID31)
{
    // Only MPEG audio may receive a leading ID3v2 tag; anything else would be damaged by one.
    if (FActiveFileType != FT::aftMPEG || !FMPEGFile || !FMPEGFile->Exists())
        throw EDRVAudioFile(QStringLiteral("\"%1\" holds no MPEG audio").arg(AFilename));
    if (QFileInfo(FActiveFilename).absoluteFilePath() != QFileInfo(AFilename).absoluteFilePath())
        throw EDRVAudioFile(QStringLiteral("\"%1\" is not the file that was loaded").arg(AFilename));

    // Every cache is read and checked before anything is changed: a bad one must leave the file alone.
    const bool id3v2CacheExists = !AID3v2Cache.isEmpty() && QFileInfo::exists(AID3v2Cache);
    QByteArray id3v2Block;
    if (id3v2CacheExists) {
        id3v2Block = TagWriterSupport::ReadCacheFile(AID3v2Cache, TagWriterSupport::MaximumID3v2CacheSize);
        checkID3v2Cache(AID3v2Cache, id3v2Block);
    }
    const bool lyrics3CacheExists = !ALyrics3Cache.isEmpty() && QFileInfo::exists(ALyrics3Cache);
    QByteArray lyrics3Block;
    if (lyrics3CacheExists) {
        lyrics3Block = TagWriterSupport::ReadCacheFile(ALyrics3Cache, MaximumLyrics3CacheSize);
        checkLyrics3Cache(ALyrics3Cache, lyrics3Block);
    }
    bool removeID3v1 = false;
    QByteArray id3v1Block;
    if (!AID3v1Cache.isEmpty() && QFileInfo::exists(AID3v1Cache)) {
        id3v1Block = TagWriterSupport::ReadCacheFile(AID3v1Cache, TDRVID3v1Tag::BlockSize);
        checkID3v1Cache(AID3v1Cache, id3v1Block);
        if (isEmptyID3v1Block(id3v1Block)) {
            removeID3v1 = true;
            id3v1Block.clear();
        }
    }

    FileStream source;
    if (!source.open(AFilename, FileStream::Mode::Read))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFilename, source.errorString()));
    const qint64 fileSize = source.size();
    TagWriterSupport::RequireEstablishedAudio(*this, AFilename, fileSize);
    const qint64 audioStart = AudioStartPosition();
    const qint64 audioEnd = AudioEndPosition();
    const qint64 audioSize = audioEnd - audioStart;
    const qint64 id3v1Size = FID3v1Tag->Exists() ? TDRVID3v1Tag::BlockSize : 0;
    const qint64 lyrics3Size = FLyrics3Tag->Exists() ? FLyrics3Tag->Size() : 0;
    if (fileSize != FMPEGFile->FileSize() || audioStart > audioEnd || audioEnd > fileSize
        || fileSize - audioEnd < id3v1Size + lyrics3Size)
        throw EDRVAudioFile(QStringLiteral("\"%1\" changed since it was read").arg(AFilename));

    // The tags that stay are copied as they are on disc, so that nothing in them changes.
    const QByteArray trailing = readRange(source, audioEnd, fileSize - audioEnd, AFilename);
    const QByteArray oldID3v1 = trailing.right(id3v1Size);
    const QByteArray oldLyrics3 = trailing.mid(trailing.size() - id3v1Size - lyrics3Size, lyrics3Size);
    const QByteArray oldAPEv2 = trailing.left(trailing.size() - id3v1Size - lyrics3Size);
    if (AID3v2Cache.isEmpty() && FID3v2Tag->Exists())
        id3v2Block = readRange(source, 0, audioStart, AFilename);
    if (AID3v1Cache.isEmpty() && id3v1Size > 0)
        id3v1Block = oldID3v1;

    QByteArray newTrailing = oldAPEv2;
    newTrailing += lyrics3Block.isEmpty() ? oldLyrics3 : lyrics3Block;
    if (!id3v1Block.isEmpty())
        newTrailing += id3v1Block;
    else if (!removeID3v1 && !AClearID31)
        newTrailing += oldID3v1;

    ReadOnlyGuard readOnly(AFilename);
    if (FOverrideReadOnly)
        readOnly.lift();
    if (!QFileInfo(AFilename).isWritable())
        throw EFOpenError(
            QStringLiteral("Cannot open file \"%1\" for writing. The file is read-only").arg(AFilename));

    const qint64 needed
        = audioSize + id3v2Block.size() + id3v1Block.size() + lyrics3Block.size() + SpareDiscSpace;
    ModalResult answer = TDRVAudioFileHelper::CheckDiscSpace(AFilename, needed);
    while (answer == ModalResult::Retry)
        answer = TDRVAudioFileHelper::CheckDiscSpace(AFilename, needed);
    if (answer == ModalResult::Abort || answer == ModalResult::Cancel)
        throw EDRVAudioFile(QStringLiteral("Not enough free disc space to save \"%1\"").arg(AFilename));

    // A new tag whose frames fit the room of the old one takes its size: the audio stays where it
    // is. Any other new tag leaves room behind its frames, so that the next one fits.
    FrameWalk newWalk;
    FrameWalk oldWalk;
    QByteArray oldHead;
    bool fits = false;
    const bool walked = id3v2CacheExists && walkFrames(id3v2Block, newWalk);
    if (walked)
        id3v2Block = picturesFirst(id3v2Block, newWalk);
    if (walked && FID3v2Tag->Exists() && audioStart <= LargestTag) {
        oldHead = readRange(source, 0, audioStart, AFilename);
        fits = oldHead.left(6) == id3v2Block.left(6) && walkFrames(oldHead, oldWalk)
            && (newWalk.End == audioStart || newWalk.End + PaddingRun <= audioStart)
            && audioStart - newWalk.End <= MostRoomShares * roomFor(newWalk.End);
    }
    if (fits)
        id3v2Block = resized(id3v2Block, newWalk.End, audioStart);
    else if (walked)
        id3v2Block = resized(id3v2Block, newWalk.End,
            std::max<qint64>(id3v2Block.size(), std::min(newWalk.End + roomFor(newWalk.End), LargestTag)));
    source.close();

    QString why;
    FileRewrite::Step failedAt = FileRewrite::Step::Write;
    const auto fail = [&] {
        if (failedAt == FileRewrite::Step::Create)
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileRewrite::TemporaryName(AFilename), why));
        if (failedAt == FileRewrite::Step::Sync)
            throw EDRVAudioFile(why); // saved: no "cannot write" in front of it
        throw EDRVAudioFile(QStringLiteral("Cannot write file \"%1\". %2").arg(AFilename, why));
    };
    // Where the APEv2 and Lyrics3v2 tags stay as they are, the ID3v2 tag goes into its room in
    // steps that never tear it. A new ID3v1 tag (or its removal) is written first: when a later
    // step fails before the ID3v2 tag switched, the old one is put back, so that a reported
    // failure leaves both old tags or both new ones. A file its owner cannot write is refused at
    // Create with nothing touched: the rewrite below takes it.
    const qint64 keptTrailing = trailing.size() - id3v1Size;
    const QByteArray newID3v1 = newTrailing.mid(keptTrailing);
    if (fits && newTrailing.left(keptTrailing) == trailing.left(keptTrailing)
        && (newID3v1.isEmpty() || newID3v1.size() == TDRVID3v1Tag::BlockSize)) {
        const TagWriterSupport::InPlaceSteps steps = stepsIntoRoom(oldHead, oldWalk, id3v2Block, newWalk);
        if (!steps.Steps.isEmpty()) {
            // The ID3v1 tag ends the file: a patch without bytes cuts it off there.
            const qint64 id3v1At = fileSize - id3v1Size;
            const bool id3v1Changes = newID3v1 != oldID3v1;
            bool id3v1Written = !id3v1Changes;
            if (!id3v1Written) {
                id3v1Written = FileRewrite::ApplyPatches(AFilename, { { id3v1At, newID3v1 } }, {}, &why, &failedAt);
                // Not saved when only its flush failed: the old tags go back.
                if (!id3v1Written && failedAt == FileRewrite::Step::Sync)
                    failedAt = FileRewrite::Step::Write;
            }
            if (id3v1Written && FileRewrite::ApplyInSteps(AFilename, steps.Steps, steps.Switch, {}, &why, &failedAt))
                return;
            // Unless the new ID3v2 tag landed (only the flush of its switch failed), the old ID3v1
            // tag goes back beside the old ID3v2 tag.
            const bool id3v2Switched = id3v1Written && failedAt == FileRewrite::Step::Sync;
            if (id3v1Changes && !id3v2Switched && (id3v1Written || failedAt != FileRewrite::Step::Create))
                FileRewrite::ApplyPatches(AFilename, { { id3v1At, oldID3v1 } });
            if (failedAt != FileRewrite::Step::Create)
                fail();
            why.clear();
            failedAt = FileRewrite::Step::Write;
        }
    }

    // Otherwise a tag of the old one's size is written in place only where that cannot tear the old
    // tags (one change inside one sector); anything else is written beside the original and moved
    // over it only once complete, so a failure at any point leaves the original as it was.
    FileRewrite::Plan plan;
    plan.Add(id3v2Block).Copy(audioStart, audioSize).Add(newTrailing);
    FileRewrite::Options options;
    options.OldTag = { { 0, audioStart }, { audioEnd, fileSize - audioEnd } };
    if (!FileRewrite::ApplyInPlaceWhenItFits(AFilename, plan, options, {}, &why, &failedAt))
        fail();
}
