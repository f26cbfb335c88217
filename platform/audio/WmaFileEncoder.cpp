/*
 * Encodes 16-bit interleaved PCM into WMAV2 audio inside an ASF container, using FFmpeg. open
 * accepts a bitrate only if supportedBitrates lists it; supportedBitrates probes the encoder once
 * per rate and channel pair and caches the answer. setUp then builds the codec, the muxer, the
 * output file, the header and a sample FIFO. Each write resamples its input into the FIFO through
 * convertIntoFifo, encodeFrames cuts the FIFO into encoder-sized frames, and writePackets passes
 * the packets to the muxer. close drains the resampler and the FIFO, flushes the encoder, writes
 * the trailer and frees everything through release; the destructor calls close again, which then
 * only reports the stored outcome.
 */
#include "platform/audio/WmaFileEncoder.h"

#include <QFile>

#include <map>
#include <mutex>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace {

// The bitrates offered for choice; each is kept only where the encoder accepts it.
constexpr quint32 kCandidateBitrates[] = {24000,  32000,  40000,  48000,  64000,  80000,
                                          96000,  128000, 160000, 192000, 256000, 320000};

const AVCodec* wmaCodec()
{
    // When FFmpeg has no WMAV2 encoder this is null, so makeCodecContext returns null and every
    // bitrate probe fails.
    return avcodec_find_encoder(AV_CODEC_ID_WMAV2);
}

AVCodecContext* makeCodecContext(int sampleRate, int channels, int bitrate)
{
    const AVCodec* codec = wmaCodec();
    if (!codec || sampleRate <= 0 || channels <= 0 || bitrate <= 0)
        return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context)
        return nullptr;
    // Takes the encoder's first listed sample format, or planar float when the codec lists none;
    // the resampler, the FIFO and the frames are all built for the format picked here.
    context->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    context->sample_rate = sampleRate;
    av_channel_layout_default(&context->ch_layout, channels);
    context->bit_rate = bitrate;
    // One tick per sample, so each frame's pts moves forward by exactly its sample count
    // (m_nextPts += frameSize).
    context->time_base = AVRational{1, sampleRate};
    return context;
}

} // namespace

std::vector<quint32> WmaFileEncoder::supportedBitrates(int sampleRate, int channels)
{
    // Each probe opens a codec, so the result for each (sampleRate, channels) pair is kept for the
    // life of the process; the mutex lets several threads query the map.
    static std::mutex mutex;
    static std::map<std::pair<int, int>, std::vector<quint32>> known;
    const std::lock_guard lock(mutex);
    const auto key = std::make_pair(sampleRate, channels);
    const auto found = known.find(key);
    if (found != known.end())
        return found->second;
    std::vector<quint32> rates;
    for (const quint32 rate : kCandidateBitrates) {
        // A non-positive rate or channel count gives a null context, so that pair caches an empty
        // list; avcodec_free_context accepts a pointer to null.
        AVCodecContext* context = makeCodecContext(sampleRate, channels, static_cast<int>(rate));
        if (context && avcodec_open2(context, wmaCodec(), nullptr) >= 0)
            rates.push_back(rate);
        avcodec_free_context(&context);
    }
    known[key] = rates;
    return rates;
}

std::unique_ptr<WmaFileEncoder> WmaFileEncoder::open(const QString& path, int sampleRate, int channels,
                                                     int bitrate, OpenError* error)
{
    const std::vector<quint32> rates = supportedBitrates(sampleRate, channels);
    // Example: 128000 is accepted at 44100 Hz stereo only if the probe could open the encoder with
    // it; 0 or a negative bitrate is always refused.
    const bool supported = bitrate > 0 && std::find(rates.begin(), rates.end(), static_cast<quint32>(bitrate)) != rates.end();
    if (!supported) {
        if (error)
            *error = OpenError::NotSupported;
        return nullptr;
    }
    std::unique_ptr<WmaFileEncoder> encoder(new WmaFileEncoder);
    if (!encoder->setUp(path, sampleRate, channels, bitrate)) {
        // setUp may stop partway with some handles allocated; release frees whatever exists and
        // sets m_closed, so the destructor's close neither flushes nor writes a trailer for a
        // header that was never written.
        encoder->release();
        if (error)
            *error = OpenError::CannotCreate;
        return nullptr;
    }
    if (error)
        *error = OpenError::None;
    return encoder;
}

