#pragma once

// Whether an encoded track holds all of its audio, asked before it is placed under its final name:
// an encoder can exit as if it had finished while its file lacks the end (a full disc, a crash
// after the last write it checked).

#include "platform/audio/DecodedLength.h"

#include <QString>

namespace TrackWholeness {

// The frames a decode of the encoded file gives: a Musepack SV8 stream read whole to its end packet
// by its own sample count (decoding it would cost more than encoding it), every other file through
// the audio layer.
DecodedLength EncodedLength(const QString& APath);

// Empty when the encoded file decodes to at least the track's AFrames at ARate, less what a rate
// conversion rounds away and the AFramesLostAtEnds its format's framing may lose; else why not, in
// words. Encoders may add padding, never take audio away.
QString WhyCutShort(const QString& APath, qint64 AFrames, int ARate, int AFramesLostAtEnds = 0);

// A time as "mm:ss.mmm", the minutes counting on past an hour.
QString TimeText(double ASeconds);

// Why a track is not made from a source whose audio ends inside it, at frame AEnd at ARate.
QString WhySourceEndsInside(qint64 AEnd, int ARate);

} // namespace TrackWholeness
