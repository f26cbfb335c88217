#include "taglib/formats/wave/DRVWAVFile.h"

#include "foundation/FileRewrite.h"
#include "foundation/VLKException.h"
#include "taglib/model/ByteView.h"
#include "taglib/model/ParseStop.h"
#include "taglib/formats/wave/WAVTagInPlace.h"
#include "taglib/tags/riff/DRVWavTag.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using RIFFChunks::Chunk;
using RIFFChunks::ChunkHeader;
using RIFFChunks::FillerId;
using RIFFChunks::WalkEnd;
using RIFFChunks::describe;
using RIFFChunks::isID3Chunk;
using RIFFChunks::isInfoList;
using RIFFChunks::sameId;
using RIFFChunks::tailOf;
using RIFFChunks::walkChunks;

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

// Four characters from space to tilde; behind the audio, anything else is the remains of a torn
// write rather than a chunk.
bool isChunkName(const QByteArray& AId)
{
    return AId.size() == 4 && std::all_of(AId.begin(), AId.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool isAudioChunk(const ChunkHeader& AChunk)
{
    return sameId(AChunk.id, QByteArrayLiteral("data")) || sameId(AChunk.id, QByteArrayLiteral("fmt "));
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

// How far into damaged bytes an ID3 chunk is looked for; an ID3v2 tag lies well within it.
constexpr qint64 ID3SearchLimit = 16 * 1024 * 1024;

// Finds, from AFrom on, the header of an ID3 chunk whose data begins with an ID3v2 tag and fits
// the file: a save that failed part way over an INFO list can leave the ID3 chunk behind the list
// out of the chunks' reach. Answers its id, empty when none.
QByteArray id3ChunkIn(Stream& AStream, qint64 AFrom)
{
    constexpr qint64 BlockSize = 256 * 1024;
    const qint64 end = std::min(AStream.size(), AFrom + ID3SearchLimit);
    for (qint64 at = AFrom; at < end; at += BlockSize) {
        AStream.setPosition(at);
        // Each block reaches 10 bytes into the next, so that a header across the edge is seen.
        const ByteView block(AStream.read(std::min(BlockSize + 10, end - at)));
        for (qint64 hit = block.indexOf("ID3", 8); hit >= 0 && hit < BlockSize + 8; hit = block.indexOf("ID3", hit + 1)) {
            const QByteArray id = block.bytes(hit - 8, 4);
            const qint64 size = block.uint32LE(hit - 4);
            if (sameId(id, QByteArrayLiteral("id3 ")) && size >= 10 && size <= AStream.size() - (at + hit))
                return id;
        }
    }
    return {};
}

// Whether the damage a walk over the chunks met can be left out of the rewritten file. The audio
// must lie whole before it; what is damaged must be a tag chunk, the chunk just behind one, or bytes
// that are no chunk at all: what a save written in place leaves when it fails part way. A damaged
// chunk of any other kind, or one in front of the audio, is not the writer's to drop.
bool damageCanBeLeftOut(qint64 AAudioEnd, const ChunkHeader* AChunk, bool ATag, bool AAfterTag)
{
    if (AAudioEnd < 0)
        return false;
    if (!AChunk)
        return true;
    if (isAudioChunk(*AChunk))
        return false;
    return ATag || AAfterTag || !isChunkName(AChunk->id);
}

// ATag null: every INFO list is left out. The first INFO list takes ATag and the first ID3 chunk
// takes AID3v2 (left out when empty), both behind the audio (a tag chunk in front of it moves
// there, so that the next save can be written in place); a later list or chunk would only repeat
// or contradict them.
// Damage behind the audio that a failed save may have left (see damageCanBeLeftOut) is left out,
// so that the next save mends the file; a tag chunk cut short is still the tag it was. The RIFF
// size is written anew; it need only not cut into the audio.
void rewrite(const QString& AFilename, TDRVWavTag* ATag, const QByteArray& AID3v2, bool AModifyTime)
{
    FileStream source(AFilename, FileStream::Mode::Read);
    if (!source.isOpen())
        writeFailed();
    const RiffHeader riff = readRiffHeader(source);
    if (!riff.valid)
        writeFailed();

    // Filler in the tail is room a save in place left: a rewrite leaves it out.
    QList<Chunk> chunks;
    walkChunks(source, [&](const ChunkHeader& AChunk) {
        chunks.append(describe(source, AChunk));
        return true;
    });
    const qsizetype tail = tailOf(chunks);
    const qint64 tailAt = tail < chunks.size() ? chunks.at(tail).At : std::numeric_limits<qint64>::max();

    QByteArray list;
    if (ATag && !infoList(*ATag, list))
        writeFailed();
    if (AID3v2.size() > qint64(std::numeric_limits<quint32>::max()) - 1)
        writeFailed();
    FileRewrite::Plan plan;
    bool tagWritten = false;
    bool infoSeen = false;
    bool id3Seen = false;
    // The name of an ID3 chunk in front of the audio, which moves behind it as the list does.
    QByteArray frontID3;
    // Where the last whole data chunk ends, -1 before one.
    qint64 audioEnd = -1;
    // The RIFF header and every tag chunk as the file holds them: a write in place never tears them.
    FileRewrite::Options options;
    options.KeepFileTime = !AModifyTime;
    options.OldTag.append({ 0, 12 });
    bool afterTag = false;
    bool damageLeftOut = true;
    QString damage;
    const auto addID3 = [&](const QByteArray& AId) {
        if (AID3v2.isEmpty())
            return;
        plan.Add(AId + ByteEncode::uint32LE(quint32(AID3v2.size())) + AID3v2);
        if (AID3v2.size() % 2)
            plan.Add(QByteArray(1, '\0'));
    };
    const auto visit = [&](const ChunkHeader& AChunk) {
        const bool info = isInfoList(source, AChunk);
        const bool id3 = !info && isID3Chunk(AChunk);
        const bool filler = AChunk.id == FillerId && AChunk.at() >= tailAt;
        const bool junk = audioEnd >= 0 && !info && !id3 && !isChunkName(AChunk.id);
        if (AChunk.cut || junk) {
            damageLeftOut = damageCanBeLeftOut(audioEnd, &AChunk, info || id3 || filler, afterTag);
            if (junk)
                damage = QStringLiteral("the bytes at %1 are no chunk").arg(AChunk.at());
            if (!damageLeftOut || !(info || id3 || filler))
                return false;
        }
        if (filler) {
            afterTag = true;
            return true;
        }
        if (info || id3)
            options.OldTag.append({ AChunk.at(), AChunk.next() - AChunk.at() });
        if (info) {
            // A list in front of the audio goes behind it, where the next save can change it in
            // place; one behind the audio keeps its place.
            if (ATag && !infoSeen && audioEnd >= 0) {
                plan.Add(list);
                tagWritten = true;
            }
            infoSeen = true;
        } else if (id3) {
            if (!id3Seen && audioEnd >= 0)
                addID3(AChunk.id);
            else if (!id3Seen)
                frontID3 = AChunk.id;
            id3Seen = true;
        } else {
            plan.Add(AChunk.id + ByteEncode::uint32LE(AChunk.size));
            // A last chunk may lack its pad byte, so a fresh one is written.
            plan.Copy(AChunk.dataStart, AChunk.size);
            if (AChunk.size % 2)
                plan.Add(QByteArray(1, '\0'));
            if (sameId(AChunk.id, QByteArrayLiteral("data")))
                audioEnd = AChunk.dataStart + AChunk.size;
        }
        afterTag = info || id3;
        return true;
    };
    const WalkEnd end = walkChunks(source, visit);
    if (damage.isEmpty())
        damage = end.Damage;
    if (end.Stray)
        damageLeftOut = damageCanBeLeftOut(audioEnd, nullptr, false, afterTag);
    const qint64 fileSize = source.size();
    const qint64 riffEnd = qint64(riff.size) + 8;
    const bool whole = damage.isEmpty() && (riffEnd == fileSize || riffEnd == end.At);
    if (!damageLeftOut || (!whole && (audioEnd < 0 || riffEnd < audioEnd))) {
        ParseStopped("WAVE",
            QStringLiteral("%1 is not rewritten, the range of its audio is not certain: %2")
                .arg(AFilename,
                    !damage.isEmpty() ? damage
                        : audioEnd < 0    ? QStringLiteral("the RIFF size %1 does not match the file, which holds no "
                                                           "whole data chunk")
                                             .arg(riff.size)
                                          : QStringLiteral("the RIFF size %1 ends before the audio").arg(riff.size)));
        writeFailed();
    }
    if (!damage.isEmpty())
        ParseStopped("WAVE", QStringLiteral("%1: the damaged bytes behind the audio from %2 on are left out: %3")
                                 .arg(AFilename)
                                 .arg(end.At)
                                 .arg(damage));
    // An ID3 chunk among the damaged tag chunks (a grown list may reach over its header) keeps
    // its place behind the list.
    const QByteArray leftOutID3 = damage.isEmpty() || id3Seen ? QByteArray() : id3ChunkIn(source, audioEnd);
    source.close();
    if (ATag && whole && RIFFChunks::saveTagInPlace(AFilename, chunks, riff.size, fileSize, end.At, list, AID3v2, AModifyTime))
        return;
    if (ATag && !tagWritten)
        plan.Add(list);
    if (!frontID3.isEmpty())
        addID3(frontID3);
    if (!leftOutID3.isEmpty())
        addID3(leftOutID3);

    const qint64 riffSize = plan.KnownSize() + 4;
    if (riffSize > qint64(std::numeric_limits<quint32>::max()))
        writeFailed();
    plan.Prepend(RiffId + ByteEncode::uint32LE(quint32(riffSize)) + WaveId);
    QString why;
    FileRewrite::Step failedAt = FileRewrite::Step::Write;
    if (!FileRewrite::ApplyInPlaceWhenItFits(AFilename, plan, options, {}, &why, &failedAt))
        throw EVLKException(failedAt == FileRewrite::Step::Sync ? why : QStringLiteral("Error writing WAV file: %1").arg(why));
}

} // namespace

void TDRVWAVFile::LoadFromStream(Stream& AStream, const QString& AFilename, qint64 AOffset)
{
    TDRVAbstractFile::LoadFromStream(AStream, AFilename, AOffset);
    FExists = false;
    LISTPosition = 0;
    LISTSize = 0;
    LaterLISTs.clear();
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
    const WalkEnd end = walkChunks(AStream, [&](const ChunkHeader& chunk) {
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
        } else if (isInfoList(AStream, chunk)) {
            // The first INFO list is the tag, as other readers take it and as the writer replaces it;
            // one cut short (a save that failed part way) still holds the fields before the cut.
            // A later one (a tagger's behind the encoder's) fills in what the first lacks.
            if (LISTPosition == 0) {
                LISTPosition = chunk.dataStart + 4;
                LISTSize = chunk.size;
            } else if (LaterLISTs.size() < MaxLaterLISTs) {
                LaterLISTs.append({ chunk.dataStart + 4, chunk.size });
            }
        }
        return true;
    });
    if (!end.Damage.isEmpty())
        ParseStopped("WAVE", end.Damage + QStringLiteral("; the chunks end there"));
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

