/*
 * Collects WMA stream properties from the ASF header object. LoadFromStream checks the header GUID
 * and walks the child objects, passing the file properties, stream properties and codec list
 * objects to their readers, each bounded by its object's end. File properties give the size,
 * duration and bitrate; stream properties give the channel mode and sample rate of an audio
 * stream; the codec list gives the codec's name and description. ApplyCodecDescription then fills
 * only the values still zero or undefined, and a stream properties object later in the header
 * overwrites what it set.
 */
#include "taglib/formats/asf/ASFPropertyReader.h"

#include "taglib/model/ByteView.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/wma/ASFAttributeFile.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr AsfGuid CodecListObject { "86D15240-311D-11D0-A3A4-00A0C90348F6" };
// This GUID must open the codec list's data; without it the object is marked invalid and nothing
// else is read from it.
constexpr AsfGuid CodecListReserved { "86D15241-311D-11D0-A3A4-00A0C90348F6" };

// Covers the GUID, the 64-bit size at 16, the 32-bit object count at 24 and two further bytes.
constexpr qint64 HeaderObjectSize = 30;
// Every child object starts with a GUID and a 64-bit size that includes these 24 bytes.
constexpr qint64 ObjectHeaderSize = 24;
// A codec list with one entry needs far less: two texts of at most 64 Ki characters each.
constexpr qint64 MaxCodecListSize = 512 * 1024;

// Reads a 16-bit count of UTF-16 units and then those units, and moves APosition past both: a
// count of 3 at 22 takes bytes 24 to 29 and leaves APosition at 30. Too little data clears AOk and
// leaves APosition where it was.
QString codecText(const ByteView& ABytes, qint64& APosition, bool& AOk)
{
    const qint64 characters = ABytes.uint16LE(APosition, &AOk);
    if (!AOk || !ABytes.has(APosition + 2, characters * 2)) {
        AOk = false;
        return QString();
    }
    const QByteArrayView bytes = ABytes.view(APosition + 2, characters * 2);
    APosition += 2 + characters * 2;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()), characters).trimmed();
}

// The description gives rounded kilohertz, and only the listed values map to a rate, so 96 yields
// 0 and the rate stays open.
quint32 sampleRateOfKhz(int AKhz)
{
    switch (AKhz) {
    case 8:
        return 8000;
    case 11:
        return 11025;
    case 12:
        return 12000;
    case 16:
        return 16000;
    case 22:
        return 22050;
    case 24:
        return 24000;
    case 32:
        return 32000;
    case 44:
        return 44100;
    case 48:
        return 48000;
    default:
        return 0;
    }
}

} // namespace

void TASFPropertyReader::LoadFromStream(Stream& AStream)
{
    AStream.setPosition(0);
    // The object headers are read into this buffer, so that the walk costs no allocation.
    char buffer[HeaderObjectSize];
    // fromRawData wraps the stack buffer without copying, so each view is valid only until the
    // next read into the buffer.
    const auto view = [&buffer](qint64 ASize) { return ByteView(QByteArray::fromRawData(buffer, ASize)); };
    const ByteView header = view(AStream.read(buffer, HeaderObjectSize));
    FValidFile = header.size() == HeaderObjectSize && AsfGuids::HeaderObject.isAt(header, 0);
    if (!FValidFile)
        return;

    // The size is a signed field of the file: a negative one holds no objects.
    const qint64 headerEnd = std::clamp<qint64>(header.int64LE(16), 0, AStream.size());
    // The count comes from the file; the loop also stops at the header's end, or at any object
    // whose size cannot hold its own header or runs past that end.
    const quint32 count = header.uint32LE(24);
    for (quint32 i = 0; i < count; ++i) {
        const qint64 position = AStream.position();
        if (headerEnd - position < ObjectHeaderSize)
            break;
        const ByteView frame = view(AStream.read(buffer, ObjectHeaderSize));
        const qint64 size = frame.int64LE(16);
        if (frame.size() < ObjectHeaderSize || size < ObjectHeaderSize || size > headerEnd - position)
            break;
        if (AsfGuids::FilePropertiesObject.isAt(frame, 0))
            ReadFileProperties(AStream, position + size);
        else if (AsfGuids::StreamPropertiesObject.isAt(frame, 0))
            ReadStreamProperties(AStream, position + size);
        else if (CodecListObject.isAt(frame, 0))
            ReadCodecList(AStream, position + size);
        // The next object is found by size, so how much a reader consumed does not matter.
        AStream.setPosition(position + size);
    }
}

