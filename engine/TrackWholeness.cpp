/*
 * Works out whether an encoded track holds all the audio it was meant to, and words the answer for
 * the caller. EncodedLength reads a Musepack SV8 file's own sample count and sends any other file,
 * or one that fails those checks, to MeasureDecodedLength. WhyCutShort compares that count with
 * the frames the track should have.
 */
#include "engine/TrackWholeness.h"

#include "foundation/DRVClassHelper.h"
#include "taglib/formats/musepack/DRVAudioFileMPCFile.h"
#include "taglib/model/Stream.h"

#include <algorithm>
#include <cmath>

namespace {

DecodedLength musepackLength(const QString& APath)
{
    FileStream file(APath, FileStream::Mode::Read);
    // Only a file starting with "MPCK" is read here; anything else returns a default-built length,
    // and EncodedLength then measures it by decoding.
    if (!file.isOpen() || file.read(4) != QByteArrayLiteral("MPCK"))
        return {};
    // Rewinds past the four bytes just checked so the loader sees the stream from its start.
    file.seek(0, TSeekOrigin::soBeginning);
    TDRVAudioFileMPCFile stream;
    stream.LoadFromStream(file, APath, 0);
    // Without its end packet the stream may be truncated and its header count cannot be trusted; a
    // rate of zero or less would also make the count meaningless.
    if (!stream.IsSV8() || !stream.StreamEnded() || stream.SampleRate() <= 0)
        return {};
    return { qint64(stream.FrameCount()), int(stream.SampleRate()) };
}

QString seconds(qint64 AFrames, int ARate)
{
    return QString::number(double(AFrames) / ARate, 'f', 2);
}

} // namespace

namespace TrackWholeness {

DecodedLength EncodedLength(const QString& APath)
{
    const DecodedLength counted = musepackLength(APath);
    return counted.Frames >= 0 ? counted : MeasureDecodedLength(APath);
}

QString WhyCutShort(const QString& APath, qint64 AFrames, int ARate, int AFramesLostAtEnds)
{
    const DecodedLength length = EncodedLength(APath);
    if (length.Frames < 0 || length.Rate <= 0)
        return QStringLiteral("The encoded track cannot be decoded");
    // For example, 441000 frames at 44100 Hz encoded at 48000 Hz give wanted = 480000. With
    // nothing lost at the ends, 479999 decoded frames still pass and 479998 fail.
    const double wanted = double(AFrames) * length.Rate / ARate;
    // A converted rate may round the last frame either way.
    if (double(length.Frames) + 1 + AFramesLostAtEnds >= std::floor(wanted))
        return {};
    return QStringLiteral("The encoded track is cut short: it holds %1 of %2 s")
        .arg(seconds(length.Frames, length.Rate), seconds(AFrames, ARate));
}

QString TimeText(double ASeconds)
{
    return TDRVClassHelper::FormatTimeMS(ASeconds);
}

QString WhySourceEndsInside(qint64 AEnd, int ARate)
{
    return QStringLiteral("The source ends inside the track, at %1").arg(TimeText(double(AEnd) / ARate));
}

} // namespace TrackWholeness
