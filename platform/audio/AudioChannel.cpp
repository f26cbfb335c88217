/*
 * Holds one engine stream with two sides. The decoding side reads PCM from the source and copies
 * it to each unpaused encoder in the source's own format. The playing side converts that PCM to
 * the device rate and to stereo, then keeps it in a ring guarded by a separate buffer mutex, which
 * the device drains through mixInto. refill decodes and converts outside that lock and takes it
 * only to size and copy, so the device waits only for short copies. The played position turns
 * device frames taken back into source frames.
 */
#include "platform/audio/AudioChannel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace {

// Frames decoded at a time while filling a playing stream's buffer.
constexpr qint64 kRefillFrames = 4096;

} // namespace

bool ChannelEncoder::write(const char* data, qint64 bytes)
{
    const std::lock_guard lock(mutex);
    // Locked so the output cannot be replaced mid-write; false when there is no output or it
    // refused the bytes.
    return output && output->write(data, bytes);
}

bool ChannelEncoder::running()
{
    const std::lock_guard lock(mutex);
    return output && output->isRunning();
}

AudioChannel::AudioChannel(quint32 handle, std::unique_ptr<PcmSource> source, bool decodeOnly, bool autoFree)
    : m_handle(handle),
      m_source(std::move(source)),
      m_decodeOnly(decodeOnly),
      m_autoFree(autoFree),
      m_rate(m_source->sampleRate()),
      m_channels(m_source->channels()),
      m_sampleBytes(m_source->bytesPerSample())
{
}

AudioChannel::~AudioChannel()
{
    swr_free(&m_toDevice);
}

qint64 AudioChannel::readAndFeed(void* out, qint64 frames)
{
    const qint64 done = m_source->read(out, frames);
    if (done > 0)
        feedEncoders(out, done);
    return done;
}

void AudioChannel::feedEncoders(const void* samples, qint64 frames)
{
    const auto* bytes = static_cast<const char*>(samples);
    for (const auto& encoder : m_encoders) {
        if (!encoder->paused.load())
            encoder->write(bytes, frames * blockAlign());
    }
}

void AudioChannel::restartPlayback()
{
    const std::lock_guard lock(m_bufferMutex);
    m_bufferRead = 0;
    m_bufferFill = 0;
    m_sourceEnded = false;
    // Counting restarts from the source's current position. Freeing the resampler drops any tail
    // it still buffers from before.
    m_playStart = m_source->position();
    m_playedDeviceFrames = 0;
    m_level.store(0);
    swr_free(&m_toDevice);
}

bool AudioChannel::convertForDevice(const qint16* samples, qint64 frames, int deviceRate, std::vector<qint16>& out)
{
    // Mono plays at full level on both sides, never at the lower level a stereo mix would give it.
    const bool mono = m_channels == 1;
    const int outChannels = mono ? 1 : 2;
    // Same rate and at most two channels: the samples are copied as they are, and mono is widened
    // below.
    if (m_rate == deviceRate && m_channels <= 2) {
        out.assign(samples, samples + frames * m_channels);
    } else {
        // The resampler is rebuilt only when the device rate changes, because the source rate and
        // channel count are fixed for the channel.
        if (!m_toDevice || m_toDeviceRate != deviceRate) {
            swr_free(&m_toDevice);
            AVChannelLayout in{};
            AVChannelLayout target{};
            av_channel_layout_default(&in, m_channels);
            av_channel_layout_default(&target, outChannels);
            const int made = swr_alloc_set_opts2(&m_toDevice, &target, AV_SAMPLE_FMT_S16, deviceRate, &in,
                                                 AV_SAMPLE_FMT_S16, m_rate, 0, nullptr);
            av_channel_layout_uninit(&in);
            if (made < 0 || swr_init(m_toDevice) < 0) {
                swr_free(&m_toDevice);
                return false;
            }
            m_toDeviceRate = deviceRate;
        }
        // An upper bound on output frames that includes what the resampler holds back.
        const int capacity = swr_get_out_samples(m_toDevice, static_cast<int>(frames));
        if (capacity <= 0)
            return false;
        out.resize(static_cast<size_t>(capacity) * outChannels);
        auto* target = reinterpret_cast<uint8_t*>(out.data());
        const auto* input = reinterpret_cast<const uint8_t*>(samples);
        const int converted = swr_convert(m_toDevice, &target, capacity, &input, static_cast<int>(frames));
        if (converted < 0)
            return false;
        out.resize(static_cast<size_t>(converted) * outChannels);
    }
    // Widens in place from the end, so each mono sample is read before its slot is overwritten:
    // [a,b] becomes [a,a,b,b], with b written first.
    if (mono) {
        const size_t count = out.size();
        out.resize(count * 2);
        for (size_t i = count; i-- > 0;)
            out[2 * i] = out[2 * i + 1] = out[i];
    }
    return true;
}

