/*
 * Reads MPEG audio headers for the checker. Decode2 finds the first frame after the ID3v2 tag and
 * any zero padding, and keeps its header and VBR data. When there is no VBR header, it also keeps
 * the vendor text near the file's end. The accessors derive bitrate, duration and frame counts
 * from that state. The free functions decode single frame headers for a frame-by-frame walk and
 * read the first frame's VBRI, Xing and LAME headers from a stream placed just after its header.
 * They also write each found header as report lines. Every read moves the stream position.
 */
#include "analyser/MPEGAnalyserHelperClassUnit.h"

#include "foundation/DRVXMLHelper.h"
#include "taglib/formats/mpeg/MPEGAudioConstants.h"
#include "taglib/formats/mpeg/MPEGFrameHeader.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/Stream.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace MPEGFrameHeader;

namespace {

// Zero padding after the ID3v2 tag is passed over in blocks of this size.
constexpr qint64 ZeroBlockSize = 16384;
// The first-frame search judges this many start positions per read; the buffer also holds the
// lookahead a candidate needs, so every position is judged once with its successor in view.
constexpr qint64 SearchStep = 16384;
// The end of the file is searched for the encoder's vendor text in a block of this size.
constexpr qint64 VendorBlockSize = 3458;
constexpr qint64 ID3v1Size = 128;

// The largest Xing header: signature, flags, frames, bytes, table of contents, quality.
constexpr qint64 XingHeaderSize = 4 + 4 + 4 + 4 + 100 + 4;
constexpr qint64 LameTagSize = 36;
constexpr qint64 VBRIOffset = 32;
constexpr qint64 VBRIHeaderSize = 26;

// Moves the stream and reads up to count bytes. Near the end the view holds fewer, and the stream
// is left just after what was read.
ByteView readAt(Stream& stream, qint64 position, qint64 count)
{
    stream.setPosition(position);
    return ByteView(stream.read(count));
}

// The position of the first non-zero byte at or after from; the end of the stream when all
// the rest is zero.
qint64 skipZeroBytes(Stream& stream, qint64 from)
{
    // From 100, with an all-zero first block and a non-zero byte at index 5 of the next block, the
    // answer is 100 + 16384 + 5 = 16489.
    qint64 blockStart = from;
    for (;;) {
        const ByteView block = readAt(stream, blockStart, ZeroBlockSize);
        const QByteArray& bytes = block.bytes();
        const auto nonZero = std::find_if(bytes.cbegin(), bytes.cend(), [](char c) { return c != 0; });
        if (nonZero != bytes.cend())
            return blockStart + (nonZero - bytes.cbegin());
        // A short block that is all zero means the stream ended, so the answer is its end.
        if (block.size() < ZeroBlockSize)
            return blockStart + block.size();
        blockStart += ZeroBlockSize;
    }
}

QString yesNo(bool value) { return value ? QStringLiteral("yes") : QStringLiteral("no"); }
QString xml(const QString& text) { return TDRVXMLHelper::PrepareXMLString(text); }

// Samples in one frame by layer; Layer III outside MPEG-1 has half as many. A reserved layer gives
// 0.
quint32 samplesPerFrame(int version, int layer)
{
    switch (layer) {
    case layLayer1:
        return 384;
    case layLayer2:
        return 1152;
    case layLayer3:
        return version == verMPEG_1 ? 1152 : 576;
    default:
        return 0;
    }
}

} // namespace

// Leaves no frame found and no VBR data. The ID fields get fixed defaults rather than zero, so the
// text accessors show the same entries before any decode.
void TMPEGInfoClass::Reset()
{
    FID32Size = 0;
    FFileLength = 0;
    FVendorID.clear();
    FVBR = TMPEGVBRData();
    FFrame = TMPEGFrameData();
    FFrame.VersionID = 1;
    FFrame.SampleRateID = 3;
    FFrame.ModeID = 4;
    FFrame.ModeExtensionID = 4;
    FFrame.EmphasisID = 2;
    FStartPosition = 0;
}

