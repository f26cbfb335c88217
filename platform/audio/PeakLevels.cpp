#include "platform/audio/PeakLevels.h"

#include <cstdlib>

// The inner loop walks fixed lanes of contiguous samples so that the compiler turns it into vector code.
quint32 peakLevels(const qint16* samples, qint64 count, int channels)
{
    constexpr int kLanes = 16; // even: a lane keeps its side
    int lanes[kLanes] = {};
    qint64 i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        for (int k = 0; k < kLanes; ++k)
            lanes[k] = std::max(lanes[k], std::abs(static_cast<int>(samples[i + k])));
    }
    for (int k = 0; i < count; ++i, ++k)
        lanes[k] = std::max(lanes[k], std::abs(static_cast<int>(samples[i])));
    int left = 0;
    int right = 0;
    for (int k = 0; k < kLanes; k += 2) {
        left = std::max(left, lanes[k]);
        right = std::max(right, lanes[k + 1]);
    }
    if (channels == 1)
        right = left = std::max(left, right);
    else if (channels % 2 != 0) {
        // Three or five channels put one channel on alternating lanes: count it the slow way.
        left = 0;
        right = 0;
        for (qint64 s = 0; s < count; ++s) {
            int& side = (s % channels) % 2 == 0 ? left : right;
            side = std::max(side, std::abs(static_cast<int>(samples[s])));
        }
    }
    return static_cast<quint32>(left) | (static_cast<quint32>(right) << 16);
}
