/*
 * Reads the technical properties of a raw AAC stream. Loading resets the fields, skips stacked
 * ID3v2 tags, and chooses ADIF or ADTS from the first bytes after them. The matching reader takes
 * version, profile, sample rate, channels and bitrate from header bit fields through readBits, and
 * the load step then turns bitrate and audio size into kbps and duration in the base-class fields.
 * The name lists are indexed by the stored ids, so id 0 is always "Unknown".
 */
#include "taglib/formats/aac/DRVAACFile.h"

#include "taglib/model/ByteView.h"
#include "taglib/model/ParseStop.h"
#include "taglib/tags/id3v2/InternalID3v2TagHeader.h"

#include <cmath>

namespace {

// Caps how many ADTS frames a variable-rate stream is walked to estimate its bitrate.
constexpr int MaxADTSFrames = 1000;
// A buffer fullness with all 11 bits set marks the frame as variable-rate.
constexpr quint32 VariableRateFullness = 0x7FF;

// Reads n bits (n at most 25, so that any bit offset fits into the four bytes read) at a bit
// position counted from the start of the stream; bytes past the end read as zeros.
quint32 readBits(Stream& AStream, qint64 ABitPosition, int ACount)
{
    AStream.seek(ABitPosition / 8, TSeekOrigin::soBeginning);
    const ByteView bytes = AStream.read(4);
    quint32 word = 0;
    for (int i = 0; i < 4; ++i)
        word = (word << 8) | bytes.at(i);
    // Shifting left drops the bits before the position and shifting right keeps the top ACount:
    // position 13 with count 3 reads from byte 1, shifts left by 5, then right by 29.
    word <<= (ABitPosition % 8);
    return word >> (32 - ACount);
}

} // namespace

const QStringList& TDRVAACFile::HeaderTypeNames()
{
    static const QStringList names = { "Unknown", "ADIF", "ADTS" };
    return names;
}

const QStringList& TDRVAACFile::MPEGVersionNames()
{
    static const QStringList names = { "Unknown", "MPEG-2", "MPEG-4" };
    return names;
}

const QStringList& TDRVAACFile::ProfileNames()
{
    static const QStringList names = { "Unknown", "AAC Main", "AAC LC", "AAC SSR", "AAC LTP" };
    return names;
}

const QStringList& TDRVAACFile::BitRateTypeNames()
{
    static const QStringList names = { "Unknown", "CBR", "VBR" };
    return names;
}

quint32 TDRVAACFile::SampleRateFromIndex(quint32 AIndex)
{
    static const quint32 rates[12]
        = { 96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000 };
    // Indexes 12 to 15 fit the 4-bit field but have no rate here and give 0.
    return AIndex < 12 ? rates[AIndex] : 0;
}

void TDRVAACFile::Reset()
{
    FExists = false;
    LISTPosition = 0;
    LISTSize = 0;
    FFileSize = 0;
    FHeaderTypeID = 0;
    FMPEGVersionID = 0;
    FProfileID = 0;
    FChannels = 0;
    FSampleRate = 0;
    FBitRate = 0;
    FBitRateTypeID = 0;
    FTotalFrames = 0;
}

