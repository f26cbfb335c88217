#pragma once

#include "platform/audio/PcmSource.h"

#include <QString>

#include <memory>
#include <vector>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVVorbisParseContext;
struct SwrContext;

// Decodes one audio file to interleaved 16-bit PCM at the file's own rate and channel count, or,
// when asked to keep the depth, to 24- or 32-bit PCM for an integer source deeper than 16 bits.
// Positions count sample frames: frame 0 is the first frame a decode from the start gives, and the
// length is the number of frames such a decode gives. A seek lands on the exact frame whatever the
// codec, so that a cut made by position is the same cut a decode from the start would make.
class AudioDecoder : public PcmSource {
public:
    enum class OpenError { None, FileNotOpened, FormatNotRecognised, CodecNotAvailable, OutOfMemory };

    // frameThreads: a decoder read mostly from start to end (a scan, a split) decodes several frames
    // at once where the codec can, for the same PCM; a seek then waits for a few frames more.
    static std::unique_ptr<AudioDecoder> open(const QString& path, OpenError* error, bool keepDepth = false,
                                              bool frameThreads = false);
    // Frames decode on several threads (see open).
    bool frameThreaded() const;
    // Positions come from the demuxer's sample-exact timestamps: a seek costs no pass over the
    // packets before it, and a decoder that seeks to a frame gives what a decode from the start
    // gives from there on.
    bool placedByTimestamps() const { return m_mode == Mode::Timestamps; }
    // Every frame decoded since the decoder was opened started where its timestamp says. A decode
    // counts its positions from one frame to the next; where damage lost or added audio, the counted
    // positions after it leave the timestamps, which a seek lands by, so a decoder that seeks there
    // no longer gives what a decode from the start gives.
    bool keptToTimestamps() const { return m_keptToTimestamps; }
    // A seek the source's own means cannot land (a header that promised audio the file lacks,
    // damage) decodes from the start up to the frame. A reader with another way there (a scan in
    // parts) refuses that cost, which may be a whole decode it cannot stop; the seek then fails.
    void setSeekFromStart(bool allowed) { m_seekFromStart = allowed; }
    ~AudioDecoder() override;

    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    int sampleRate() const override { return m_rate; }
    int channels() const override { return m_channels; }
    int bytesPerSample() const override { return m_sampleBytes; }
    // Exact: where the packet table is still being built, asking completes it.
    qint64 length() const override;
    qint64 position() const override { return m_position; }
    // Decided by decoding ahead, not by the length, which a lying header may have got wrong.
    bool atEnd() override;
    // The length the file's header states, once findAudioEnd has looked; a file cut off holds
    // less audio. -1 where the header states none that findAudioEnd checks (a source measured by
    // its packets), so that asking never costs a pass over the file.
    qint64 promisedLength() const { return m_promisedLength; }
    // Where the audio of a file whose header states its length really ends, found at little cost
    // before the first sample: a PCM container's stated size against the whole frames its bytes
    // hold, a FLAC file's last whole frame; for other sources placed by timestamps, the few frames
    // a seek to the header's length lands on are decoded. A length the file does not hold is cut
    // to what it holds.
    void findAudioEnd();
    bool seek(qint64 frame) override;
    qint64 read(void* out, qint64 maxFrames) override;

private:
    // How positions are found after a seek: by the demuxer's sample-exact timestamps, or by our own
    // table of every packet and the first output frame it gives.
    enum class Mode { Timestamps, PacketTable };

    // Every kCheckpointSpacing-th packet as a pass from the start meets it. After a seek the packets
    // read are found among these by offset and content (demuxers' timestamps after a seek are not
    // always exact); the packets after a checkpoint follow in order.
    struct Checkpoint {
        qint64 index;    // of the packet in the stream
        qint64 pos;      // byte offset of the packet in the file, -1 when the demuxer gives none
        qint64 dts;      // the demuxer's own timestamp, used to seek formats without byte seeking
        qint64 rawStart; // first output frame of the packet in a decode from the start, before trimming
        qint32 size;
        quint32 digest;
        // No other packet at the same offset looks the same; only such checkpoints anchor a seek.
        bool unique;
    };