void TMPEGInfoClass::Assign(TMPEGInfoClass& obj) const
{
    obj.FID32Size = FID32Size;
    obj.FFrame = FFrame;
    obj.FVBR = FVBR;
    obj.FFileLength = FFileLength;
    obj.FVendorID = FVendorID;
}

quint32 TMPEGInfoClass::Decode2(Stream& fsMP3Stream, qint64 AID3v2Size, bool AID3v1Exists)
{
    Reset();
    // A negative tag size is treated as no tag.
    FID32Size = std::max<qint64>(0, AID3v2Size);
    FFileLength = fsMP3Stream.size();

    // A sliding buffer: each round judges SearchStep start positions with the lookahead they
    // need, then drops them; a frame anywhere in the stream is seen, also one straddling reads.
    qint64 bufferStart = skipZeroBytes(fsMP3Stream, FID32Size);
    QByteArray buffer;
    TMPEGFrameData frame;
    TMPEGVBRData vbr;
    bool found = false;
    for (;;) {
        // Tops the buffer up to SearchStep + SearchLookahead bytes. After a round only the
        // lookahead tail remains, so a refill reads SearchStep new bytes.
        const qint64 wanted = SearchStep + SearchLookahead - buffer.size();
        fsMP3Stream.setPosition(bufferStart + buffer.size());
        buffer += fsMP3Stream.read(wanted);
        // A short read means the stream ended, and every remaining byte becomes a candidate: with
        // 10000 bytes left there are 10000 candidates.
        const bool atEnd = buffer.size() < SearchStep + SearchLookahead;
        const qint64 candidates = atEnd ? buffer.size() : SearchStep;
        // Nothing was left to read, as with an empty or all-zero tail, so there is no frame.
        if (candidates == 0)
            break;
        if (searchFrame(ByteView(buffer), candidates, frame, vbr)) {
            found = true;
            break;
        }
        if (atEnd)
            break;
        // Drops the judged positions and keeps the lookahead bytes as the start of the next
        // buffer. This keeps bufferStart the file offset of the buffer's first byte.
        buffer.remove(0, candidates);
        bufferStart += candidates;
    }
    if (!found) {
        Reset();
        return 0;
    }
    FFrame = frame;
    FVBR = vbr;
    // frame.Position is relative to the buffer; adding bufferStart makes it a file offset.
    // FFrame.Position is capped at the qint32 maximum, while FStartPosition keeps the full value.
    FStartPosition = bufferStart + frame.Position;
    FFrame.Position = qint32(std::min<qint64>(FStartPosition, std::numeric_limits<qint32>::max()));

    if (!FVBR.Found) {
        // The vendor block ends before a 128-byte ID3v1 tag when there is one. For a
        // 1,000,000-byte file with ID3v1, the search runs from 996414 to 999872. Both ends are
        // clamped at 0 for shorter files.
        const qint64 tailEnd = std::max<qint64>(0, FFileLength - (AID3v1Exists ? ID3v1Size : 0));
        const qint64 tailStart = std::max<qint64>(0, tailEnd - VendorBlockSize);
        FVendorID = scanTrailingVendor(readAt(fsMP3Stream, tailStart, tailEnd - tailStart), FFrame.Size);
    }
    // The answer is capped at the quint32 maximum; StartPosition() keeps the exact offset.
    return quint32(std::min<qint64>(FStartPosition, std::numeric_limits<quint32>::max()));
}

