#pragma once

#include <QtGlobal>

#include <algorithm>

// A level reading of a decoding channel takes 20 ms of its audio.
constexpr int kLevelReadingsPerSecond = 50;

inline qint64 levelReadingFrames(int sampleRate)
{
    return std::max(1, sampleRate / kLevelReadingsPerSecond);
}

// The largest magnitude of the even samples (left) and the odd ones (right) of interleaved 16-bit
// audio, packed as left | right << 16; beyond stereo, even channels count as left and odd ones as
// right, and mono is both.
quint32 peakLevels(const qint16* samples, qint64 count, int channels);
