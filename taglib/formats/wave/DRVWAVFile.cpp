#include "taglib/formats/wave/DRVWAVFile.h"

#include "foundation/FileRewrite.h"
#include "foundation/VLKException.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/ParseStop.h"
#include "taglib/tags/riff/DRVWavTag.h"

#include <cmath>
#include <limits>

namespace {

const QByteArray RiffId("RIFF");
const QByteArray WaveId("WAVE");
const QByteArray InfoType("INFO");

struct RiffHeader {
    bool valid = false;
    quint32 size = 0;
};

RiffHeader readRiffHeader(Stream& AStream)
{
    const ByteView bytes(AStream.read(12));
    RiffHeader header;
    header.valid = bytes.size() == 12 && bytes.matches(0, RiffId) && bytes.matches(8, WaveId);
    header.size = bytes.uint32LE(4);
    return header;
}

struct ChunkHeader {
    QByteArray id;
    quint32 size = 0;
    qint64 dataStart = 0;
    // Where the next chunk begins: past the data and the pad byte of an odd size.
    qint64 next() const { return dataStart + size + (size % 2); }
};

// Reads the 8-byte chunk header at the position; false when fewer than 8 bytes are left.
bool readChunkHeader(Stream& AStream, ChunkHeader& AChunk)
{
    const ByteView bytes(AStream.read(8));
    if (bytes.size() < 8)
        return false;
    AChunk.id = bytes.bytes(0, 4);
    AChunk.size = bytes.uint32LE(4);
    AChunk.dataStart = AStream.position();
    return true;
}

bool sameId(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// True for a "LIST" chunk of type "INFO"; the position is left at the chunk's data start.
bool isInfoList(Stream& AStream, const ChunkHeader& AChunk)
{
    if (!sameId(AChunk.id, QByteArrayLiteral("LIST")) || AChunk.size < 4)
        return false;
    const QByteArray type = AStream.read(4);
    AStream.setPosition(AChunk.dataStart);
    return sameId(type, InfoType);
}

QString profileName(quint16 ACode)
{
    switch (ACode) {
    case 1:
        return QStringLiteral("PCM/uncompressed");
    case 2:
        return QStringLiteral("Microsoft ADPCM");
    case 6:
        return QStringLiteral("ITU G.711 a-law");
    case 7:
        return QStringLiteral("ITU G.711 mu-law");
    case 17:
        return QStringLiteral("IMA ADPCM");
    case 20:
        return QStringLiteral("ITU G.723 ADPCM (Yamaha)");
    case 49:
        return QStringLiteral("GSM 6.10");
    case 64:
        return QStringLiteral("ITU G.721 ADPCM");
    case 80:
        return QStringLiteral("MPEG");
    case 65535:
        return QStringLiteral("Experimental");
    default:
        return QStringLiteral("Unknown");
    }
}

[[noreturn]] void writeFailed()
{
    throw EVLKException(QStringLiteral("Error writing WAV file"));
}

// The chunks of a file that is to be rewritten must account for every byte of it, and the RIFF
// size must say so too; otherwise the copy, which goes by those sizes, would drop or misplace
// data. A last chunk of odd size may lack its pad byte (the copy writes one).
bool chunksAgreeWithFile(Stream& AStream, quint32 ARIFFSize)
{
    const qint64 fileSize = AStream.size();
    qint64 position = 12;
    AStream.setPosition(position);
    while (position < fileSize) {
        ChunkHeader chunk;
        if (!readChunkHeader(AStream, chunk) || chunk.size > fileSize - chunk.dataStart)
            return false;
        position = chunk.next();
        AStream.setPosition(position);
    }
    const qint64 riffEnd = qint64(ARIFFSize) + 8;
    return (position == fileSize || position == fileSize + 1) && (riffEnd == fileSize || riffEnd == position);
}

// The INFO list as it goes into the file; false when the tag does not write the size it announced.
bool infoList(TDRVWavTag& ATag, QByteArray& AList)
{
    MemoryStream list;
    list.write(QByteArray("LIST") + ByteEncode::uint32LE(quint32(ATag.GetSize())) + InfoType);
    ATag.SaveToStream(list);
    AList = list.bytes();
    return AList.size() - 8 == qint64(ATag.GetSize());
}

// An ID3v2 tag in its own chunk, which other players read before the INFO list or instead of it.
bool isID3Chunk(const ChunkHeader& AChunk)
{
    return sameId(AChunk.id, QByteArrayLiteral("id3 "));
}

// ATag null: every INFO list is left out. The first INFO list takes ATag and the first ID3 chunk
// takes AID3v2 (left out when empty); a later list or chunk would only repeat or contradict them.
void rewrite(const QString& AFilename, TDRVWavTag* ATag, const QByteArray& AID3v2, bool AModifyTime)
{
    FileStream source(AFilename, FileStream::Mode::Read);
    if (!source.isOpen())
        writeFailed();
    const RiffHeader riff = readRiffHeader(source);
    if (!riff.valid || !chunksAgreeWithFile(source, riff.size))
        writeFailed();

    QByteArray list;
    if (ATag && !infoList(*ATag, list))
        writeFailed();
    if (AID3v2.size() > qint64(std::numeric_limits<quint32>::max()) - 1)
        writeFailed();
    FileRewrite::Plan plan;
    bool tagWritten = false;
    bool infoSeen = false;
    bool id3Seen = false;
    const qint64 fileSize = source.size();
    source.setPosition(12);
    ChunkHeader chunk;
    while (source.position() < fileSize && readChunkHeader(source, chunk)) {
        if (isInfoList(source, chunk)) {
            if (ATag && !infoSeen)
                plan.Add(list);
            tagWritten = ATag != nullptr;
            infoSeen = true;
        } else if (isID3Chunk(chunk)) {
            if (!AID3v2.isEmpty() && !id3Seen) {
                plan.Add(chunk.id + ByteEncode::uint32LE(quint32(AID3v2.size())) + AID3v2);
                if (AID3v2.size() % 2)
                    plan.Add(QByteArray(1, '\0'));
            }
            id3Seen = true;
        } else {
            plan.Add(chunk.id + ByteEncode::uint32LE(chunk.size));
            // A last chunk may lack its pad byte, so a fresh one is written.
            plan.Copy(chunk.dataStart, chunk.size);
            if (chunk.size % 2)
                plan.Add(QByteArray(1, '\0'));
        }
        source.setPosition(chunk.next());
    }
    source.close();
    if (ATag && !tagWritten)
        plan.Add(list);

    const qint64 riffSize = plan.KnownSize() + 4;
    if (riffSize > qint64(std::numeric_limits<quint32>::max()))
        writeFailed();
    plan.Prepend(RiffId + ByteEncode::uint32LE(quint32(riffSize)) + WaveId);
    if (!FileRewrite::ApplyInPlaceWhenItFits(AFilename, plan, {!AModifyTime, {}}))
        writeFailed();
}

} // namespace

void TDRVWAVFile::LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset)
{
    TDRVAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
    FExists = false;
    LISTPosition = 0;
    LISTSize = 0;
    // Nothing of a file analysed before may show through when this one lacks a value.
    FFormat = TWaveFmtHeader();
    FVersion.clear();
    FProfileName.clear();
    FBitrate = 0;
    FDuration = 0;
    FSampleRate = 0;
    FFileSize = 0;
    FChannels = 0;
    FBitsPerSample = 0;

    const RiffHeader riff = readRiffHeader(AStream);
    FValid = riff.valid;
    FRIFFSize = riff.size;
    if (!FValid) {
        ParseStopped("WAVE", QStringLiteral("no RIFF/WAVE header"));
        return;
    }

    // Streaming writers leave the RIFF size 0, 8 or at some early value: the chunks are walked to
    // the real end of the file, and the figures below trust the RIFF size only when the format
    // and data chunks lie within it and the file holds it.
    const qint64 fileSize = AStream.size();
    const qint64 riffEnd = qint64(FRIFFSize) + 8;
    qint64 audioChunksEnd = 0;
    bool formatFound = false;
    ChunkHeader chunk;
    while (AStream.position() < fileSize && readChunkHeader(AStream, chunk)) {
        if (sameId(chunk.id, QByteArrayLiteral("fmt "))) {
            // A format chunk shorter than the header leaves the missing fields 0.
            const ByteView fmt(AStream.read(std::min<quint32>(chunk.size, 16)));
            FFormat.CompressionCode = fmt.uint16LE(0);
            FFormat.NumberOfChannels = fmt.uint16LE(2);
            FFormat.SampleRate = fmt.int32LE(4);
            FFormat.AverageBytesPerSecond = fmt.int32LE(8);
            FFormat.BlockAlign = fmt.uint16LE(12);
            FFormat.SignificantBytesperSample = fmt.uint16LE(14);
            formatFound = true;
            audioChunksEnd = std::max(audioChunksEnd, std::min(chunk.next(), fileSize));
        } else if (sameId(chunk.id, QByteArrayLiteral("data"))) {
            audioChunksEnd = std::max(audioChunksEnd, std::min(chunk.next(), fileSize));
        } else if (LISTPosition == 0 && isInfoList(AStream, chunk)) {
            // The first INFO list is the tag, as other readers take it and as the writer replaces it.
            LISTPosition = chunk.dataStart + 4;
            LISTSize = chunk.size;
        }
        AStream.setPosition(chunk.next());
    }
    // Without a format there is no stream to describe, and a channel count of 0 would become 255
    // in the count-less-one below.
    if (!formatFound || quint8(FFormat.NumberOfChannels & 0xFF) == 0)
        return;
    const bool riffSizeHolds = riffEnd <= fileSize && audioChunksEnd <= riffEnd;
    const qint64 riffSize = riffSizeHolds ? qint64(FRIFFSize) : fileSize - 8;

    FVersion = QStringLiteral("WAVE format");
    FChannels = quint8(quint8(FFormat.NumberOfChannels & 0xFF) - 1);
    FExists = true;
    FBitsPerSample = FFormat.SignificantBytesperSample;
    FFileSize = riffSize;
    const double bytesPerSecond = FFormat.AverageBytesPerSecond;
    FBitrate = quint32(std::max(0.0, std::nearbyint(bytesPerSecond * 8 / 1000)));
    if (FFormat.AverageBytesPerSecond > 0)
        FDuration = quint32(std::nearbyint(double(riffSize) / bytesPerSecond));
    FSampleRate = quint32(FFormat.SampleRate);
    FProfileName = profileName(FFormat.CompressionCode);
}

void TDRVWAVFile::SaveTag(const QString& AFilename, TDRVWavTag& AWAVTag, bool AModifyTime, const QByteArray& AID3v2)
{
    rewrite(AFilename, &AWAVTag, AID3v2, AModifyTime);
}

void TDRVWAVFile::DeleteTag(const QString& AFilename, bool AModifyTime)
{
    rewrite(AFilename, nullptr, QByteArray(), AModifyTime);
}

