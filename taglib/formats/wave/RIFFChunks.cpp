/*
 * Walks and classifies the top-level chunks of a RIFF/WAVE file. walkChunks reads each 8-byte
 * header in turn and hands it to a visitor, leaving the stream just past that header. That is
 * where isInfoList, and so describe, expect the stream to be when they read the list type.
 * describe sorts a chunk as INFO list, ID3 chunk, filler or other, and tailOf finds the run of
 * non-other chunks that ends a list of described chunks.
 */
#include "taglib/formats/wave/RIFFChunks.h"

#include "taglib/model/ByteView.h"
#include "taglib/model/Stream.h"

namespace RIFFChunks {

WalkEnd walkChunks(Stream& AStream, const std::function<bool(const ChunkHeader&)>& AVisit)
{
    const qint64 fileSize = AStream.size();
    WalkEnd end;
    // The walk begins past the 12-byte RIFF header.
    end.At = 12;
    while (end.At < fileSize) {
        AStream.setPosition(end.At);
        const ByteView bytes(AStream.read(8));
        if (bytes.size() < 8) {
            end.Damage = QStringLiteral("%1 bytes at %2 are too few for a chunk header")
                             .arg(bytes.size())
                             .arg(end.At);
            end.Stray = true;
            return end;
        }
        ChunkHeader chunk;
        chunk.id = bytes.bytes(0, 4);
        chunk.size = bytes.uint32LE(4);
        chunk.dataStart = end.At + 8;
        // A chunk ending exactly at the end of the file is not cut, even when its pad byte is
        // missing.
        chunk.cut = chunk.size > fileSize - chunk.dataStart;
        if (chunk.cut) {
            end.Damage = QStringLiteral("chunk \"%1\" at %2 claims %3 bytes, the file holds %4 more")
                             .arg(QString::fromLatin1(chunk.id.toPercentEncoding(" ")))
                             .arg(end.At)
                             .arg(chunk.size)
                             .arg(fileSize - chunk.dataStart);
        }
        // A cut chunk is still visited, but the walk stops at its start without moving on.
        if (!AVisit(chunk) || chunk.cut)
            return end;
        end.At = chunk.next();
    }
    return end;
}

bool sameId(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isInfoList(Stream& AStream, const ChunkHeader& AChunk)
{
    if (!sameId(AChunk.id, QByteArrayLiteral("LIST")) || AChunk.size < 4)
        return false;
    // Reads the list type from the current position, so the stream must stand at the chunk's data
    // start; the position is put back there for the caller.
    const QByteArray type = AStream.read(4);
    AStream.setPosition(AChunk.dataStart);
    return sameId(type, QByteArrayLiteral("INFO"));
}

bool isID3Chunk(const ChunkHeader& AChunk)
{
    return sameId(AChunk.id, QByteArrayLiteral("id3 "));
}

QByteArray Chunk::header() const
{
    return Id + ByteEncode::uint32LE(Size);
}

Chunk describe(Stream& AStream, const ChunkHeader& AChunk)
{
    Chunk chunk;
    chunk.Id = AChunk.id;
    chunk.At = AChunk.at();
    chunk.Size = AChunk.size;
    chunk.Next = AChunk.next();
    if (isInfoList(AStream, AChunk))
        chunk.Type = Chunk::Kind::Info;
    else if (isID3Chunk(AChunk))
        chunk.Type = Chunk::Kind::ID3;
    else if (AChunk.id == FillerId)
        chunk.Type = Chunk::Kind::Filler;
    return chunk;
}

qsizetype tailOf(const QList<Chunk>& AChunks)
{
    qsizetype first = AChunks.size();
    // For example, kinds Other, Other, Info, Filler give 2; a list ending in Other gives its own
    // count.
    while (first > 0 && AChunks.at(first - 1).Type != Chunk::Kind::Other)
        --first;
    return first;
}

} // namespace RIFFChunks
