#pragma once

#include <QString>

// The frames a decode of a whole file from the start gives, and their rate.
struct DecodedLength {
    qint64 Frames = -1; // -1: the file does not decode
    int Rate = 0;
};

// Measures a file through the decoder at little cost: the length its container tells (or its
// packets count, where that is the exact way) is confirmed by decoding only its last second, so
// that a header promising audio the file lacks gives the true, shorter length. Only a file whose
// last second cannot be reached is decoded from the start.
DecodedLength MeasureDecodedLength(const QString& path);
