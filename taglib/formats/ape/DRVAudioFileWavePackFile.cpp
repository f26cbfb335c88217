#include "taglib/formats/ape/DRVAudioFileWavePackFile.h"

#include "taglib/model/ByteView.h"
#include "taglib/model/ParseStop.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int BlockHeaderSize = 32;
constexpr quint32 MonoFlag = 0x04;
constexpr quint32 HybridFlag = 0x08;
// Sub-block ids: the low six bits name the kind; 0x80 marks a three-byte size.
constexpr quint8 SubBlockIdMask = 0x3F;
constexpr quint8 SubBlockLargeFlag = 0x80;
constexpr quint8 RiffHeaderId = 0x21;
constexpr quint8 ChannelInfoId = 0x0D;
constexpr quint8 SampleRateId = 0x27;
constexpr quint8 DsdBlockId = 0x0E;
// A DSD stream is kept as bytes of eight 1-bit samples; its blocks give a base rate that the first
// byte of the DSD sub-block shifts up (by 2 for DSD64: 88,200 to 352,800 bytes a second, what the
// decoder puts out). Shifts beyond this give rates no DSD stream has.
constexpr quint32 DsdFlag = 0x80000000;
constexpr int MaxDsdRateShift = 8;
// Bits 23 to 26 of the flags index the sample rates below; 15 means a rate stored in a sub-block.
constexpr int SampleRateShift = 23;
constexpr quint32 SampleRateMask = 0xF;
constexpr int SampleRates[] = { 6000, 8000, 9600, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000,
    64000, 88200, 96000, 192000 };
constexpr quint32 BytesPerSampleMask = 0x03;
// Block-header versions of WavPack 4 and 5 files.
constexpr int MinVersion = 0x402;
constexpr int MaxVersion = 0x410;
// Where WavPack 4 encoders put the RIFF header: after the block header and the two-byte header
// of the first sub-block.
constexpr qint64 ClassicRiffOffset = BlockHeaderSize + 2;
// Streaming encoders cannot know the length up front and leave the total sample count all ones.
constexpr quint32 UnknownSampleCount = 0xFFFFFFFF;
// Blocks hold about half a second of audio or more: this covers days of it.
constexpr int MaxCountedBlocks = 1 << 20;

// The sample count of a stream whose first block does not give it: the end of the last block
// (its index plus its samples), walking the block headers from the first one. The walk stops at
// the first bytes that are not a block header, such as a tag at the end of the file.
qint64 samplesInBlocks(Stream& AStream, qint64 AFirstBlock)
{
    const qint64 streamSize = AStream.size();
    qint64 position = AFirstBlock;
    qint64 samples = 0;
    for (int n = 0; n < MaxCountedBlocks && position < streamSize; ++n) {
        AStream.setPosition(position);
        const ByteView block = AStream.read(BlockHeaderSize);
        if (block.size() < BlockHeaderSize || !block.startsWith("wvpk"))
            break;
        samples = std::max(samples, qint64(block.uint32LE(16)) + block.uint32LE(20));
        // The size field counts the block less its first eight bytes.
        const qint64 blockBytes = qint64(block.uint32LE(4)) + 8;
        if (blockBytes < BlockHeaderSize || blockBytes > streamSize - position)
            break;
        position += blockBytes;
    }
    return samples;
}

} // namespace

void TDRVAudioFileWavePackFile::Reset()
{
    FExists = false;
    FValid = false;
    FVersion = 0;
    FChannels = 0;
    FSampleRate = 0;
    FBits = 0;
    FTotalSamples = 0;
    FBitrate = 0;
    FDuration = 0;
    FFileSize = 0;
    FFormatTag = 0;
    FByteRate = 0;
}

