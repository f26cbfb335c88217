// Removing tags from audio files on disc, by the file's kind.

#include "taglib/facade/DRVAudioFile.h"

#include "taglib/facade/TagWriterSupport.h"
#include "taglib/formats/flac/DRVAudioFileFLACFile.h"
#include "taglib/formats/mp4/M4AFile.h"
#include "taglib/formats/ogg/RemoveOggVorbisTagsHelper.h"
#include "taglib/formats/wave/DRVWAVFile.h"
#include "taglib/model/DRVAbstractFile.h"
#include "taglib/model/FileErrors.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/id3v1/DRVID3v1Tag.h"
#include "taglib/tags/vorbis/DRVAudioFileVorbisCommentTag.h"
#include "taglib/tags/vorbis/DRVVorbisCommentField.h"
#include "taglib/tags/wma/ZEZOziroveRivorez.h"

#include <QFileInfo>

#include <algorithm>

using namespace TagWriterSupport;
using FT = TDRVAudioFileFileTypes;


// The tag becomes a free atom of the same size, so no offset in the file moves.
void TDRVAudioFile::DeleteM4ATagFromFile(const QString& AFilename)
{
    // The file is opened for reading and writing because the meta atom is rewritten in place.
    FileStream file(AFilename, FileStream::Mode::ReadWrite);
    if (!file.isOpen())
        throw EFOpenError(
            QStringLiteral("Cannot open file \"%1\" for writing. %2").arg(AFilename, file.errorString()));
    TM4AFile atoms;
    atoms.LoadFromStream(file, AFilename, 0);
    const TM4AAtom* meta = atoms.MovieMetaAtom();
    // A file without a movie meta atom has nothing to remove and returns without error.
    if (!meta)
        return;
    // The atom must fit between its offset and the end of the file. For example, at offset 1000 in
    // a 5000-byte file, a size of 4500 exceeds the 4000 bytes left, so this throws before anything
    // is written.
    if (qint64(meta->Size) > file.size() - meta->Offset)
        throw EDRVAudioFile(QStringLiteral("The tag of \"%1\" runs past the end of the file").arg(AFilename));
    // An MP4 atom begins with a 4-byte size followed by its 4-byte type, so the type sits 4 bytes
    // past the offset.
    const qint64 typeAt = meta->Offset + 4;
    atoms.ConvertAtomToFree(meta, file);
    if (file.flush())
        return;
    // The type goes first: once it reads "free" no reader finds the tag, whatever of its bytes
    // could not be zeroed.
    const QString why = file.errorString();
    // The writing stream is closed before the file is reopened to read back what reached the disc.
    file.close();
    FileStream check(AFilename, FileStream::Mode::Read);
    check.setPosition(typeAt);
    if (check.isOpen() && check.read(4) == "free")
        throw EDRVAudioFile(QStringLiteral("The tags of \"%1\" are removed, but the file could not be written in full. %2")
                                .arg(AFilename, why));
    // The type did not become "free", so the tag may still be readable and the removal counts as
    // failed.
    throw EDRVAudioFile(QStringLiteral("Cannot write file \"%1\". %2").arg(AFilename, why));
}

// WMA and WAVE removal is handed off whole; neither loads the file into this facade.
void TDRVAudioFile::DeleteWMATagsFromFile(const QString& AFilename)
{
    TZEZOziroveRivorez().ClearAllTags(AFilename);
}

void TDRVAudioFile::DeleteWAVTagFromFile(const QString& AFilename)
{
    TDRVWAVFile::DeleteTag(AFilename, true);
}

