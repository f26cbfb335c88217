// New ID3v2, Lyrics3v2 and ID3v1 tags for an MPEG audio file, from tag cache files.

#include "taglib/facade/DRVAudioFile.h"
#include "taglib/facade/TagWriterSupport.h"

#include "taglib/formats/mpeg/DRVAudioFileMPEGFile.h"
#include "taglib/model/FileErrors.h"
#include "foundation/FileRewrite.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/apev2/DRVAPEv2Tag.h"
#include "taglib/tags/id3v1/DRVID3v1Tag.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"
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

    // A tag of the old one's size is written in place only where that cannot tear the old tags
    // (one change inside one sector); anything else is written beside the original and moved over
    // it only once complete, so a failure at any point leaves the original as it was.
    source.close();
    FileRewrite::Plan plan;
    plan.Add(id3v2Block).Copy(audioStart, audioSize).Add(newTrailing);
    FileRewrite::Options options;
    options.OldTag = { { 0, audioStart }, { audioEnd, fileSize - audioEnd } };
    QString why;
    FileRewrite::Step failedAt = FileRewrite::Step::Write;
    if (!FileRewrite::ApplyInPlaceWhenItFits(AFilename, plan, options, {}, &why, &failedAt)) {
        if (failedAt == FileRewrite::Step::Create)
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileRewrite::TemporaryName(AFilename), why));
        if (failedAt == FileRewrite::Step::Sync)
            throw EDRVAudioFile(why); // saved: no "cannot write" in front of it
        throw EDRVAudioFile(QStringLiteral("Cannot write file \"%1\". %2").arg(AFilename, why));
    }
}
