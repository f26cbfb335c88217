#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Where the audio a file holds ends, told from a few of its bytes rather than by decoding: a file
// cut off keeps the header that states its whole length, and the bytes present tell how much of
// it is left. Input is hostile: every field is read with its range checked by subtraction.
namespace AudioEnd {

// The audio of a PCM container (RIFF WAVE, RF64, BW64, Sony Wave64, AIFF, AIFF-C) as its header
// states it.
struct PcmData {
    qint64 offset = -1; // of the first byte of audio; -1 when no data chunk was found
    qint64 statedBytes = -1; // -1 when the header states no size (written before the length was known)
};
PcmData pcmDataOf(const QString& path);

// The frames of PCM at AOffset that a file of AFileSize bytes holds whole, at most AStatedBytes
// (-1: no limit): a partial frame at the end is not audio.
qint64 wholePcmFrames(qint64 AFileSize, const PcmData& AData, int ABlockAlign);

// The fields of a FLAC STREAMINFO block the frame headers are checked against.
struct FlacStreamInfo {
    int minBlock = 0;
    int maxBlock = 0;
    qint64 maxFrameBytes = 0; // 0: not known
    int rate = 0;
    int channels = 0;
    int bits = 0;
};
// From the block's 34 bytes; nothing when they are fewer or say nothing usable.
std::optional<FlacStreamInfo> flacStreamInfo(const QByteArray& AStreamInfo);

struct FlacFrameHeader {
    qint64 firstSample = 0; // of the stream, as the header numbers it
    int blockSize = 0;
};
// The frame header starting at AAt in ABytes, when one is there whole: the sync code, fields a
// frame of this stream may have, and a matching CRC-8.
std::optional<FlacFrameHeader> flacFrameHeaderAt(
    const QByteArray& ABytes, qint64 AAt, const FlacStreamInfo& AInfo);

} // namespace AudioEnd
