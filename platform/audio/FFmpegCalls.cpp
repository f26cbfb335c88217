// The FFmpeg functions the audio layer calls, each handed on to FFmpeg's own, which is opened at
// the first call or by the engine's preload before it (platform/LazyLibrary.h). A function added to the audio layer is added here too:
// the program does not link FFmpeg, so a missing one fails to link.
#include "platform/audio/FFmpegCalls.h"

#include "platform/LazyLibrary.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/version_major.h>
#include <libavcodec/vorbis_parser.h>
#include <libavformat/avformat.h>
#include <libavformat/version_major.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/macros.h>
#include <libavutil/samplefmt.h>
#include <libavutil/version.h>
#include <libswresample/swresample.h>
#include <libswresample/version_major.h>
}

using vlk::platform::CallInto;

namespace {

// The versions the program was built against, by the sonames their major versions give.
vlk::platform::LazyLibrary& ffmpeg()
{
    // A function-local static, made on the first call from any wrapper or from PreloadFFmpeg and
    // then shared by all of them. AV_STRINGIFY turns each major-version macro into text appended
    // to the soname.
    static vlk::platform::LazyLibrary libraries { "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR),
        "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
        "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR),
        "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR) };
    return libraries;
}

} // namespace

void vlk::platform::PreloadFFmpeg()
{
    // Returns at once; a later call through ffmpeg() waits for this loading.
    ffmpeg().Preload();
}

void vlk::platform::LoadFFmpeg()
{
    ffmpeg().Open();
}

extern "C" {

// Each wrapper repeats FFmpeg's declaration exactly. Inside extern "C" a function cannot be
// overloaded, so a parameter list that differs from the header's fails to compile. CallInto gets
// the FFmpeg function as its template argument, and __func__ supplies the wrapper's own name,
// which is FFmpeg's. The arguments are passed on in order, and any result is handed back
// unchanged.
AVAudioFifo* av_audio_fifo_alloc(enum AVSampleFormat sample_fmt, int channels, int nb_samples)
{
    return CallInto<av_audio_fifo_alloc>(ffmpeg(), __func__, sample_fmt, channels, nb_samples);
}

void av_audio_fifo_free(AVAudioFifo* af)
{
    CallInto<av_audio_fifo_free>(ffmpeg(), __func__, af);
}

int av_audio_fifo_read(AVAudioFifo* af, void** data, int nb_samples)
{
    return CallInto<av_audio_fifo_read>(ffmpeg(), __func__, af, data, nb_samples);
}

int av_audio_fifo_size(AVAudioFifo* af)
{
    return CallInto<av_audio_fifo_size>(ffmpeg(), __func__, af);
}

int av_audio_fifo_write(AVAudioFifo* af, void** data, int nb_samples)
{
    return CallInto<av_audio_fifo_write>(ffmpeg(), __func__, af, data, nb_samples);
}

int av_channel_layout_copy(AVChannelLayout* dst, const AVChannelLayout* src)
{
    return CallInto<av_channel_layout_copy>(ffmpeg(), __func__, dst, src);
}

void av_channel_layout_default(AVChannelLayout* ch_layout, int nb_channels)
{
    CallInto<av_channel_layout_default>(ffmpeg(), __func__, ch_layout, nb_channels);
}

void av_channel_layout_uninit(AVChannelLayout* channel_layout)
{
    CallInto<av_channel_layout_uninit>(ffmpeg(), __func__, channel_layout);
}

void av_dict_free(AVDictionary** m)
{
    CallInto<av_dict_free>(ffmpeg(), __func__, m);
}

int av_dict_set(AVDictionary** pm, const char* key, const char* value, int flags)
{
    return CallInto<av_dict_set>(ffmpeg(), __func__, pm, key, value, flags);
}

int av_find_best_stream(AVFormatContext* ic, enum AVMediaType type, int wanted_stream_nb, int related_stream,
    const AVCodec** decoder_ret, int flags)
{
    return CallInto<av_find_best_stream>(
        ffmpeg(), __func__, ic, type, wanted_stream_nb, related_stream, decoder_ret, flags);
}

// A function with no parameters keeps (void) as in the C header, so CallInto gets only the library
// and the name.
AVFrame* av_frame_alloc(void)
{
    return CallInto<av_frame_alloc>(ffmpeg(), __func__);
}

void av_frame_free(AVFrame** frame)
{
    CallInto<av_frame_free>(ffmpeg(), __func__, frame);
}

int av_frame_get_buffer(AVFrame* frame, int align)
{
    return CallInto<av_frame_get_buffer>(ffmpeg(), __func__, frame, align);
}

void av_frame_unref(AVFrame* frame)
{
    CallInto<av_frame_unref>(ffmpeg(), __func__, frame);
}

// Keeps FFmpeg's plain void* parameter, as the header's declaration requires.
void av_freep(void* ptr)
{
    CallInto<av_freep>(ffmpeg(), __func__, ptr);
}

int av_get_bits_per_sample(enum AVCodecID codec_id)
{
    return CallInto<av_get_bits_per_sample>(ffmpeg(), __func__, codec_id);
}

enum AVSampleFormat av_get_packed_sample_fmt(enum AVSampleFormat sample_fmt)
{
    return CallInto<av_get_packed_sample_fmt>(ffmpeg(), __func__, sample_fmt);
}

const AVOutputFormat* av_guess_format(const char* short_name, const char* filename, const char* mime_type)
{
    return CallInto<av_guess_format>(ffmpeg(), __func__, short_name, filename, mime_type);
}

int av_interleaved_write_frame(AVFormatContext* s, AVPacket* pkt)
{
    return CallInto<av_interleaved_write_frame>(ffmpeg(), __func__, s, pkt);
}

void av_log_set_level(int level)
{
    CallInto<av_log_set_level>(ffmpeg(), __func__, level);
}

int av_new_packet(AVPacket* pkt, int size)
{
    return CallInto<av_new_packet>(ffmpeg(), __func__, pkt, size);
}

AVPacket* av_packet_alloc(void)
{
    return CallInto<av_packet_alloc>(ffmpeg(), __func__);
}

void av_packet_free(AVPacket** pkt)
{
    CallInto<av_packet_free>(ffmpeg(), __func__, pkt);
}

void av_packet_free_side_data(AVPacket* pkt)
{
    CallInto<av_packet_free_side_data>(ffmpeg(), __func__, pkt);
}

uint8_t* av_packet_get_side_data(const AVPacket* pkt, enum AVPacketSideDataType type, size_t* size)
{
    return CallInto<av_packet_get_side_data>(ffmpeg(), __func__, pkt, type, size);
}

void av_packet_move_ref(AVPacket* dst, AVPacket* src)
{
    CallInto<av_packet_move_ref>(ffmpeg(), __func__, dst, src);
}

// AVRational is a struct and is passed on by value, like the declaration takes it.
void av_packet_rescale_ts(AVPacket* pkt, AVRational tb_src, AVRational tb_dst)
{
    CallInto<av_packet_rescale_ts>(ffmpeg(), __func__, pkt, tb_src, tb_dst);
}

void av_packet_unref(AVPacket* pkt)
{
    CallInto<av_packet_unref>(ffmpeg(), __func__, pkt);
}

int av_read_frame(AVFormatContext* s, AVPacket* pkt)
{
    return CallInto<av_read_frame>(ffmpeg(), __func__, s, pkt);
}

int64_t av_rescale_q(int64_t a, AVRational bq, AVRational cq)
{
    return CallInto<av_rescale_q>(ffmpeg(), __func__, a, bq, cq);
}

int av_samples_alloc_array_and_samples(uint8_t*** audio_data, int* linesize, int nb_channels, int nb_samples,
    enum AVSampleFormat sample_fmt, int align)
{
    return CallInto<av_samples_alloc_array_and_samples>(
        ffmpeg(), __func__, audio_data, linesize, nb_channels, nb_samples, sample_fmt, align);
}

int av_samples_set_silence(
    uint8_t** audio_data, int offset, int nb_samples, int nb_channels, enum AVSampleFormat sample_fmt)
{
    return CallInto<av_samples_set_silence>(
        ffmpeg(), __func__, audio_data, offset, nb_samples, nb_channels, sample_fmt);
}

int av_seek_frame(AVFormatContext* s, int stream_index, int64_t timestamp, int flags)
{
    return CallInto<av_seek_frame>(ffmpeg(), __func__, s, stream_index, timestamp, flags);
}

int av_vorbis_parse_frame(AVVorbisParseContext* s, const uint8_t* buf, int buf_size)
{
    return CallInto<av_vorbis_parse_frame>(ffmpeg(), __func__, s, buf, buf_size);
}

void av_vorbis_parse_free(AVVorbisParseContext** s)
{
    CallInto<av_vorbis_parse_free>(ffmpeg(), __func__, s);
}

AVVorbisParseContext* av_vorbis_parse_init(const uint8_t* extradata, int extradata_size)
{
    return CallInto<av_vorbis_parse_init>(ffmpeg(), __func__, extradata, extradata_size);
}

int av_write_trailer(AVFormatContext* s)
{
    return CallInto<av_write_trailer>(ffmpeg(), __func__, s);
}

AVCodecContext* avcodec_alloc_context3(const AVCodec* codec)
{
    return CallInto<avcodec_alloc_context3>(ffmpeg(), __func__, codec);
}

const AVCodec* avcodec_find_encoder(enum AVCodecID id)
{
    return CallInto<avcodec_find_encoder>(ffmpeg(), __func__, id);
}

void avcodec_flush_buffers(AVCodecContext* avctx)
{
    CallInto<avcodec_flush_buffers>(ffmpeg(), __func__, avctx);
}

void avcodec_free_context(AVCodecContext** avctx)
{
    CallInto<avcodec_free_context>(ffmpeg(), __func__, avctx);
}

int avcodec_open2(AVCodecContext* avctx, const AVCodec* codec, AVDictionary** options)
{
    return CallInto<avcodec_open2>(ffmpeg(), __func__, avctx, codec, options);
}

int avcodec_parameters_from_context(AVCodecParameters* par, const AVCodecContext* codec)
{
    return CallInto<avcodec_parameters_from_context>(ffmpeg(), __func__, par, codec);
}

int avcodec_parameters_to_context(AVCodecContext* codec, const AVCodecParameters* par)
{
    return CallInto<avcodec_parameters_to_context>(ffmpeg(), __func__, codec, par);
}

int avcodec_receive_frame(AVCodecContext* avctx, AVFrame* frame)
{
    return CallInto<avcodec_receive_frame>(ffmpeg(), __func__, avctx, frame);
}

int avcodec_receive_packet(AVCodecContext* avctx, AVPacket* avpkt)
{
    return CallInto<avcodec_receive_packet>(ffmpeg(), __func__, avctx, avpkt);
}

int avcodec_send_frame(AVCodecContext* avctx, const AVFrame* frame)
{
    return CallInto<avcodec_send_frame>(ffmpeg(), __func__, avctx, frame);
}

int avcodec_send_packet(AVCodecContext* avctx, const AVPacket* avpkt)
{
    return CallInto<avcodec_send_packet>(ffmpeg(), __func__, avctx, avpkt);
}

AVFormatContext* avformat_alloc_context(void)
{
    return CallInto<avformat_alloc_context>(ffmpeg(), __func__);
}

int avformat_alloc_output_context2(
    AVFormatContext** ctx, const AVOutputFormat* oformat, const char* format_name, const char* filename)
{
    return CallInto<avformat_alloc_output_context2>(ffmpeg(), __func__, ctx, oformat, format_name, filename);
}

void avformat_close_input(AVFormatContext** s)
{
    CallInto<avformat_close_input>(ffmpeg(), __func__, s);
}

int avformat_find_stream_info(AVFormatContext* ic, AVDictionary** options)
{
    return CallInto<avformat_find_stream_info>(ffmpeg(), __func__, ic, options);
}

void avformat_free_context(AVFormatContext* s)
{
    CallInto<avformat_free_context>(ffmpeg(), __func__, s);
}

AVStream* avformat_new_stream(AVFormatContext* s, const AVCodec* c)
{
    return CallInto<avformat_new_stream>(ffmpeg(), __func__, s, c);
}

int avformat_open_input(
    AVFormatContext** ps, const char* url, const AVInputFormat* fmt, AVDictionary** options)
{
    return CallInto<avformat_open_input>(ffmpeg(), __func__, ps, url, fmt, options);
}

int avformat_write_header(AVFormatContext* s, AVDictionary** options)
{
    return CallInto<avformat_write_header>(ffmpeg(), __func__, s, options);
}

int avio_closep(AVIOContext** s)
{
    return CallInto<avio_closep>(ffmpeg(), __func__, s);
}

int avio_open(AVIOContext** s, const char* url, int flags)
{
    return CallInto<avio_open>(ffmpeg(), __func__, s, url, flags);
}

int swr_alloc_set_opts2(struct SwrContext** ps, AVChannelLayout* out_ch_layout,
    enum AVSampleFormat out_sample_fmt, int out_sample_rate, AVChannelLayout* in_ch_layout,
    enum AVSampleFormat in_sample_fmt, int in_sample_rate, int log_offset, void* log_ctx)
{
    // All nine arguments pass on unchanged in FFmpeg's order: the output layout, format and rate
    // before the input's, then the log offset and context.
    return CallInto<swr_alloc_set_opts2>(ffmpeg(), __func__, ps, out_ch_layout, out_sample_fmt,
        out_sample_rate, in_ch_layout, in_sample_fmt, in_sample_rate, log_offset, log_ctx);
}

int swr_convert(struct SwrContext* s, uint8_t** out, int out_count, const uint8_t** in, int in_count)
{
    return CallInto<swr_convert>(ffmpeg(), __func__, s, out, out_count, in, in_count);
}

void swr_free(struct SwrContext** s)
{
    CallInto<swr_free>(ffmpeg(), __func__, s);
}

int swr_get_out_samples(struct SwrContext* s, int in_samples)
{
    return CallInto<swr_get_out_samples>(ffmpeg(), __func__, s, in_samples);
}

int swr_init(struct SwrContext* s)
{
    return CallInto<swr_init>(ffmpeg(), __func__, s);
}

} // extern "C"
