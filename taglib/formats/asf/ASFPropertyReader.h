#pragma once

#include <QString>

class Stream;

enum class TCodecType { ctVideo, ctAudio, ctUndefined };
enum class TWMAChannelMode { wmacmUndefined, wmacmMono, wmacmStereo };

// The stream properties an ASF header gives: file size, duration and maximum bit rate from the
// File Properties object, channels and sample rate of the audio stream, and the codec's name and
// description from the Codec List object.
class TASFPropertyReader {
public:
    // Reads from the start of the stream. The walk over the header's objects ends at the Header
    // Object's end, or at an object smaller than its own header or reaching past that end,
    // whatever object count the header claims.
    void LoadFromStream(Stream& AStream);

    bool ValidFile() const { return FValidFile; }
    // Bits per second.
    quint32 BitrateFull() const { return FBitrateFull; }
    quint32 Bitrate() const { return FBitrateFull / 1000; }
    const QString& StreamType() const { return FStreamType; }
    TCodecType CodecType() const { return FCodecType; }
    const QString& CodecName() const { return FCodecName; }
    const QString& CodecDescription() const { return FCodecDescription; }
    quint32 SampleRate() const { return FSampleRate; }
    TWMAChannelMode WMAChannelMode() const { return FWMAChannelMode; }
    qint64 FileSize() const { return FFileSize; }
    // Whole seconds: play duration less preroll, never below 0.
    quint32 Duration() const { return FDuration; }
    bool ValidCodecObject() const { return FValidCodecObject; }

private:
    void ReadFileProperties(Stream& AStream, qint64 AObjectEnd);
    void ReadStreamProperties(Stream& AStream, qint64 AObjectEnd);
    void ReadCodecList(Stream& AStream, qint64 AObjectEnd);
    void ApplyCodecDescription();

    bool FValidCodecObject = false;
    bool FValidFile = false;
    quint32 FBitrateFull = 0;
    QString FStreamType;
    TCodecType FCodecType = TCodecType::ctVideo;
    QString FCodecName;
    QString FCodecDescription;
    quint32 FSampleRate = 0;
    TWMAChannelMode FWMAChannelMode = TWMAChannelMode::wmacmUndefined;
    qint64 FFileSize = 0;
    quint32 FDuration = 0;
};