// The removal path is chosen by extension. For WMA, M4A and WAVE files every tag goes whatever the
// flags say, and unknown types are left alone.
void TDRVAudioFile::ClearTags(const QString& AFilename, bool AID3v2, bool AID3v1, bool ALyrics3, bool AApe2,
    bool AVorbis, bool /*AASF*/, bool /*AM4A*/, bool /*AWAV*/, bool APreserveReplayGain)
{
    switch (DetectFileTypeByExtension(AFilename)) {
    case FT::aftMPEG:
    case FT::aftMPEGPlus:
    case FT::aftMonkey:
    case FT::aftAAC:
    case FT::aftWavePack: {
        TDRVAudioFile working(false, false, false);
        LoadTarget(working, AFilename, false);
        working.RewriteWithoutTags(AFilename, AID3v1, AID3v2, ALyrics3, AApe2);
        break;
    }
    case FT::aftOGG:
    case FT::aftFLAC: {
        TDRVAudioFile working(false, false, false);
        LoadTarget(working, AFilename, false);
        // On OGG and FLAC, AVorbis takes precedence. Without it, something is removed only when an
        // ID3 flag is set, so ALyrics3 or AApe2 alone do nothing.
        if (AVorbis)
            working.DeleteVorbisTagsFromFile(AFilename, APreserveReplayGain);
        else if (AID3v2 || AID3v1)
            working.RewriteWithoutTags(AFilename, AID3v1, AID3v2, ALyrics3, AApe2);
        break;
    }
    case FT::aftWMA:
        DeleteWMATagsFromFile(AFilename);
        break;
    case FT::aftM4A:
        DeleteM4ATagFromFile(AFilename);
        break;
    case FT::aftWAVE:
        DeleteWAVTagFromFile(AFilename);
        break;
    default:
        break;
    }
}

// Builds the new file from byte ranges of the old one. The file must have the size recorded at
// load time; otherwise the offsets read then would cut the wrong bytes.
void TDRVAudioFile::RewriteWithoutTags(
    const QString& AFilename, bool ARemoveID3v1, bool ARemoveID3v2, bool ARemoveLyrics3, bool ARemoveAPEv2)
{
    const qint64 fileSize = QFileInfo(AFilename).size();
    if (fileSize != ActiveFileClass()->FileSize())
        throw EDRVAudioFile(QStringLiteral("\"%1\" changed since it was read").arg(AFilename));
    RequireEstablishedAudio(*this, AFilename, fileSize);
    const qint64 audioStart = AudioStartPosition();
    const TrailingTagRanges trailing = TrailingTags(*this, AFilename, fileSize);

    QList<Piece> pieces;
    // Everything before the audio start is dropped when the leading ID3v2 tag is to go.
    if (!ARemoveID3v2)
        pieces.append(Piece::Range(0, audioStart));
    // The audio data is always kept.
    pieces.append(Piece::Range(audioStart, AudioDataSize()));
    // Kept tags go over byte for byte, in the order they had.
    QList<TagRange> kept;
    if (!ARemoveAPEv2)
        kept.append(trailing.APEv2);
    if (!ARemoveLyrics3)
        kept.append(trailing.Lyrics3);
    if (!ARemoveID3v1)
        kept.append(trailing.ID3v1);
    // Sorting by start offset keeps the file's original order. For example, a Lyrics3 tag at 8000
    // is written before an APEv2 tag at 9000.
    std::sort(kept.begin(), kept.end(), [](const TagRange& a, const TagRange& b) { return a.From < b.From; });
    for (const TagRange& range : kept)
        pieces.append(Piece::Range(range.From, range.Length));
    Rewrite(AFilename, pieces);
}

void TDRVAudioFile::DeleteVorbisTagsFromFile(const QString& AFilename, bool APreserveReplayGain)
{
    if (FActiveFileType == FT::aftOGG) {
        // ReplayGain values cannot be kept here: the comment packet is emptied.
        if (!TRemoveOggVorbisTagsHelper::DeleteOggVorbisTags(AFilename))
            throw EDRVAudioFile(QStringLiteral("The comments of \"%1\" could not be removed").arg(AFilename));
        return;
    }
    if (!FFLACFile->HeaderFound())
        throw EDRVAudioFile(QStringLiteral("File %1 does not contain a valid FLAC header").arg(AFilename));
    // A fresh tag: every comment and picture goes, ReplayGain only when it is not to be kept.
    TDRVAudioFileVorbisCommentTag empty;
    if (APreserveReplayGain) {
        for (TDRVAbstractTagField* field : *FVorbisTag->TagList()) {
            const auto* comment = dynamic_cast<const TDRVVorbisCommentField*>(field);
            if (comment && comment->IsReplayGainField())
                empty.SetContentByKey(comment->Key(), comment->Content());
        }
    }
    // The FLAC file is saved with the new tag while its layout flags and block counts are passed
    // through as they were read.
    FFLACFile->SaveTag(AFilename, &empty, FID3v1Tag->Exists(), FFLACFile->HasPadding(),
        FFLACFile->HasPictures(), FFLACFile->HasUnknownBlocks(), FFLACFile->RawDataStart(),
        FFLACFile->NumberOfUnknownBlocks(), true);
}