// The data position and length of the first sub-block of kind AId in the block at AOffset, or
// -1; the walk never leaves the block or the stream.
qint64 TDRVAudioFileWavePackFile::FindSubBlock(
    Stream& AStream, qint64 AOffset, quint8 AId, qint64* ALength) const
{
    AStream.seek(AOffset, TSeekOrigin::soBeginning);
    const ByteView header = AStream.read(BlockHeaderSize);
    if (header.size() < BlockHeaderSize || !header.startsWith("wvpk"))
        return -1;

    const qint64 streamSize = AStream.size();
    const qint64 blockBytes = qint64(header.uint32LE(4));
    const qint64 blockEnd = blockBytes <= streamSize - AOffset - 8 ? AOffset + 8 + blockBytes : streamSize;
    qint64 position = AOffset + BlockHeaderSize;
    while (position < blockEnd) {
        AStream.seek(position, TSeekOrigin::soBeginning);
        const ByteView sub = AStream.read(4);
        if (sub.size() < 2)
            break;
        const quint8 id = sub.at(0);
        qint64 headerLength = 2;
        qint64 dataBytes = qint64(sub.at(1)) * 2;
        if (id & SubBlockLargeFlag) {
            if (sub.size() < 4)
                break;
            headerLength = 4;
            dataBytes = qint64(sub.uint24LE(1)) * 2;
        }
        if ((id & SubBlockIdMask) == AId) {
            if (ALength)
                *ALength = std::min(dataBytes, blockEnd - position - headerLength);
            return position + headerLength;
        }
        position += headerLength + dataBytes;
    }
    return -1;
}

// WavPack 5 may put other sub-blocks (the source file's extension) before the RIFF header, so
// the first block's sub-blocks are walked to find it; without one the classic place is tried.
qint64 TDRVAudioFileWavePackFile::FindRiffHeader(Stream& AStream, qint64 AOffset) const
{
    const qint64 found = FindSubBlock(AStream, AOffset, RiffHeaderId, nullptr);
    return found >= 0 ? found : AOffset + ClassicRiffOffset;
}

void TDRVAudioFileWavePackFile::LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset)
{
    TDRVAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
    Reset();

    FFileSize = AStream.size();
    AStream.seek(FindRiffHeader(AStream, AOffset), TSeekOrigin::soBeginning);
    const ByteView riff = AStream.read(12);
    if (riff.size() >= 12 && riff.startsWith("RIFF") && riff.matches(8, "WAVE"))
        WalkRiffChunks(AStream, AOffset);
    else if (!ReadBareBlock(AStream, AOffset))
        ParseStopped("WavPack", QStringLiteral("neither a RIFF/WAVE header nor a readable block header"));

    TDRVAbstractFile::FVersion = QStringLiteral("WavePack (v. %1)").arg(4);
    TDRVAbstractFile::FProfileName = QString::number(FVersion);
    TDRVAbstractFile::FChannels = quint8(FChannels);
    TDRVAbstractFile::FBitsPerSample = quint32(std::max(FBits, 0));
    TDRVAbstractFile::FSampleRate = quint32(std::max(FSampleRate, 0));
    TDRVAbstractFile::FFileSize = FFileSize;
    TDRVAbstractFile::FDuration = quint32(std::llround(FDuration));
    TDRVAbstractFile::FBitrate = quint32(std::llround(FBitrate));
    FExists = FValid;
}

void TDRVAudioFileWavePackFile::WalkRiffChunks(Stream& AStream, qint64 AOffset)
{
    const qint64 streamSize = AStream.size();
    bool formatSeen = false;
    while (AStream.position() < streamSize) {
        const qint64 chunkStart = AStream.position();
        const ByteView chunk = AStream.read(8);
        if (chunk.size() < 8)
            break;
        const QByteArray id = chunk.bytes(0, 4);
        const qint64 size = chunk.uint32LE(4);
        if (size == 0)
            break;
        const qint64 bodyStart = chunkStart + 8;

        if (id == "fmt " && size >= 16) {
            const ByteView fmt = AStream.read(16);
            if (fmt.size() < 16)
                break;
            FFormatTag = fmt.uint16LE(0);
            FChannels = fmt.uint16LE(2);
            FSampleRate = int(fmt.uint32LE(4));
            FByteRate = fmt.uint32LE(8);
            FBits = fmt.uint16LE(14);
            FValid = true;
            FBitrate = FByteRate / 125.0;
            formatSeen = true;
        } else if (id == "data" && formatSeen) {
            if (!ReadBlockHeader(AStream, bodyStart) && !ReadBlockHeader(AStream, AOffset)) {
                const qint64 dataBytes = std::min(size, std::max<qint64>(streamSize - bodyStart, 0));
                if (dataBytes > 0 && FByteRate > 0)
                    FDuration = double(dataBytes) / FByteRate;
            }
            break;
        }
        AStream.seek(bodyStart + size, TSeekOrigin::soBeginning);
    }
}