bool TMPEGInfoClass::VerifySync(const std::array<quint8, 4>& AHeader)
{
    // Three 0xFF bytes in a row are taken as filler, not as a header.
    if (AHeader[0] == 0xFF && AHeader[1] == 0xFF && AHeader[2] == 0xFF)
        return false;
    // The first twelve bits must be set and the third byte must not be zero.
    if (AHeader[0] != 0xFF || AHeader[1] < 0xF0 || AHeader[2] == 0)
        return false;
    static constexpr int Rates[3][16] = {
        { 0, 32000, 64000, 96000, 128000, 160000, 192000, 224000, 256000, 288000, 320000, 352000, 384000,
            416000, 448000, 0 },
        { 0, 32000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 160000, 192000, 224000, 256000, 320000,
            384000, 0 },
        { 0, 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 160000, 192000, 224000, 256000,
            320000, 0 },
    };
    static constexpr int HalfRateRow[16] = { 0, 16000, 20000, 24000, 32000, 64000, 80000, 56000, 64000, 128000,
        160000, 112000, 128000, 256000, 320000, 0 };
    static constexpr int SampleRatesMPEG1[4] = { 44100, 48000, 32000, 0 };
    // layerBits follows the raw ordinals of TMPEGLayer. A clear version bit is treated as MPEG-2,
    // and these two choose the rate row and halve the sample rate.
    const int layerBits = (AHeader[1] >> 1) & 3;
    const bool mpeg2 = ((AHeader[1] >> 3) & 1) == 0;
    const int bitrateIndex = AHeader[2] >> 4;
    int sampleRateHz = SampleRatesMPEG1[(AHeader[2] >> 2) & 3];
    int bitrate = 0;
    if (layerBits == 0 || (mpeg2 && layerBits == layLayer3))
        bitrate = HalfRateRow[bitrateIndex];
    else
        bitrate = Rates[4 - layerBits - 1][bitrateIndex];
    if (mpeg2 && layerBits == layLayer3)
        sampleRateHz /= 2;
    // Returns true once the sync test passes. Bitrate and frame size are stored only when both
    // lookups are non-zero. For 128000 at 44100, 128000 * 144 / 44100 gives 417 by integer
    // division, plus 1 with the padding bit.
    if (bitrate != 0 && sampleRateHz != 0) {
        FFrame.VerifiedBitrate = quint32(bitrate);
        FFrame.Size = quint16(bitrate * 144 / sampleRateHz + ((AHeader[2] >> 1) & 1));
    }
    return true;
}

// The masks and the cap keep each index at 3 or 4 at most, whatever the stored ID holds.
QString TMPEGInfoClass::MPEGVersion() const { return MPEG_VERSION[FFrame.VersionID & 3]; }
QString TMPEGInfoClass::MPEGLayer() const { return MPEG_LAYER[FFrame.LayerID & 3]; }
QString TMPEGInfoClass::Channels() const { return MPEG_CM_MODE[std::min<int>(FFrame.ModeID, 4)]; }
QString TMPEGInfoClass::Emphasis() const { return MPEG_EMPHASIS[FFrame.EmphasisID & 3]; }
quint16 TMPEGInfoClass::Frequency() const { return quint16(sampleRate(FFrame)); }

double TMPEGInfoClass::BitrateExact() const
{
    // With a VBR frame count, the rate is the mean frame size (Bytes / Frames less the padding)
    // scaled by the sample rate and lengthFactor. Otherwise it is the first frame's table bitrate.
    if (FVBR.Found && FVBR.Frames > 0 && sampleRate(FFrame) > 0) {
        const double bytesPerFrame = double(FVBR.Bytes) / FVBR.Frames - paddingBytes(FFrame);
        return bytesPerFrame * sampleRate(FFrame) / lengthFactor(FFrame) / 1000;
    }
    return tableBitrate(FFrame);
}

quint16 TMPEGInfoClass::Bitrate() const
{
    // A lying byte count must not wrap into a plausible rate.
    return quint16(std::clamp(std::nearbyint(BitrateExact()), 0.0, 65535.0));
}

qint64 TMPEGInfoClass::AudioBytes() const { return std::max<qint64>(0, FFileLength - FStartPosition); }

double TMPEGInfoClass::Duration() const
{
    const int rate = sampleRate(FFrame);
    // With no frame or an unknown rate, there is no duration.
    if (!FFrame.Found || rate == 0)
        return 0;
    // With a VBR frame count, the duration comes from the frame count alone, not the file size.
    if (FVBR.Found && FVBR.Frames > 0)
        return double(lengthFactor(FFrame)) * FVBR.Frames * 8 / rate;
    const int bitrate = tableBitrate(FFrame);
    // Otherwise it is the audio bytes at the table bitrate: 4,000,000 bytes at 128 give 4,000,000
    // * 8 / 128 / 1000 = 250.
    return bitrate == 0 ? 0 : double(AudioBytes()) * 8 / bitrate / 1000;
}

