#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class AudioChannel;

// The sound device the playing channels are mixed into: SDL's, or, when there is no device, a
// silent clock that takes the audio at the same pace, so that playback still moves and ends.
class AudioOutput {
public:
    static constexpr int kBufferMs = 500;

    // device: -1 the default device, 0 no sound, n the n-th device. Null when device n is missing.
    static std::unique_ptr<AudioOutput> open(int device, int rate);
    ~AudioOutput();

    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    int rate() const { return m_rate; }
    bool silent() const { return m_device == 0; }
    qint64 bufferFrames() const { return static_cast<qint64>(m_rate) * kBufferMs / 1000; }

    void add(const std::shared_ptr<AudioChannel>& channel);
    void remove(const AudioChannel* channel);
    // Milliseconds between buffer refills; 0 stops refilling, so playing channels run dry.
    void setUpdatePeriod(int ms) { m_updatePeriod.store(ms); }
    void setVolume(int volume) { m_volume.store(volume); }
    // Called on the refill thread for a channel whose audio has all been played.
    void setEndHandler(std::function<void(const std::shared_ptr<AudioChannel>&)> handler);

    // Mixes the next frames of every playing channel (stereo 16-bit); the device's callback.
    void mix(qint16* out, int frames);

private:
    AudioOutput() = default;
    void refillLoop();
    void silentClockLoop();

    int m_rate = 44100;
    quint32 m_device = 0; // SDL's device id; 0 for the silent clock
    std::atomic<int> m_updatePeriod{100};
    std::atomic<int> m_volume{10000};
    std::mutex m_listMutex;
    std::vector<std::shared_ptr<AudioChannel>> m_playing;
    std::vector<qint32> m_mixBuffer;
    std::function<void(const std::shared_ptr<AudioChannel>&)> m_endHandler;

    std::mutex m_threadMutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_refillThread;
    std::thread m_clockThread;
};
