#pragma once

#include "platform/audio/PcmSource.h"

#include <QString>

#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

// Decodes one audio file to interleaved 16-bit PCM at the file's own rate and channel count.
// Positions count sample frames: frame 0 is the first frame a decode from the start gives, and the
// length is the number of frames such a decode gives. A seek lands on the exact frame whatever the
// codec, so that a cut made by position is the same cut a decode from the start would make.
class AudioDecoder : public PcmSource {
public:
    enum class OpenError { None, FileNotOpened, FormatNotRecognised, CodecNotAvailable, OutOfMemory };

    static std::unique_ptr<AudioDecoder> open(const QString& path, OpenError* error);
    ~AudioDecoder() override;

    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    int sampleRate() const override { return m_rate; }
    int channels() const override { return m_channels; }
    qint64 length() const override { return m_length; }
    qint64 position() const override { return m_position; }
    // Decided by decoding ahead, not by the length, which a lying header may have got wrong.
    bool atEnd() override;
    bool seek(qint64 frame) override;
    qint64 read(qint16* out, qint64 maxFrames) override;

private:
    // How positions are found after a seek: by the demuxer's sample-exact timestamps, or by our own
    // table of every packet and the first output frame it gives.
    enum class Mode { Timestamps, PacketTable };

    // One packet as a pass from the start meets it. After a seek the packets read are found in the
    // table by offset and content, since demuxers' timestamps after a seek are not always exact.
    struct PacketEntry {
        qint64 pos;      // byte offset of the packet in the file, -1 when the demuxer gives none
        qint64 dts;      // the demuxer's own timestamp, used to seek formats without byte seeking
        qint64 rawStart; // first output frame of the packet in a decode from the start, before trimming
        qint32 size;
        quint32 digest;
    };

    AudioDecoder() = default;
    OpenError openFile(const QString& path);
    OpenError openDemuxerAndCodec();
    void closeDemuxerAndCodec();
    bool buildTableByDemuxing(bool vorbis);
    void addTableEntry(const AVPacket* packet, qint64 rawStart);
    void noteTableOrder();
    bool buildTableByDecoding();
    bool prime();
    bool restartFromBeginning();

    bool decodeMore();
    bool readPacket();
    bool sendPacket();
    void takeFrame(AVFrame* frame);
    bool convert(AVFrame* frame, std::vector<qint16>& out);
    qint64 frameStartFor(AVFrame* frame);
    qint64 matchTableEntry(const AVPacket* packet) const;
    bool entryMatches(qint64 index, const AVPacket* packet) const;

    bool seekByTimestamp(qint64 target);
    bool seekByTable(qint64 target);
    bool seekLinear(qint64 target);
    void startSeek(qint64 target);
    bool fillUntil();
    void dropPending();

    QString m_path;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    SwrContext* m_swr = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_frame = nullptr;
    int m_stream = -1;
    int m_rate = 0;
    int m_channels = 0;
    bool m_byteSeek = false;
    int m_swrFormat = -1;
    int m_swrRate = 0;
    int m_swrChannels = 0;

    Mode m_mode = Mode::Timestamps;
    std::vector<PacketEntry> m_table;
    bool m_tableSorted = true; // by byte offset
    qint64 m_startTrim = 0;   // output frames of a decode from the start that come before frame 0
    qint64 m_tableCursor = -1; // table entry of the next packet read, -1 while it is not known
    qint64 m_lastFramePts = 0;
    bool m_havePts = false;
    int m_prerollPackets = 0;

    qint64 m_origin = 0; // timestamp, in frames, of the first frame of a decode from the start
    qint64 m_length = 0;
    qint64 m_position = 0;
    qint64 m_decodePos = 0;  // frame index of the next frame the decoder gives
    bool m_needSync = true;
    bool m_learnOrigin = false;
    bool m_seeking = false;  // nothing handed out yet since a seek
    bool m_seekLate = false; // the first frame after a seek started after the wanted one
    bool m_demuxEnded = false;
    bool m_decoderEnded = false;

    std::vector<qint16> m_pending; // decoded frames from m_position on
    size_t m_pendingOffset = 0;    // in samples
    std::vector<qint16> m_convertBuffer;
};
