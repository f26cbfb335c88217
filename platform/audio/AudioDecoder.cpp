#include "platform/audio/AudioDecoder.h"

#include "platform/audio/AudioEnd.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/vorbis_parser.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
#include <libswresample/swresample.h>
}

namespace {

// Only the containers of the source kinds the program reads; a playlist or a container that refers
// to other files or addresses is never followed.
const char* const kAllowedFormats = "mp3,ogg,wav,w64,aiff,aac,mov,mp4,m4a,ape,mpc,mpc8,flac,asf,wv";

// Decoded audio beyond this many channels is not a source this program splits.
constexpr int kMaxChannels = 32;
// A table beyond this many packets (over a day of MP3 or AAC) is refused: a file of tiny packets
// must not make the table the largest thing in memory.
constexpr qint64 kMaxTablePackets = 8 * 1024 * 1024;
constexpr qint64 kCheckpointSpacing = 16;
// How far the table of a codec with fixed frames is kept ahead of the packet being decoded, and
// how much it grows at a time. The end padding is trimmed from the last packets' output, so the
// table must reach the end before they are decoded; a few frames of padding fit in this margin.
constexpr qint64 kTableLead = 64;
constexpr qint64 kTableStep = 1024;
// The length while the table is still being built: beyond any real position.
constexpr qint64 kLengthNotKnown = std::numeric_limits<qint64>::max() / 4;
// A gap between two packets' outputs up to this long is filled with silence so that positions stay
// those of a decode from the start; a longer one means lying timestamps, which are then ignored.
constexpr qint64 kMaxFilledGapSeconds = 1;
// A seek that lands too late is retried this many times, each time further back, before the
// decoder falls back to decoding from the start.
constexpr int kSeekRetries = 3;
// A seek this close ahead decodes forward instead: cheaper than a seek and always exact.
constexpr qint64 kForwardDecodeFrames = 16384;
// The least of a FLAC file's end read to find its last whole frame, and how many frame headers
// found there (the last one cut off, false ones in the audio) are tried before giving up.
constexpr qint64 kFlacTailBytes = 64 * 1024;
constexpr qint64 kFlacTailMaxBytes = 4 * 1024 * 1024;
constexpr int kFlacHeadersTried = 16;

bool isPcm(AVCodecID id)
{
    return id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

// Codecs whose packets are decoded on their own and whose demuxers give sample-exact timestamps.
bool hasExactTimestamps(AVCodecID id)
{
    if (isPcm(id))
        return true;
    switch (id) {
    case AV_CODEC_ID_FLAC:
    case AV_CODEC_ID_WAVPACK:
    case AV_CODEC_ID_APE:
    case AV_CODEC_ID_TTA:
    case AV_CODEC_ID_ALAC:
    case AV_CODEC_ID_TAK:
        return true;
    default:
        return false;
    }
}

// Positions come from the demuxer's timestamps, which frames carry through the decoder whatever
// the order packets and frames meet in; otherwise from our packet table.
bool usesTimestamps(const AVStream* stream)
{
    return hasExactTimestamps(stream->codecpar->codec_id) && stream->duration != AV_NOPTS_VALUE && stream->duration > 0;
}

// Codecs where every packet decodes to one frame of the codec's fixed size, so that a pass over the
// packets, without decoding, gives the exact length and the position of every packet.
bool hasFixedFrames(AVCodecID id)
{
    return id == AV_CODEC_ID_MP1 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP3 || id == AV_CODEC_ID_AAC;
}

// A short fingerprint of a packet's bytes, enough to tell apart the packets that share one offset.
quint32 packetDigest(const AVPacket* packet)
{
    constexpr int kEdge = 32;
    quint32 hash = 2166136261u;
    auto mix = [&hash](const uint8_t* data, int count) {
        for (int i = 0; i < count; ++i)
            hash = (hash ^ data[i]) * 16777619u;
    };
    const int head = std::min(packet->size, kEdge);
    mix(packet->data, head);
    const int tail = std::min(packet->size - head, kEdge);
    mix(packet->data + packet->size - tail, tail);
    return hash;
}

// Packets decoded before the wanted one after a seek, so that a codec whose output depends on the
// packets before it (overlapping transforms, a bit reservoir) is back in step.
int tablePrerollPackets(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3:
        return 24; // the bit reservoir may reach 511 bytes back, many small frames
    case AV_CODEC_ID_AAC:
        return 8;
    default:
        return 4;
    }
}

qint64 skipSamples(const AVPacket* packet, bool atStart)
{
    size_t size = 0;
    const uint8_t* data = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (!data || size < 8)
        return 0;
    const uint32_t value = atStart ? AV_RL32(data) : AV_RL32(data + 4);
    return value;
}

// Bytes per sample when a decode keeps the source's depth: integer sources deeper than 16 bits
// keep 24 or 32 bits; float and shallower sources give 16.
int sourceSampleBytes(const AVCodecContext* codec)
{
    const AVSampleFormat format = av_get_packed_sample_fmt(codec->sample_fmt);
    if (format != AV_SAMPLE_FMT_S32)
        return 2;
    int bits = codec->bits_per_raw_sample;
    if (bits <= 0)
        bits = 32;
    if (bits > 24)
        return 4;
    return bits > 16 ? 3 : 2;
}

} // namespace

