#include "platform/audio/PeakLevels.h"

#include <cstdlib>

// The inner loop keeps the highest and the lowest sample of fixed lanes in 16 bits, so that the
// compiler turns it into plain SSE2 max and min on eight samples at a time; the magnitudes, where
// -32768 gives 32768, are taken once at the end.
quint32 peakLevels(const qint16* samples, qint64 count, int channels)
{
    constexpr int kLanes = 8; // one SSE2 register of samples; even, so a lane keeps its side
    qint16 highs[kLanes] = {};
    qint16 lows[kLanes] = {};
    qint64 i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        for (int k = 0; k < kLanes; ++k) {
            // By value: std::max's reference result would let the compiler fear aliasing.
            const qint16 sample = samples[i + k];
            highs[k] = sample > highs[k] ? sample : highs[k];
            lows[k] = sample < lows[k] ? sample : lows[k];
        }
    }
    for (int k = 0; i < count; ++i, ++k) {
        highs[k] = std::max(highs[k], samples[i]);
        lows[k] = std::min(lows[k], samples[i]);
    }
    int lanes[kLanes];
    for (int k = 0; k < kLanes; ++k)
        lanes[k] = std::max(static_cast<int>(highs[k]), -static_cast<int>(lows[k]));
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
