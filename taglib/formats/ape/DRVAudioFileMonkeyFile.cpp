/*
 * Reads the stream properties of a Monkey's Audio file from its header. LoadFromStream checks the
 * six-byte signature, then uses ReadOldHeader for versions below 3980 and ReadNewHeader for the
 * rest. It then works out duration, bitrate and validity from the sample rate and total samples,
 * and copies its own fields into the base class results. Reset must run after the base load so
 * that no value from an earlier file survives. RecalcualteBitrate can be called afterwards with
 * the tag sizes to replace the bitrate based on the whole file size.
 */
#include "taglib/formats/ape/DRVAudioFileMonkeyFile.h"

#include "taglib/model/ByteView.h"
#include "taglib/model/ParseStop.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int SignatureSize = 6; // "MAC " and the 16-bit version
constexpr int OldHeaderSize = 30;
constexpr int DescriptorRestSize = 46; // the descriptor's 52 bytes less the signature
constexpr quint32 DescriptorSize = 52;
// Only the first 24 bytes of the header are parsed; the rest of a larger header is not read.
constexpr quint32 MaxHeaderSize = 24;
// Versions from this number on use the descriptor layout that ReadNewHeader parses.
constexpr int FirstNewLayoutVersion = 3980;
// These limits are used only by the validity check in LoadFromStream.
constexpr quint32 MaxSampleRate = 768000;
constexpr int MaxChannels = 32;
constexpr int MinBits = 8;
constexpr int MaxBits = 32;

} // namespace

const QStringList& TDRVAudioFileMonkeyFile::CompressionNames()
{
    static const QStringList names
        = { "Unknown", "Fast", "Normal", "High", "Extra High", "Insane", "BrainDead" };
    return names;
}

const QStringList& TDRVAudioFileMonkeyFile::ChannelNames()
{
    static const QStringList names = { "Unknown", "Mono", "Stereo" };
    return names;
}

void TDRVAudioFileMonkeyFile::Reset()
{
    FExists = false;
    FValid = false;
    FVersion = 0;
    FVersionStr.clear();
    FChannels = 0;
    FSampleRate = 0;
    FBits = 0;
    FPeakLevel = 0;
    FPeakLevelRatio = 0;
    FTotalSamples = 0;
    FBitrate = 0;
    FDuration = 0;
    FCompressionMode = 0;
    FCompressionModeStr.clear();
    FFormatFlags = 0;
    FHasPeakLevel = false;
    FHasSeekElements = false;
    FWavNotStored = false;
    FFileSize = 0;
}

void TDRVAudioFileMonkeyFile::LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset)
{
    TDRVAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
    Reset();

    FFileSize = AStream.size();
    AStream.seek(AOffset, TSeekOrigin::soBeginning);
    const ByteView signature = AStream.read(SignatureSize);
    // The four-letter tag is compared after upper-casing, so a lowercase signature also passes;
    // fewer than six bytes means there is not even a version to read.
    if (signature.size() < SignatureSize || signature.bytes(0, 4).toUpper() != "MAC ") {
        ParseStopped("Monkey's Audio", QStringLiteral("no \"MAC \" signature at %1").arg(AOffset));
        return;
    }

    FVersion = signature.uint16LE(4);
    // 3990 gives "3.99" and 3980 gives "3.98".
    FVersionStr = QString::number(FVersion / 1000.0, 'f', 2);

    quint32 sampleRate = 0;
    int channels = 0;
    int bits = 0;
    const bool headerRead = FVersion < FirstNewLayoutVersion
        ? ReadOldHeader(AStream, sampleRate, channels, bits)
        : ReadNewHeader(AStream, sampleRate, channels, bits);
    if (!headerRead) {
        ParseStopped("Monkey's Audio", QStringLiteral("the header of version %1 is truncated or out of range").arg(FVersion));
        return;
    }

    FChannels = channels;
    FSampleRate = int(sampleRate);
    FBits = bits;
    // Multiples of 1000 up to 6000 name a level, so 2000 indexes "Normal"; any other value, such
    // as 4500, is shown as its number.
    if (FCompressionMode % 1000 != 0 || FCompressionMode > 6000)
        FCompressionModeStr = QString::number(FCompressionMode);
    else
        FCompressionModeStr = CompressionNames().at(FCompressionMode / 1000);
    // A zero rate leaves the duration and bitrate at 0, which also fails the validity test below.
    if (sampleRate > 0)
        FDuration = double(FTotalSamples) / sampleRate;
    if (FDuration > 0)
        FBitrate = double(FFileSize) * 8.0 / (FDuration / 1000.0);
    // Values no encoder writes mark a damaged or foreign header, not a stream of decades.
    FValid = FBits >= MinBits && FBits <= MaxBits && sampleRate >= 1 && sampleRate <= MaxSampleRate
        && FTotalSamples > 0 && FChannels >= 1 && FChannels <= MaxChannels;

    TDRVAbstractFile::FVersion = QStringLiteral("Monkey Audio (v. %1)").arg(FVersionStr);
    TDRVAbstractFile::FProfileName = FCompressionModeStr;
    TDRVAbstractFile::FChannels = quint8(FChannels);
    TDRVAbstractFile::FBitsPerSample = quint32(FBits);
    TDRVAbstractFile::FSampleRate = sampleRate;
    TDRVAbstractFile::FFileSize = FFileSize;
    TDRVAbstractFile::FDuration = quint32(std::llround(FDuration));
    // FExists follows FValid, so a file whose header is readable but implausible counts as not
    // existing.
    FExists = FValid;
}

