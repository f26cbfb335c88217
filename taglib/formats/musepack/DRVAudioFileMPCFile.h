#pragma once

#include "taglib/model/DRVAbstractFile.h"

#include <QString>
#include <QStringList>

// Stream properties of Musepack files: the fixed 32-byte header of stream versions 4 to 7.1 and
// the packet stream of version 8 ("MPCK"). Neither gives a bitrate directly, so the facade calls
// RecalcualteBitrate once it knows the sizes of the tags around the audio.
class TDRVAudioFileMPCFile : public TDRVAbstractFile {
public:
    // Profile names by FProfileID, and the channel-mode names by the SV7-family channel mode.
    static const QStringList& ProfileNames();
    static const QStringList& ChannelModeNames();

    void LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset) override;
    bool GetIsVBR() const override { return true; }
    QString GetFileType() const override { return QStringLiteral("MPC"); }

    void RecalcualteBitrate(qint64 AID3v2Size, qint64 AAPE2Size, qint64 AID3v1Size);

    bool IsSV8() const { return FIsSV8; }
    bool Valid() const { return FValid; }
    quint8 ProfileID() const { return FProfileID; }
    // Frames for the SV7 family, samples for SV8.
    quint32 FrameCount() const { return FFrameCount; }
    // An SV8 stream was read whole up to its end packet: its sample count is then the one its
    // encoder wrote when it finished, not one it promised at the start.
    bool StreamEnded() const { return FStreamEnded; }
    const QString& Encoder() const { return FEncoder; }
    qint64 APStart() const { return FAPStart; }
    qint64 APEnd() const { return FAPEnd; }

    // The encoder text of the SV7 family from header byte 27 ("1.16 Beta", "1.2 Release"...).
    static QString EncoderText(quint8 AEncoderByte);
    // The profile index for the high four bits of header byte 10.
    static quint8 ProfileIDFromNibble(quint8 ANibble);

private:
    void Reset();
    void LoadSV7Family(Stream& AStream, qint64 AOffset);
    void LoadSV8(Stream& AStream);

    QString FIntFilename;
    bool FIsSV8 = false;
    bool FValid = false;
    quint8 FProfileID = 0;
    quint32 FFrameCount = 0;
    bool FStreamEnded = false;
    QString FEncoder;
    qint64 FAPStart = -1;
    qint64 FAPEnd = -1;
};
