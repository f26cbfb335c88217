#include "platform/audio/LevelScan.h"

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/PeakLevels.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// A part shorter than this is not worth a decoder of its own: opening and seeking cost a few
// milliseconds, decoding this much audio a hundred or more.
constexpr qint64 kMinPartSeconds = 30;

} // namespace

struct LevelScan::Part {
    qint64 firstReading = 0;
    qint64 readings = -1; // planned; the last part reads to the end of the audio
    std::unique_ptr<AudioDecoder> decoder;
    std::vector<quint32> levels; // readings waiting for the parts before to be handed over
    Outcome outcome = Outcome::Failed;
    std::thread thread;
};

std::unique_ptr<LevelScan> LevelScan::open(const QString& path)
{
    std::unique_ptr<LevelScan> scan(new LevelScan);
    scan->m_path = path;
    // One thread per decoder: the parts, not the frames, run side by side (frame threads inside the
    // parts cost a third more processor time and gave nothing).
    scan->m_decoder = AudioDecoder::open(path, nullptr, false, false);
    if (!scan->m_decoder)
        return nullptr;
    // A file cut off is scanned as long as the audio it holds, as the engine opens it.
    scan->m_decoder->findAudioEnd();
    scan->m_length = std::max<qint64>(0, scan->m_decoder->length());
    scan->m_readingFrames = levelReadingFrames(scan->m_decoder->sampleRate());
    return scan;
}

LevelScan::~LevelScan() = default;

int LevelScan::sampleRate() const
{
    return m_decoder->sampleRate();
}

int LevelScan::channels() const
{
    return m_decoder->channels();
}

int LevelScan::maxParts() const
{
    if (!m_decoder->placedByTimestamps())
        return 1;
    const qint64 readings = (m_length + m_readingFrames - 1) / m_readingFrames;
    return static_cast<int>(std::clamp<qint64>(readings, 1, 1024));
}

int LevelScan::partsFor(int threads) const
{
    const qint64 longEnough = m_length / (kMinPartSeconds * sampleRate());
    return static_cast<int>(std::clamp<qint64>(std::min<qint64>(threads, longEnough), 1, maxParts()));
}

// Reads count readings (all to the end of the audio when count is negative).
LevelScan::Outcome LevelScan::readLevels(AudioDecoder& decoder, qint64 count,
    const std::function<bool()>& stop, const std::function<void(quint32)>& take)
{
    const int channels = decoder.channels();
    std::vector<qint16> block(static_cast<size_t>(m_readingFrames * channels));
    for (qint64 done = 0; count < 0 || done < count; ++done) {
        if (stop())
            return Outcome::Stopped;
        const qint64 got = decoder.read(block.data(), m_readingFrames);
        if (got > 0)
            take(peakLevels(block.data(), got * channels, channels));
        if (got < m_readingFrames)
            return Outcome::Ended;
    }
    return Outcome::Whole;
}

// A later part: its own decoder, sought to its first reading; its readings wait in the part.
void LevelScan::readPart(Part& part, const std::function<bool()>& stop)
{
    try {
        part.decoder = AudioDecoder::open(m_path, nullptr, false, false);
        const AudioDecoder* first = m_decoder.get();
        // The file must still be the one the first part reads, and the seek must land by timestamps:
        // where it cannot, the part before reads on.
        if (!part.decoder || part.decoder->sampleRate() != first->sampleRate()
            || part.decoder->channels() != first->channels() || part.decoder->length() != m_length
            || !part.decoder->placedByTimestamps())
            return;
        part.decoder->setSeekFromStart(false);
        if (!part.decoder->seek(part.firstReading * m_readingFrames))
            return;
        if (part.readings > 0)
            part.levels.reserve(static_cast<size_t>(part.readings));
        // A part whose readings are no longer wanted stops like a stopped scan.
        const auto stopPart = [this, &stop] { return m_abandon.load(std::memory_order_relaxed) || stop(); };
        part.outcome = readLevels(
            *part.decoder, part.readings, stopPart, [&part](quint32 level) { part.levels.push_back(level); });
    } catch (const std::bad_alloc&) {
        // The rest is read by the part before, as if the file could not be parted here.
        part.outcome = Outcome::Failed;
    }
}

bool LevelScan::run(
    int parts, const std::function<bool()>& stop, const std::function<void(quint32 level)>& take)
{
    parts = std::clamp(parts, 1, maxParts());
    m_partsRead = 1;
    if (parts == 1)
        return readLevels(*m_decoder, -1, stop, take) == Outcome::Ended;

    const qint64 readings = (m_length + m_readingFrames - 1) / m_readingFrames;
    std::vector<Part> plan(static_cast<size_t>(parts));
    for (int k = 0; k < parts; ++k) {
        plan[size_t(k)].firstReading = readings * k / parts;
        if (k > 0)
            plan[size_t(k - 1)].readings = plan[size_t(k)].firstReading - plan[size_t(k - 1)].firstReading;
    }
    // Whatever way this function is left, no part is still running on its own thread.
    struct Joiner {
        std::vector<Part>& plan;
        std::atomic<bool>& abandon;
        ~Joiner()
        {
            abandon = true;
            for (Part& part : plan) {
                if (part.thread.joinable())
                    part.thread.join();
            }
        }
    } joiner { plan, m_abandon };
    m_abandon = false;
    for (size_t k = 1; k < plan.size(); ++k) {
        try {
            plan[k].thread = std::thread([this, &part = plan[k], &stop] { readPart(part, stop); });
        } catch (const std::system_error&) {
            break; // no more threads: the parts without one fail, and the parts before read on
        }
    }

    Outcome outcome = readLevels(*m_decoder, plan[0].readings, stop, take);
    AudioDecoder* previous = m_decoder.get();
    for (size_t k = 1; k < plan.size() && outcome == Outcome::Whole; ++k) {
        Part& part = plan[k];
        if (part.thread.joinable())
            part.thread.join();
        const bool last = k + 1 == plan.size();
        if (part.outcome == Outcome::Stopped)
            return false;
        const bool read = part.outcome == Outcome::Whole || (last && part.outcome == Outcome::Ended);
        if (read && previous->keptToTimestamps() && part.decoder->keptToTimestamps()) {
            for (const quint32 level : part.levels)
                take(level);
            std::vector<quint32>().swap(part.levels);
            outcome = part.outcome;
            previous = part.decoder.get();
            ++m_partsRead;
            continue;
        }
        // The part does not continue one decode from the start (a header that promised more audio
        // than there is, a seek that failed, damage that moved the audio off its timestamps, no
        // memory): the decoder of the part before, which ended exactly where this part begins, reads
        // on to the end as that decode would.
        m_abandon = true;
        return readLevels(*previous, -1, stop, take) == Outcome::Ended;
    }
    return outcome == Outcome::Ended;
}
