/*
 * Converts interleaved integer audio to another sample rate with libswresample and writes the
 * result to a target output. create sets up one converter with the same channel layout and sample
 * format on both sides. write cuts the input into steps of at most kFramesPerStep frames and
 * converts each one. finish flushes what the converter still holds and then finishes the target. A
 * failure sets m_failed, and after that every write is refused.
 */
#include "platform/audio/RateConvertingOutput.h"

#include <algorithm>
#include <limits>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace {

// Frames converted per call, so that the buffer for the converted audio stays small.
constexpr qint64 kFramesPerStep = 16384;

} // namespace

std::unique_ptr<RateConvertingOutput> RateConvertingOutput::create(
    std::unique_ptr<EncoderOutput> target, int inputRate, int outputRate, int channels, int bytesPerSample)
{
    if (!target || inputRate <= 0 || outputRate <= 0 || channels <= 0)
        return nullptr;
    AVSampleFormat format = AV_SAMPLE_FMT_NONE;
    // Only 2- and 4-byte samples are accepted, so packed 24-bit audio gets null.
    if (bytesPerSample == 2)
        format = AV_SAMPLE_FMT_S16;
    else if (bytesPerSample == 4)
        format = AV_SAMPLE_FMT_S32;
    else
        return nullptr;
    std::unique_ptr<RateConvertingOutput> output(new RateConvertingOutput);
    AVChannelLayout layout {};
    av_channel_layout_default(&layout, channels);
    const int made = swr_alloc_set_opts2(
        &output->m_swr, &layout, format, outputRate, &layout, format, inputRate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    // On failure, the half-built output's destructor frees m_swr; its finish returns at once
    // because no target is set yet.
    if (made < 0 || swr_init(output->m_swr) < 0)
        return nullptr;
    output->m_target = std::move(target);
    output->m_inputRate = inputRate;
    output->m_outputRate = outputRate;
    output->m_frameBytes = channels * bytesPerSample;
    return output;
}

RateConvertingOutput::~RateConvertingOutput()
{
    finish();
    swr_free(&m_swr);
}

// Converts frames (none: what the converter still holds) and writes the result to the target.
bool RateConvertingOutput::convert(const char* data, qint64 frames)
{
    // The capacity covers the frames the converter already holds plus the new ones; zero means
    // there is nothing to hand on.
    const int capacity = swr_get_out_samples(m_swr, static_cast<int>(frames));
    if (capacity < 0)
        return false;
    if (capacity == 0)
        return true;
    m_converted.resize(static_cast<size_t>(capacity) * static_cast<size_t>(m_frameBytes));
    uint8_t* out = reinterpret_cast<uint8_t*>(m_converted.data());
    const uint8_t* in = reinterpret_cast<const uint8_t*>(data);
    const int converted = swr_convert(m_swr, &out, capacity, data ? &in : nullptr, static_cast<int>(frames));
    if (converted < 0)
        return false;
    // The filter's tail would make the audio a little longer than the input at the new rate.
    m_framesIn += data ? frames : 0;
    // Rounds framesIn × outputRate / inputRate to the nearest frame. For example, 1000 frames from
    // 44100 to 48000 gives 96044100 / 88200 = 1088.
    const qint64 due = (m_framesIn * m_outputRate * 2 + m_inputRate) / (2LL * m_inputRate);
    const qint64 take = std::min<qint64>(converted, std::max<qint64>(0, due - m_framesOut));
    m_framesOut += take;
    return take == 0 || m_target->write(m_converted.data(), take * m_frameBytes);
}

bool RateConvertingOutput::write(const char* data, qint64 bytes)
{
    if (!isRunning() || m_finished)
        return false;
    // Whole frames only, as every channel hands them.
    if (bytes < 0 || bytes % m_frameBytes != 0) {
        m_failed = true;
        return false;
    }
    for (qint64 frames = bytes / m_frameBytes; frames > 0;) {
        const qint64 step = std::min(frames, kFramesPerStep);
        if (!convert(data, step)) {
            m_failed = true;
            return false;
        }
        data += step * m_frameBytes;
        frames -= step;
    }
    return true;
}

bool RateConvertingOutput::finish()
{
    // A second call only repeats the result and does not finish the target again.
    if (m_finished || !m_target)
        return !m_failed;
    m_finished = true;
    // A null input flushes the converter. The target is finished even when this step fails.
    if (!m_failed && !convert(nullptr, 0))
        m_failed = true;
    const bool finished = m_target->finish();
    return finished && !m_failed;
}