bool TDRVAudioFileWavePackFile::ReadBlockHeader(Stream& AStream, qint64 APosition)
{
    AStream.seek(APosition, TSeekOrigin::soBeginning);
    const ByteView block = AStream.read(BlockHeaderSize);
    if (block.size() < BlockHeaderSize || !block.startsWith("wvpk"))
        return false;
    const quint32 blockSize = block.uint32LE(4);
    const quint32 flags = block.uint32LE(24);
    FValid = true;
    FVersion = block.uint16LE(8);
    // The first block holds one channel or a pair; a source of more channels spreads over several
    // blocks, and only its RIFF header gives their count.
    FChannels = (flags & MonoFlag) ? 1 : std::max(FChannels, 2);
    FTotalSamples = block.uint32LE(12);
    if (FTotalSamples == UnknownSampleCount)
        FTotalSamples = samplesInBlocks(AStream, APosition);
    if (FSampleRate > 0)
        FDuration = double(FTotalSamples) / FSampleRate;
    if ((flags & HybridFlag) && FDuration > 0)
        FBitrate = double(FFileSize - blockSize) * 8.0 / (FDuration * 1000.0);
    return true;
}

// Encoders that write no RIFF header (a stream from a pipe, or a converter) leave the block headers
// to say everything: the rate by its index or its own sub-block, the sample size and the channels.
bool TDRVAudioFileWavePackFile::ReadBareBlock(Stream& AStream, qint64 AOffset)
{
    AStream.seek(AOffset, TSeekOrigin::soBeginning);
    const ByteView block = AStream.read(BlockHeaderSize);
    if (block.size() < BlockHeaderSize || !block.startsWith("wvpk"))
        return false;
    const int version = block.uint16LE(8);
    if (version < MinVersion || version > MaxVersion)
        return false;
    const quint32 flags = block.uint32LE(24);

    int sampleRate = 0;
    const quint32 rateIndex = (flags >> SampleRateShift) & SampleRateMask;
    if (rateIndex < std::size(SampleRates)) {
        sampleRate = SampleRates[rateIndex];
    } else {
        qint64 length = 0;
        const qint64 at = FindSubBlock(AStream, AOffset, SampleRateId, &length);
        if (at >= 0 && length >= 3) {
            AStream.seek(at, TSeekOrigin::soBeginning);
            sampleRate = int(ByteView(AStream.read(3)).uint24LE(0));
        }
    }
    if (sampleRate <= 0)
        return false;
    if (flags & DsdFlag) {
        qint64 length = 0;
        const qint64 at = FindSubBlock(AStream, AOffset, DsdBlockId, &length);
        if (at < 0 || length < 1) {
            ParseStopped("WavPack", QStringLiteral("a DSD stream without its DSD sub-block"));
            return false;
        }
        AStream.seek(at, TSeekOrigin::soBeginning);
        const int shift = ByteView(AStream.read(1)).at(0);
        if (shift > MaxDsdRateShift || (qint64(sampleRate) << shift) > std::numeric_limits<int>::max()) {
            ParseStopped("WavPack", QStringLiteral("a DSD rate shift of %1").arg(shift));
            return false;
        }
        sampleRate <<= shift;
    }

    FVersion = version;
    FSampleRate = sampleRate;
    FBits = int((flags & BytesPerSampleMask) + 1) * 8;
    FChannels = (flags & MonoFlag) ? 1 : 2;
    qint64 length = 0;
    const qint64 channelInfo = FindSubBlock(AStream, AOffset, ChannelInfoId, &length);
    if (channelInfo >= 0 && length >= 1) {
        AStream.seek(channelInfo, TSeekOrigin::soBeginning);
        const int channels = ByteView(AStream.read(1)).at(0);
        if (channels > 0)
            FChannels = channels;
    }
    FTotalSamples = block.uint32LE(12);
    if (FTotalSamples == UnknownSampleCount)
        FTotalSamples = samplesInBlocks(AStream, AOffset);
    FDuration = double(FTotalSamples) / FSampleRate;
    if (FDuration > 0)
        FBitrate = double(FFileSize - AOffset) * 8.0 / (FDuration * 1000.0);
    FValid = true;
    return true;
}

void TDRVAudioFileWavePackFile::RecalcualteBitrate(qint64 AID3v2Size, qint64 AAPE2Size, qint64 AID3v1Size)
{
    if (FDuration <= 0)
        return;
    FBitrate = double(FFileSize - AID3v2Size - AAPE2Size - AID3v1Size) * 8.0 / (FDuration / 1000.0);
    const double kbits = FBitrate / 1000000.0;
    TDRVAbstractFile::FBitrate = kbits > 0 ? quint32(std::llround(kbits)) : 0;
}
