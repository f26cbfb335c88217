#pragma once

#include "taglib/model/DRVAbstractFile.h"

#include <QString>
#include <QStringList>

// Stream properties of Monkey's Audio files from their header alone: the old layout (before
// version 3.98) and the descriptor-plus-header layout. The detailed results live in fields of
// their own and are copied into the common results at the end of a load; the bitrate needs the
// tag sizes, so the facade sets it through RecalcualteBitrate.
class TDRVAudioFileMonkeyFile : public TDRVAbstractFile {
public:
    // By compression level div 1000.
    static const QStringList& CompressionNames();
    static const QStringList& ChannelNames();

    void LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset) override;
    bool GetIsVBR() const override { return true; }
    QString GetFileType() const override { return QStringLiteral("APE"); }

    void RecalcualteBitrate(qint64 AID3v2Size, qint64 AAPE2Size, qint64 AID3v1Size);

    bool Valid() const { return FValid; }
    // The version times 1000 (3990) and as text (3.99).
    int VersionID() const { return FVersion; }
    const QString& VersionStr() const { return FVersionStr; }
    quint32 PeakLevel() const { return FPeakLevel; }
    // Percent of full scale.
    double PeakLevelRatio() const { return FPeakLevelRatio; }
    qint64 TotalSamples() const { return FTotalSamples; }
    double ExactBitrate() const { return FBitrate; }
    double ExactDuration() const { return FDuration; }
    int CompressionMode() const { return FCompressionMode; }
    const QString& CompressionModeStr() const { return FCompressionModeStr; }
    int FormatFlags() const { return FFormatFlags; }
    bool HasPeakLevel() const { return FHasPeakLevel; }
    bool HasSeekElements() const { return FHasSeekElements; }
    bool WavNotStored() const { return FWavNotStored; }

private:
    void Reset();
    bool ReadOldHeader(Stream& AStream, quint32& ASampleRate, int& AChannels, int& ABits);
    bool ReadNewHeader(Stream& AStream, quint32& ASampleRate, int& AChannels, int& ABits);

    // These shadow the common results of the base on purpose: they keep the header's own
    // precision and types, and only a completed load copies them over.
    bool FValid = false;
    int FVersion = 0;
    QString FVersionStr;
    int FChannels = 0;
    int FSampleRate = 0;
    int FBits = 0;
    quint32 FPeakLevel = 0;
    double FPeakLevelRatio = 0;
    qint64 FTotalSamples = 0;
    double FBitrate = 0;
    double FDuration = 0;
    int FCompressionMode = 0;
    QString FCompressionModeStr;
    int FFormatFlags = 0;
    bool FHasPeakLevel = false;
    bool FHasSeekElements = false;
    bool FWavNotStored = false;
    qint64 FFileSize = 0;
};