bool TDRVAudioFileMonkeyFile::ReadOldHeader(Stream& AStream, quint32& ASampleRate, int& AChannels, int& ABits)
{
    const ByteView h = AStream.read(OldHeaderSize);
    if (h.size() < OldHeaderSize)
        return false;
    // Offsets are counted from just after the six-byte signature.
    FCompressionMode = h.uint16LE(0);
    FFormatFlags = h.uint16LE(2);
    AChannels = h.uint16LE(4);
    ASampleRate = h.uint32LE(6);
    const quint32 totalFrames = h.uint32LE(18);
    const quint32 finalFrameBlocks = h.uint32LE(22);
    const quint32 peak = h.uint32LE(26);

    // Flag 0x08 is tested last, so it wins when both 0x01 and 0x08 are set; with neither set the
    // sample size is 16 bits.
    ABits = 16;
    if (FFormatFlags & 0x01)
        ABits = 8;
    if (FFormatFlags & 0x08)
        ABits = 24;
    FHasSeekElements = FFormatFlags & 0x04;
    FWavNotStored = FFormatFlags & 0x10;
    FHasPeakLevel = FFormatFlags & 0x20;
    if (FHasPeakLevel) {
        FPeakLevel = peak;
        // For 16 bits, a peak of 32768 gives 32768 / 65536 / 2 * 100 = 25.
        FPeakLevelRatio = double(peak) / std::pow(2.0, ABits) / 2.0 * 100.0;
    }

    // The frame length depends on the encoder version: 3950 and up use 294912 blocks; 3900 and up,
    // or 3800 and up at compression 4000, use 73728; older versions use 9216.
    qint64 blocksPerFrame = 9216;
    if (FVersion >= 3950)
        blocksPerFrame = 294912;
    else if (FVersion >= 3900 || (FVersion >= 3800 && FCompressionMode == 4000))
        blocksPerFrame = 73728;
    if (totalFrames > 0)
        FTotalSamples = qint64(totalFrames - 1) * blocksPerFrame + finalFrameBlocks;
    return true;
}

bool TDRVAudioFileMonkeyFile::ReadNewHeader(Stream& AStream, quint32& ASampleRate, int& AChannels, int& ABits)
{
    const ByteView descriptor = AStream.read(DescriptorRestSize);
    if (descriptor.size() < DescriptorRestSize)
        return false;
    // These offsets are relative to the byte after the signature, so the descriptor size sits at
    // file offset 8 and the header size at 12.
    const quint32 descriptorSize = descriptor.uint32LE(2);
    const quint32 headerSize = descriptor.uint32LE(6);
    // A larger descriptor is skipped so that the header is read where it begins.
    if (descriptorSize > DescriptorSize)
        AStream.seek(descriptorSize - DescriptorSize, TSeekOrigin::soCurrent);

    // A header that declares fewer than 24 bytes is read only up to its declared size.
    const qint64 wanted = std::min(headerSize, MaxHeaderSize);
    const ByteView h = AStream.read(wanted);
    if (h.size() < wanted)
        return false;
    FCompressionMode = h.uint16LE(0);
    FFormatFlags = h.uint16LE(2);
    const quint32 blocksPerFrame = h.uint32LE(4);
    const quint32 finalFrameBlocks = h.uint32LE(8);
    const quint32 totalFrames = h.uint32LE(12);
    ABits = h.uint16LE(16);
    AChannels = h.uint16LE(18);
    ASampleRate = h.uint32LE(20);
    // Both counts come from the file: their product fits only an unsigned 64-bit number.
    if (totalFrames > 0) {
        const quint64 samples = quint64(blocksPerFrame) * (totalFrames - 1) + finalFrameBlocks;
        FTotalSamples = qint64(std::min<quint64>(samples, std::numeric_limits<qint64>::max()));
    }
    return true;
}

void TDRVAudioFileMonkeyFile::RecalcualteBitrate(qint64 AID3v2Size, qint64 AAPE2Size, qint64 AID3v1Size)
{
    // Without a duration there is nothing to divide by, so the bitrate from the load stays.
    if (FDuration <= 0)
        return;
    // The tag sizes the caller measured are taken off the file size first. For example, 1,000,000
    // audio bytes over 60 s give 8,000,000 / 0.06, and dividing that by 1,000,000 leaves 133 for
    // the base class.
    FBitrate = double(FFileSize - AID3v2Size - AAPE2Size - AID3v1Size) * 8.0 / (FDuration / 1000.0);
    const double kbits = FBitrate / 1000000.0;
    TDRVAbstractFile::FBitrate = kbits > 0 ? quint32(std::llround(kbits)) : 0;
}
