#include "taglib/formats/mpeg/DRVAudioFileMPEGFile.h"

#include "taglib/formats/mpeg/MPEGAudioConstants.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/ParseStop.h"

#include <algorithm>
#include <cmath>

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

// Bytes from the frame's start to a Xing or VBRI header, by version and channel mode.
constexpr int XingOffsetMPEG1Mono = 21;
constexpr int XingOffsetMPEG1 = 36;
constexpr int XingOffsetMPEG2Mono = 13;
constexpr int XingOffsetMPEG2 = 21;

// kbit/s by BitRateID; MPEG 2.5 shares the MPEG 2 rows.
constexpr int BitrateMPEG1[3][16] = {
    { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0 }, // Layer III
    { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0 }, // Layer II
    { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0 }, // Layer I
};
constexpr int BitrateMPEG2[3][16] = {
    { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 }, // Layer III
    { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0 }, // Layer II
    { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0 }, // Layer I
};

// Hz by VersionID and SampleRateID.
constexpr int SampleRates[4][4] = {
    { 11025, 12000, 8000, 0 }, // MPEG 2.5
    { 0, 0, 0, 0 }, // reserved
    { 22050, 24000, 16000, 0 }, // MPEG 2
    { 44100, 48000, 32000, 0 }, // MPEG 1
};

int tableBitrate(const TMPEGFrameData& f)
{
    if (f.VersionID == MPEG_VERSION_UNKNOWN || f.LayerID == MPEG_LAYER_UNKNOWN || f.BitRateID > 15)
        return 0;
    const int layerRow = f.LayerID - 1;
    return f.VersionID == MPEG_VERSION_1 ? BitrateMPEG1[layerRow][f.BitRateID]
                                         : BitrateMPEG2[layerRow][f.BitRateID];
}

int sampleRate(const TMPEGFrameData& f)
{
    if (f.VersionID > 3 || f.SampleRateID > 3)
        return 0;
    return SampleRates[f.VersionID][f.SampleRateID];
}

// One eighth of the samples in a frame: bytes per kbit/s per kHz.
int coefficient(const TMPEGFrameData& f)
{
    if (f.VersionID == MPEG_VERSION_1)
        return f.LayerID == MPEG_LAYER_I ? 48 : 144;
    if (f.LayerID == MPEG_LAYER_I)
        return 24;
    return f.LayerID == MPEG_LAYER_II ? 144 : 72;
}

int paddingBytes(const TMPEGFrameData& f)
{
    if (!f.PaddingBit)
        return 0;
    return f.LayerID == MPEG_LAYER_I ? 4 : 1;
}

int frameLength(const TMPEGFrameData& f)
{
    const int rate = sampleRate(f);
    if (rate == 0)
        return 0;
    return int(qint64(coefficient(f)) * tableBitrate(f) * 1000 / rate) + paddingBytes(f);
}

int vbrHeaderOffset(const TMPEGFrameData& f)
{
    const bool mono = f.ModeID == MPEG_CM_MONO;
    if (f.VersionID == MPEG_VERSION_1)
        return mono ? XingOffsetMPEG1Mono : XingOffsetMPEG1;
    return mono ? XingOffsetMPEG2Mono : XingOffsetMPEG2;
}

// The four bytes at offset form a frame header we accept: sync, a known version and layer, a
// bitrate other than free format, a known sample rate and emphasis. Bytes outside the view never
// pass.
bool isFrameHeader(const ByteView& data, qint64 offset)
{
    if (!data.has(offset, 4))
        return false;
    const quint8 b0 = data.at(offset);
    const quint8 b1 = data.at(offset + 1);
    const quint8 b2 = data.at(offset + 2);
    const quint8 b3 = data.at(offset + 3);
    if (b0 != 0xFF || (b1 & 0xE0) != 0xE0)
        return false;
    if (((b1 >> 3) & 3) == MPEG_VERSION_UNKNOWN || ((b1 >> 1) & 3) == MPEG_LAYER_UNKNOWN)
        return false;
    const int bitrateId = b2 >> 4;
    if (bitrateId == 15 || bitrateId == 0 || ((b2 >> 2) & 3) == 3)
        return false;
    return (b3 & 3) != 2;
}

void decodeHeader(const ByteView& data, qint64 offset, TMPEGFrameData& f)
{
    for (int i = 0; i < 4; ++i)
        f.Data[size_t(i)] = data.at(offset + i);
    const quint8 b1 = f.Data[1];
    const quint8 b2 = f.Data[2];
    const quint8 b3 = f.Data[3];
    f.VersionID = (b1 >> 3) & 3;
    f.LayerID = (b1 >> 1) & 3;
    f.ProtectionBit = (b1 & 1) == 0;
    f.BitRateID = b2 >> 4;
    f.SampleRateID = (b2 >> 2) & 3;
    f.PaddingBit = (b2 & 2) != 0;
    f.PrivateBit = (b2 & 1) != 0;
    f.ModeID = b3 >> 6;
    f.ModeExtensionID = (b3 >> 4) & 3;
    f.CopyrightBit = (b3 & 8) != 0;
    f.OriginalBit = (b3 & 4) != 0;
    f.EmphasisID = b3 & 3;
}