qint64 TMPEGInfoClass::TotalFrames() const
{
    // A count with the top bit set reads as negative: no frames to speak of.
    if (FVBR.Found)
        return std::max<qint64>(0, FVBR.Frames);
    // Without a VBR count, frames are estimated from the first frame's size; a zero size falls
    // back to a fixed divisor.
    return AudioBytes() / (FFrame.Size != 0 ? FFrame.Size : 417);
}

QString TMPEGInfoClass::EncoderText() const
{
    // Shows the trailing vendor text when one was found, else the VBR header's. guessEncoder sees
    // only the trailing text and the two headers.
    const QString vendor = FVendorID.isEmpty() ? FVBR.VendorID : FVendorID;
    return encoderText(guessEncoder(FFrame, FVBR, FVendorID), vendor);
}

void ReadFrameHeader(TMPEGFrame& AFrame, Stream& AStream)
{
    const qint64 offset = AStream.position();
    std::array<char, 4> bytes {};
    const qint64 got = AStream.read(bytes.data(), 4);
    // A short read passes null, which DecodeFrameHeader marks as neither valid nor blank.
    DecodeFrameHeader(AFrame, got == 4 ? bytes.data() : nullptr, offset);
}

void DecodeFrameHeader(TMPEGFrame& AFrame, const char* AHeader, qint64 AOffset)
{
    AFrame.FIsXing = false;
    AFrame.FOffset = AOffset;
    if (!AHeader) {
        AFrame.FIsValid = false;
        AFrame.FIsBlank = false;
        return;
    }
    const ByteView bytes(QByteArray::fromRawData(AHeader, 4));
    // Valid needs the first eleven bits set. Blank means all four bytes are zero, so a blank
    // header is never valid.
    AFrame.FIsValid = bytes.at(0) == 0xFF && bytes.at(1) >= 0xE0;
    AFrame.FIsBlank = bytes.uint32BE(0) == 0;
    if (!AFrame.FIsValid)
        return;
    TMPEGFrameData data;
    decodeHeader(bytes, 0, data);
    AFrame.FMPEGVersion = TMPEGVersion(data.VersionID);
    AFrame.FMPEGLayer = TMPEGLayer(data.LayerID);
    AFrame.FCRCProtected = data.ProtectionBit;
    AFrame.FBitrate = quint32(tableBitrate(data));
    AFrame.FSampleRate = quint32(sampleRate(data));
    AFrame.FPadding = data.PaddingBit;
    AFrame.FPrivate = data.PrivateBit;
    AFrame.FStereo = data.ModeID == 1;
    AFrame.FJointStereo = data.ModeExtensionID == 1;
    AFrame.FCopyright = data.CopyrightBit;
    AFrame.FOriginal = data.OriginalBit;
    AFrame.FEmphasis = data.EmphasisID;
    // h_id is the raw low version bit, set for MPEG-1 and the reserved version. ReadXingHeader
    // uses it with h_mode to pick its offset.
    AFrame.h_id = (bytes.at(1) >> 3) & 1;
    AFrame.h_mode = data.ModeID;
    // A header that describes no frame (unknown rate, free-format or bad bitrate, reserved layer)
    // would give the walk nothing to jump by.
    const int length = frameLength(data);
    if (AFrame.FSampleRate == 0 || length == 0) {
        AFrame.FIsValid = false;
        return;
    }
    AFrame.FSamplesPerFrame = samplesPerFrame(data.VersionID, data.LayerID);
    AFrame.FFrameLength = length;
    // Frame time in milliseconds: 1152 samples at 44100 Hz take about 26.12 ms.
    AFrame.FFrameTime = double(AFrame.FSamplesPerFrame) * 1000 / AFrame.FSampleRate;
}

