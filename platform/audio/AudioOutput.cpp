/*
 * Mixes the playing channels into one stereo 16-bit stream at a fixed rate and hands it to an SDL
 * device. When no device is opened, a clock thread pulls the same amount of audio in real time and
 * drops it. open sets the rate and output, then starts a refill thread that, each update period,
 * tops up every channel's buffer and retires channels that have played out, calling the end
 * handler for them. The device callback, the clock and the refill thread share the playing list
 * under m_listMutex. m_threadMutex and m_wake only wake the threads and tell them to stop.
 */
#include "platform/audio/AudioOutput.h"

#include "platform/audio/AudioChannel.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>

namespace {

// At 44100 Hz, 1024 frames is about 23 ms of audio per device callback.
constexpr int kDeviceFrames = 1024;
// With refilling switched off the thread still wakes now and then to notice channels that ended.
constexpr int kIdleWakeMs = 50;

void deviceCallback(void* user, Uint8* stream, int bytes)
{
    // The device is opened stereo 16-bit, so a frame is 4 bytes: a 4096-byte request is 1024
    // frames.
    static_cast<AudioOutput*>(user)->mix(reinterpret_cast<qint16*>(stream), bytes / 4);
}

} // namespace

std::unique_ptr<AudioOutput> AudioOutput::open(int device, int rate)
{
    std::unique_ptr<AudioOutput> output(new AudioOutput);
    output->m_rate = rate > 0 ? rate : 44100;
    // SDL would otherwise take SIGINT and SIGTERM for an event queue nobody reads, and the program
    // could no longer be ended by them; the program handles both itself.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Device 0, or an audio subsystem that fails to start, leaves m_device at 0, which selects the
    // silent clock below.
    if (device != 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        // The null name is kept for device -1 and asks SDL for its default device.
        const char* name = nullptr;
        if (device > 0) {
            // Devices count from 1 here and from 0 in SDL, so n may equal the count. A number
            // beyond it gives null rather than falling back to silence.
            if (device > SDL_GetNumAudioDevices(0)) {
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
                return nullptr;
            }
            name = SDL_GetAudioDeviceName(device - 1, 0);
        }
        SDL_AudioSpec wanted{};
        wanted.freq = output->m_rate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 2;
        wanted.samples = kDeviceFrames;
        wanted.callback = deviceCallback;
        wanted.userdata = output.get();
        SDL_AudioSpec obtained{};
        // SDL converts to whatever the device wants; the mix is always stereo 16-bit at our rate.
        output->m_device = SDL_OpenAudioDevice(name, 0, &wanted, &obtained, 0);
        // A device that will not open, unlike a missing number, falls through to the silent clock.
        if (output->m_device == 0)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Both threads get the raw pointer; it stays valid because the destructor joins them first.
    if (output->m_device != 0)
        SDL_PauseAudioDevice(output->m_device, 0);
    else
        output->m_clockThread = std::thread([raw = output.get()] { raw->silentClockLoop(); });
    output->m_refillThread = std::thread([raw = output.get()] { raw->refillLoop(); });
    return output;
}

AudioOutput::~AudioOutput()
{
    {
        // m_stopping is set under the same mutex the waits use, so a thread between its predicate
        // check and its wait cannot miss the notify.
        const std::lock_guard lock(m_threadMutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_refillThread.joinable())
        m_refillThread.join();
    if (m_clockThread.joinable())
        m_clockThread.join();
    if (m_device != 0) {
        SDL_CloseAudioDevice(m_device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    const std::lock_guard lock(m_listMutex);
    m_playing.clear();
}

void AudioOutput::setEndHandler(std::function<void(const std::shared_ptr<AudioChannel>&)> handler)
{
    const std::lock_guard lock(m_listMutex);
    m_endHandler = std::move(handler);
}

void AudioOutput::add(const std::shared_ptr<AudioChannel>& channel)
{
    const std::lock_guard lock(m_listMutex);
    // A channel already in the list is not added again, so it is never mixed twice.
    if (std::find(m_playing.begin(), m_playing.end(), channel) == m_playing.end())
        m_playing.push_back(channel);
}

void AudioOutput::remove(const AudioChannel* channel)
{
    const std::lock_guard lock(m_listMutex);
    m_playing.erase(std::remove_if(m_playing.begin(), m_playing.end(),
                                   [channel](const auto& playing) { return playing.get() == channel; }),
                    m_playing.end());
}

void AudioOutput::mix(qint16* out, int frames)
{
    const std::lock_guard lock(m_listMutex);
    // Sums are kept in 32 bits so loud channels add without wrapping. For example, two samples of
    // 30000 sum to 60000, which is clamped to 32767 below.
    m_mixBuffer.assign(static_cast<size_t>(frames) * 2, 0);
    const int volume = m_volume.load();
    for (const auto& channel : m_playing) {
        // Paused and stopped channels stay listed but add nothing to the mix.
        if (channel->playState() == AudioChannel::PlayState::Playing)
            channel->mixInto(m_mixBuffer.data(), frames, volume);
    }
    for (size_t i = 0; i < m_mixBuffer.size(); ++i)
        out[i] = static_cast<qint16>(std::clamp<qint32>(m_mixBuffer[i], -32768, 32767));
}

void AudioOutput::refillLoop()
{
    while (true) {
        // The period is read once per pass, so a change applies after the current wait. A period
        // of 0 waits kIdleWakeMs and skips refilling.
        const int period = m_updatePeriod.load();
        {
            std::unique_lock lock(m_threadMutex);
            m_wake.wait_for(lock, std::chrono::milliseconds(period > 0 ? period : kIdleWakeMs),
                            [this] { return m_stopping; });
            if (m_stopping)
                return;
        }
        std::vector<std::shared_ptr<AudioChannel>> playing;
        std::function<void(const std::shared_ptr<AudioChannel>&)> onEnd;
        {
            const std::lock_guard lock(m_listMutex);
            // Copies let refills and the end handler run without m_listMutex, so the device
            // callback can still mix. remove, called below, takes that lock itself.
            playing = m_playing;
            onEnd = m_endHandler;
        }
        for (const auto& channel : playing) {
            if (channel->playState() == AudioChannel::PlayState::Stopped)
                continue;
            if (period > 0) {
                const std::lock_guard lock(channel->mutex());
                // Fills toward bufferFrames, kBufferMs at the output rate: 22050 frames at 44100
                // Hz.
                channel->refill(m_rate, bufferFrames());
            }
            // Only a drained channel that is playing ends; a paused one keeps its place. It leaves
            // the list before it turns Stopped and before the handler sees it.
            if (channel->playState() == AudioChannel::PlayState::Playing && channel->drained()) {
                remove(channel.get());
                channel->setPlayState(AudioChannel::PlayState::Stopped);
                if (onEnd)
                    onEnd(channel);
            }
        }
    }
}

void AudioOutput::silentClockLoop()
{
    using Clock = std::chrono::steady_clock;
    std::vector<qint16> scratch;
    auto last = Clock::now();
    double owed = 0;
    while (true) {
        {
            std::unique_lock lock(m_threadMutex);
            m_wake.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_stopping; });
            if (m_stopping)
                return;
        }
        const auto now = Clock::now();
        // The fraction of a frame is carried to the next pass. For example, 10.5 ms at 44100 Hz
        // owes 463.05 frames: 463 are mixed and 0.05 is carried.
        owed += std::chrono::duration<double>(now - last).count() * m_rate;
        last = now;
        const int frames = static_cast<int>(owed);
        if (frames <= 0)
            continue;
        owed -= frames;
        scratch.resize(static_cast<size_t>(frames) * 2);
        // The mix is thrown away; pulling it moves channels on at real-time pace so they drain and
        // end as they would on a device.
        mix(scratch.data(), frames);
    }
}
