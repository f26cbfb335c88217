#include "platform/audio/AudioChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Audio held in memory, for driving a channel without a file or a device.
class MemorySource : public PcmSource {
public:
    MemorySource(int rate, int channels, std::vector<qint16> samples)
        : m_rate(rate), m_channels(channels), m_samples(std::move(samples))
    {
    }
    int sampleRate() const override { return m_rate; }
    int channels() const override { return m_channels; }
    qint64 length() const override { return static_cast<qint64>(m_samples.size()) / m_channels; }
    qint64 position() const override { return m_position; }
    bool atEnd() override { return m_position >= length(); }
    bool seek(qint64 frame) override
    {
        if (frame < 0 || frame > length())
            return false;
        m_position = frame;
        return true;
    }
    qint64 read(void* out, qint64 maxFrames) override
    {
        const qint64 take = std::min(maxFrames, length() - m_position);
        std::memcpy(out, m_samples.data() + m_position * m_channels, static_cast<size_t>(take * m_channels) * 2);
        m_position += take;
        return take;
    }

private:
    int m_rate;
    int m_channels;
    std::vector<qint16> m_samples;
    qint64 m_position = 0;
};

// What the sound device takes from a playing channel: stereo at the device's rate, scaled by the
// stream volume; the position heard follows what it took, counted in the source's own samples.
TEST(PlayingChannel, DeviceGetsStereoAtItsRateScaledByVolume)
{
    AudioChannel channel(1, std::make_unique<MemorySource>(22050, 1, std::vector<qint16>(22050, 10000)), false, false);
    const std::lock_guard lock(channel.mutex());
    channel.restartPlayback();
    channel.refill(44100, 22050);

    std::vector<qint32> mixed(2 * 4000, 0);
    ASSERT_EQ(channel.mixInto(mixed.data(), 4000, 5019), 4000);
    // Past the resampler's first few frames the constant comes through, halved by the volume.
    for (int i = 100; i < 4000; ++i) {
        ASSERT_NEAR(mixed[2 * i], 5019, 2) << i;
        ASSERT_EQ(mixed[2 * i + 1], mixed[2 * i]) << "mono reaches both sides";
    }
    EXPECT_EQ(channel.playedPosition(44100), 2000);
    EXPECT_EQ(channel.lastLevel() & 0xFFFF, channel.lastLevel() >> 16);
    EXPECT_NEAR(static_cast<int>(channel.lastLevel() & 0xFFFF), 10000, 2);
    EXPECT_FALSE(channel.drained());
}

TEST(PlayingChannel, DrainsOnlyOnceTheSourceHasEndedAndEverythingIsTaken)
{
    std::vector<qint16> samples(2 * 1000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<qint16>(i);
    AudioChannel channel(2, std::make_unique<MemorySource>(44100, 2, samples), false, false);
    const std::lock_guard lock(channel.mutex());
    channel.restartPlayback();
    channel.refill(44100, 22050);
    EXPECT_FALSE(channel.drained());
    EXPECT_FALSE(channel.starved());

    std::vector<qint32> mixed(2 * 1500, 0);
    EXPECT_EQ(channel.mixInto(mixed.data(), 1500, 10000), 1000);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), mixed.begin())) << "full volume passes samples unchanged";
    EXPECT_TRUE(channel.drained());
    EXPECT_EQ(channel.playedPosition(44100), 1000);
}

} // namespace
