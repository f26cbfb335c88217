/*
 * Reads the stream properties of a Musepack file. LoadFromStream looks for "MPCK" in the first
 * four bytes. If it is there, the SV8 packet stream is walked packet by packet; if not, the
 * 32-byte fixed header of the older stream versions is decoded from AOffset. Both paths fill the
 * inherited fields (frames, rate, channels, duration, version) and FValid, and the SV8 walk also
 * records where the audio packets start and end. RecalcualteBitrate has to run after loading,
 * because it divides the audio bytes found there by the duration or the frame count.
 */
#include "taglib/formats/musepack/DRVAudioFileMPCFile.h"

#include "taglib/model/ByteView.h"
#include "taglib/model/ParseStop.h"

#include <cmath>

namespace {

constexpr quint32 SV7Magic = 0x072B504D; // "MP+" and 7
constexpr quint32 SV71Magic = 0x172B504D; // "MP+" and 0x17
constexpr int SV7HeaderSize = 32;
constexpr int MaxSizeBytes = 9;

// Indexed by a two-bit code in the SV7 header, and by the top three bits of the last SV8 header
// word, where codes 4 to 7 keep the default.
const quint32 SampleRates[4] = { 44100, 48000, 37800, 32000 };

// A packet size or sample count of SV8: 7 bits per byte, most significant group first, every byte
// but the last with its top bit set. Answers false when the number does not end within the bytes.
bool decodeVarLength(const ByteView& ABytes, quint64& AValue, int& AByteCount)
{
    // Example: bytes 0x81 0x00 give (1 << 7) | 0 = 128 over 2 bytes. Nine bytes at most hold 63
    // bits, so the value cannot overflow.
    AValue = 0;
    for (int i = 0; i < ABytes.size() && i < MaxSizeBytes; ++i) {
        const quint8 b = ABytes.at(i);
        AValue = (AValue << 7) | (b & 0x7F);
        if ((b & 0x80) == 0) {
            AByteCount = i + 1;
            return true;
        }
    }
    return false;
}

// Any key not listed here ends the SV8 walk rather than being skipped.
bool isAcceptedKey(const QByteArray& AKey)
{
    static const QByteArray keys[] = { "SH", "RG", "EI", "SO", "AP", "ST", "CT", "SE" };
    for (const QByteArray& key : keys)
        if (AKey == key)
            return true;
    return false;
}

} // namespace

const QStringList& TDRVAudioFileMPCFile::ProfileNames()
{
    static const QStringList names = { "Unknown", "Thumb", "Radio", "Standard", "Xtreme", "Insane",
        "BrainDead", "--quality 9", "--quality 10", "--quality 0", "--quality 1", "Telephone",
        "Experimental" };
    return names;
}

const QStringList& TDRVAudioFileMPCFile::ChannelModeNames()
{
    static const QStringList names = { "Unknown", "Stereo", "Joint Stereo" };
    return names;
}

// Example: nibble 1 gives 12 ("Experimental"), nibbles 5 to 7 give 9 to 11 ("--quality 0" to
// "Telephone"), nibbles 8 to 15 give 1 to 8 ("Thumb" to "--quality 10"), and nibbles 0, 2, 3 and 4
// give "Unknown".
quint8 TDRVAudioFileMPCFile::ProfileIDFromNibble(quint8 ANibble)
{
    switch (ANibble & 0x0F) {
    case 1:
        return 12;
    case 5:
        return 9;
    case 6:
        return 10;
    case 7:
        return 11;
    default:
        break;
    }
    if (ANibble >= 8)
        return quint8(ANibble - 7);
    return 0;
}

// Examples: 116 gives "1.16 Beta", 120 gives "1.2 Release", 115 gives "1.15 --Alpha--"; 0 gives an
// empty text.
QString TDRVAudioFileMPCFile::EncoderText(quint8 AEncoderByte)
{
    const unsigned e = AEncoderByte;
    if (e == 0)
        return QString();
    if (e % 10 == 0)
        return QString::asprintf("%u.%u Release", e / 100, (e / 10) % 10);
    if (e % 10 == 2 || e % 10 == 4 || e % 10 == 6 || e % 10 == 8)
        return QString::asprintf("%u.%.2u Beta", e / 100, e % 100);
    return QString::asprintf("%u.%.2u --Alpha--", e / 100, e % 100);
}

