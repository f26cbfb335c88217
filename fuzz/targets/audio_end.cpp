// Where a cut file's audio ends, as opening reads it from the file's bytes: a PCM container's
// chunk walk, and a FLAC frame header at every offset.
#include "fuzz/FuzzSupport.h"
#include "platform/audio/AudioEnd.h"

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QString path = fuzz::scratchPath(QStringLiteral("input"));
    if (fuzz::writeAll(path, bytes))
        AudioEnd::wholePcmFrames(bytes.size(), AudioEnd::pcmDataOf(path), 4);
    // The input's first bytes as a stream's STREAMINFO block when they make one, else a CD's.
    AudioEnd::FlacStreamInfo info { 4096, 4096, 0, 44100, 2, 16 };
    if (const auto read = AudioEnd::flacStreamInfo(bytes.left(34)))
        info = *read;
    for (qint64 at = 0; at < bytes.size(); ++at)
        AudioEnd::flacFrameHeaderAt(bytes, at, info);
    fuzz::emptyScratchFolder();
    return 0;
}
