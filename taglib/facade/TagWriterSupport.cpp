/*
 * Helpers that tag writers share. They load a target file and its ID3v2 cache into a working
 * facade, and they render ratings, dates, track numbers and identifiers as text. Before a save
 * they check that the audio range and the trailing APEv2, Lyrics3 and ID3v1 tags lie where the
 * loaded sizes say they should. They turn two tag images into byte patches and hand a list of
 * pieces to FileRewrite, which rebuilds the target or patches it in place. ReadOnlyGuard makes a
 * read-only file writable through Lift, and its destructor undoes that change.
 */
#include "taglib/facade/TagWriterSupport.h"

#include "taglib/facade/DRVAudioFile.h"
#include "taglib/model/DRVAudioFileHelper.h"
#include "taglib/model/FileErrors.h"
#include "foundation/FileRewrite.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/apev2/DRVAPEv2Tag.h"
#include "taglib/tags/id3v1/DRVID3v1Tag.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"
#include "taglib/tags/id3v2/DRVID3v2BaseTagField.h"
#include "taglib/tags/id3v2/ID3v2TagIterator.h"
#include "taglib/tags/id3v2/InternalID3v2TagHeader.h"
#include "taglib/tags/lyrics3/DRVLyrics3v2Tag.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace TagWriterSupport {

void LoadTarget(TDRVAudioFile& AWorking, const QString& AFilename, bool ASkipID3v1)
{
    // ASkipID3v1 goes straight to the load, and any load that answers false becomes EFOpenError
    // naming the file.
    if (!AWorking.LoadFromFile(AFilename, ASkipID3v1))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\"").arg(AFilename));
}

bool LoadCache(TDRVAudioFile& AWorking, const QString& ACacheName)
{
    // An empty name or a missing cache answers false without raising, so the working facade keeps
    // only what the target gave it.
    if (ACacheName.isEmpty() || !QFileInfo::exists(ACacheName))
        return false;
    FileStream cache(ACacheName, FileStream::Mode::Read);
    if (!cache.isOpen())
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(ACacheName, cache.errorString()));
    // The header is read from the start of the cache, because the cache must begin with its single
    // tag.
    TInternalID3v2TagHeader header;
    header.LoadFromStream(cache);
    // The cache is written as exactly one tag; anything else is not ours to trust.
    if (!header.ValidTag() || header.SizeOnDisc() != cache.size())
        throw EDRVAudioFile(
            QStringLiteral("The ID3v2 cache \"%1\" holds no valid ID3v2 tag").arg(ACacheName));
    // The stream is closed before the facade opens the same file by name, so only one handle is
    // open on it at a time.
    cache.close();
    if (!AWorking.LoadFromFile(ACacheName, false))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\"").arg(ACacheName));
    return true;
}

QString RatingText(const TDRVAudioFile& ASource)
{
    QStringList entries;
    const TID3v2TagIterator* iterator = ASource.ID3v2Iterator();
    // With no ID3v2 iterator the loop never runs and the result is "". Two POPM frames with owners
    // a and b and ratings 196 and 64 give "a=196;b=64".
    for (int i = 0; iterator && i < iterator->POPMCount(); ++i) {
        const TDRVID3v2POPMField* popm = iterator->GetPOPM(i);
        entries.append(QStringLiteral("%1=%2").arg(popm->EMail()).arg(popm->Rating()));
    }
    return entries.join(QLatin1Char(';'));
}

QString DateText(const TDRVAudioFileDateRecord& ADate)
{
    return TDRVAudioFileHelper::GetDateTimeStringForSave(ADate, false);
}

QString TrackText(int ACurrent, int ATotal)
{
    TDRVAudioFileTrackRecord track;
    track.Current = ACurrent;
    track.Total = ATotal;
    return TDRVAudioFileHelper::TrackItemToString(track);
}

QString FeaturedArtistText(TDRVAudioFile& ASource)
{
    return TDRVAudioFileHelper::CompactFeaturedArtistString(ASource.GetFeaturedArtist());
}

QString PositiveNumberText(int AValue)
{
    return AValue > 0 ? QString::number(AValue) : QString();
}

