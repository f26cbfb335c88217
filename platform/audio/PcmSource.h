#pragma once

#include <QtGlobal>

// Where a channel's audio comes from: interleaved little-endian PCM, 16-bit unless the source says
// otherwise; positions and lengths in sample frames.
class PcmSource {
public:
    virtual ~PcmSource() = default;
    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    // 2, or 3 (packed 24-bit) or 4 for a decode that keeps a deeper source's depth.
    virtual int bytesPerSample() const { return 2; }
    virtual qint64 length() const = 0;
    virtual qint64 position() const = 0;
    // True once every frame has been handed out.
    virtual bool atEnd() = 0;
    // Fails for a frame beyond the length; the position is then unchanged.
    virtual bool seek(qint64 frame) = 0;
    // Copies up to maxFrames frames; fewer only at the end.
    virtual qint64 read(void* out, qint64 maxFrames) = 0;
};
