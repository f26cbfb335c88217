#include "taglib/formats/mpeg/DRVAudioFileMPEGFile.h"

#include "taglib/formats/mpeg/MPEGAudioConstants.h"
#include "taglib/formats/mpeg/MPEGFrameHeader.h"
#include "taglib/model/ByteView.h"
#include "taglib/tags/id3v2/InternalID3v2TagHeader.h"
#include "taglib/model/ParseStop.h"

#include <algorithm>
#include <cmath>

using MPEGFrameHeader::encoderText;
using MPEGFrameHeader::guessEncoder;
using MPEGFrameHeader::lengthFactor;
using MPEGFrameHeader::paddingBytes;
using MPEGFrameHeader::sampleRate;
using MPEGFrameHeader::scanTrailingVendor;
using MPEGFrameHeader::searchFrame;
using MPEGFrameHeader::tableBitrate;

namespace {

// Leading zeros (padding left by some taggers) are skipped in blocks, at most ten of them.
constexpr qint64 ZeroBlockSize = 16384;
constexpr int ZeroBlockCount = 10;

// A search window is twice the longest frame of the common versions (1729 bytes, MPEG 1 Layer II
// at 384 kbit/s and 32 kHz), so that a frame starting in its first half still shows the header of
// the frame after it.
constexpr qint64 SearchWindowSize = 3458;
constexpr qint64 LongestFrame = 1729;
constexpr qint64 CandidateCount = 1730;
// When the first window holds no frame, further windows are tried. Each starts at the first
// position where the previous one could not see the header after a longest frame, so that every
// start position is judged once with its successor in view; later windows leap further ahead.
constexpr qint64 WindowAdvance = SearchWindowSize - (LongestFrame + 4) + 1;
constexpr int RetryCount = 10;
constexpr qint64 RetrySkip = 8192;

// Halves to even, as the duration and bitrate are rounded.
qint64 roundToEven(double value)
{
    return qint64(std::nearbyint(value));
}

// Moves the stream past leading zero bytes, reading at most ZeroBlockCount blocks. A non-zero
// byte in the last block is not returned to: the stream then stays after that block.
void skipLeadingZeros(Stream& stream, qint64 offset)
{
    stream.setPosition(offset);
    QByteArray block(ZeroBlockSize, Qt::Uninitialized);
    for (int n = 1; n <= ZeroBlockCount; ++n) {
        const qint64 blockStart = stream.position();
        const qint64 got = stream.read(block.data(), ZeroBlockSize);
        const auto end = block.cbegin() + std::max<qint64>(got, 0);
        const auto nonZero = std::find_if(block.cbegin(), end, [](char c) { return c != 0; });
        if (nonZero != end) {
            if (n < ZeroBlockCount)
                stream.setPosition(blockStart + (nonZero - block.cbegin()));
            return;
        }
        if (got < ZeroBlockSize)
            return; // the end of the stream
    }
}

} // namespace

void TDRVAudioFileMPEGFile::LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset)
{
    TDRVAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
    FID3v2Size = AOffset;
    // A facade reuses its analyser for every file it loads: nothing of the last file may leak.
    FFrame = TMPEGFrameData();
    FVBR = TMPEGVBRData();
    FVendorID.clear();
    FFramePositionInFile = 0;

    skipLeadingZeros(AStream, EndOfStackedID3v2Tags(AStream, AOffset));
    FFileSize = AStream.size();

    qint64 windowStart = AStream.position();
    ByteView window = AStream.read(SearchWindowSize);
    bool found = searchFrame(window, CandidateCount, FFrame, FVBR);
    if (!found && window.size() == SearchWindowSize) {
        for (int j = 0; j < RetryCount && !found; ++j) {
            windowStart += WindowAdvance + RetrySkip * j;
            AStream.setPosition(windowStart);
            window = AStream.read(SearchWindowSize);
            if (window.isEmpty())
                break;
            found = searchFrame(window, CandidateCount, FFrame, FVBR);
        }
    }
    if (found)
        FFramePositionInFile = windowStart + FFrame.Position;

    if (found && !FVBR.Found) {
        AStream.setPosition(std::max<qint64>(0, FFileSize - SearchWindowSize));
        FVendorID = scanTrailingVendor(AStream.read(SearchWindowSize), FFrame.Size);
    }

    FExists = FFrame.Found;
    if (!FExists) {
        ParseStopped("MPEG", QStringLiteral("no valid frame header found"));
        return;
    }

    const int rate = sampleRate(FFrame);
    const int bitrate = tableBitrate(FFrame);
    const int coeff = lengthFactor(FFrame);
    const int encoderId = guessEncoder(FFrame, FVBR, FVendorID);
    const QString vendor = FVendorID.isEmpty() ? FVBR.VendorID : FVendorID;

    FVersion = QStringLiteral("%1 (%2)").arg(MPEG_VERSION[FFrame.VersionID], MPEG_LAYER[FFrame.LayerID]);
    FProfileName = encoderText(encoderId, vendor);
    if (FVBR.Found && FVBR.Frames > 0) {
        const double bytesPerFrame = double(FVBR.Bytes) / FVBR.Frames - paddingBytes(FFrame);
        FBitrate = quint32(roundToEven(bytesPerFrame * rate / coeff / 1000)) & 0xFFFF;
        FDuration = quint32(roundToEven(double(coeff) * FVBR.Frames * 8 / rate));
    } else {
        FBitrate = quint32(bitrate) & 0xFFFF;
        const qint64 audioBytes = FFileSize - FFramePositionInFile;
        FDuration = quint32(roundToEven(double(audioBytes) * 8 / bitrate / 1000));
    }
    FSampleRate = quint32(rate);
    FChannels = FFrame.ModeID;
    FBitsPerSample = 16;
}