// Called before every load, so a parse that stops early leaves FExists and FValid false.
void TDRVAudioFileMPCFile::Reset()
{
    FExists = false;
    FIsSV8 = false;
    FValid = false;
    FProfileID = 0;
    FFrameCount = 0;
    FStreamEnded = false;
    FEncoder.clear();
    FAPStart = -1;
    FAPEnd = -1;
    FBitrate = 0;
    FDuration = 0;
    FSampleRate = 0;
    FChannels = 0;
    FFileSize = 0;
    FVersion.clear();
    FProfileName.clear();
}

// LoadSV8 continues from just after the four magic bytes, while LoadSV7Family seeks back to
// AOffset and reads them again as part of its header.
void TDRVAudioFileMPCFile::LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset)
{
    TDRVAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
    FIntFilename = AFilename;
    Reset();

    char magic[4];
    const qint64 got = AStream.read(magic, 4);
    if (got == 4 && QByteArray(magic, 4) == "MPCK") {
        FIsSV8 = true;
        LoadSV8(AStream);
        return;
    }
    LoadSV7Family(AStream, AOffset);
}

void TDRVAudioFileMPCFile::LoadSV7Family(Stream& AStream, qint64 AOffset)
{
    AStream.seek(AOffset, TSeekOrigin::soBeginning);
    const ByteView h = AStream.read(SV7HeaderSize);
    if (h.size() < SV7HeaderSize) {
        ParseStopped("Musepack", QStringLiteral("the header is cut off"));
        return;
    }

    const quint32 w0 = h.uint32LE(0);
    const quint32 w1 = h.uint32LE(4);
    int version = 0;
    if (w0 == SV7Magic)
        version = 7;
    else if (w0 == SV71Magic)
        version = 71;
    else {
        // Streams before SV7 carry their version in bits 1 to 4 of byte 1; only the codes 3, 7 and
        // 11 are known.
        switch ((h.at(1) >> 1) & 0x0F) {
        case 3:
            version = 4;
            break;
        case 7:
            version = 5;
            break;
        case 11:
            version = 6;
            break;
        default:
            break;
        }
    }
    if (version == 0) {
        ParseStopped("Musepack", QStringLiteral("no stream version the reader knows"));
        return;
    }

    const bool sv7 = version == 7 || version == 71;
    FExists = true;
    FValid = true;
    // SV4 keeps its frame count in the high half of the second word.
    FFrameCount = version == 4 ? (w1 >> 16) : w1;
    // Only the SV7 header has a rate field; streams before it are always 44.1 kHz, and their byte
    // 10 is audio.
    FSampleRate = sv7 ? SampleRates[h.at(10) & 3] : SampleRates[0];
    if (sv7)
        FChannels = (h.at(11) & 0x7F) < 64 ? 1 : 2;
    else
        FChannels = (h.at(2) & 0x7F) == 0 ? 1 : 2;
    FFileSize = AStream.size();
    // Only SV4 and SV5 store a bitrate; the others keep 0 until RecalcualteBitrate.
    FBitrate = (version == 4 || version == 5) ? ((w0 >> 23) & 0xFFFF) : 0;
    FVersion = QStringLiteral("MPC/MusePack SV%1").arg(version);
    FProfileID = sv7 ? ProfileIDFromNibble(h.at(10) >> 4) : 0;
    FProfileName = ProfileNames().at(FProfileID);
    // Each frame is taken as 1152 samples. Example: 10000 frames at 44100 Hz give 261 s.
    FDuration = FSampleRate > 0 ? quint32(std::llround(double(FFrameCount) * 1152.0 / FSampleRate)) : 0;
    FEncoder = EncoderText(h.at(27));
}

