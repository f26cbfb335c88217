/*
 * Decodes the four-byte MPEG audio frame header and derives the frame's bitrate, sample rate, byte
 * length and the offset of its Xing or VBRI header. searchFrame ties these together: it jumps from
 * one 0xFF byte to the next in a byte view and checks each candidate with isFrameHeader. It
 * decodes a candidate into a TMPEGFrameData and accepts it only on zero side information or a
 * second valid header one frame length later, then probes for a VBR header. guessEncoder and
 * encoderText turn that first frame, its VBR header and any vendor text that scanTrailingVendor
 * found near the end into an encoder name.
 */
#include "taglib/formats/mpeg/MPEGFrameHeader.h"

#include "taglib/formats/mpeg/MPEGAudioConstants.h"

#include <algorithm>
#include <cstring>

namespace MPEGFrameHeader {

namespace {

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
// In both tables index 0 (free format) and index 15 give 0, which frameLength treats as no frame.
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

} // namespace

int tableBitrate(const TMPEGFrameData& f)
{
    // The unknown codes have no row, and larger ids would index past the tables.
    if (f.VersionID == MPEG_VERSION_UNKNOWN || f.VersionID > 3 || f.LayerID == MPEG_LAYER_UNKNOWN
        || f.LayerID > 3 || f.BitRateID > 15)
        return 0;
    const int layerRow = f.LayerID - 1;
    return f.VersionID == MPEG_VERSION_1 ? BitrateMPEG1[layerRow][f.BitRateID]
                                         : BitrateMPEG2[layerRow][f.BitRateID];
}

int sampleRate(const TMPEGFrameData& f)
{
    // The table is indexed by VersionID directly, so the reserved version row and SampleRateID 3
    // both give 0. Example: VersionID 3, SampleRateID 0 gives 44100.
    if (f.VersionID > 3 || f.SampleRateID > 3)
        return 0;
    return SampleRates[f.VersionID][f.SampleRateID];
}

int lengthFactor(const TMPEGFrameData& f)
{
    if (f.LayerID == MPEG_LAYER_I)
        return 48;
    if (f.LayerID == MPEG_LAYER_III && f.VersionID != MPEG_VERSION_1)
        return 72;
    return 144;
}

// A padded frame is one slot longer: 4 bytes for Layer I, 1 byte for the other layers.
int paddingBytes(const TMPEGFrameData& f)
{
    if (!f.PaddingBit)
        return 0;
    return f.LayerID == MPEG_LAYER_I ? 4 : 1;
}

int frameLength(const TMPEGFrameData& f)
{
    const int rate = sampleRate(f);
    const int bitrate = tableBitrate(f);
    if (rate == 0 || bitrate == 0)
        return 0;
    // The product is formed in 64 bits and the division truncates. Example: MPEG 1 Layer III at
    // 128 kbit/s and 44100 Hz gives 144 * 128000 / 44100 = 417, or 418 when padded.
    return int(qint64(lengthFactor(f)) * bitrate * 1000 / rate) + paddingBytes(f);
}

int vbrHeaderOffset(const TMPEGFrameData& f)
{
    // Only MPEG 1 uses the larger offsets; MPEG 2 and 2.5 share the smaller pair. Example: MPEG 1
    // stereo gives 36, MPEG 2 mono gives 13.
    const bool mono = f.ModeID == MPEG_CM_MONO;
    if (f.VersionID == MPEG_VERSION_1)
        return mono ? XingOffsetMPEG1Mono : XingOffsetMPEG1;
    return mono ? XingOffsetMPEG2Mono : XingOffsetMPEG2;
}

bool isFrameHeader(const ByteView& data, qint64 offset)
{
    if (!data.has(offset, 4))
        return false;
    const quint8 b0 = data.at(offset);
    const quint8 b1 = data.at(offset + 1);
    const quint8 b2 = data.at(offset + 2);
    const quint8 b3 = data.at(offset + 3);
    // The sync is all of the first byte plus the top three bits of the second.
    if (b0 != 0xFF || (b1 & 0xE0) != 0xE0)
        return false;
    if (((b1 >> 3) & 3) == MPEG_VERSION_UNKNOWN || ((b1 >> 1) & 3) == MPEG_LAYER_UNKNOWN)
        return false;
    const int bitrateId = b2 >> 4;
    // Rejects bitrate index 0 (free format, whose length cannot be computed here) and 15, and
    // sample rate code 3.
    if (bitrateId == 15 || bitrateId == 0 || ((b2 >> 2) & 3) == 3)
        return false;
    return (b3 & 3) != 2;
}

void decodeHeader(const ByteView& data, qint64 offset, TMPEGFrameData& f)
{
    // No range is tested here; searchFrame calls this only after isFrameHeader has confirmed that
    // the four bytes exist.
    for (int i = 0; i < 4; ++i)
        f.Data[size_t(i)] = data.at(offset + i);
    const quint8 b1 = f.Data[1];
    const quint8 b2 = f.Data[2];
    const quint8 b3 = f.Data[3];
    f.VersionID = (b1 >> 3) & 3;
    f.LayerID = (b1 >> 1) & 3;
    // Inverted: true when bit 0 of the second byte is clear.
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

TMPEGVBRData probeVBRHeader(const ByteView& data, qint64 q)
{
    TMPEGVBRData vbr;
    // Fields are read at fixed distances from q. Xing keeps frames before bytes, while VBRI keeps
    // bytes before frames and puts its scale ahead of both.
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

bool searchFrame(const ByteView& window, qint64 candidates, TMPEGFrameData& frame, TMPEGVBRData& vbr)
{
    // Reset first, so a failed search reports Found false and no fields of an earlier candidate.
    frame = TMPEGFrameData();
    // The clamp keeps memchr inside the view; a count of 0 or less searches nothing.
    candidates = std::clamp<qint64>(candidates, 0, window.size());
    const char* bytes = window.bytes().constData();
    for (qint64 p = 0; p < candidates; ++p) {
        // Every header starts with a byte 0xFF: skip to the next one.
        const void* next = std::memchr(bytes + p, 0xFF, size_t(candidates - p));
        if (!next)
            break;
        // p moves to the found 0xFF byte, and the loop's ++p steps past it when this candidate is
        // rejected.
        p = static_cast<const char*>(next) - bytes;
        if (!isFrameHeader(window, p))
            continue;
        decodeHeader(window, p, frame);
        // A header followed by all-zero side information is accepted alone as a VBR header frame.
        // Any other header needs a second header exactly one frame length on, which screens out
        // stray 0xFF bytes inside audio data.
        frame.Xing = sixZeroBytesAfterHeader(window, p);
        const int length = frameLength(frame);
        if (!frame.Xing && !isFrameHeader(window, p + length))
            continue;
        frame.Found = true;
        frame.Position = qint32(p);
        frame.Size = quint16(length);
        // The VBR header is probed in every accepted frame; vbr.Found tells whether one was there.
        vbr = probeVBRHeader(window, p + vbrHeaderOffset(frame));
        return true;
    }
    return false;
}

QString scanTrailingVendor(const ByteView& tail, int frameSize)
{
    // The text nearest the end wins, within 2 frames (and one byte) of the last 8 bytes. Compared
    // in place, 4 bytes at a time: this runs for every MPEG file read.
    const qint64 last = tail.size() - 8;
    // Example: a 4096-byte tail with frameSize 417 scans from 4088 down to 4088 - 834 = 3254.
    const qint64 first = std::max<qint64>(0, last - 2 * qint64(frameSize));
    const char* data = tail.bytes().constData();
    for (qint64 at = last; at >= first; --at) {
        // Eight bytes are taken from the match, so the version after "LAME" comes along, as in
        // "LAME3.97".
        if (std::memcmp(data + at, "LAME", 4) == 0)
            return QString::fromLatin1(tail.bytes(at, 8));
        if (std::memcmp(data + at, "GOGO", 4) == 0)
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
        // With a VBR header, the vendor text decides; a Xing header with an unknown vendor counts
        // as Xing, and a VBRI header always gives FHG whatever its vendor.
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
    // Each later test that matches overrides the earlier ones. Example: ModeID 2 with OriginalBit
    // and ProtectionBit set first gives LAME, then SHINE. Trailing vendor text overrides all of
    // the frame traits.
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

QString encoderText(int encoderId, const QString& vendor)
{
    const QString& name = MPEG_ENCODER[size_t(encoderId)];
    const auto digit = [&vendor](int i) { return vendor[i] >= u'0' && vendor[i] <= u'9'; };
    // The version is taken only in the shape digit, dot, digit, digit after "LAME": "LAME3.97"
    // gives "LAME 3.97", while "LAME3.9r" gives the bare name. The size test runs first, so the
    // indexing stays inside vendor.
    if (encoderId == MPEG_ENCODER_LAME && vendor.size() >= 8 && digit(4) && vendor[5] == u'.' && digit(6)
        && digit(7))
        return name + u' ' + vendor.mid(4, 4);
    return name;
}

} // namespace MPEGFrameHeader