std::unique_ptr<AudioDecoder> AudioDecoder::open(const QString& path, OpenError* error, bool keepDepth, bool frameThreads)
{
    // Damaged files are expected input; the libraries' complaints about them are not news.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
    std::unique_ptr<AudioDecoder> decoder(new AudioDecoder);
    decoder->m_keepDepth = keepDepth;
    decoder->m_frameThreads = frameThreads;
    const OpenError result = decoder->openFile(path);
    if (error)
        *error = result;
    if (result != OpenError::None)
        return nullptr;
    return decoder;
}

AudioDecoder::~AudioDecoder()
{
    closeDemuxerAndCodec();
    closeScan();
}

void AudioDecoder::closeScan()
{
    avformat_close_input(&m_scanFormat);
    av_packet_free(&m_scanPacket);
    av_vorbis_parse_free(&m_scanParser);
}

void AudioDecoder::closeDemuxerAndCodec()
{
    swr_free(&m_swr);
    m_swrFormat = -1;
    avcodec_free_context(&m_codec);
    avformat_close_input(&m_format);
    av_packet_free(&m_packet);
    av_packet_free(&m_ahead);
    m_haveAhead = false;
    av_frame_free(&m_frame);
}

AudioDecoder::OpenError AudioDecoder::openFile(const QString& path)
{
    m_path = path;
    const QFileInfo info(path);
    if (!info.isFile() || !QFile(path).open(QIODevice::ReadOnly))
        return OpenError::FileNotOpened;

    const OpenError opened = openDemuxerAndCodec();
    if (opened != OpenError::None)
        return opened;

    const AVStream* stream = m_format->streams[m_stream];
    const AVCodecID id = stream->codecpar->codec_id;
    if (usesTimestamps(stream)) {
        m_mode = Mode::Timestamps;
        m_length = av_rescale_q(stream->duration, stream->time_base, AVRational{1, m_rate});
        m_promisedLength = m_length;
        if (!prime())
            return OpenError::FormatNotRecognised;
        return OpenError::None;
    }

    m_mode = Mode::PacketTable;
    m_prerollPackets = tablePrerollPackets(id);
    const bool vorbis = id == AV_CODEC_ID_VORBIS && stream->codecpar->extradata_size > 0;
    if (vorbis || (hasFixedFrames(id) && stream->codecpar->frame_size > 0)) {
        // The decoder's demuxer has read nothing yet that is not handed out again: no reopening.
        const OpenError started = startTableScan(vorbis) ? OpenError::None : OpenError::OutOfMemory;
        if (started == OpenError::None)
            rewindState();
        return started;
    }
    if (!buildTableByDecoding())
        return OpenError::OutOfMemory;
    if (!restartFromBeginning())
        return OpenError::FormatNotRecognised;
    return OpenError::None;
}

AudioDecoder::OpenError AudioDecoder::openDemuxer(AVFormatContext** format)
{
    *format = avformat_alloc_context();
    if (!*format)
        return OpenError::OutOfMemory;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kAllowedFormats, 0);
    // WAV audio comes in packets of 4 KiB unless told otherwise: far too many calls for an hour.
    // The table's demuxer is opened the same way, so that both meet the same packets.
    av_dict_set(&options, "max_size", "65536", 0);
    const QByteArray url = "file:" + QFile::encodeName(m_path);
    const int openResult = avformat_open_input(format, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (openResult < 0) {
        *format = nullptr; // freed by avformat_open_input on failure
        if (openResult == AVERROR(ENOENT) || openResult == AVERROR(EACCES) || openResult == AVERROR(EISDIR))
            return OpenError::FileNotOpened;
        if (openResult == AVERROR(ENOMEM))
            return OpenError::OutOfMemory;
        return OpenError::FormatNotRecognised;
    }
    if (avformat_find_stream_info(*format, nullptr) < 0)
        return OpenError::FormatNotRecognised;
    return OpenError::None;
}

AudioDecoder::OpenError AudioDecoder::openDemuxerAndCodec()
{
    closeDemuxerAndCodec();
    m_packet = av_packet_alloc();
    m_ahead = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (!m_packet || !m_ahead || !m_frame)
        return OpenError::OutOfMemory;
    if (const OpenError opened = openDemuxer(&m_format); opened != OpenError::None)
        return opened;

    const AVCodec* codec = nullptr;
    m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (m_stream == AVERROR_DECODER_NOT_FOUND)
        return OpenError::CodecNotAvailable;
    if (m_stream < 0)
        return OpenError::FormatNotRecognised;
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        if (static_cast<int>(i) != m_stream)
            m_format->streams[i]->discard = AVDISCARD_ALL;
    }
    // The packet table counts each packet's output as the frames that leave the decoder with it,
    // so only a decoder placed by timestamps may run frames on several threads (as many as the
    // machine has cores); frames then leave a few packets late but carry their packets' timestamps.
    if (const OpenError opened = openCodec(codec, m_frameThreads && usesTimestamps(m_format->streams[m_stream]));
        opened != OpenError::None)
        return opened;

    const int rate = m_codec->sample_rate;
    const int channels = m_codec->ch_layout.nb_channels;
    if (rate <= 0 || channels <= 0 || channels > kMaxChannels)
        return OpenError::FormatNotRecognised;
    if (m_rate == 0) {
        m_rate = rate;
        m_channels = channels;
        m_sampleBytes = m_keepDepth ? sourceSampleBytes(m_codec) : 2;
        m_frameBytes = m_channels * m_sampleBytes;
    }
    m_byteSeek = !(m_format->iformat->flags & AVFMT_NO_BYTE_SEEK);
    m_readEnded = false;
    m_demuxEnded = false;
    m_decoderEnded = false;
    return OpenError::None;
}

