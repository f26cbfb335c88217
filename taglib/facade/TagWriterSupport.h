#pragma once

// What every tag writer of the facade does the same way: load the target and the ID3v2 cache
// into a working facade, render the shared texts, and leave a read-only file as it found it.

#include "foundation/FileRewrite.h"
#include "taglib/model/DRVAudioFileTypes.h"

#include <QByteArray>
#include <QList>
#include <QString>

class TDRVAudioFile;

namespace TagWriterSupport {

// Loads the target into the working facade; a target that exists but cannot be read raises,
// naming it (a missing one raises "File not found" from the load itself).
void LoadTarget(TDRVAudioFile& AWorking, const QString& AFilename, bool ASkipID3v1);
// Loads the ID3v2 cache when the file exists and answers whether it did. A cache that holds no
// valid ID3v2 tag raises before anything is written.
bool LoadCache(TDRVAudioFile& AWorking, const QString& ACacheName);

// The ID3v2 ratings of the source: "owner=rating" joined by ";".
QString RatingText(const TDRVAudioFile& ASource);
QString DateText(const TDRVAudioFileDateRecord& ADate);
QString TrackText(int ACurrent, int ATotal);
QString FeaturedArtistText(TDRVAudioFile& ASource);
// The value as decimal, or "" when it is not above 0.
QString PositiveNumberText(int AValue);

// Identifiers that come from the ID3v2 tag alone, never from the merged chain.
struct ID3v2Identifiers {
    QString PUID;
    QString AcoustIDFingerprint;
    QString MusicBrainzAlbumID;
    QString MusicBrainzArtistID;
    QString MusicBrainzRecordingID;
};
ID3v2Identifiers IdentifiersOfID3v2(const TDRVAudioFile& ASource);

bool IsCompilationType(TReleaseType AType);

// Lends a read-only file its owner's write permission for the save and takes it away again on
// every way out.
class ReadOnlyGuard {
public:
    explicit ReadOnlyGuard(const QString& AFilename);
    ~ReadOnlyGuard();
    ReadOnlyGuard(const ReadOnlyGuard&) = delete;
    ReadOnlyGuard& operator=(const ReadOnlyGuard&) = delete;
    // Raises when the permission cannot be given: a save that writes nothing must say so.
    void Lift();

private:
    QString FFilename;
    bool FChanged = false;
    bool FHiddenChanged = false;
};

// The whole of a tag cache file; raises when it cannot be read or is larger than any tag of its kind.
QByteArray ReadCacheFile(const QString& AFilename, qint64 AMaximumSize);
// The largest ID3v2 tag: a 28-bit size and the header.
constexpr qint64 MaximumID3v2CacheSize = (qint64(1) << 28) + 10;

// Asks about free disc space until the answer is not Retry; Abort and Cancel raise.
void RequireDiscSpace(const QString& AFilename, qint64 ASize);

// A writer writes only into a file whose audio its reader established: the analyser of the file's
// kind recognised the stream, and the audio begins no later than it ends, inside a file of
// AFileSize bytes (the size at loading). Raises, naming the file, before anything is written.
void RequireEstablishedAudio(const TDRVAudioFile& AFile, const QString& AFilename, qint64 AFileSize);

// Where the loaded file's trailing tags lie on disc, as they are (Length 0 for a tag it lacks).
struct TagRange {
    qint64 From = 0;
    qint64 Length = 0;
};
struct TrailingTagRanges {
    TagRange APEv2;
    TagRange Lyrics3;
    TagRange ID3v1;
};
// Raises when a tag does not lie between the audio's end and AFileSize: the file changed since it
// was loaded, or a size lied.
TrailingTagRanges TrailingTags(const TDRVAudioFile& AFile, const QString& AFilename, qint64 AFileSize);

// One part of a rebuilt file: bytes given here, or ALength bytes copied from AFrom of the target.
struct Piece {
    QByteArray Bytes;
    qint64 From = 0;
    qint64 Length = 0;
    static Piece Of(const QByteArray& ABytes) { return { ABytes, 0, 0 }; }
    static Piece Range(qint64 AFrom, qint64 ALength) { return { {}, AFrom, ALength }; }
};
// The writes that turn AFrom into ATo (bytes of the same size that lie at AAt of a file): one for
// each run of bytes that differ, runs a few bytes apart joined.
QList<FileRewrite::Patch> Changes(const QByteArray& AFrom, const QByteArray& ATo, qint64 AAt = 0);

// Changes made in place in steps (see FileRewrite::ApplyInSteps): Switch is the step that makes
// readers take the new tag. Empty when the change cannot be made so.
struct InPlaceSteps {
    QList<QList<FileRewrite::Patch>> Steps;
    qsizetype Switch = -1;
};

// Builds the new file from the pieces beside the target (its name with "~"), streaming the
// ranges in blocks, and moves it over the target. Raises when anything fails; the target is then
// as it was and no temporary file stays. When every range stays where it is in the target (the
// new tag fits where the old one was), only the given bytes are written, in place, and a failure
// may leave them half written but never touches the ranges; APlaceholder is then written first
// and its own bytes last (see FileRewrite::ApplyInPlaceWhenItFits). AOldTag names where the
// target's tags are now: a write in place never tears them, and a save that would is rewritten.
void Rewrite(const QString& ATarget, const QList<Piece>& APieces, bool AKeepModifyTime = false,
    const FileRewrite::Placeholder& APlaceholder = {}, const QList<TagRange>& AOldTag = {});

} // namespace TagWriterSupport