ID3v2Identifiers IdentifiersOfID3v2(const TDRVAudioFile& ASource)
{
    ID3v2Identifiers ids;
    TDRVAudioFileAbstractPropertyGetter* getter = ASource.ID3v2Tag().PropertyGetter();
    // The values come only from the ID3v2 tag's own getter. With no getter, or no ID3v2 tag on the
    // file, all five stay empty.
    if (!getter || !ASource.ID3v2Tag().Exists())
        return ids;
    // Trimming turns a value made only of whitespace into "".
    ids.PUID = getter->GetPUID().trimmed();
    ids.AcoustIDFingerprint = getter->GetAcoustIDFingerprint().trimmed();
    ids.MusicBrainzAlbumID = getter->GetMusicBrainzAlbumID().trimmed();
    ids.MusicBrainzArtistID = getter->GetMusicBrainzArtistID().trimmed();
    ids.MusicBrainzRecordingID = getter->GetMusicBrainzRecordingID().trimmed();
    return ids;
}

bool IsCompilationType(TReleaseType AType)
{
    return AType == TReleaseType::rtSampler || AType == TReleaseType::rtSoundtrack
        || AType == TReleaseType::rtCompilation;
}

ReadOnlyGuard::ReadOnlyGuard(const QString& AFilename)
    : FFilename(AFilename)
{
}

ReadOnlyGuard::~ReadOnlyGuard()
{
    // The attribute is restored only when Lift reported a change. A guard that was never lifted,
    // or whose lift changed nothing, leaves the file alone.
    if (FChanged)
        TDRVAudioFileHelper::RestoreReadOnlyAttribute(FFilename, FHiddenChanged);
}

void ReadOnlyGuard::Lift()
{
    // RemoveReadOnlyAttribute records what it changed in FChanged and FHiddenChanged, which the
    // destructor uses to put the attributes back.
    if (!TDRVAudioFileHelper::RemoveReadOnlyAttribute(FFilename, FChanged, FHiddenChanged))
        throw EFOpenError(
            QStringLiteral("The file \"%1\" is read-only and cannot be made writable").arg(FFilename));
}

void RequireDiscSpace(const QString& AFilename, qint64 ASize)
{
    ModalResult answer = TDRVAudioFileHelper::CheckDiscSpace(AFilename, ASize);
    // Retry asks again as often as it is given. Any answer other than Abort or Cancel lets the
    // save go on.
    while (answer == ModalResult::Retry)
        answer = TDRVAudioFileHelper::CheckDiscSpace(AFilename, ASize);
    if (answer == ModalResult::Abort || answer == ModalResult::Cancel)
        throw EDRVAudioFile(QStringLiteral("Not enough free disc space to save \"%1\"").arg(AFilename));
}

void RequireEstablishedAudio(const TDRVAudioFile& AFile, const QString& AFilename, qint64 AFileSize)
{
    // A file the kind's analyser could not read has no audio range: a tag put anywhere into it
    // might land in whatever it holds.
    if (AFile.IsUnknownFile())
        throw EDRVAudioFile(
            QStringLiteral("Cannot write tags into \"%1\": its audio stream is not recognised").arg(AFilename));
    // Example: start 0 and end 0 pass, start 100 with end 50 raises, and end 5000 in a file of
    // 4000 bytes raises.
    const qint64 start = AFile.AudioStartPosition();
    const qint64 end = AFile.AudioEndPosition();
    if (start < 0 || start > end || end > AFileSize)
        throw EDRVAudioFile(QStringLiteral("Cannot write tags into \"%1\": its tags overlap its audio or run past "
                                           "the end of the file")
                                .arg(AFilename));
}

