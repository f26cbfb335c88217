#include "platform/audio/DecodedLength.h"

#include "platform/audio/AudioDecoder.h"

#include <algorithm>
#include <vector>

namespace {

constexpr qint64 kBlockFrames = 16384;

// Reads to the end; the decoder's position is then the length.
qint64 readToEnd(AudioDecoder& decoder)
{
    std::vector<char> block(
        static_cast<size_t>(kBlockFrames * decoder.channels() * decoder.bytesPerSample()));
    while (decoder.read(block.data(), kBlockFrames) == kBlockFrames) { }
    return decoder.position();
}

} // namespace

DecodedLength MeasureDecodedLength(const QString& path)
{
    std::unique_ptr<AudioDecoder> decoder = AudioDecoder::open(path, nullptr);
    if (!decoder)
        return {};
    const qint64 told = decoder->length();
    const qint64 from = std::max<qint64>(0, told - decoder->sampleRate());
    // A seek that cannot land is not made up by a decode from the start here: the fresh decoder
    // below does that once.
    decoder->setSeekFromStart(false);
    if (from > 0 && !decoder->seek(from)) {
        decoder = AudioDecoder::open(path, nullptr);
        if (!decoder)
            return {};
    }
    const int rate = decoder->sampleRate();
    return { readToEnd(*decoder), rate };
}