void AudioChannel::refill(int deviceRate, qint64 targetFrames)
{
    {
        const std::lock_guard lock(m_bufferMutex);
        // The ring holds targetFrames stereo frames, which is two samples each.
        if (m_buffer.size() != static_cast<size_t>(targetFrames) * 2) {
            // The buffer is sized once, before anything is in it.
            m_buffer.assign(static_cast<size_t>(targetFrames) * 2, 0);
            m_bufferRead = 0;
            m_bufferFill = 0;
        }
    }
    while (true) {
        size_t room = 0;
        {
            const std::lock_guard lock(m_bufferMutex);
            if (m_sourceEnded)
                return;
            room = static_cast<size_t>(targetFrames) - m_bufferFill;
        }
        // Resampling may give a few frames more than it takes; keep a margin for them.
        const qint64 want = std::min<qint64>(kRefillFrames, static_cast<qint64>(room) * m_rate / deviceRate - 16);
        if (want <= 0)
            return;
        m_decodeBuffer.resize(static_cast<size_t>(want * m_channels));
        const qint64 got = readAndFeed(m_decodeBuffer.data(), want);
        // When conversion fails, those frames still reached the encoders but never enter the ring.
        if (got > 0 && !convertForDevice(m_decodeBuffer.data(), got, deviceRate, m_deviceBuffer))
            m_deviceBuffer.clear();
        const std::lock_guard lock(m_bufferMutex);
        // Output beyond the free room is dropped rather than overwriting unplayed frames.
        const size_t frames = std::min(m_deviceBuffer.size() / 2, static_cast<size_t>(targetFrames) - m_bufferFill);
        const size_t capacity = m_buffer.size() / 2;
        for (size_t i = 0; got > 0 && i < frames; ++i) {
            const size_t at = (m_bufferRead + m_bufferFill + i) % capacity;
            m_buffer[2 * at] = m_deviceBuffer[2 * i];
            m_buffer[2 * at + 1] = m_deviceBuffer[2 * i + 1];
        }
        if (got > 0)
            m_bufferFill += frames;
        // A short read marks the end. The next pass returns, and drained and starved both read
        // this flag.
        if (got < want)
            m_sourceEnded = true;
    }
}

qint64 AudioChannel::mixInto(qint32* acc, qint64 frames, int gain)
{
    const std::lock_guard lock(m_bufferMutex);
    const size_t capacity = m_buffer.size() / 2;
    const size_t take = std::min(static_cast<size_t>(frames), m_bufferFill);
    int peakLeft = 0;
    int peakRight = 0;
    for (size_t i = 0; i < take; ++i) {
        const size_t at = (m_bufferRead + i) % capacity;
        const int left = m_buffer[2 * at];
        const int right = m_buffer[2 * at + 1];
        peakLeft = std::max(peakLeft, std::abs(left));
        peakRight = std::max(peakRight, std::abs(right));
        // A gain of 10000 is unity; for example, a sample of 20000 at gain 5000 adds 10000. The
        // 32-bit sums let several channels add up without wrapping.
        acc[2 * i] += left * gain / 10000;
        acc[2 * i + 1] += right * gain / 10000;
    }
    if (take > 0) {
        m_bufferRead = (m_bufferRead + take) % capacity;
        m_bufferFill -= take;
        m_playedDeviceFrames += static_cast<qint64>(take);
        // Left peak in the low 16 bits, right in the high 16; even abs(-32768) fits.
        m_level.store(static_cast<quint32>(peakLeft) | (static_cast<quint32>(peakRight) << 16));
    }
    return static_cast<qint64>(take);
}

bool AudioChannel::drained()
{
    const std::lock_guard lock(m_bufferMutex);
    return m_sourceEnded && m_bufferFill == 0;
}

bool AudioChannel::starved()
{
    const std::lock_guard lock(m_bufferMutex);
    // Empty but not ended: more is still expected, unlike drained.
    return !m_sourceEnded && m_bufferFill == 0;
}

qint64 AudioChannel::playedPosition(int deviceRate)
{
    const std::lock_guard lock(m_bufferMutex);
    // For example, 48000 device frames at a device rate of 48000 and a source rate of 44100 give
    // 44100 source frames past the start, capped at the source's length.
    const qint64 played = deviceRate > 0 ? m_playedDeviceFrames * m_rate / deviceRate : 0;
    return std::min(m_playStart + played, m_source->length());
}
