#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class AudioDecoder;

// Reads a file's audio once from start to end in level readings of readingFrames() frames (the
// last one shorter) and hands over each reading's peaks as peakLevels packs them: the readings a
// decoding channel gives when its levels are read to the end, without the channel's per-reading
// locking. A long source placed by exact timestamps is read in parts on several threads, each part
// by a decoder of its own from a reading boundary on, so that no frame is handed between threads;
// the readings still arrive in order and are those of one decode from the start. Any other source
// is read by one decoder, and so is the rest of the audio from a part that could not give its whole
// range or whose audio no longer lies where its timestamps say (damage lost or added some).
class LevelScan {
public:
    static std::unique_ptr<LevelScan> open(const QString& path);
    ~LevelScan();

    LevelScan(const LevelScan&) = delete;
    LevelScan& operator=(const LevelScan&) = delete;

    int sampleRate() const;
    int channels() const;
    // In frames, as the decoder knows it when opened (for a source placed by timestamps, the length
    // its header gives, or where the audio of a file cut off before it ends).
    qint64 length() const { return m_length; }
    qint64 readingFrames() const { return m_readingFrames; }
    // The parts a scan offered this many threads runs in: one where the source cannot be parted, and
    // none so short that opening its decoder costs more than it saves.
    int partsFor(int threads) const;

    // Reads the audio once, in `parts` parts (fewer where the source allows fewer); a scan runs once.
    // take gets every reading in order, on the calling thread. stop is asked between readings, on
    // every thread the scan runs. True when the scan reached the end of the audio, false when it
    // was stopped.
    bool run(int parts, const std::function<bool()>& stop, const std::function<void(quint32 level)>& take);
    // The parts whose own decoder gave their readings; the last of them read on to the end.
    int partsRead() const { return m_partsRead; }

private:
    struct Part;
    enum class Outcome { Whole, Ended, Stopped, Failed };

    LevelScan() = default;
    int maxParts() const;
    void readPart(Part& part, const std::function<bool()>& stop);
    Outcome readLevels(AudioDecoder& decoder, qint64 count, const std::function<bool()>& stop,
        const std::function<void(quint32)>& take);

    QString m_path;
    std::unique_ptr<AudioDecoder> m_decoder; // reads the first part, from the start
    qint64 m_length = 0;
    qint64 m_readingFrames = 1;
    std::atomic<bool> m_abandon { false };
    int m_partsRead = 0;
};
