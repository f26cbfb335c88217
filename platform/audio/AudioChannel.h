#pragma once

#include "platform/audio/EncoderOutput.h"
#include "platform/audio/PcmSource.h"

#include <QtGlobal>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

struct SwrContext;
class AudioChannel;

// An encoder started on a channel. It takes the channel's audio while it runs and is not paused;
// audio written to it directly goes in even while it is paused.
struct ChannelEncoder {
    quint32 handle = 0;
    std::unique_ptr<EncoderOutput> output; // guarded by mutex
    int sampleRate = 0;
    int channels = 0;
    int bytesPerSample = 2;
    bool autoFree = false;
    std::atomic<bool> paused{false};
    std::mutex mutex;
    std::weak_ptr<AudioChannel> channel; // changed under the engine's lock and the channel's

    // False once the output has stopped taking audio.
    bool write(const char* data, qint64 bytes);
    bool running();
};

// One stream of the engine: a source of PCM, the encoders fed from it, and, for a stream that
// plays, the buffer the sound device takes its audio from.
class AudioChannel {
public:
    enum class PlayState { Stopped, Playing, Paused };

    AudioChannel(quint32 handle, std::unique_ptr<PcmSource> source, bool decodeOnly, bool autoFree);
    ~AudioChannel();

    AudioChannel(const AudioChannel&) = delete;
    AudioChannel& operator=(const AudioChannel&) = delete;

    quint32 handle() const { return m_handle; }
    bool decodeOnly() const { return m_decodeOnly; }
    bool autoFree() const { return m_autoFree; }
    int sampleRate() const { return m_rate; }
    int channelCount() const { return m_channels; }
    int bytesPerSample() const { return m_sampleBytes; }
    qint64 blockAlign() const { return static_cast<qint64>(m_channels) * m_sampleBytes; }

    // Guards the source, the encoder list and the play position; never held by the sound device.
    std::mutex& mutex() { return m_mutex; }
    PcmSource& source() { return *m_source; }
    std::vector<std::shared_ptr<ChannelEncoder>>& encoders() { return m_encoders; }

    // Decoding side, under mutex(): reads frames and hands them to every running, unpaused encoder.
    qint64 readAndFeed(void* out, qint64 frames);
    void feedEncoders(const void* samples, qint64 frames);

    // Playing side.
    PlayState playState() const { return m_state.load(); }
    void setPlayState(PlayState state) { m_state.store(state); }
    // Empties the buffer and starts counting the played position from the source's position; under mutex().
    void restartPlayback();
    // Decodes into the buffer until it holds targetFrames device frames or the source ends; under mutex().
    void refill(int deviceRate, qint64 targetFrames);
    // Adds up to frames buffered device frames into acc (stereo), scaled by gain / 10000.
    qint64 mixInto(qint32* acc, qint64 frames, int gain);
    // The source has ended and the device has taken everything.
    bool drained();
    bool starved();
    // The frame being heard: where playback started plus what the device has taken; under mutex().
    qint64 playedPosition(int deviceRate);
    quint32 lastLevel() const { return m_level.load(); }

private:
    bool convertForDevice(const qint16* samples, qint64 frames, int deviceRate, std::vector<qint16>& out);

    const quint32 m_handle;
    std::unique_ptr<PcmSource> m_source;
    const bool m_decodeOnly;
    const bool m_autoFree;
    const int m_rate;
    const int m_channels;
    const int m_sampleBytes;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<ChannelEncoder>> m_encoders;

    std::atomic<PlayState> m_state{PlayState::Stopped};
    std::mutex m_bufferMutex;
    std::vector<qint16> m_buffer; // stereo device frames, a ring
    size_t m_bufferRead = 0;      // in frames
    size_t m_bufferFill = 0;      // in frames
    bool m_sourceEnded = false;
    qint64 m_playStart = 0;
    qint64 m_playedDeviceFrames = 0;
    std::atomic<quint32> m_level{0};
    SwrContext* m_toDevice = nullptr;
    int m_toDeviceRate = 0;
    std::vector<qint16> m_decodeBuffer;
    std::vector<qint16> m_deviceBuffer;
};
