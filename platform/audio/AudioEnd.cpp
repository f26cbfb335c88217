#include "platform/audio/AudioEnd.h"

#include <QFile>

#include <algorithm>
#include <limits>

namespace {

// A header of more chunks than this before its audio is no header this reader follows.
constexpr int kMaxChunks = 4096;

// Fields of bytes read from a file, each read only when it lies wholly inside them. The audio layer
// sits below the tag library and its byte view, so it keeps these few accessors of its own.
class Fields {
public:
    explicit Fields(const QByteArray& ABytes)
        : m_bytes(ABytes)
    {
    }
    bool has(qint64 AAt, qint64 ACount) const
    {
        return AAt >= 0 && ACount >= 0 && AAt <= m_bytes.size() && ACount <= m_bytes.size() - AAt;
    }
    quint8 at(qint64 AAt) const { return has(AAt, 1) ? quint8(m_bytes[AAt]) : 0; }
    bool matches(qint64 AAt, QByteArrayView APattern) const
    {
        return has(AAt, APattern.size()) && QByteArrayView(m_bytes).sliced(AAt, APattern.size()) == APattern;
    }
    quint64 le(qint64 AAt, int AWidth) const
    {
        quint64 value = 0;
        for (int i = AWidth - 1; i >= 0; --i)
            value = (value << 8) | at(AAt + i);
        return has(AAt, AWidth) ? value : 0;
    }
    quint64 be(qint64 AAt, int AWidth) const
    {
        quint64 value = 0;
        for (int i = 0; i < AWidth; ++i)
            value = (value << 8) | at(AAt + i);
        return has(AAt, AWidth) ? value : 0;
    }

private:
    const QByteArray& m_bytes;
};

QByteArray readAt(QFile& AFile, qint64 AAt, qint64 ACount)
{
    if (!AFile.seek(AAt))
        return {};
    return AFile.read(ACount);
}

// A chunk size as a signed count; sizes beyond any file are taken as beyond this one.
qint64 sizeOf(quint64 AValue)
{
    return AValue > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                : qint64(AValue);
}

using AudioEnd::FlacFrameHeader;
using AudioEnd::FlacStreamInfo;
using AudioEnd::PcmData;

PcmData riffData(QFile& AFile, qint64 ASize, bool AWide)
{
    qint64 wideDataBytes = -1; // from the ds64 chunk of an RF64 or BW64 file
    qint64 at = 12;
    for (int i = 0; i < kMaxChunks && ASize - at >= 8; ++i) {
        const QByteArray bytes = readAt(AFile, at, 8);
        const Fields header(bytes);
        if (!header.has(0, 8))
            break;
        const quint32 size = quint32(header.le(4, 4));
        if (header.matches(0, "ds64")) {
            const QByteArray ds64 = readAt(AFile, at + 8, 16);
            const Fields body(ds64);
            if (body.has(0, 16))
                wideDataBytes = sizeOf(body.le(8, 8));
        }
        if (header.matches(0, "data")) {
            PcmData data;
            data.offset = at + 8;
            // 0 and 0xFFFFFFFF stand for a size not known when the header was written.
            if (AWide && size == 0xFFFFFFFFu)
                data.statedBytes = wideDataBytes > 0 ? wideDataBytes : -1;
            else if (size != 0 && size != 0xFFFFFFFFu)
                data.statedBytes = size;
            return data;
        }
        const qint64 step = qint64(size) + (size & 1);
        if (step > ASize - at - 8)
            break;
        at += 8 + step;
    }
    return {};
}

constexpr char kW64Riff[] = "riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00";
constexpr char kW64Wave[] = "wave\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A";
constexpr char kW64Data[] = "data\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A";
constexpr qint64 kGuidBytes = 16;

PcmData wave64Data(QFile& AFile, qint64 ASize)
{
    // Chunks are a GUID and a 64-bit size that counts their own 24-byte header, 8-byte aligned.
    qint64 at = 40;
    for (int i = 0; i < kMaxChunks && ASize - at >= 24; ++i) {
        const QByteArray bytes = readAt(AFile, at, 24);
        const Fields header(bytes);
        if (!header.has(0, 24))
            break;
        const qint64 size = sizeOf(header.le(16, 8));
        if (header.matches(0, QByteArrayView(kW64Data, kGuidBytes))) {
            PcmData data;
            data.offset = at + 24;
            if (size > 24)
                data.statedBytes = size - 24;
            return data;
        }
        if (size < 24 || size > ASize - at)
            break;
        at += size + (8 - size % 8) % 8;
    }
    return {};
}

PcmData aiffData(QFile& AFile, qint64 ASize)
{
    qint64 at = 12;
    for (int i = 0; i < kMaxChunks && ASize - at >= 8; ++i) {
        const QByteArray bytes = readAt(AFile, at, 16);
        const Fields header(bytes);
        if (!header.has(0, 8))
            break;
        const qint64 size = qint64(header.be(4, 4));
        if (header.matches(0, "SSND")) {
            // The sound data starts after the chunk's offset and block size fields and the offset.
            if (!header.has(8, 8))
                break;
            const qint64 skip = qint64(header.be(8, 4));
            PcmData data;
            data.offset = at + 16 + skip;
            if (size - 8 - skip > 0)
                data.statedBytes = size - 8 - skip;
            return data;
        }
        const qint64 step = size + (size & 1);
        if (step > ASize - at - 8)
            break;
        at += 8 + step;
    }
    return {};
}

quint8 crc8(const QByteArray& ABytes, qint64 AFrom, qint64 ACount)
{
    quint8 crc = 0;
    for (qint64 i = AFrom; i < AFrom + ACount; ++i) {
        crc ^= quint8(ABytes[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = quint8((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

constexpr int kFlacRates[]
    = { 0, 88200, 176400, 192000, 8000, 16000, 22050, 24000, 32000, 44100, 48000, 96000 };
constexpr int kFlacBits[] = { 0, 8, 12, -1, 16, 20, 24, 32 };

} // namespace

namespace AudioEnd {

PcmData pcmDataOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    const QByteArray bytes = readAt(file, 0, 40);
    const Fields head(bytes);
    if ((head.matches(0, "RIFF") || head.matches(0, "RF64") || head.matches(0, "BW64"))
        && head.matches(8, "WAVE"))
        return riffData(file, size, !head.matches(0, "RIFF"));
    if (head.matches(0, QByteArrayView(kW64Riff, kGuidBytes))
        && head.matches(24, QByteArrayView(kW64Wave, kGuidBytes)))
        return wave64Data(file, size);
    if (head.matches(0, "FORM") && (head.matches(8, "AIFF") || head.matches(8, "AIFC")))
        return aiffData(file, size);
    return {};
}

qint64 wholePcmFrames(qint64 AFileSize, const PcmData& AData, int ABlockAlign)
{
    if (AData.offset < 0 || ABlockAlign <= 0 || AFileSize <= AData.offset)
        return 0;
    qint64 bytes = AFileSize - AData.offset;
    if (AData.statedBytes >= 0)
        bytes = std::min(bytes, AData.statedBytes);
    return bytes / ABlockAlign;
}

std::optional<FlacStreamInfo> flacStreamInfo(const QByteArray& AStreamInfo)
{
    const Fields block(AStreamInfo);
    if (!block.has(0, 34))
        return std::nullopt;
    FlacStreamInfo info;
    info.minBlock = int(block.be(0, 2));
    info.maxBlock = int(block.be(2, 2));
    info.maxFrameBytes = qint64(block.be(7, 3));
    const quint64 packed = block.be(10, 4);
    info.rate = int(packed >> 12);
    info.channels = int((packed >> 9) & 7) + 1;
    info.bits = int((packed >> 4) & 31) + 1;
    if (info.maxBlock <= 0 || info.rate <= 0)
        return std::nullopt;
    return info;
}

std::optional<FlacFrameHeader> flacFrameHeaderAt(
    const QByteArray& ABytes, qint64 AAt, const FlacStreamInfo& AInfo)
{
    const Fields bytes(ABytes);
    if (!bytes.has(AAt, 5) || bytes.at(AAt) != 0xFF || (bytes.at(AAt + 1) & 0xFE) != 0xF8)
        return std::nullopt;
    const bool variable = bytes.at(AAt + 1) & 1;
    const int blockCode = bytes.at(AAt + 2) >> 4;
    const int rateCode = bytes.at(AAt + 2) & 0x0F;
    const int channelCode = bytes.at(AAt + 3) >> 4;
    const int bitsCode = (bytes.at(AAt + 3) >> 1) & 7;
    if (blockCode == 0 || rateCode == 15 || channelCode > 10 || (bytes.at(AAt + 3) & 1))
        return std::nullopt;
    if ((channelCode < 8 ? channelCode + 1 : 2) != AInfo.channels)
        return std::nullopt;
    if (bitsCode != 0 && kFlacBits[bitsCode] != AInfo.bits)
        return std::nullopt;

    // The frame or sample number, coded as UTF-8 codes its characters: the lead byte's ones
    // count the bytes (up to 7, for 36 bits; 6 for a frame number of 31 bits).
    qint64 at = AAt + 4;
    const quint8 lead = bytes.at(at);
    int ones = 0;
    while (ones < 8 && (lead & (0x80 >> ones)))
        ++ones;
    if (ones == 1 || ones > (variable ? 7 : 6))
        return std::nullopt;
    const int following = ones == 0 ? 0 : ones - 1;
    qint64 number = lead & (0xFF >> (ones + 1));
    if (!bytes.has(at + 1, following))
        return std::nullopt;
    for (int i = 1; i <= following; ++i) {
        const quint8 next = bytes.at(at + i);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        number = (number << 6) | (next & 0x3F);
    }
    at += 1 + following;

    // Block sizes and rates by code; a few codes take theirs from the bytes after the number.
    int blockSize = 0;
    if (blockCode == 1) {
        blockSize = 192;
    } else if (blockCode <= 5) {
        blockSize = 576 << (blockCode - 2);
    } else if (blockCode == 6) {
        blockSize = int(bytes.be(at, 1)) + 1;
        at += 1;
    } else if (blockCode == 7) {
        blockSize = int(bytes.be(at, 2)) + 1;
        at += 2;
    } else {
        blockSize = 256 << (blockCode - 8);
    }
    int rate = AInfo.rate;
    if (rateCode >= 1 && rateCode <= 11) {
        rate = kFlacRates[rateCode];
    } else if (rateCode == 12) {
        rate = int(bytes.be(at, 1)) * 1000;
        at += 1;
    } else if (rateCode == 13) {
        rate = int(bytes.be(at, 2));
        at += 2;
    } else if (rateCode == 14) {
        rate = int(bytes.be(at, 2)) * 10;
        at += 2;
    }
    if (rate != AInfo.rate || blockSize > AInfo.maxBlock)
        return std::nullopt;
    if (!bytes.has(at, 1) || crc8(ABytes, AAt, at - AAt) != bytes.at(at))
        return std::nullopt;
    // A stream of fixed blocks numbers its frames; every block but the last has the largest size.
    return FlacFrameHeader { variable ? number : number * AInfo.maxBlock, blockSize };
}

} // namespace AudioEnd
