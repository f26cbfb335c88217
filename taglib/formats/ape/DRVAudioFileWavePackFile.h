#pragma once

#include "taglib/model/DRVAbstractFile.h"

#include <QString>

// Stream properties of WavPack 4 files from the RIFF header of the source audio, which the first
// block carries, and from the WavPack block header; a file stored without a RIFF header is read
// from its block headers alone. Like the Monkey's Audio analyser it keeps its
// detailed results in fields of its own and copies them into the common results at the end.
class TDRVAudioFileWavePackFile : public TDRVAbstractFile {
public:
    void LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset) override;
    bool GetIsVBR() const override { return true; }
    // The same text as Monkey's Audio: callers group both under one kind.
    QString GetFileType() const override { return QStringLiteral("APE"); }

    void RecalcualteBitrate(qint64 AID3v2Size, qint64 AAPE2Size, qint64 AID3v1Size);

    bool Valid() const { return FValid; }
    // The block header's version (0x410 for files of WavPack 4 and 5).
    int VersionID() const { return FVersion; }
    int FormatTag() const { return FFormatTag; }
    double ExactBitrate() const { return FBitrate; }
    double ExactDuration() const { return FDuration; }

private:
    void Reset();
    qint64 FindSubBlock(Stream& AStream, qint64 AOffset, quint8 AId, qint64* ALength) const;
    qint64 FindRiffHeader(Stream& AStream, qint64 AOffset) const;
    bool ReadBareBlock(Stream& AStream, qint64 AOffset);
    void WalkRiffChunks(Stream& AStream, qint64 AOffset);
    bool ReadBlockHeader(Stream& AStream, qint64 APosition);

    // These shadow the common results of the base on purpose, as in the Monkey's Audio analyser.
    bool FValid = false;
    int FVersion = 0;
    int FChannels = 0;
    int FSampleRate = 0;
    int FBits = 0;
    qint64 FTotalSamples = 0;
    double FBitrate = 0;
    double FDuration = 0;
    qint64 FFileSize = 0;
    int FFormatTag = 0;
    quint32 FByteRate = 0;
};