AudioDecoder::OpenError AudioDecoder::openCodec(const AVCodec* codec, bool frameThreads)
{
    AVCodecContext* opened = nullptr;
    const OpenError result = openCodecContext(codec, frameThreads, &opened);
    if (result == OpenError::None) {
        avcodec_free_context(&m_codec);
        m_codec = opened;
    }
    return result;
}

AudioDecoder::OpenError AudioDecoder::openCodecContext(const AVCodec* codec, bool frameThreads, AVCodecContext** out) const
{
    const AVStream* stream = m_format->streams[m_stream];
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context)
        return OpenError::OutOfMemory;
    context->thread_count = frameThreads ? 0 : 1;
    context->thread_type = FF_THREAD_FRAME;
    context->pkt_timebase = stream->time_base;
    if (avcodec_parameters_to_context(context, stream->codecpar) < 0 || avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return OpenError::CodecNotAvailable;
    }
    *out = context;
    return OpenError::None;
}

// FFmpeg's frame threads take each packet as used up whole: of a packet that holds more than one
// frame (damage the parser could not split) they lose what one thread decodes from the rest of it,
// or all of it. Such a packet shows in the next one's timestamp, or it is the last: from there
// on, the frames already in flight are taken and the stream goes on with the codec on one thread.
// The codecs that run frame threads decode each packet on its own, so the PCM from there on is
// that of a decode on one thread from the start.
bool AudioDecoder::nextPacket()
{
    if (m_haveAhead) {
        av_packet_move_ref(m_packet, m_ahead);
        m_haveAhead = false;
    } else if (!readPacket(m_packet)) {
        return false;
    }
    if (!frameThreaded())
        return true;
    m_haveAhead = readPacket(m_ahead);
    const bool followed = m_haveAhead && m_packet->pts != AV_NOPTS_VALUE && m_packet->duration > 0
        && m_ahead->pts == m_packet->pts + m_packet->duration;
    if (!followed)
        leaveFrameThreads();
    return true;
}

void AudioDecoder::leaveFrameThreads()
{
    avcodec_send_packet(m_codec, nullptr);
    takeRemainingFrames();
    // Without memory for another codec, the threaded one goes on, emptied and ready for packets.
    if (openCodec(m_codec->codec, false) != OpenError::None)
        avcodec_flush_buffers(m_codec);
}

// After the end was sent: every frame still inside the decoder. A thread's failure on one packet
// is told among them and does not end the others.
void AudioDecoder::takeRemainingFrames()
{
    for (int failures = 0; failures < 64;) {
        const int result = avcodec_receive_frame(m_codec, m_frame);
        if (result == 0) {
            takeFrame(m_frame);
            av_frame_unref(m_frame);
        } else if (result == AVERROR_EOF || result == AVERROR(EAGAIN)) {
            break;
        } else {
            ++failures;
        }
    }
}

// Decodes the first frame, whose timestamp is the origin of every later position.
bool AudioDecoder::prime()
{
    m_needSync = true;
    m_learnOrigin = true;
    m_position = 0;
    m_decodePos = 0;
    dropPending();
    while (m_needSync) {
        if (!decodeMore())
            break;
    }
    if (m_needSync) {
        // Nothing decodes: an empty stream.
        m_needSync = false;
        m_length = 0;
    }
    return true;
}

void AudioDecoder::findAudioEnd()
{
    if (findPcmEnd())
        return;
    if (m_mode != Mode::Timestamps || m_length <= 0)
        return;
    if (!findFlacEnd())
        findEndByDecoding();
}

// A PCM container states its audio's size in bytes: the whole frames of it the file holds are the
// audio, a partial frame at the cut is not.
bool AudioDecoder::findPcmEnd()
{
    const AVCodecParameters* codec = m_format->streams[m_stream]->codecpar;
    if (!isPcm(codec->codec_id))
        return false;
    const AudioEnd::PcmData data = AudioEnd::pcmDataOf(m_path);
    int align = codec->block_align;
    if (align <= 0)
        align = m_channels * av_get_bits_per_sample(codec->codec_id) / 8;
    if (data.offset < 0 || align <= 0)
        return false;
    m_promisedLength = data.statedBytes >= 0 ? data.statedBytes / align : -1;
    // A source measured by its packets has decoded them all already.
    if (m_mode == Mode::Timestamps)
        m_length = AudioEnd::wholePcmFrames(QFileInfo(m_path).size(), data, align);
    return true;
}