void TASFPropertyReader::ReadFileProperties(Stream& AStream, qint64 AObjectEnd)
{
    // Fields beyond a too-short object read as 0 rather than from the next object.
    const ByteView data(AStream.read(std::min<qint64>(80, AObjectEnd - AStream.position())));
    // Offsets are measured from the start of the object's body: the play time is in 100-nanosecond
    // units at 40, and the preroll is in milliseconds at 56.
    FFileSize = data.int64LE(16);
    // A play time of 2,000,000,000 units is 200 s; with a preroll of 3000 ms the duration becomes
    // 197 s.
    const double play = double(data.uint64LE(40)) / 10000000.0;
    const double preroll = double(data.uint64LE(56)) / 1000.0;
    // A preroll longer than the play time would make the duration wrap to a huge number.
    FDuration = quint32(
        std::clamp(std::nearbyint(play - preroll), 0.0, double(std::numeric_limits<quint32>::max())));
    FBitrateFull = data.uint32LE(76);
}

void TASFPropertyReader::ReadStreamProperties(Stream& AStream, qint64 AObjectEnd)
{
    // The stream type is recorded for every stream, but channels and rate only for an audio stream
    // whose object holds all 66 bytes.
    const ByteView data(AStream.read(std::min<qint64>(66, AObjectEnd - AStream.position())));
    FStreamType = asfGuidText(data, 0);
    if (!AsfGuids::AudioMedia.isAt(data, 0) || data.size() < 66)
        return;
    // Only one or two channels map to a mode; other counts leave it undefined for the description
    // to fill.
    switch (data.uint16LE(56)) {
    case 1:
        FWMAChannelMode = TWMAChannelMode::wmacmMono;
        break;
    case 2:
        FWMAChannelMode = TWMAChannelMode::wmacmStereo;
        break;
    default:
        FWMAChannelMode = TWMAChannelMode::wmacmUndefined;
        break;
    }
    FSampleRate = data.uint32LE(58);
}

void TASFPropertyReader::ReadCodecList(Stream& AStream, qint64 AObjectEnd)
{
    FValidCodecObject = true;
    const ByteView data(AStream.read(std::min(AObjectEnd - AStream.position(), MaxCodecListSize)));
    if (!CodecListReserved.isAt(data, 0)) {
        FValidCodecObject = false;
        return;
    }
    // Only a list with exactly one entry is parsed: its codec type is at 20, and its name and
    // description follow from 22.
    if (data.uint32LE(16) != 1)
        return;
    switch (data.uint16LE(20)) {
    case 1:
        FCodecType = TCodecType::ctVideo;
        break;
    case 2:
        FCodecType = TCodecType::ctAudio;
        break;
    default:
        FCodecType = TCodecType::ctUndefined;
        break;
    }
    qint64 position = 22;
    bool ok = true;
    FCodecName = codecText(data, position, ok);
    // The description is read only when the name was, because its position depends on the name's
    // length.
    if (ok)
        FCodecDescription = codecText(data, position, ok);
    ApplyCodecDescription();
}

// The description reads like "128 kbps, 44 kHz, stereo 1-pass CBR"; it fills in what the other
// objects left open.
void TASFPropertyReader::ApplyCodecDescription()
{
    const QStringList parts = FCodecDescription.split(QLatin1Char(','));
    for (const QString& raw : parts) {
        const QString part = raw.toLower().trimmed();
        // Each value is taken from the description only while it is still 0 or undefined, so
        // values already set by the file and stream properties are kept.
        if (FBitrateFull == 0 && part.contains(QLatin1String("kbps"))) {
            // A number that cannot be read leaves the bit rate open rather than setting it to a
            // wrapped -1.
            bool ok = false;
            // The number is the text before "kbps", so "128 kbps" gives 128.
            const int kbps = part.left(part.indexOf(QLatin1String("kbps"))).trimmed().toInt(&ok, 10);
            if (ok && kbps > 0)
                FBitrateFull = quint32(kbps);
        } else if (FSampleRate == 0 && part.contains(QLatin1String("khz"))) {
            bool ok = false;
            const int khz = part.left(part.indexOf(QLatin1String("khz"))).trimmed().toInt(&ok, 10);
            // Text that cannot be parsed, or a value not in the list, leaves the rate at 0, so a
            // later part may still set it.
            FSampleRate = ok ? sampleRateOfKhz(khz) : 0;
        } else if (FWMAChannelMode == TWMAChannelMode::wmacmUndefined) {
            // Only a part that is exactly "stereo" or "mono" after lowering and trimming sets the
            // mode.
            if (part == QLatin1String("stereo"))
                FWMAChannelMode = TWMAChannelMode::wmacmStereo;
            else if (part == QLatin1String("mono"))
                FWMAChannelMode = TWMAChannelMode::wmacmMono;
        }
    }
}
