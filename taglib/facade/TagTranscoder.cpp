#include "taglib/facade/TagTranscoder.h"

#include "foundation/DRVClassHelper.h"
#include "foundation/VLKGlobal.h"
#include "foundation/VLKSession.h"
#include "taglib/facade/CachedTagApplication.h"
#include "taglib/facade/DRVAudioFile.h"
#include "taglib/facade/TagWriterSupport.h"
#include "taglib/model/FileErrors.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/apev2/DRVAPEv2Tag.h"
#include "taglib/tags/id3v1/DRVID3v1Tag.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"
#include "taglib/tags/id3v2/InternalID3v2TagHeader.h"
#include "taglib/tags/lyrics3/DRVLyrics3v2Tag.h"
#include "taglib/tags/vorbis/DRVAudioFileVorbisCommentTag.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

using FT = TDRVAudioFileFileTypes;

namespace {

// Removes the cache files of one call however it ends: nothing retries them later.
class CacheFiles {
public:
    ~CacheFiles()
    {
        for (const QString& name : FNames)
            QFile::remove(name);
    }
    QString add(const QString& AName)
    {
        FNames.append(AName);
        return AName;
    }

private:
    QStringList FNames;
};

QString uniqueName(QString (TVLKGlobal::*AGlobal)() const, const char* AExtension)
{
    if (VLKGlobal)
        return (VLKGlobal->*AGlobal)();
    return TVLKGlobal::GetPrivateTempPath() + TVLKGlobal::GetNewGUID() + QLatin1String(AExtension);
}

[[noreturn]] void damaged(const QString& AFilename, const char* AKind)
{
    throw EDRVAudioFile(QStringLiteral("The %1 tag of \"%2\" is damaged").arg(QLatin1String(AKind), AFilename));
}

// A tag header the reader did not trust (a size past the end of the file, a version it cannot
// read) leaves the tag unread while the audio behind it still loads: the source then looks untagged.
bool leadingID3v2Damaged(const QString& AFilename)
{
    FileStream stream;
    if (!stream.open(AFilename, FileStream::Mode::Read))
        return false;
    TInternalID3v2TagHeader header;
    header.LoadFromStream(stream);
    if (!header.Exists())
        return false;
    return header.BrokenHeader() || header.MajorVersion() < 2 || header.MajorVersion() > 4
        || header.SizeOnDisc() > stream.size();
}

// Reads the source and moves whatever it carries into the facade's ID3v2 tag.
void loadIntoID3v2(TDRVAudioFile& ASource, const QString& AFilename)
{
    if (!QFileInfo(AFilename).isFile())
        throw EDRVAudioFile(QStringLiteral("File not found (%1)").arg(AFilename));
    if (!ASource.LoadFromFile(AFilename, false))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\"").arg(AFilename));
    if (ASource.BadAPETag())
        damaged(AFilename, "APEv2");
    if (ASource.ErrorWMA())
        damaged(AFilename, "WMA");
    // A comment block the reader rejected reads as no comments at all; carrying that over would
    // strip the destination and report success.
    const FT loaded = ASource.ActiveFileType();
    if ((loaded == FT::aftFLAC || loaded == FT::aftOGG) && ASource.VorbisTag().IsErrorFile())
        damaged(AFilename, "Vorbis comment");
    // The reader takes what it can of a cut ID3v2 tag; carrying that half over would pass for success.
    if (leadingID3v2Damaged(AFilename))
        damaged(AFilename, "ID3v2");
    if (ASource.IsUnknownFile())
        throw EDRVAudioFile(QStringLiteral("\"%1\" holds no audio whose tags could be read").arg(AFilename));

    const FT kind = ASource.ActiveFileType();
    if (kind != FT::aftMPEG)
        ASource.RemapTagContentsToID3v2();
    if (kind == FT::aftFLAC || kind == FT::aftOGG) {
        ASource.RemapVorbisCommentsToID3v2();
        ASource.RemapVorbisPicturesToID3v2();
    } else if (kind == FT::aftWMA) {
        ASource.RemapWMAPicturesToID3v2();
    } else if (kind == FT::aftM4A) {
        ASource.RemapM4APicturesToID3v2();
    }
    if (ASource.APEv2Tag().Exists())
        ASource.RemapAPEPicturesToID3v2();
}

} // namespace

void TTagTranscoder::TranscodeTags(const QString& ASourceFile, const QString& ADestinationFile, int ADBID)
{
    TVLKSession* session = VLKGlobal ? VLKGlobal->Session() : nullptr;
    const bool saveITunesTags = session && session->SaveITunesTags();
    CacheFiles caches;

    TDRVAudioFile source(false, false, false);
    source.InvalidateTags(true, true, true, true, true);
    loadIntoID3v2(source, ASourceFile);

    const bool destinationIsMPEG = TDRVClassHelper::IsMPEGFile(ADestinationFile);
    if (destinationIsMPEG) {
        source.ConvertReplayGainToID3v2(saveITunesTags);
        if (saveITunesTags)
            source.ConvertITunesTags();
    } else if (TDRVClassHelper::IsOggFile(ADestinationFile) || TDRVClassHelper::IsFLACFile(ADestinationFile)) {
        source.MapReplayGain();
    }

    // Every cache is on disc before the destination loses anything.
    const QString id3v2Cache = caches.add(uniqueName(&TVLKGlobal::GetUniqueID32Filename, ".ID32"));
    // The APEv2 writer leaves its own cache beside the ID3v2 cache.
    caches.add(id3v2Cache.left(id3v2Cache.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".ape2"));
    source.SaveID3v2CacheAsFile(id3v2Cache, true);
    // A source without tags gives a cache without frames: the destination then only loses its own.
    QString id3v2Source = id3v2Cache;
    if (QFileInfo(id3v2Cache).size() <= 10) {
        id3v2Source.clear();
    } else {
        try {
            TDRVAudioFile check(false, false, false);
            TagWriterSupport::LoadCache(check, id3v2Cache);
        } catch (const std::exception&) {
            damaged(ASourceFile, "ID3v2");
        }
    }
    QString id3v1Cache;
    if (source.ID3v1Tag().Exists() || destinationIsMPEG) {
        id3v1Cache = caches.add(uniqueName(&TVLKGlobal::GetUniqueID31Filename, ".ID31"));
        source.SaveID3v1CacheAsFile(id3v1Cache, false, false);
    }
    QString lyrics3Cache;
    if (source.Lyrics3Tag().Exists()) {
        lyrics3Cache = caches.add(uniqueName(&TVLKGlobal::GetUniqueLyrics3Filename, ".L32"));
        source.SaveLyrics3v2CacheAsFile(lyrics3Cache);
    }

    TDRVAudioFile destination(false, false, false);
    destination.InvalidateTags(true, true, true, true, true);
    try {
        destination.ClearTags(ADestinationFile, true, true, true, true, true, true, true, true, false);
    } catch (const std::exception&) {
        // A destination without tags to strip is what the encoder usually hands over.
    }

    if (session)
        session->SetForceSubtrackConversion(true);
    TSaveErrorList errors;
    if (!TThrededTagUpdateManager::ApplyCachedTags(ADestinationFile, id3v2Source, id3v1Cache, lyrics3Cache, ADBID,
            session && session->UseAPE2AndID3v1(), session && session->IgnoreReadOnly(), false, true, &errors)) {
        const QString reason = errors.isEmpty() ? QString() : errors.first().ExceptionMessage;
        throw EDRVAudioFile(
            QStringLiteral("Unable to write the tags of \"%1\": %2").arg(ADestinationFile, reason));
    }
}