void TDRVAudioFileMPCFile::LoadSV8(Stream& AStream)
{
    quint64 samples = 0;
    // 44100 Hz stays in effect when no SH packet supplies a rate code.
    quint32 sampleRate = 44100;
    quint8 channels = 0;
    quint32 duration = 0;
    int streamVersion = 0;
    const qint64 streamSize = AStream.size();

    // Each packet is a two-byte key and a variable-length size that counts the whole packet, key
    // and size bytes included.
    while (AStream.position() < streamSize) {
        const qint64 packetStart = AStream.position();
        const QByteArray key = AStream.read(2);
        if (key.size() < 2 || !isAcceptedKey(key))
            break;
        quint64 size = 0;
        int sizeBytes = 0;
        if (!decodeVarLength(AStream.read(MaxSizeBytes), size, sizeBytes))
            break;
        // A packet cannot be shorter than its own key and size; a size of 0 would never advance.
        if (size < quint64(2 + sizeBytes))
            break;
        const qint64 left = streamSize - packetStart;
        const bool fits = size <= quint64(left);
        // A packet that claims more than the file holds is cut at the end of the file, which ends
        // the walk after it.
        const qint64 packetEnd = fits ? packetStart + qint64(size) : streamSize;
        const qint64 bodyStart = packetStart + 2 + sizeBytes;

        if (key == "SE")
            FStreamEnded = fits;
        if (key == "SH") {
            // The version byte sits four bytes into the body, and the sample count follows it.
            AStream.seek(bodyStart + 4, TSeekOrigin::soBeginning);
            quint8 versionByte = 0;
            if (AStream.readByte(versionByte))
                streamVersion = versionByte;
            quint64 count = 0;
            int countBytes = 0;
            const qint64 countStart = AStream.position();
            if (decodeVarLength(AStream.read(MaxSizeBytes), count, countBytes))
                samples = count;
            AStream.seek(countStart + countBytes, TSeekOrigin::soBeginning);
            // The last two bytes of the packet hold the rate index in bits 13 to 15 and the
            // channel count minus one in bits 4 to 7. Example: 0x0010 gives 44100 Hz and 2
            // channels.
            if (fits && size >= 2) {
                AStream.seek(packetEnd - 2, TSeekOrigin::soBeginning);
                const ByteView tail = AStream.read(2);
                if (tail.size() == 2) {
                    const quint16 v = tail.uint16BE(0);
                    const int rateIndex = v >> 13;
                    if (rateIndex < 4)
                        sampleRate = SampleRates[rateIndex];
                    channels = quint8(((v >> 4) & 0x0F) + 1);
                }
            }
            // Whole seconds, truncated; a later SH packet recomputes it.
            duration = sampleRate > 0 ? quint32(samples / sampleRate) : 0;
        } else if (key == "AP") {
            // Only the first AP packet marks the start of the audio.
            if (FAPStart == -1)
                FAPStart = packetStart;
        } else if (key != "EI") {
            // The encoder version of "EI" is kept nowhere; every other packet after the audio
            // marks where the audio ended.
            if (FAPStart != -1 && FAPEnd == -1)
                FAPEnd = packetStart;
        }
        // Every packet ends with this seek, and it is the only way the walk moves on to the next
        // key.
        AStream.seek(packetEnd, TSeekOrigin::soBeginning);
    }

    FFrameCount = quint32(samples);
    FSampleRate = sampleRate;
    FChannels = channels;
    FFileSize = streamSize;
    FBitrate = 0;
    FVersion = QStringLiteral("MPC/MusePack SV%1").arg(streamVersion);
    FDuration = duration;
    FExists = true;
    FValid = true;
}

void TDRVAudioFileMPCFile::RecalcualteBitrate(qint64 AID3v2Size, qint64 AAPE2Size, qint64 AID3v1Size)
{
    if (FIsSV8) {
        // Without an end of the audio packets, or without a duration, there is nothing to divide.
        if (FAPStart < 0 || FAPEnd < FAPStart || FDuration == 0) {
            FBitrate = 0;
            return;
        }
        // Example: 4,000,000 audio bytes over 200 s give 160 kbit/s.
        FBitrate = quint32(double(FAPEnd - FAPStart) * 8.0 / FDuration / 1000.0);
        return;
    }
    // SV4 and SV5 headers already gave a bitrate, and a frame count of 0 would divide by zero.
    if (FBitrate != 0 || FFrameCount == 0)
        return;
    const double audioBytes = double(FFileSize - AID3v2Size - AAPE2Size - AID3v1Size);
    // Audio bytes are the file minus the three tag sizes. Example: 5,000,000 bytes, 44100 Hz and
    // 10000 frames give 5e6 * 8 * 44.1 / 10000 / 1152 = 153 kbit/s.
    const double value = audioBytes * 8.0 * (FSampleRate / 1000.0) / FFrameCount / 1152.0;
    FBitrate = value > 0 ? quint32(std::llround(value)) : 0;
}
