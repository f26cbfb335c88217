#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class Stream;

// The top-level chunks of a RIFF/WAVE file behind its 12-byte header, as the analyser and the
// writer walk them.
namespace RIFFChunks {

struct ChunkHeader {
    QByteArray id;
    quint32 size = 0;
    qint64 dataStart = 0;
    // The size runs past the end of the file: a file cut short, or a size that lies.
    bool cut = false;
    qint64 at() const { return dataStart - 8; }
    // Where the next chunk begins: past the data and the pad byte of an odd size.
    qint64 next() const { return dataStart + size + (size % 2); }
};

// How a walk over the chunks ended.
struct WalkEnd {
    // Past the last whole chunk (one byte past the end of the file when a last odd chunk lacks its
    // pad byte), or where the damage or the chunk the visit stopped at begins.
    qint64 At = 0;
    // The damage that ended the walk; empty when the chunks reach the end or the visit stopped.
    QString Damage;
    // The damage is bytes too few for a chunk header; otherwise it is the last chunk visited.
    bool Stray = false;
};

// Calls AVisit with each top-level chunk after the RIFF header, in file order, until it answers
// false. A chunk whose size runs past the end of the file is visited (marked cut) and ends the
// walk, as do bytes too few for a chunk header.
WalkEnd walkChunks(Stream& AStream, const std::function<bool(const ChunkHeader&)>& AVisit);

// Chunk ids and list types compare ignoring case.
bool sameId(const QByteArray& a, const QByteArray& b);
// True for a "LIST" chunk of type "INFO"; the position is left at the chunk's data start.
bool isInfoList(Stream& AStream, const ChunkHeader& AChunk);
// An ID3v2 tag in its own chunk ("id3 " or "ID3 "), which other players read before the INFO list
// or instead of it.
bool isID3Chunk(const ChunkHeader& AChunk);

// Filler a save leaves where an old tag was: readers skip it, and the next save reuses it.
inline const QByteArray FillerId = QByteArrayLiteral("JUNK");

// A top-level chunk as a save in place sees it.
struct Chunk {
    enum class Kind { Info, ID3, Filler, Other } Type = Kind::Other;
    QByteArray Id;
    qint64 At = 0;
    quint32 Size = 0;
    qint64 Next = 0;

    bool isTag() const { return Type == Kind::Info || Type == Kind::ID3; }
    QByteArray header() const;
};

Chunk describe(Stream& AStream, const ChunkHeader& AChunk);

// Where the tail of the file begins: the run of tag chunks and filler that ends the file, behind
// everything else (the audio). The count of the chunks when no such chunk ends the file.
qsizetype tailOf(const QList<Chunk>& AChunks);

} // namespace RIFFChunks