    AudioDecoder() = default;
    OpenError openFile(const QString& path);
    bool findPcmEnd();
    bool findFlacEnd();
    void findEndByDecoding();
    OpenError openDemuxer(AVFormatContext** format);
    OpenError openDemuxerAndCodec();
    OpenError openCodec(const AVCodec* codec, bool frameThreads);
    OpenError openCodecContext(const AVCodec* codec, bool frameThreads, AVCodecContext** out) const;
    void closeDemuxerAndCodec();
    void closeScan();
    bool startTableScan(bool vorbis);
    bool scanPackets(qint64 untilPacket);
    bool extendTable(qint64 untilPacket);
    void extendTableToFrame(qint64 frame);
    void completeTable();
    bool addTablePacket(const AVPacket* packet, qint64 rawStart);
    void closePacketRun();
    qint64 packetFrames(qint64 index) const;
    bool buildTableByDecoding();
    bool prime();
    bool restartFromBeginning();
    void rewindState();

    bool decodeMore();
    bool readPacket(AVPacket* packet);
    bool nextPacket();
    void leaveFrameThreads();
    void takeRemainingFrames();
    bool sendPacket();
    void takeFrame(AVFrame* frame);
    bool convert(AVFrame* frame, std::vector<char>& out);
    qint64 frameStartFor(AVFrame* frame);
    const Checkpoint* findCheckpoint(const AVPacket* packet) const;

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
    AVPacket* m_ahead = nullptr; // read after m_packet, on frame threads, to tell whether m_packet is whole
    bool m_haveAhead = false;
    bool m_readEnded = false; // the demuxer has given its last packet since it was opened or sought
    AVFrame* m_frame = nullptr;
    int m_stream = -1;
    int m_rate = 0;
    int m_channels = 0;
    bool m_keepDepth = false;
    bool m_frameThreads = false;
    int m_sampleBytes = 2;
    int m_frameBytes = 0;
    bool m_byteSeek = false;
    int m_swrFormat = -1;
    int m_swrRate = 0;
    int m_swrChannels = 0;

    Mode m_mode = Mode::Timestamps;
    std::vector<Checkpoint> m_checkpoints;
    std::vector<qint32> m_packetFrames; // output frames of each packet; empty when all give m_fixedFrames
    qint64 m_fixedFrames = 0;
    qint64 m_packetCount = 0;
    bool m_checkpointsSorted = true; // by byte offset
    // The packets at the offset being scanned, to tell whether a checkpoint among them is unique.
    std::vector<std::pair<qint32, quint32>> m_run;
    qint64 m_runPos = -1;
    size_t m_runFirstCheckpoint = 0;
    // The table of a fixed-frame codec (or Vorbis) is built as far as it is needed, by a demuxer of its own
    // that walks the packets from the start: ahead of the decoder as it goes, up to the target of
    // a seek, to the end when the length is asked for. Opening then costs no pass over the file.
    AVFormatContext* m_scanFormat = nullptr; // null once the table is complete
    AVPacket* m_scanPacket = nullptr;
    AVVorbisParseContext* m_scanParser = nullptr;
    bool m_tableComplete = true;
    qint64 m_scanRaw = 0;     // first output frame of the next packet the scan meets
    qint64 m_scanEndTrim = 0; // end padding the packets scanned so far mark
    bool m_scanLeading = true;
    qint64 m_startTrim = 0;  // output frames of a decode from the start that come before frame 0
    qint64 m_nextPacket = -1; // stream index of the next packet read, -1 while it is not known
    qint64 m_nextRaw = 0;     // its first output frame
    qint64 m_lastFramePts = 0;
    bool m_havePts = false;
    int m_prerollPackets = 0;

    qint64 m_origin = 0; // timestamp, in frames, of the first frame of a decode from the start
    qint64 m_length = 0;
    qint64 m_promisedLength = -1; // as the header states it; -1 where it states none
    qint64 m_firstPacketPos = -1; // byte offset of the first packet read since opening, -1 unknown
    bool m_readAnyPacket = false;
    qint64 m_position = 0;
    qint64 m_decodePos = 0;  // frame index of the next frame the decoder gives
    bool m_needSync = true;
    bool m_learnOrigin = false;
    bool m_seeking = false;  // nothing handed out yet since a seek
    bool m_seekLate = false; // the first frame after a seek started after the wanted one
    bool m_demuxEnded = false;
    bool m_decoderEnded = false;
    bool m_keptToTimestamps = true;
    bool m_seekFromStart = true;

    std::vector<char> m_pending; // decoded frames from m_position on
    size_t m_pendingOffset = 0;    // in bytes
    std::vector<char> m_convertBuffer;
};