bool WmaFileEncoder::setUp(const QString& path, int sampleRate, int channels, int bitrate)
{
    m_rate = sampleRate;
    m_channels = channels;
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    m_codec = makeCodecContext(sampleRate, channels, bitrate);
    if (!m_packet || !m_frame || !m_codec)
        return false;
    if (avformat_alloc_output_context2(&m_muxer, av_guess_format("asf", nullptr, nullptr), nullptr, nullptr) < 0)
        return false;
    // Must come before avcodec_open2, because the codec decides when it opens whether its
    // extradata goes into a global header.
    if (m_muxer->oformat->flags & AVFMT_GLOBALHEADER)
        m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(m_codec, wmaCodec(), nullptr) < 0)
        return false;
    AVStream* stream = avformat_new_stream(m_muxer, nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, m_codec) < 0)
        return false;
    // avformat_write_header may change this; for that reason writePackets rescales to
    // streams[0]->time_base and does not assume 1/rate.
    stream->time_base = m_codec->time_base;
    // "file:" keeps a name with a colon from being read as a protocol.
    const QByteArray url = "file:" + QFile::encodeName(path);
    if (avio_open(&m_muxer->pb, url.constData(), AVIO_FLAG_WRITE) < 0)
        return false;
    if (avformat_write_header(m_muxer, nullptr) < 0)
        return false;
    // The capacity is only a starting size, since av_audio_fifo_write grows the FIFO; 2048 is the
    // fallback when the codec reports no fixed frame size (0).
    m_fifo = av_audio_fifo_alloc(m_codec->sample_fmt, channels, m_codec->frame_size > 0 ? m_codec->frame_size : 2048);
    return m_fifo != nullptr;
}

WmaFileEncoder::~WmaFileEncoder()
{
    close();
}

void WmaFileEncoder::release()
{
    m_closed = true;
    // avformat_free_context does not close the IO context, so pb is closed first.
    if (m_muxer && m_muxer->pb)
        avio_closep(&m_muxer->pb);
    avformat_free_context(m_muxer);
    m_muxer = nullptr;
    avcodec_free_context(&m_codec);
    av_audio_fifo_free(m_fifo);
    m_fifo = nullptr;
    swr_free(&m_swr);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
}

bool WmaFileEncoder::write(const qint16* samples, qint64 frames, int inputRate, int inputChannels)
{
    // m_failed is sticky: after one failed write, every later write returns false at once.
    if (m_closed || m_failed)
        return false;
    if (frames <= 0)
        return true;
    // Only whole frames are encoded here (flush false); leftover samples wait in the FIFO for the
    // next write or for close.
    if (!convertIntoFifo(samples, frames, inputRate, inputChannels) || !encodeFrames(false))
        m_failed = true;
    return !m_failed;
}

bool WmaFileEncoder::convertIntoFifo(const qint16* samples, qint64 frames, int inputRate, int inputChannels)
{
    if (inputRate <= 0 || inputChannels <= 0)
        return false;
    // Built lazily, and rebuilt whenever the input rate or channel count differs from the previous
    // call's.
    if (!m_swr || inputRate != m_swrRate || inputChannels != m_swrChannels) {
        swr_free(&m_swr);
        AVChannelLayout in{};
        av_channel_layout_default(&in, inputChannels);
        // The output side is always the codec's layout, format and rate; the input side is
        // interleaved S16 with the default layout for inputChannels.
        const int made = swr_alloc_set_opts2(&m_swr, &m_codec->ch_layout, m_codec->sample_fmt, m_rate, &in,
                                             AV_SAMPLE_FMT_S16, inputRate, 0, nullptr);
        av_channel_layout_uninit(&in);
        if (made < 0 || swr_init(m_swr) < 0)
            return false;
        m_swrRate = inputRate;
        m_swrChannels = inputChannels;
    }
    // An upper bound on output samples for this input plus whatever the resampler holds back.
    // Example: 1000 frames from 44100 to 48000 Hz gives roughly 1089 plus the buffered delay. With
    // samples null (the drain from close), it covers the buffered samples only.
    const int capacity = swr_get_out_samples(m_swr, samples ? static_cast<int>(frames) : 0);
    // Nothing can come out, which is not an error.
    if (capacity <= 0)
        return true;
    uint8_t** planes = nullptr;
    if (av_samples_alloc_array_and_samples(&planes, nullptr, m_channels, capacity, m_codec->sample_fmt, 0) < 0)
        return false;
    const uint8_t* input = reinterpret_cast<const uint8_t*>(samples);
    // A null input with zero count tells swresample to flush its buffered samples.
    const int converted = swr_convert(m_swr, planes, capacity, samples ? &input : nullptr,
                                      samples ? static_cast<int>(frames) : 0);
    bool ok = converted >= 0;
    if (converted > 0)
        ok = av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(planes), converted) == converted;
    // planes[0] owns the sample buffer and planes is the pointer array, so the buffer is freed
    // first.
    av_freep(&planes[0]);
    av_freep(&planes);
    return ok;
}