void ReadVBRIHeader(TMPEGFrame& AFrame, Stream& AStream)
{
    // Reads 32 bytes past the current position and restores the position afterwards, so the Xing
    // read that follows starts at the same place.
    const qint64 p = AStream.position();
    const ByteView v = readAt(AStream, p + VBRIOffset, VBRIHeaderSize);
    AFrame.FIsVBRI = v.matches(0, "VBRI");
    if (AFrame.FIsVBRI) {
        AFrame.FVBRIVersion = v.uint16BE(4);
        AFrame.FVBRIDelay = v.uint16BE(6);
        AFrame.FVBRIQuality = v.uint16BE(8);
        AFrame.FVBRIBytes = v.uint32BE(10);
        AFrame.FVBRIFrames = v.uint32BE(14);
        AFrame.FVBRITocEntries = v.uint16BE(18);
        AFrame.FVBRIScale = v.uint16BE(20);
        AFrame.FVBRISizePerEntry = v.uint16BE(22);
        AFrame.FVBRIFramesPerEntry = v.uint16BE(24);
        // For example, 100 entries of 2 bytes give a 200-byte table.
        AFrame.FVBRITOCSize = quint32(AFrame.FVBRISizePerEntry) * AFrame.FVBRITocEntries;
    }
    AStream.setPosition(p);
}

