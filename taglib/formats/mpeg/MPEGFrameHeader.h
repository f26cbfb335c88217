#pragma once

#include "taglib/formats/mpeg/DRVAudioFileMPEGFile.h"
#include "taglib/model/ByteView.h"

#include <QString>

// The rules of an MPEG audio frame header that the tag library's analyser and the stream
// analyser share: which four bytes are a header, how long its frame is, where a VBR header sits
// in it, and the encoder traits of a first frame.
namespace MPEGFrameHeader {

// The longest frame any header describes: MPEG 2.5 Layer II, 160 kbit/s at 8 kHz, padded.
constexpr qint64 LongestFrame = 2881;
// Bytes a search must see beyond a candidate: the header after its longest frame, and the whole
// VBR header inside it.
constexpr qint64 SearchLookahead = LongestFrame + 4;

// Sync, a known version and layer, a bitrate other than free format, a known sample rate and
// emphasis. Bytes outside the view never pass.
bool isFrameHeader(const ByteView& data, qint64 offset);
void decodeHeader(const ByteView& data, qint64 offset, TMPEGFrameData& frame);

// kbit/s and Hz of a decoded header; 0 for reserved codes.
int tableBitrate(const TMPEGFrameData& frame);
int sampleRate(const TMPEGFrameData& frame);
// One eighth of the samples in a frame (bytes per kbit/s per kHz): 48 for Layer I, 144 for
// Layer II in every version, 144 for MPEG 1 Layer III and 72 for the half-length MPEG 2 and 2.5
// Layer III frames.
int lengthFactor(const TMPEGFrameData& frame);
int paddingBytes(const TMPEGFrameData& frame);
// 0 when the sample rate or the bitrate is unknown: no frame.
int frameLength(const TMPEGFrameData& frame);
// Bytes from the frame's start to its Xing or VBRI header.
int vbrHeaderOffset(const TMPEGFrameData& frame);

// A Xing or VBRI header at q; "Info" and anything else read as not found. Fields the view cuts
// short read as 0.
TMPEGVBRData probeVBRHeader(const ByteView& data, qint64 q);
// The six bytes after the header at p are zero: the side information of a VBR header frame.
bool sixZeroBytesAfterHeader(const ByteView& data, qint64 p);

// The first of the positions 0 .. candidates - 1 that holds a header with either zero side
// information or a second header at its frame length. The view should reach SearchLookahead
// beyond the last candidate (less only at the end of the data). On success frame.Position is the
// offset in the view and vbr holds the frame's VBR header.
bool searchFrame(const ByteView& window, qint64 candidates, TMPEGFrameData& frame, TMPEGVBRData& vbr);

// An encoder's name within the last two frames of tail: "LAME" with its version ("LAME3.97") or
// "GOGO"; empty when none.
QString scanTrailingVendor(const ByteView& tail, int frameSize);

// Encoder ids of MPEGAudioConstants.h guessed from the first frame, its VBR header and the
// trailing vendor text.
int guessEncoder(const TMPEGFrameData& frame, const TMPEGVBRData& vbr, const QString& trailingVendor);
// The encoder's name; "LAME" becomes "LAME 3.97" when the vendor text carries such a version.
QString encoderText(int encoderId, const QString& vendor);

} // namespace MPEGFrameHeader