// A FLAC file cut off ends with the last frame that decodes whole, found from the file's end: each
// frame header there, from the last back, is decoded until one gives a whole frame (a cut frame
// runs short, a false header fails its checks). False when none is found near the end.
bool AudioDecoder::findFlacEnd()
{
    const AVStream* stream = m_format->streams[m_stream];
    if (stream->codecpar->codec_id != AV_CODEC_ID_FLAC || strcmp(m_format->iformat->name, "flac") != 0)
        return false;
    const auto info = AudioEnd::flacStreamInfo(QByteArray(
        reinterpret_cast<const char*>(stream->codecpar->extradata), stream->codecpar->extradata_size));
    QFile file(m_path);
    if (!info || m_firstPacketPos < 0 || !file.open(QIODevice::ReadOnly))
        return false;
    // The longest a frame may be: as the encoder noted it, else its samples stored verbatim.
    const qint64 frameBound = info->maxFrameBytes > 0
        ? info->maxFrameBytes
        : qint64(info->maxBlock) * info->channels * (info->bits + 1) / 8 + 64;
    const qint64 window = std::min(
        file.size() - m_firstPacketPos, std::clamp(2 * frameBound + 64, kFlacTailBytes, kFlacTailMaxBytes));
    if (window <= 0 || !file.seek(m_firstPacketPos))
        return false;
    // Positions count from the first frame, whatever its header numbers it.
    const auto first = AudioEnd::flacFrameHeaderAt(file.read(32), 0, *info);
    if (!first || !file.seek(file.size() - window))
        return false;
    const QByteArray tail = file.read(window);

    AVCodecContext* codec = avcodec_alloc_context3(m_codec->codec);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    qint64 end = -1;
    if (codec && packet && frame && avcodec_parameters_to_context(codec, stream->codecpar) >= 0) {
        codec->thread_count = 1;
        // A frame that is all there passes its CRC-16; one cut off runs past its bytes.
        codec->err_recognition = AV_EF_CRCCHECK | AV_EF_EXPLODE;
        if (avcodec_open2(codec, m_codec->codec, nullptr) >= 0) {
            int tried = 0;
            for (qint64 at = tail.size() - 2; at >= 0 && end < 0 && tried < kFlacHeadersTried; --at) {
                const auto header = AudioEnd::flacFrameHeaderAt(tail, at, *info);
                if (!header)
                    continue;
                ++tried;
                avcodec_flush_buffers(codec);
                if (av_new_packet(packet, int(tail.size() - at)) < 0)
                    break;
                memcpy(packet->data, tail.constData() + at, size_t(tail.size() - at));
                if (avcodec_send_packet(codec, packet) >= 0 && avcodec_receive_frame(codec, frame) >= 0
                    && frame->nb_samples == header->blockSize)
                    end = header->firstSample + header->blockSize - first->firstSample;
                av_packet_unref(packet);
                av_frame_unref(frame);
            }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (end < 0)
        return false;
    if (end < m_length)
        m_length = std::max<qint64>(end, 0);
    return true;
}

void AudioDecoder::findEndByDecoding()
{
    // A demuxer and codec of its own: the decoder's place in the stream stays as it is.
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const AVRational perFrame { 1, m_rate };
    qint64 end = -1;
    if (packet && frame && openDemuxer(&format) == OpenError::None && int(format->nb_streams) > m_stream
        && openCodecContext(m_codec->codec, false, &codec) == OpenError::None) {
        const AVStream* stream = format->streams[m_stream];
        const qint64 target = av_rescale_q(m_length + m_origin, perFrame, stream->time_base);
        if (av_seek_frame(format, m_stream, target, AVSEEK_FLAG_BACKWARD) >= 0) {
            // Each frame that decodes moves the end; a frame cut off by the file's end does not.
            bool flushed = false;
            while (!flushed) {
                if (av_read_frame(format, packet) < 0) {
                    avcodec_send_packet(codec, nullptr);
                    flushed = true;
                } else if (packet->stream_index == m_stream) {
                    avcodec_send_packet(codec, packet);
                }
                av_packet_unref(packet);
                while (avcodec_receive_frame(codec, frame) == 0) {
                    if (frame->pts != AV_NOPTS_VALUE)
                        end = std::max(end,
                            av_rescale_q(frame->pts, stream->time_base, perFrame) - m_origin
                                + frame->nb_samples);
                    av_frame_unref(frame);
                }
            }
        }
    }
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    av_frame_free(&frame);
    av_packet_free(&packet);
    if (end >= 0 && end < m_length)
        m_length = end;
}

bool AudioDecoder::restartFromBeginning()
{
    if (openDemuxerAndCodec() != OpenError::None)
        return false;
    rewindState();
    return true;
}

void AudioDecoder::rewindState()
{
    dropPending();
    m_position = 0;
    m_nextPacket = 0;
    m_nextRaw = 0;
    m_havePts = false;
    m_needSync = false;
    m_decodePos = m_mode == Mode::PacketTable ? -m_startTrim : 0;
}

bool AudioDecoder::addTablePacket(const AVPacket* packet, qint64 rawStart)
{
    if (m_packetCount >= kMaxTablePackets)
        return false;
    if (!m_run.empty() && packet->pos != m_runPos)
        closePacketRun();
    m_runPos = packet->pos;
    const quint32 digest = packetDigest(packet);
    m_run.emplace_back(packet->size, digest);
    if (m_packetCount % kCheckpointSpacing == 0) {
        const Checkpoint point{m_packetCount, packet->pos, packet->dts, rawStart, packet->size, digest, true};
        if (!m_checkpoints.empty() && m_checkpoints.back().pos > point.pos)
            m_checkpointsSorted = false;
        m_checkpoints.push_back(point);
    }
    ++m_packetCount;
    return true;
}

// Packets of one container packet (an Ogg page, an ASF packet) share its offset; a checkpoint that
// looks like another packet there could be taken for it after a seek, so it anchors nothing.
void AudioDecoder::closePacketRun()
{
    for (size_t i = m_runFirstCheckpoint; i < m_checkpoints.size(); ++i) {
        Checkpoint& point = m_checkpoints[i];
        if (point.pos != m_runPos)
            continue;
        const auto key = std::make_pair(point.size, point.digest);
        point.unique = std::count(m_run.begin(), m_run.end(), key) == 1;
    }
    m_run.clear();
    m_runFirstCheckpoint = m_checkpoints.size();
}

qint64 AudioDecoder::packetFrames(qint64 index) const
{
    if (m_packetFrames.empty())
        return m_fixedFrames;
    return index >= 0 && index < static_cast<qint64>(m_packetFrames.size()) ? m_packetFrames[static_cast<size_t>(index)] : 0;
}

// Opens the table's own demuxer and reads the first packets, which tell the priming frames.
bool AudioDecoder::startTableScan(bool vorbis)
{
    const AVCodecParameters* codec = m_format->streams[m_stream]->codecpar;
    m_fixedFrames = vorbis ? 0 : codec->frame_size;
    m_tableComplete = false;
    m_length = kLengthNotKnown;
    m_scanPacket = av_packet_alloc();
    if (vorbis) {
        // Vorbis packets vary in length; the parser tells each from its mode and the one before.
        m_scanParser = av_vorbis_parse_init(codec->extradata, codec->extradata_size);
        if (!m_scanParser)
            return false;
    }
    if (!m_scanPacket || openDemuxer(&m_scanFormat) != OpenError::None
        || static_cast<int>(m_scanFormat->nb_streams) <= m_stream)
        return false;
    for (unsigned i = 0; i < m_scanFormat->nb_streams; ++i) {
        if (static_cast<int>(i) != m_stream)
            m_scanFormat->streams[i]->discard = AVDISCARD_ALL;
    }
    return extendTable(kTableStep);
}

bool AudioDecoder::extendTable(qint64 untilPacket)
{
    if (m_tableComplete)
        return true;
    // A table that cannot grow (too many packets, no memory) ends where it is, and so does the
    // audio: the decoder stays bounded and consistent.
    const bool ok = scanPackets(untilPacket);
    if (m_tableComplete)
        closeScan();
    return ok;
}

// Grows the table until it holds the packet with the frame, with room for a seek's preroll.
void AudioDecoder::extendTableToFrame(qint64 frame)
{
    while (!m_tableComplete && m_scanRaw <= frame + m_startTrim)
        extendTable(m_packetCount + kTableStep);
    // Room beyond it for the preroll's look-ahead and to close the run of packets at its offset.
    extendTable(m_packetCount + kTableLead);
}

void AudioDecoder::completeTable()
{
    while (!m_tableComplete)
        extendTable(m_packetCount + 16 * kTableStep);
}

bool AudioDecoder::frameThreaded() const
{
    return m_codec && (m_codec->active_thread_type & FF_THREAD_FRAME) && m_codec->thread_count > 1;
}

qint64 AudioDecoder::length() const
{
    // The table is built on demand; asking for the length is such a demand. The decoder is never
    // made const, so the cast only lets this getter keep its interface.
    const_cast<AudioDecoder*>(this)->completeTable();
    return m_length;
}

// Adds the packets of the table's demuxer, walking from the start, to the table until it holds
// untilPacket packets; at the stream's end the table is complete and the length known. False when
// the table cannot grow (too many packets, no memory).
bool AudioDecoder::scanPackets(qint64 untilPacket)
{
    AVPacket* packet = m_scanPacket;
    AVVorbisParseContext* parser = m_scanParser;
    bool ok = true;
    try {
        while (ok && m_packetCount < untilPacket) {
            if (av_read_frame(m_scanFormat, packet) < 0) {
                m_tableComplete = true;
                break;
            }
            if (packet->stream_index == m_stream) {
                ok = addTablePacket(packet, m_scanRaw);
                qint64 frames = m_fixedFrames;
                if (parser) {
                    // A Vorbis packet gives the overlap of its block with the one before: nothing
                    // for the first packet, half of each block after it.
                    const int duration = av_vorbis_parse_frame(parser, packet->data, packet->size);
                    frames = m_packetCount == 1 ? 0 : std::max(duration, 0);
                    m_packetFrames.push_back(static_cast<qint32>(frames));
                }
                m_scanRaw += frames;
                if (m_scanLeading) {
                    // Priming frames the container marks for removal, or the encoder delay the
                    // demuxer reads from the stream's own header.
                    if (packet->flags & AV_PKT_FLAG_DISCARD)
                        m_startTrim += frames;
                    else {
                        m_startTrim += skipSamples(packet, true);
                        m_scanLeading = frames == 0;
                    }
                }
                m_scanEndTrim += skipSamples(packet, false);
            }
            av_packet_unref(packet);
        }
    } catch (const std::bad_alloc&) {
        av_packet_unref(packet);
        ok = false;
    }
    if (m_tableComplete || !ok) {
        m_tableComplete = true;
        closePacketRun();
        m_length = std::max<qint64>(0, m_scanRaw - m_startTrim - m_scanEndTrim);
    }
    return ok;
}

// For codecs without a fixed frame size: decode once, noting where each packet's output starts.
bool AudioDecoder::buildTableByDecoding()
{
    qint64 raw = 0;
    m_startTrim = 0;
    bool ok = true;
    try {
        bool flushed = false;
        while (ok) {
            int result = avcodec_receive_frame(m_codec, m_frame);
            if (result == 0) {
                // Frames belong to the packet whose sending brought them out.
                raw += m_frame->nb_samples;
                if (!m_packetFrames.empty())
                    m_packetFrames.back() += m_frame->nb_samples;
                av_frame_unref(m_frame);
                continue;
            }
            if (result == AVERROR_EOF || (result != AVERROR(EAGAIN) && flushed))
                break;
            if (flushed)
                break;
            if (av_read_frame(m_format, m_packet) < 0) {
                avcodec_send_packet(m_codec, nullptr);
                flushed = true;
                continue;
            }
            if (m_packet->stream_index == m_stream) {
                ok = addTablePacket(m_packet, raw);
                m_packetFrames.push_back(0);
                av_packet_free_side_data(m_packet);
                m_packet->flags &= ~AV_PKT_FLAG_DISCARD;
                m_packet->pts = m_packet->dts = raw;
                avcodec_send_packet(m_codec, m_packet);
            }
            av_packet_unref(m_packet);
        }
    } catch (const std::bad_alloc&) {
        av_packet_unref(m_packet);
        return false;
    }
    closePacketRun();
    m_length = raw;
    return ok;
}

bool AudioDecoder::atEnd()
{
    while (m_pending.size() == m_pendingOffset) {
        if (!decodeMore()) {
            m_length = m_position; // what a lying header promised beyond this is not there
            return true;
        }
    }
    return false;
}

qint64 AudioDecoder::read(void* out, qint64 maxFrames)
{
    qint64 done = 0;
    while (done < maxFrames) {
        if (m_pending.size() == m_pendingOffset && !decodeMore())
            break;
        const qint64 available = static_cast<qint64>(m_pending.size() - m_pendingOffset) / m_frameBytes;
        const qint64 take = std::min(available, maxFrames - done);
        std::memcpy(static_cast<char*>(out) + done * m_frameBytes, m_pending.data() + m_pendingOffset,
                    static_cast<size_t>(take * m_frameBytes));
        m_pendingOffset += static_cast<size_t>(take * m_frameBytes);
        done += take;
        m_position += take;
    }
    if (m_position > m_length)
        m_length = m_position; // the header undercounted; the decode is the truth
    if (done < maxFrames && m_pending.size() == m_pendingOffset)
        m_length = m_position; // the end came early: a truncated file
    return done;
}

void AudioDecoder::dropPending()
{
    m_pending.clear();
    m_pendingOffset = 0;
}

// Decodes until at least one frame is pending; false at the end of the stream, or when a seek
// turns out to have landed after the wanted frame.
bool AudioDecoder::decodeMore()
{
    if (m_pendingOffset > 0 && m_pendingOffset == m_pending.size())
        dropPending();
    const size_t before = m_pending.size();
    while (m_pending.size() == before) {
        if (m_seekLate || m_decoderEnded)
            return false;
        const int result = avcodec_receive_frame(m_codec, m_frame);
        if (result == 0) {
            takeFrame(m_frame);
            av_frame_unref(m_frame);
            continue;
        }
        if (result == AVERROR_EOF || m_demuxEnded) {
            m_decoderEnded = true;
            return false;
        }
        // The decoder wants more, or it refused a broken packet, whose output is then lost as it
        // is in any decode of this file.
        if (!nextPacket()) {
            m_demuxEnded = true;
            avcodec_send_packet(m_codec, nullptr);
            takeRemainingFrames(); // frames still inside the decoder come out before its end
            m_decoderEnded = true;
            break;
        }
        sendPacket();
        av_packet_unref(m_packet);
    }
    return m_pending.size() != before && !m_seekLate;
}

bool AudioDecoder::readPacket(AVPacket* packet)
{
    // A demuxer that failed may read on past the damage when asked again; the stream ended there.
    if (m_readEnded)
        return false;
    while (av_read_frame(m_format, packet) >= 0) {
        if (packet->stream_index == m_stream) {
            if (!m_readAnyPacket) {
                m_readAnyPacket = true;
                m_firstPacketPos = packet->pos;
            }
            return true;
        }
        av_packet_unref(packet);
    }
    m_readEnded = true;
    return false;
}

const AudioDecoder::Checkpoint* AudioDecoder::findCheckpoint(const AVPacket* packet) const
{
    auto matches = [packet](const Checkpoint& point) {
        return point.pos == packet->pos && point.size == packet->size && point.digest == packetDigest(packet);
    };
    if (m_checkpointsSorted) {
        auto it = std::lower_bound(m_checkpoints.begin(), m_checkpoints.end(), packet->pos,
                                   [](const Checkpoint& point, qint64 pos) { return point.pos < pos; });
        // Packets of one container packet share its offset; their sizes and bytes tell them apart.
        for (; it != m_checkpoints.end() && it->pos == packet->pos; ++it) {
            if (matches(*it))
                return it->unique ? &*it : nullptr;
        }
        return nullptr;
    }
    // Offsets out of order (an interleaved container): look the packet up one by one.
    for (const Checkpoint& point : m_checkpoints) {
        if (matches(point))
            return point.unique ? &point : nullptr;
    }
    return nullptr;
}

bool AudioDecoder::sendPacket()
{
    if (m_mode == Mode::PacketTable) {
        if (m_nextPacket < 0) {
            // Just after a seek: packets before the first checkpoint met are skipped.
            const Checkpoint* point = findCheckpoint(m_packet);
            if (!point)
                return false;
            m_nextPacket = point->index;
            m_nextRaw = point->rawStart;
        }
        if (!m_tableComplete && m_nextPacket + kTableLead >= m_packetCount)
            extendTable(m_nextPacket + kTableStep);
        // Our own timestamps, and no trimming by the decoder: positions and trims are ours.
        m_packet->pts = m_packet->dts = m_nextRaw;
        m_nextRaw += packetFrames(m_nextPacket);
        ++m_nextPacket;
        av_packet_free_side_data(m_packet);
        m_packet->flags &= ~AV_PKT_FLAG_DISCARD;
    }
    const int result = avcodec_send_packet(m_codec, m_packet);
    return result >= 0;
}

// The frame index where a decoded frame starts, or AV_NOPTS_VALUE while a seek has not found a
// frame with a timestamp yet.
qint64 AudioDecoder::frameStartFor(AVFrame* frame)
{
    if (m_mode == Mode::PacketTable) {
        // Every frame out of one packet carries that packet's timestamp; only the first starts there.
        const qint64 pts = frame->pts;
        if (pts != AV_NOPTS_VALUE && (!m_havePts || pts != m_lastFramePts)) {
            m_havePts = true;
            m_lastFramePts = pts;
            return pts - m_startTrim;
        }
        return m_decodePos;
    }
    qint64 pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        pts = frame->pts;
    const AVStream* stream = m_format->streams[m_stream];
    if (!m_needSync) {
        if (pts != AV_NOPTS_VALUE && av_rescale_q(pts, stream->time_base, AVRational{1, m_rate}) - m_origin != m_decodePos)
            m_keptToTimestamps = false;
        return m_decodePos;
    }
    if (pts == AV_NOPTS_VALUE)
        return m_learnOrigin ? 0 : AV_NOPTS_VALUE;
    const qint64 frames = av_rescale_q(pts, stream->time_base, AVRational{1, m_rate});
    if (m_learnOrigin) {
        m_learnOrigin = false;
        m_origin = frames;
    }
    return frames - m_origin;
}

void AudioDecoder::takeFrame(AVFrame* frame)
{
    const qint64 start = frameStartFor(frame);
    if (start == AV_NOPTS_VALUE)
        return; // no timestamp yet after a seek: this frame lies in the preroll
    m_learnOrigin = false;
    if (!convert(frame, m_convertBuffer))
        return;
    const qint64 count = static_cast<qint64>(m_convertBuffer.size()) / m_frameBytes;
    m_needSync = false;

    const qint64 expected = m_position + static_cast<qint64>(m_pending.size() - m_pendingOffset) / m_frameBytes;
    qint64 placed = start;
    if (placed > expected) {
        if (m_seeking) {
            m_seekLate = true; // started after the wanted frame: seek further back
            return;
        }
        const qint64 gap = placed - expected;
        if (gap <= kMaxFilledGapSeconds * m_rate && (m_mode == Mode::Timestamps || expected < m_length))
            m_pending.insert(m_pending.end(), static_cast<size_t>(gap * m_frameBytes), 0);
        else
            placed = expected;
    }
    m_decodePos = placed + count;

    qint64 first = std::clamp<qint64>(expected - placed, 0, count);
    qint64 last = count;
    if (m_mode == Mode::PacketTable)
        last = std::clamp<qint64>(m_length - placed, first, count); // the encoder's end padding
    if (last > first) {
        if (m_pending.empty() && first == 0 && last == count)
            std::swap(m_pending, m_convertBuffer); // the whole frame, without a copy
        else
            m_pending.insert(m_pending.end(), m_convertBuffer.begin() + first * m_frameBytes,
                             m_convertBuffer.begin() + last * m_frameBytes);
        m_seeking = false;
    }
}

bool AudioDecoder::convert(AVFrame* frame, std::vector<char>& out)
{
    const int format = frame->format;
    const int rate = frame->sample_rate > 0 ? frame->sample_rate : m_rate;
    const int channels = frame->ch_layout.nb_channels;
    if (frame->nb_samples <= 0 || channels <= 0 || channels > kMaxChannels)
        return false;
    const AVSampleFormat wanted = m_sampleBytes == 2 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S32;
    if (format == wanted && channels == m_channels && rate == m_rate && m_sampleBytes != 3) {
        const auto* bytes = reinterpret_cast<const char*>(frame->extended_data[0]);
        out.assign(bytes, bytes + static_cast<size_t>(frame->nb_samples) * m_frameBytes);
        return true;
    }
    if (!m_swr || format != m_swrFormat || rate != m_swrRate || channels != m_swrChannels) {
        swr_free(&m_swr);
        // The stream keeps the channel count and rate it opened with, whatever a later frame says.
        AVChannelLayout outLayout{};
        if (channels == m_channels)
            av_channel_layout_copy(&outLayout, &frame->ch_layout);
        else
            av_channel_layout_default(&outLayout, m_channels);
        const int made = swr_alloc_set_opts2(&m_swr, &outLayout, wanted, m_rate, &frame->ch_layout,
                                             static_cast<AVSampleFormat>(format), rate, 0, nullptr);
        av_channel_layout_uninit(&outLayout);
        if (made < 0 || swr_init(m_swr) < 0) {
            swr_free(&m_swr);
            return false;
        }
        m_swrFormat = format;
        m_swrRate = rate;
        m_swrChannels = channels;
    }
    const int capacity = swr_get_out_samples(m_swr, frame->nb_samples);
    if (capacity <= 0)
        return false;
    const int convertedBytes = m_sampleBytes == 2 ? 2 : 4;
    out.resize(static_cast<size_t>(capacity) * m_channels * convertedBytes);
    auto* target = reinterpret_cast<uint8_t*>(out.data());
    const int converted = swr_convert(m_swr, &target, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                      frame->nb_samples);
    if (converted <= 0)
        return false;
    const size_t samples = static_cast<size_t>(converted) * m_channels;
    if (m_sampleBytes == 3) {
        // 24-bit audio arrives in the top three bytes of 32-bit samples; packed, it is what a WAV holds.
        for (size_t i = 0; i < samples; ++i)
            std::memmove(out.data() + i * 3, out.data() + i * 4 + 1, 3);
    }
    out.resize(samples * m_sampleBytes);
    return true;
}

bool AudioDecoder::seek(qint64 frame)
{
    if (frame < 0)
        return false;
    extendTableToFrame(frame); // a table that stopped growing has set the length where it ends
    if (frame > m_length)
        return false;
    const qint64 pendingFrames = static_cast<qint64>(m_pending.size() - m_pendingOffset) / m_frameBytes;
    if (frame >= m_position && frame - m_position < pendingFrames) {
        m_pendingOffset += static_cast<size_t>((frame - m_position) * m_frameBytes);
        m_position = frame;
        return true;
    }
    if (frame >= m_position && frame - m_position <= kForwardDecodeFrames && !m_decoderEnded) {
        m_position += pendingFrames;
        dropPending();
        m_seeking = true;
        m_seekLate = false;
        m_position = frame;
        // The frames up to the wanted one are decoded and dropped, the decoder staying in step.
        if (fillUntil())
            return true;
    }
    if (frame == m_length) {
        // Nothing to decode at the very end; a later seek back starts the decoder afresh.
        dropPending();
        m_position = frame;
        m_demuxEnded = true;
        m_decoderEnded = true;
        m_seeking = false;
        return true;
    }
    const bool found = m_mode == Mode::Timestamps ? seekByTimestamp(frame) : seekByTable(frame);
    if (found)
        return true;
    return m_seekFromStart && seekLinear(frame);
}

void AudioDecoder::startSeek(qint64 target)
{
    // A decoder that left its frame threads for a packet that was not whole (or the last) takes
    // them up again: the packets from the seek on are looked at afresh.
    if (m_frameThreads && !frameThreaded() && usesTimestamps(m_format->streams[m_stream]))
        openCodec(m_codec->codec, true);
    avcodec_flush_buffers(m_codec);
    av_packet_unref(m_ahead);
    m_haveAhead = false;
    m_readEnded = false;
    m_demuxEnded = false;
    m_decoderEnded = false;
    m_needSync = true;
    m_learnOrigin = false;
    m_havePts = false;
    m_nextPacket = -1;
    dropPending();
    m_position = target;
    m_seeking = true;
    m_seekLate = false;
}

bool AudioDecoder::fillUntil()
{
    const bool filled = decodeMore();
    m_seeking = false;
    return filled && !m_seekLate;
}

bool AudioDecoder::seekByTimestamp(qint64 target)
{
    const AVStream* stream = m_format->streams[m_stream];
    qint64 preroll = 0;
    for (int attempt = 0; attempt <= kSeekRetries; ++attempt) {
        const qint64 from = target - preroll;
        if (from <= 0)
            return seekLinear(target);
        const qint64 ts = av_rescale_q(from + m_origin, AVRational{1, m_rate}, stream->time_base);
        if (av_seek_frame(m_format, m_stream, ts, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        startSeek(target);
        if (fillUntil())
            return true;
        if (!m_seekLate)
            return false;
        preroll = preroll * 2 + m_rate;
    }
    return false;
}

bool AudioDecoder::seekByTable(qint64 target)
{
    if (m_checkpoints.empty())
        return false;
    // The packet whose output holds the target: its checkpoint, then the packets after it.
    const qint64 raw = target + m_startTrim;
    const auto after = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), raw,
                                        [](qint64 value, const Checkpoint& point) { return value < point.rawStart; });
    const Checkpoint& holder = *(after == m_checkpoints.begin() ? after : after - 1);
    qint64 packet = holder.index;
    for (qint64 start = holder.rawStart; packet + 1 < m_packetCount && start + packetFrames(packet) <= raw; ++packet)
        start += packetFrames(packet);

    qint64 preroll = m_prerollPackets;
    for (int attempt = 0; attempt <= kSeekRetries; ++attempt) {
        qint64 from = packet - preroll <= 0 ? 0 : (packet - preroll) / kCheckpointSpacing;
        from = std::min<qint64>(from, static_cast<qint64>(m_checkpoints.size()) - 1);
        // A checkpoint among the packets at the offset the table has reached may not be unique yet.
        while (from > 0
               && (!m_checkpoints[static_cast<size_t>(from)].unique
                   || (!m_tableComplete && static_cast<size_t>(from) >= m_runFirstCheckpoint)))
            --from;
        if (from <= 0)
            return seekLinear(target);
        const Checkpoint& point = m_checkpoints[static_cast<size_t>(from)];
        const int result = m_byteSeek && point.pos >= 0 ? av_seek_frame(m_format, -1, point.pos, AVSEEK_FLAG_BYTE)
                                                        : av_seek_frame(m_format, m_stream, point.dts, AVSEEK_FLAG_BACKWARD);
        if (result < 0)
            return false;
        startSeek(target);
        if (fillUntil())
            return true;
        if (!m_seekLate)
            return false;
        preroll = preroll * 2 + kCheckpointSpacing;
    }
    return false;
}

bool AudioDecoder::seekLinear(qint64 target)
{
    if (!restartFromBeginning())
        return false;
    m_position = target;
    m_seeking = true;
    m_seekLate = false;
    if (fillUntil())
        return true;
    // The audio ends before the target, whatever the header said: stay at its real end.
    m_length = std::clamp<qint64>(m_decodePos, 0, m_length);
    m_position = m_length;
    dropPending();
    return false;
}
