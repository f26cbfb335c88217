#pragma once

#include "foundation/IntegerList.h"
#include "taglib/model/DRVAbstractFile.h"

#include <QString>

class TDRVAudioFileVorbisCommentTag;

// The FLAC analyser: stream properties from STREAMINFO, and where the comment block, the pictures,
// the padding and the audio frames lie. It also carries the FLAC tag writer.
class TDRVAudioFileFLACFile : public TDRVAbstractFile {
public:
    TDRVAudioFileFLACFile() = default;

    // Never raises: a damaged chain ends the scan with the results reached so far.
    void LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset) override;
    bool GetIsVBR() const override { return true; }
    QString GetFileType() const override { return QStringLiteral("FLAC"); }

    // Writes the comment block and pictures of AVorbisTag into AFilename. A comment block that
    // changes while the pictures stay is written into the padding beside it, in place, switched to
    // with one header write. Otherwise the file is laid out anew: STREAMINFO, the comment block,
    // padding with room for the next save, the pictures, the original's other metadata blocks and
    // its audio frames, built beside the original and moved over it (in place only where one
    // change inside one sector does it). On any failure the file holds the old tag or, when a last
    // flush failed, the new one; no temporary file stays, and EVLKException says why.
    void SaveTag(const QString& AFilename, TDRVAudioFileVorbisCommentTag* AVorbisTag, bool AHasID3v1,
        bool AOriginalHasPadding, bool AOriginalHasPictures, bool AOriginalHasUnknownBlocks,
        qint64 AOriginalRawDataStart, int ANumberOfUnknownBlocks, bool AModifyTime) const;

    int NumberOfUnknownBlocks() const { return FNumberOfUnknownBlocks; }
    bool HasUnknownBlocks() const { return FHasUnknownBlocks; }
    bool HasPadding() const { return FPaddingOffset >= 0; }
    qint64 PaddingOffset() const { return FPaddingOffset; }
    // The full 36-bit sample count of STREAMINFO.
    qint64 Samples() const { return FSamples; }
    qint64 VorbisCommentsOffset() const { return FVorbisCommentsOffset; }
    const TIntegerList& PictureOffsets() const { return FPictureOffsets; }
    bool HeaderFound() const { return FHeaderFound; }
    qint64 RawDataStart() const { return FRawDataStart; }
    bool HasPictures() const { return FPictureOffsets.Count() > 0; }
    bool PicturesAfterComments() const;

private:
    void Scan(Stream& AStream, qint64 AOffset);

    int FNumberOfUnknownBlocks = 0;
    bool FHasUnknownBlocks = false;
    qint64 FPaddingOffset = -1;
    qint64 FSamples = 0;
    qint64 FVorbisCommentsOffset = -1;
    TIntegerList FPictureOffsets;
    bool FHeaderFound = false;
    qint64 FRawDataStart = 0;
};