void TDRVAACFile::LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset)
{
    TDRVAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
    // Runs after the base load so that values from a previous file never leak into this one.
    Reset();
    FFileSize = AStream.size();
    // Taggers put ID3v2 tags in front of raw AAC as they do in front of MPEG audio.
    FAudioStart = EndOfStackedID3v2Tags(AStream, 0);
    const qint64 audioBytes = FFileSize - FAudioStart;

    AStream.seek(FAudioStart, TSeekOrigin::soBeginning);
    const ByteView start = AStream.read(4);
    // ADIF starts with its four-letter mark; ADTS with a 12-bit sync word of all ones, the first
    // byte plus the high nibble of the second.
    if (start.startsWith("ADIF"))
        FHeaderTypeID = 1;
    else if (start.size() >= 2 && start.at(0) == 0xFF && (start.at(1) & 0xF0) == 0xF0)
        FHeaderTypeID = 2;

    if (FHeaderTypeID == 1)
        ReadADIF(AStream);
    else if (FHeaderTypeID == 2)
        ReadADTS(AStream);
    else
        ParseStopped("AAC", QStringLiteral("neither an ADIF nor an ADTS header at the start"));

    // QStringList::value gives an empty string for an id outside the list.
    TDRVAbstractFile::FVersion = MPEGVersionNames().value(FMPEGVersionID);
    TDRVAbstractFile::FProfileName = ProfileNames().value(FProfileID);
    TDRVAbstractFile::FChannels = FChannels;
    TDRVAbstractFile::FSampleRate = quint32(FSampleRate);
    TDRVAbstractFile::FBitsPerSample = 16;
    TDRVAbstractFile::FFileSize = FFileSize;
    TDRVAbstractFile::FBitrate = quint32(std::llround(FBitRate / 1000.0));
    // Seconds are audio bits over bits per second, rounded half away from zero: 1,000,000 bytes at
    // 128000 bit/s give 62.5, stored as 63.
    TDRVAbstractFile::FDuration
        = FBitRate > 0 ? quint32(std::llround(double(audioBytes) * 8.0 / FBitRate)) : 0;
    FExists = true;
}

void TDRVAACFile::ReadADIF(Stream& AStream)
{
    const qint64 base = FAudioStart * 8;
    // Bit 32 is a flag; when it is set, 72 more bits lie before the rate-type bit, hence 107
    // instead of 35.
    qint64 p = base + (readBits(AStream, base + 32, 1) ? 107 : 35);
    const bool variable = readBits(AStream, p, 1) != 0;
    FBitRateTypeID = variable ? 2 : 1;
    FBitRate = int(readBits(AStream, p + 1, 23));
    // The constant-rate layout has 20 more bits before the profile field, hence 52 against 32.
    p += variable ? 32 : 52;
    FMPEGVersionID = 2;
    FProfileID = quint8(readBits(AStream, p, 2) + 1);
    FSampleRate = int(SampleRateFromIndex(readBits(AStream, p + 2, 4)));
    FChannels = quint8(readBits(AStream, p + 6, 4) + readBits(AStream, p + 10, 4)
        + readBits(AStream, p + 14, 4) + readBits(AStream, p + 18, 2));
}

// The frame length is the 13 bits at bit 30 and the buffer fullness the 11 bits after it for both
// MPEG ids: the standard's corrected header layout, which every current encoder writes.
void TDRVAACFile::ReadADTS(Stream& AStream)
{
    const qint64 audioBytes = FFileSize - FAudioStart;
    qint64 frameStart = FAudioStart;
    qint64 total = 0;
    int frames = 0;
    while (true) {
        ++frames;
        const qint64 bit = frameStart * 8;
        if (readBits(AStream, bit, 12) != 0xFFF)
            break;
        FMPEGVersionID = readBits(AStream, bit + 12, 1) == 0 ? 2 : 1;
        FProfileID = quint8(readBits(AStream, bit + 16, 2) + 1);
        FSampleRate = int(SampleRateFromIndex(readBits(AStream, bit + 18, 4)));
        FChannels = quint8(readBits(AStream, bit + 23, 3));
        const qint64 frameLength = readBits(AStream, bit + 30, 13);
        total += frameLength;
        FBitRateTypeID = readBits(AStream, bit + 43, 11) == VariableRateFullness ? 2 : 1;
        // A constant-rate stream is measured from its first frame alone; a variable one is walked
        // until sync is lost, the cap is hit or the lengths reach the end of the audio.
        if (FBitRateTypeID == 1 || frames >= MaxADTSFrames || total >= audioBytes)
            break;
        frameStart = FAudioStart + total;
    }
    FTotalFrames = frames;
    // Each frame is taken as 1024 samples: 100 frames of 40,000 bytes in all at 44100 Hz give
    // 40000·8/1024/100·44100 = 137812.5, stored as 137813 bit/s.
    FBitRate = int(std::llround(double(total) * 8.0 / 1024.0 / frames * FSampleRate));
}