void ReadXingHeader(TMPEGFrame& AFrame, Stream& AStream)
{
    AFrame.FErrorInXingHeader = false;
    const qint64 p = AStream.position();
    const bool mono = AFrame.h_mode == MPEG_CM_MONO;
    // Expected signature offset: with h_id set it is 32 for stereo and 17 for mono, otherwise 17
    // and 9. An MPEG-1 stereo frame is looked at 32 bytes on.
    const qint64 expected = AFrame.h_id ? (mono ? 17 : 32) : (mono ? 9 : 17);
    AFrame.FExpectedXingOffset = quint32(expected);
    // The header sits at a fixed place after the side information; the padding bit, which only
    // lengthens the frame's end, does not move it.
    const ByteView area = readAt(AStream, p, 32 + XingHeaderSize);
    const auto isSignature
        = [&area](qint64 at) { return area.matches(at, "Xing") || area.matches(at, "Info"); };
    qint64 found = -1;
    if (isSignature(expected)) {
        found = expected;
    } else {
        // A signature at another of the three offsets is still read, but FErrorInXingHeader marks
        // it as misplaced.
        for (const qint64 fallback : { 9, 17, 32 }) {
            if (isSignature(fallback)) {
                found = fallback;
                AFrame.FErrorInXingHeader = true;
                break;
            }
        }
    }
    AFrame.FIsXing = found >= 0;
    if (!AFrame.FIsXing) {
        AStream.setPosition(p);
        return;
    }
    // Each flagged field follows in order. With all four flags and the signature at 32, frames sit
    // at 40, bytes at 44, the table at 48 to 147, quality at 148 and the end at 152.
    qint64 at = found + 4;
    const quint32 flags = area.uint32BE(at);
    at += 4;
    AFrame.FXINGFlags = { (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0, (flags & 8) != 0 };
    if (AFrame.FXINGFlags.Frames) {
        AFrame.FXingFrames = area.uint32BE(at);
        at += 4;
    }
    if (AFrame.FXINGFlags.Bytes) {
        AFrame.FXingBytes = area.uint32BE(at);
        at += 4;
    }
    if (AFrame.FXINGFlags.TOC) {
        for (int i = 0; i < 100; ++i)
            AFrame.FXingToc[size_t(i)] = area.at(at + i);
        at += 100;
    }
    if (AFrame.FXINGFlags.Quality) {
        AFrame.FXingQuality = area.uint32BE(at);
        at += 4;
    }
    // The stream is left at the end of the Xing header, where ReadLAMETag starts reading.
    AFrame.FXingEndPos = p + at;
    AStream.setPosition(AFrame.FXingEndPos);
}

QString LameGainText(quint8 AByte)
{
    // The low seven bits count 1.5 dB steps; the top bit adds a minus sign unless the rest is
    // zero.
    const double v = (AByte & 0x7F) * 1.5;
    const QString number = QString::number(v, 'g', 6);
    if ((AByte & 0x80) != 0 && AByte != 0x80)
        return QStringLiteral("-%1 dB").arg(number);
    return QStringLiteral("%1 dB").arg(number);
}

void ReadLAMETag(TMPEGFrame& AFrame, Stream& AStream)
{
    const qint64 p = AStream.position();
    const ByteView t = readAt(AStream, p, LameTagSize);
    // The first nine bytes are the version text. Only a case-insensitive "lame" or "gogo" in them
    // makes the rest be read; otherwise the position is restored.
    AFrame.FLAMEString = QString::fromLatin1(t.bytes(0, 9));
    const QString lower = AFrame.FLAMEString.toLower();
    AFrame.FIsLAME = lower.contains(QLatin1String("lame")) || lower.contains(QLatin1String("gogo"));
    if (!AFrame.FIsLAME) {
        AStream.setPosition(p);
        return;
    }
    const quint8 revision = t.at(9);
    // The high nibble of byte 9 is the tag revision and the low nibble the VBR method, so 0x13 is
    // rev1 with vbr old.
    switch (revision >> 4) {
    case 0:
        AFrame.FLameTagRevision = QStringLiteral("rev0");
        break;
    case 1:
        AFrame.FLameTagRevision = QStringLiteral("rev1");
        break;
    case 15:
        AFrame.FLameTagRevision = QStringLiteral("reserved");
        break;
    default:
        AFrame.FLameTagRevision = QStringLiteral("unknown");
    }
    switch (revision & 0x0F) {
    case 2:
        AFrame.FLameVBRMethod = QStringLiteral("abr");
        break;
    case 3:
        AFrame.FLameVBRMethod = QStringLiteral("vbr old / vbr rh");
        break;
    case 4:
        AFrame.FLameVBRMethod = QStringLiteral("vbr mtrh");
        break;
    case 5:
        AFrame.FLameVBRMethod = QStringLiteral("vbr mt");
        break;
    default:
        AFrame.FLameVBRMethod = QStringLiteral("unknown");
    }
    AFrame.FLameIsABR = (revision & 0x0F) == 2;
    // Byte 10 counts in hundreds: 200 gives 20000.
    AFrame.FLameLowpass = quint32(t.at(10)) * 100;
    // Bytes 11 to 18: peak amplitude and the two replay gains, not reported.
    const quint8 flags = t.at(19);
    AFrame.FLame_nspsytune = (flags & 0x10) != 0;
    AFrame.FLame_nssafejoint = (flags & 0x20) != 0;
    AFrame.FLame_nogap_continued = (flags & 0x40) != 0;
    AFrame.FLame_nogap_continuation = (flags & 0x80) != 0;
    AFrame.FLameATH = flags & 0x0F;
    AFrame.FLameMinimumBitrate = t.at(20);
    // Three bytes hold two 12-bit values: 0x24003C gives an encoder delay of 576 and 60 padded
    // samples.
    const quint32 delays = t.uint24BE(21);
    AFrame.FLameEncoderDelay = delays >> 12;
    AFrame.FLamePaddedSamples = delays & 0xFFF;
    // In byte 24, bits 0-1 are noise shaping, bits 2-4 stereo mode, bit 5 unwise settings and bits
    // 6-7 input frequency. Each mask keeps its index inside its table.
    const quint8 misc = t.at(24);
    AFrame.FLameNoiseShaping = misc & 3;
    static const char* const StereoModes[8]
        = { "mono", "stereo", "dual", "joint", "force", "auto", "intensity", "unidentified/different" };
    AFrame.FLameStereoMode = QString::fromLatin1(StereoModes[(misc >> 2) & 7]);
    AFrame.FLameUnwiseSettings = (misc & 0x20) != 0;
    static const char* const InputFreqs[4]
        = { "32kHz or smaller", "44.1 khz", "48 kHz", "higher than 48 kHz" };
    AFrame.FLameInputFreq = QString::fromLatin1(InputFreqs[misc >> 6]);
    AFrame.FLameGain = LameGainText(t.at(25));
    const quint16 preset = t.uint16BE(26);
    // Bits 11 to 13 of the preset word give the surround mode; the low 11 bits are the preset
    // number.
    switch ((preset >> 11) & 7) {
    case 1:
        AFrame.FLameSurroundInfo = QStringLiteral("DPL encoding");
        break;
    case 2:
        AFrame.FLameSurroundInfo = QStringLiteral("DPL2 encoding");
        break;
    case 3:
        AFrame.FLameSurroundInfo = QStringLiteral("Ambisonic encoding");
        break;
    default:
        AFrame.FLameSurroundInfo = QStringLiteral("no surround info");
    }
    AFrame.FLamePreset = preset & 0x7FF;
    AFrame.FLameLength = t.uint32BE(28);
    // The stream moves past the whole tag, even when the read was short.
    AStream.setPosition(p + LameTagSize);
}

void WriteLAMETag(const TMPEGFrame& f, QStringList& AList)
{
    if (!f.FIsLAME)
        return;
    const auto value = [&AList](const char* element, const QString& text) {
        // Element name and value form one self-closing element. Text values are escaped by xml()
        // first; numbers need no escaping.
        AList.append(QStringLiteral("<%1 value=\"%2\"/>").arg(QLatin1String(element), text));
    };
    AList.append(QStringLiteral("<lame-tag>"));
    value("version", xml(f.FLAMEString));
    value("tag-revision", xml(f.FLameTagRevision));
    value("vbr-method", xml(f.FLameVBRMethod));
    value("lowpass", QString::number(f.FLameLowpass));
    value("nspsytune", yesNo(f.FLame_nspsytune));
    value("nssafejoint", yesNo(f.FLame_nssafejoint));
    value("nogap-continued", yesNo(f.FLame_nogap_continued));
    value("nogap-continuation", yesNo(f.FLame_nogap_continuation));
    value("ath", QString::number(f.FLameATH));
    // -1 marks an ABR file and 0 any other.
    AList.append(QStringLiteral("<minimum-bitrate value=\"%1\" is-abr=\"%2\"/>")
                     .arg(f.FLameMinimumBitrate)
                     .arg(f.FLameIsABR ? QStringLiteral("-1") : QStringLiteral("0")));
    value("encoder-delay", QString::number(f.FLameEncoderDelay));
    value("padded-samples", QString::number(f.FLamePaddedSamples));
    value("noise-shaping", QString::number(f.FLameNoiseShaping));
    value("stereo-mode", xml(f.FLameStereoMode));
    value("unwise", yesNo(f.FLameUnwiseSettings));
    value("input-freq", xml(f.FLameInputFreq));
    value("gain", xml(f.FLameGain));
    value("surround", xml(f.FLameSurroundInfo));
    AList.append(QStringLiteral("</lame-tag>"));
}

void WriteXingTag(const TMPEGFrame& f, QStringList& AList)
{
    if (!f.FIsXing)
        return;
    AList.append(QStringLiteral("<xing-tag>"));
    // Only fields announced by the flags are written; the table appears as an empty element.
    if (f.FXINGFlags.Frames)
        AList.append(QStringLiteral("<frames value=\"%1\"/>").arg(f.FXingFrames));
    if (f.FXINGFlags.Bytes)
        AList.append(QStringLiteral("<bytes value=\"%1\"/>").arg(f.FXingBytes));
    if (f.FXINGFlags.TOC)
        AList.append(QStringLiteral("<toc/>"));
    if (f.FXINGFlags.Quality)
        AList.append(QStringLiteral("<quality value=\"%1\"/>").arg(f.FXingQuality));
    AList.append(QStringLiteral("</xing-tag>"));
}

void WriteVBRITag(const TMPEGFrame& f, QStringList& AList)
{
    if (!f.FIsVBRI)
        return;
    const auto value = [&AList](const char* element, quint32 number) {
        AList.append(QStringLiteral("<%1 value=\"%2\"/>").arg(QLatin1String(element)).arg(number));
    };
    AList.append(QStringLiteral("<vbri-tag>"));
    value("version", f.FVBRIVersion);
    value("quality", f.FVBRIQuality);
    value("bytes", f.FVBRIBytes);
    value("frames", f.FVBRIFrames);
    value("toc-entries", f.FVBRITocEntries);
    value("scale", f.FVBRIScale);
    value("size", f.FVBRISizePerEntry);
    value("frames-per-entry", f.FVBRIFramesPerEntry);
    value("toc-size", f.FVBRITOCSize);
    AList.append(QStringLiteral("</vbri-tag>"));
}