bool WmaFileEncoder::encodeFrames(bool flush)
{
    const int frameSize = m_codec->frame_size > 0 ? m_codec->frame_size : 2048;
    // Normal calls encode only full frames; a flush also takes a final partial one. Example: with
    // frameSize 2048 and 5000 samples queued, a normal call encodes two frames and leaves 904; a
    // flush then pads a third frame with 1144 samples of silence.
    while (av_audio_fifo_size(m_fifo) >= frameSize || (flush && av_audio_fifo_size(m_fifo) > 0)) {
        // av_frame_get_buffer needs a frame with no buffers attached, so the previous frame's
        // buffer is released here.
        av_frame_unref(m_frame);
        m_frame->nb_samples = frameSize;
        m_frame->format = m_codec->sample_fmt;
        m_frame->sample_rate = m_rate;
        if (av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout) < 0 || av_frame_get_buffer(m_frame, 0) < 0)
            return false;
        const int available = std::min(av_audio_fifo_size(m_fifo), frameSize);
        if (av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(m_frame->data), available) != available)
            return false;
        // The encoder takes whole frames only: the last one is completed with silence.
        if (available < frameSize)
            av_samples_set_silence(m_frame->data, available, frameSize - available, m_channels, m_codec->sample_fmt);
        // The pts counts padded silence too, so timestamps follow the samples actually sent to the
        // encoder.
        m_frame->pts = m_nextPts;
        m_nextPts += frameSize;
        if (avcodec_send_frame(m_codec, m_frame) < 0 || !writePackets())
            return false;
    }
    if (flush) {
        // A null frame starts draining; writePackets then reads until the encoder returns
        // AVERROR_EOF.
        if (avcodec_send_frame(m_codec, nullptr) < 0)
            return false;
        return writePackets();
    }
    return true;
}

bool WmaFileEncoder::writePackets()
{
    while (true) {
        const int result = avcodec_receive_packet(m_codec, m_packet);
        // EAGAIN (more input needed) and EOF (fully drained) both end the loop normally.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return true;
        if (result < 0)
            return false;
        m_packet->stream_index = 0;
        // The encoder stamps packets in 1/rate; the muxer expects its stream's time base.
        av_packet_rescale_ts(m_packet, m_codec->time_base, m_muxer->streams[0]->time_base);
        if (av_interleaved_write_frame(m_muxer, m_packet) < 0)
            return false;
    }
}

bool WmaFileEncoder::close()
{
    // A repeated close, including the one from the destructor, returns the stored outcome without
    // touching the file.
    if (m_closed)
        return !m_failed;
    // Drains the resampler only if one was built, that is, after at least one write with frames
    // above zero.
    if (!m_failed && m_swr && !convertIntoFifo(nullptr, 0, m_swrRate, m_swrChannels))
        m_failed = true;
    if (!m_failed && !encodeFrames(true))
        m_failed = true;
    // The trailer is attempted even after a failure, as long as the file is open; a trailer error
    // is recorded as a failure.
    if (m_muxer && m_muxer->pb && av_write_trailer(m_muxer) < 0)
        m_failed = true;
    release();
    return !m_failed;
}
