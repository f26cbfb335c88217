#pragma once

#include <QString>

#include <memory>
#include <vector>

struct AVAudioFifo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

// Writes a WMA file (Windows Media Audio 2 in ASF) from 16-bit PCM. The audio handed to it may
// have another rate or channel count than the file; it is converted on the way in.
class WmaFileEncoder {
public:
    enum class OpenError { None, NotSupported, CannotCreate };

    // bitrate in bits per second; only the rates supportedBitrates lists are accepted.
    static std::unique_ptr<WmaFileEncoder> open(const QString& path, int sampleRate, int channels, int bitrate,
                                                OpenError* error);
    ~WmaFileEncoder();

    WmaFileEncoder(const WmaFileEncoder&) = delete;
    WmaFileEncoder& operator=(const WmaFileEncoder&) = delete;

    int sampleRate() const { return m_rate; }
    int channels() const { return m_channels; }

    bool write(const qint16* samples, qint64 frames, int inputRate, int inputChannels);
    // Encodes what is left and completes the file; false when any step failed.
    bool close();

    // The constant bitrates, in bits per second, the encoder accepts for this rate and channel count.
    static std::vector<quint32> supportedBitrates(int sampleRate, int channels);

private:
    WmaFileEncoder() = default;
    bool setUp(const QString& path, int sampleRate, int channels, int bitrate);
    bool convertIntoFifo(const qint16* samples, qint64 frames, int inputRate, int inputChannels);
    bool encodeFrames(bool flush);
    bool writePackets();
    void release();

    AVFormatContext* m_muxer = nullptr;
    AVCodecContext* m_codec = nullptr;
    AVAudioFifo* m_fifo = nullptr;
    SwrContext* m_swr = nullptr;
    AVFrame* m_frame = nullptr;
    AVPacket* m_packet = nullptr;
    int m_rate = 0;
    int m_channels = 0;
    int m_swrRate = 0;
    int m_swrChannels = 0;
    qint64 m_nextPts = 0;
    bool m_failed = false;
    bool m_closed = false;
};
