#pragma once

#include "taglib/model/DRVAbstractFile.h"

#include <QString>
#include <QStringList>

// Stream properties of raw AAC files in ADIF or ADTS framing. Neither framing stores a length, so
// the bitrate comes from the ADIF header or from the average of up to 1000 ADTS frames, and the
// duration from the file size and that bitrate.
class TDRVAACFile : public TDRVAbstractFile {
public:
    // Name tables, indexed by the ids below.
    static const QStringList& HeaderTypeNames();
    static const QStringList& MPEGVersionNames();
    static const QStringList& ProfileNames();
    static const QStringList& BitRateTypeNames();
    // The sampling-frequency table of the AAC standards; 0 for the reserved indexes 12 to 15.
    static quint32 SampleRateFromIndex(quint32 AIndex);

    void LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset) override;
    bool GetIsVBR() const override { return FBitRateTypeID == 2; }
    QString GetFileType() const override { return QStringLiteral("AAC"); }

    quint8 HeaderTypeID() const { return FHeaderTypeID; }
    quint8 MPEGVersionID() const { return FMPEGVersionID; }
    quint8 ProfileID() const { return FProfileID; }
    quint8 BitRateTypeID() const { return FBitRateTypeID; }
    // Bits per second.
    int ExactBitRate() const { return FBitRate; }
    int TotalFrames() const { return FTotalFrames; }
    // Where the AAC stream begins: behind any ID3v2 tags in front of it.
    qint64 AudioStart() const { return FAudioStart; }

    quint32 LISTPosition = 0;
    quint32 LISTSize = 0;

private:
    void Reset();
    void ReadADIF(Stream& AStream);
    void ReadADTS(Stream& AStream);

    // FChannels and FSampleRate shadow the common results: the header's own values, copied over
    // at the end of a load.
    qint64 FFileSize = 0;
    // Where the AAC stream begins: after any ID3v2 tags in front of it.
    qint64 FAudioStart = 0;
    quint8 FHeaderTypeID = 0;
    quint8 FMPEGVersionID = 0;
    quint8 FProfileID = 0;
    quint8 FChannels = 0;
    int FSampleRate = 0;
    int FBitRate = 0;
    quint8 FBitRateTypeID = 0;
    int FTotalFrames = 0;
};