TrailingTagRanges TrailingTags(const TDRVAudioFile& AFile, const QString& AFilename, qint64 AFileSize)
{
    TrailingTagRanges ranges;
    const TDRVAPEv2Tag& ape = AFile.APEv2Tag();
    if (ape.Exists())
        ranges.APEv2 = { ape.OffsetInStream(),
            qint64(ape.TagSize()) + (ape.HasHeader() ? TDRVAPEv2Tag::HeaderSize : 0) };
    if (AFile.Lyrics3Tag().Exists())
        ranges.Lyrics3 = { AFile.Lyrics3Tag().OffsetInStream(), AFile.Lyrics3Tag().Size() };
    if (AFile.ID3v1Tag().Exists())
        ranges.ID3v1 = { AFileSize - TDRVID3v1Tag::BlockSize, TDRVID3v1Tag::BlockSize };
    const qint64 audioEnd = AFile.AudioEndPosition();
    for (const TagRange& range : { ranges.APEv2, ranges.Lyrics3, ranges.ID3v1 }) {
        // Tags of length 0 are absent and are skipped. The fit test is written as Length >
        // AFileSize - From so that From + Length cannot overflow. Example: in a file of 1000
        // bytes, From 900 with Length 200 gives 200 > 100 and raises.
        if (range.Length > 0
            && (range.From < audioEnd || range.From > AFileSize || range.Length > AFileSize - range.From))
            throw EDRVAudioFile(QStringLiteral("\"%1\" changed since it was read").arg(AFilename));
    }
    return ranges;
}

QByteArray ReadCacheFile(const QString& AFilename, qint64 AMaximumSize)
{
    QFile file(AFilename);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFilename, file.errorString()));
    // The size is checked before readAll, so an oversized file is never read into memory.
    if (file.size() > AMaximumSize)
        throw EDRVAudioFile(
            QStringLiteral("The tag cache \"%1\" is larger than any tag of its kind").arg(AFilename));
    const QByteArray bytes = file.readAll();
    // A short read raises rather than returning a partial tag.
    if (bytes.size() != file.size())
        throw EFOpenError(QStringLiteral("Cannot read file \"%1\". %2").arg(AFilename, file.errorString()));
    return bytes;
}

QList<FileRewrite::Patch> Changes(const QByteArray& AFrom, const QByteArray& ATo, qint64 AAt)
{
    // Differences no more than Join bytes after the current run's end extend that run, and each
    // extension moves the search window on. Example: differences at 10, 30 and 100 give two
    // patches, AAt+10 with 21 bytes and AAt+100 with 1 byte.
    constexpr qint64 Join = 32;
    QList<FileRewrite::Patch> patches;
    // Only the common length of the two arrays is compared.
    const qint64 size = std::min(AFrom.size(), ATo.size());
    for (qint64 at = 0; at < size; ++at) {
        if (AFrom.at(at) == ATo.at(at))
            continue;
        qint64 end = at + 1;
        for (qint64 i = end; i < size && i < end + Join; ++i) {
            if (AFrom.at(i) != ATo.at(i))
                end = i + 1;
        }
        patches.append({ AAt + at, ATo.mid(at, end - at) });
        // Setting at to end, followed by the loop's ++at, skips the byte at end. The inner scan
        // already found that byte equal.
        at = end;
    }
    return patches;
}

void Rewrite(const QString& ATarget, const QList<Piece>& APieces, bool AKeepModifyTime,
    const FileRewrite::Placeholder& APlaceholder, const QList<TagRange>& AOldTag)
{
    if (!QFileInfo::exists(ATarget))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\".").arg(ATarget));
    FileRewrite::Plan plan;
    for (const Piece& piece : APieces) {
        // Length 0 marks a piece that carries its own bytes, so a Range of length 0 is added as
        // empty bytes.
        if (piece.Length == 0)
            plan.Add(piece.Bytes);
        else
            plan.Copy(piece.From, piece.Length);
    }
    FileRewrite::Options options;
    options.KeepFileTime = AKeepModifyTime;
    for (const TagRange& range : AOldTag) {
        // Absent tags, which have Length 0, are not passed as old tag ranges.
        if (range.Length > 0)
            options.OldTag.append({ range.From, range.Length });
    }
    QString why;
    // Write is the default step, so a failure that names no step reports "Cannot write".
    FileRewrite::Step failedAt = FileRewrite::Step::Write;
    if (!FileRewrite::ApplyInPlaceWhenItFits(ATarget, plan, options, APlaceholder, &why, &failedAt)) {
        if (failedAt == FileRewrite::Step::Create)
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileRewrite::TemporaryName(ATarget), why));
        if (failedAt == FileRewrite::Step::Sync)
            throw EDRVAudioFile(why); // saved: no "cannot write" in front of it
        throw EDRVAudioFile(QStringLiteral("Cannot write file \"%1\". %2").arg(ATarget, why));
    }
}

} // namespace TagWriterSupport