// Fields of a header that the window cut short read as 0 and the vendor text keeps only the bytes
// that were read.
TMPEGVBRData probeVBRHeader(const ByteView& data, qint64 q)
{
    TMPEGVBRData vbr;
    if (data.matches(q, "Xing")) {
        vbr.Found = true;
        vbr.ID = QStringLiteral("Xing");
        vbr.Frames = data.int32BE(q + 8);
        vbr.Bytes = data.int32BE(q + 12);
        vbr.Scale = data.at(q + 119);
        vbr.VendorID = QString::fromLatin1(data.bytes(q + 120, 8));
    } else if (data.matches(q, "VBRI")) {
        vbr.Found = true;
        vbr.ID = QStringLiteral("VBRI");
        vbr.Scale = data.at(q + 9);
        vbr.Bytes = data.int32BE(q + 10);
        vbr.Frames = data.int32BE(q + 14);
    }
    return vbr;
}

bool sixZeroBytesAfterHeader(const ByteView& data, qint64 p)
{
    if (!data.has(p + 4, 6))
        return false;
    for (qint64 i = p + 4; i < p + 10; ++i) {
        if (data.at(i) != 0)
            return false;
    }
    return true;
}

// Searches the first CandidateCount positions of a window for a frame that either carries a VBR
// header frame's zero side information or is followed by another valid header. Only the bytes
// actually read are looked at. The frame record keeps the last header decoded even when nothing
// is accepted; vbr is written only on acceptance.
bool searchFrame(const ByteView& window, TMPEGFrameData& frame, TMPEGVBRData& vbr)
{
    frame = TMPEGFrameData();
    for (qint64 p = 0; p < CandidateCount; ++p) {
        if (!isFrameHeader(window, p))
            continue;
        decodeHeader(window, p, frame);
        frame.Xing = sixZeroBytesAfterHeader(window, p);
        const int length = frameLength(frame);
        if (!frame.Xing && !isFrameHeader(window, p + length))
            continue;
        frame.Found = true;
        frame.Position = qint32(p);
        frame.Size = quint16(length);
        vbr = probeVBRHeader(window, p + vbrHeaderOffset(frame));
        return true;
    }
    return false;
}

// An encoder's name at the very end of the stream, within the last two frames: "LAME" with its
// version ("LAME3.97") or "GOGO". Steps that would start before the block end the scan.
QString scanTrailingVendor(const ByteView& tail, int frameSize)
{
    const qint64 len = tail.size();
    const qint64 steps = 2 * qint64(frameSize) + 1;
    for (qint64 i = 0; i < steps; ++i) {
        const qint64 at = len - 8 - i;
        if (at < 0)
            break;
        if (tail.matches(at, "LAME"))
            return QString::fromLatin1(tail.bytes(at, 8));
        if (tail.matches(at, "GOGO"))
            return QStringLiteral("GOGO");
    }
    return {};
}

int guessEncoder(const TMPEGFrameData& f, const TMPEGVBRData& vbr, const QString& trailingVendor)
{
    if (!f.Found)
        return MPEG_ENCODER_UNKNOWN;
    if (vbr.Found) {
        int id = MPEG_ENCODER_UNKNOWN;
        const QString vendor = vbr.VendorID.left(4);
        if (vendor == QLatin1String("LAME"))
            id = MPEG_ENCODER_LAME;
        else if (vendor == QLatin1String("GOGO") || vendor == QLatin1String("MPGE"))
            id = MPEG_ENCODER_GOGO;
        else if (vbr.ID == QLatin1String("Xing"))
            id = MPEG_ENCODER_XING;
        if (vbr.ID == QLatin1String("VBRI"))
            id = MPEG_ENCODER_FHG;
        return id;
    }
    // Traits of the encoders that write no VBR header, weakest first.
    int id = MPEG_ENCODER_FHG;
    if (f.OriginalBit && f.ProtectionBit)
        id = MPEG_ENCODER_LAME;
    if (tableBitrate(f) <= 160 && f.ModeID == 0)
        id = MPEG_ENCODER_BLADE;
    if (f.CopyrightBit && f.OriginalBit && !f.ProtectionBit)
        id = MPEG_ENCODER_XING;
    if (f.Xing && f.OriginalBit)
        id = MPEG_ENCODER_XING;
    if (f.ModeID == 2 && f.ProtectionBit)
        id = MPEG_ENCODER_SHINE;
    if (trailingVendor.startsWith(QLatin1String("LAME")))
        id = MPEG_ENCODER_LAME;
    if (trailingVendor.startsWith(QLatin1String("GOGO")))
        id = MPEG_ENCODER_GOGO;
    return id;
}

// "LAME" becomes "LAME 3.97" when the vendor text carries a version of that shape.
QString encoderText(int encoderId, const QString& vendor)
{
    const QString& name = MPEG_ENCODER[size_t(encoderId)];
    const auto digit = [&vendor](int i) { return vendor[i] >= u'0' && vendor[i] <= u'9'; };
    if (encoderId == MPEG_ENCODER_LAME && vendor.size() >= 8 && digit(4) && vendor[5] == u'.' && digit(6)
        && digit(7))
        return name + u' ' + vendor.mid(4, 4);
    return name;
}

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

    skipLeadingZeros(AStream, AOffset);
    FFileSize = AStream.size();

    qint64 windowStart = AStream.position();
    ByteView window = AStream.read(SearchWindowSize);
    bool found = searchFrame(window, FFrame, FVBR);
    if (!found && window.size() == SearchWindowSize) {
        for (int j = 0; j < RetryCount && !found; ++j) {
            windowStart += WindowAdvance + RetrySkip * j;
            AStream.setPosition(windowStart);
            window = AStream.read(SearchWindowSize);
            if (window.isEmpty())
                break;
            found = searchFrame(window, FFrame, FVBR);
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
    const int coeff = coefficient(FFrame);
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
