// Load, change a few properties, save through the format's writer, reload: the audio bytes must
// come out exactly as they went in, and a writer that refuses must leave the file untouched. The
// first byte picks the format; the rest is the file.
//
// Formats with a file writer (FLAC, Ogg Vorbis, WAVE, ASF, MPEG) are checked on the audio range; the
// formats whose tags are only written as cache files (ID3v2, ID3v1, APEv2, Lyrics3) have their
// caches written and read back.
//
// A first byte of 128 or more runs the facade's writers instead, the way a split's save does: a
// small fixed ID3v2 cache into FLAC, Ogg, WAVE, WMA, MP4 and APEv2 (WavPack) files, or (bit 6 set)
// the removal of every tag kind. The audio range must stay as it was, and a refused write must
// leave the file untouched. The low six bits over 6 pick a write or flush of the save to fail, as
// on a full disc (0: none): a save that then reports failure must leave the audio, and the old
// title or the new one (none, for a removal), never a torn tag.
#include "foundation/FileRewrite.h"
#include "fuzz/FuzzSupport.h"
#include "taglib/facade/DRVAudioFile.h"
#include "taglib/formats/flac/DRVAudioFileFLACFile.h"
#include "taglib/formats/ogg/DRVAudioFileOGGVorbisFile.h"
#include "taglib/formats/wave/DRVWAVFile.h"
#include "taglib/model/ByteView.h"
#include "taglib/tags/apev2/DRVAPEv2Tag.h"
#include "taglib/tags/id3v1/DRVID3v1Tag.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"
#include "taglib/tags/lyrics3/DRVLyrics3v2Tag.h"
#include "taglib/tags/riff/DRVWavTag.h"
#include "taglib/tags/vorbis/DRVAudioFileVorbisCommentTag.h"
#include "taglib/tags/wma/ZEZOziroveRivorez.h"

#include <QFile>

#include <ogg/ogg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace {

using fuzz::readAll;
using fuzz::writeAll;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "round trip: %s\n", what);
    std::abort();
}

const QString NewTitle = QStringLiteral("Round trip \u00e4\u00f6\u00fc");

// The write or flush of the input's save that fails (0: none), and how many the save has made.
int failingStep = 0;
int stepsMade = 0;

bool failureFired()
{
    return failingStep > 0 && stepsMade >= failingStep;
}

// Runs a writer over the file. A refused rewrite must leave the file as it was; a finished one must
// keep what AKept takes out of the file (its audio) byte for byte. Answers whether it finished.
bool checkRewrite(const QString& path, const QByteArray& original, const char* format,
    const std::function<void()>& save, const std::function<QByteArray(const QByteArray&)>& kept)
{
    bool saved = false;
    fuzz::tolerate([&] {
        save();
        saved = true;
    });
    const QByteArray after = readAll(path);
    // A failure part way may leave bytes written where they cannot harm the file; its audio stays.
    if (!saved && failureFired()) {
        if (kept(after) != kept(original))
            fail((std::string(format) + " rewrite failed part way and changed the audio").c_str());
        return false;
    }
    if (!saved) {
        if (after != original)
            fail((std::string(format) + " rewrite refused, yet the file changed").c_str());
        return false;
    }
    if (kept(after) != kept(original))
        fail((std::string(format) + " rewrite changed the audio").c_str());
    return true;
}

// The audio frames of a FLAC file: from the first frame to the end, less a trailing ID3v1 tag.
QByteArray flacAudio(const QByteArray& bytes, bool& AHasID3v1)
{
    MemoryStream stream(bytes);
    qint64 start = 0;
    {
        TDRVAudioFileID3v2TagClass id3v2;
        fuzz::tolerate([&] { id3v2.LoadFromStream(&stream, QString(), 0, TSeekOrigin::soBeginning); });
        if (id3v2.Exists())
            start = id3v2.Size();
    }
    TDRVAudioFileFLACFile flac;
    flac.LoadFromStream(stream, QString(), start);
    AHasID3v1 = bytes.size() >= 128 && bytes.right(128).startsWith("TAG");
    const qint64 end = bytes.size() - (AHasID3v1 ? 128 : 0);
    if (!flac.HeaderFound() || flac.RawDataStart() > end)
        return QByteArray();
    return bytes.mid(flac.RawDataStart(), end - flac.RawDataStart());
}

void roundTripFLAC(const QString& path, const QByteArray& original)
{
    MemoryStream stream(original);
    qint64 start = 0;
    {
        TDRVAudioFileID3v2TagClass id3v2;
        fuzz::tolerate([&] { id3v2.LoadFromStream(&stream, QString(), 0, TSeekOrigin::soBeginning); });
        if (id3v2.Exists())
            start = id3v2.Size();
    }
    TDRVAudioFileFLACFile flac;
    flac.LoadFromStream(stream, path, start);
    TDRVAudioFileVorbisCommentTag tag;
    tag.SetIsFLAC(true);
    fuzz::tolerate([&] {
        if (flac.VorbisCommentsOffset() >= 0)
            tag.LoadFromStream(&stream, path, flac.VorbisCommentsOffset(), TSeekOrigin::soBeginning);
        tag.LoadPictures(stream, flac.PictureOffsets());
    });
    tag.SetContentByKey(QStringLiteral("TITLE"), NewTitle);
    tag.SetContentByKey(QStringLiteral("TRACKNUMBER"), QStringLiteral("7"));

    bool hadID3v1 = false;
    const QByteArray audioBefore = flacAudio(original, hadID3v1);
    bool saved = false;
    fuzz::tolerate([&] {
        flac.SaveTag(path, &tag, hadID3v1, flac.HasPadding(), flac.HasPictures(), flac.HasUnknownBlocks(),
            flac.RawDataStart(), flac.NumberOfUnknownBlocks(), true);
        saved = true;
    });
    const QByteArray after = readAll(path);
    if (!saved) {
        if (after != original)
            fail("a refused FLAC rewrite changed the file");
        return;
    }
    // The rewrite leaves a leading ID3v2 and a trailing ID3v1 tag behind.
    MemoryStream reread(after);
    TDRVAudioFileFLACFile check;
    check.LoadFromStream(reread, path, 0);
    if (!check.HeaderFound() || after.mid(check.RawDataStart()) != audioBefore)
        fail("a FLAC rewrite changed the audio frames");
}

// The body bytes of the first logical stream after its three header packets, page by page.
QByteArray oggAudio(const QByteArray& bytes)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, long(bytes.size()));
    if (!bytes.isEmpty())
        std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    ogg_sync_wrote(&sync, long(bytes.size()));
    QByteArray audio;
    ogg_page page;
    bool haveSerial = false;
    int serial = 0;
    int packetsEnded = 0;
    for (;;) {
        const int result = ogg_sync_pageout(&sync, &page);
        if (result == 0)
            break;
        if (result < 0)
            continue;
        if (!haveSerial) {
            if (!ogg_page_bos(&page))
                continue;
            serial = ogg_page_serialno(&page);
            haveSerial = true;
        }
        if (ogg_page_serialno(&page) != serial)
            continue;
        if (packetsEnded >= 3) {
            audio.append(reinterpret_cast<const char*>(page.body), qsizetype(page.body_len));
            continue;
        }
        // Walk the lacing values to the end of the third packet; the rest of the page is audio.
        const unsigned char* lacing = page.header + 27;
        const int segments = page.header[26];
        long offset = 0;
        for (int i = 0; i < segments; ++i) {
            offset += lacing[i];
            if (lacing[i] < 255 && packetsEnded < 3 && ++packetsEnded == 3) {
                audio.append(reinterpret_cast<const char*>(page.body) + offset,
                    qsizetype(page.body_len - offset));
                break;
            }
        }
    }
    ogg_sync_clear(&sync);
    return audio;
}

void roundTripOgg(const QString& path, const QByteArray& original)
{
    MemoryStream stream(original);
    TDRVAudioFileOGGVorbisFile ogg;
    ogg.LoadFromStream(stream, path, 0);
    TDRVAudioFileVorbisCommentTag tag;
    fuzz::tolerate([&] {
        if (ogg.VorbisCommentsOffset() >= 0)
            tag.LoadFromStream(&stream, path, ogg.VorbisCommentsOffset(), TSeekOrigin::soBeginning);
    });
    tag.SetContentByKey(QStringLiteral("TITLE"), NewTitle);
    tag.SetContentByKey(QStringLiteral("ALBUM"), QString(300, QLatin1Char('a')));

    checkRewrite(path, original, "Ogg", [&] { ogg.SaveTag(path, &tag, true); }, oggAudio);
}

// The bodies of the chunks that are not a tag ("INFO" list, ID3 chunk) or filler ("JUNK", which a
// save in place leaves where an old tag was, and reuses), in file order, up to the damage a writer
// may leave out: behind a whole data chunk, a chunk that runs past the end of the file or whose id
// is no chunk name. A data or format chunk is never such damage: cut short, it
// is taken as far as the file goes, so that a writer that dropped audio is caught.
QByteArray waveChunksOtherThanInfo(const QByteArray& bytes)
{
    const ByteView view(bytes);
    QByteArray kept;
    qint64 position = 12;
    bool audioSeen = false;
    while (view.size() - position >= 8) {
        const QByteArray id = view.bytes(position, 4);
        const qint64 size = view.uint32LE(position + 4);
        const qint64 body = std::min(size, view.size() - position - 8);
        const bool audio = id.toLower() == "data" || id.toLower() == "fmt ";
        const bool named = std::all_of(id.begin(), id.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
        if (audioSeen && !audio && (body < size || !named))
            break;
        const bool info = id == "LIST" && view.bytes(position + 8, 4) == "INFO";
        // The ID3 chunk is a tag too: a save replaces it and a removal drops it.
        const bool id3 = id.toLower() == "id3 ";
        if (!info && !id3 && id != "JUNK")
            kept += id + view.bytes(position + 8, body);
        audioSeen = audioSeen || (id.toLower() == "data" && body == size);
        position += 8 + body + (size & 1);
    }
    return kept;
}

// A WAVE file a writer changed has no damage left: its chunks reach its end and the RIFF size says
// so. (A writer may finish without touching a file that is no WAVE file.)
void checkWaveIsWhole(const QByteArray& original, const QByteArray& bytes)
{
    if (bytes == original)
        return;
    const ByteView view(bytes);
    qint64 position = 12;
    while (view.size() - position >= 8)
        position += 8 + qint64(view.uint32LE(position + 4)) + (view.uint32LE(position + 4) & 1);
    if (position != view.size() || view.uint32LE(4) != quint32(view.size() - 8))
        fail("a saved WAVE file is not whole");
}

void roundTripWave(const QString& path, const QByteArray& original)
{
    MemoryStream stream(original);
    TDRVWAVFile wave;
    wave.LoadFromStream(stream, path, 0);
    TDRVWavTag tag;
    if (wave.LISTPosition > 0) {
        tag.SetLISTSize(wave.LISTSize);
        fuzz::tolerate([&] { tag.LoadFromStream(&stream, path, wave.LISTPosition, TSeekOrigin::soBeginning); });
    }
    tag.SetContentByKey(QStringLiteral("INAM"), NewTitle);
    tag.SetContentByKey(QStringLiteral("ITRK"), QStringLiteral("7"));

    if (checkRewrite(path, original, "WAVE", [&] { TDRVWAVFile::SaveTag(path, tag, true); }, waveChunksOtherThanInfo))
        checkWaveIsWhole(original, readAll(path));
}

// Everything after the ASF header object: the data object and any index.
QByteArray asfAfterHeader(const QByteArray& bytes)
{
    const ByteView view(bytes);
    if (view.size() < 24)
        return QByteArray();
    const quint64 headerSize = view.uint64LE(16);
    if (headerSize > quint64(view.size()))
        return QByteArray();
    return bytes.mid(qsizetype(headerSize));
}

void roundTripASF(const QString& path, const QByteArray& original)
{
    TZEZOziroveRivorez attributes;
    if (!attributes.ReadFile(path))
        return;
    attributes.AddStringAttribute(QStringLiteral("Title"), NewTitle);
    attributes.AddStringAttribute(QStringLiteral("WM/TrackNumber"), QStringLiteral("7"));
    checkRewrite(path, original, "ASF", [&] { attributes.ApplyChanges(path); }, asfAfterHeader);
}

// The tag caches: each is written to memory and read back.
void roundTripCaches(const QString& path)
{
    TDRVAudioFile audio;
    bool loaded = false;
    fuzz::tolerate([&] { loaded = audio.LoadFromFile(path); });
    if (!loaded)
        return;
    fuzz::tolerate([&] {
        audio.SetTitle(NewTitle);
        audio.SetArtist(QStringLiteral("Artist"));
        audio.SetCurrentTrack(7);
    });
    const auto reread = [](const std::function<void(Stream&)>& save, TDRVAbstractTagClass& tag,
                            qint64 offset, TSeekOrigin origin) {
        MemoryStream cache;
        fuzz::tolerate([&] { save(cache); });
        MemoryStream copy(cache.bytes());
        fuzz::tolerate([&] { tag.LoadFromStream(&copy, QString(), offset, origin); });
        fuzz::exerciseTag(tag);
    };
    TDRVAudioFileID3v2TagClass id3v2;
    reread([&](Stream& s) { audio.SaveID3v2Cache(s); }, id3v2, 0, TSeekOrigin::soBeginning);
    if (id3v2.Exists() && audio.ID3v2Tag().Exists()) {
        const QString title = id3v2.PropertyGetter() ? id3v2.PropertyGetter()->GetTitle() : QString();
        if (title != NewTitle)
            fail("the ID3v2 cache lost the title");
    }
    TDRVID3v1Tag id3v1;
    reread([&](Stream& s) { audio.SaveID3v1Cache(s); }, id3v1, -128, TSeekOrigin::soEnd);
    TDRVAPEv2Tag ape;
    reread([&](Stream& s) { audio.SaveAPE2Cache(s); }, ape, 0, TSeekOrigin::soEnd);
    TDRVLyrics3v2Tag lyrics;
    reread([&](Stream& s) { audio.SaveLyrics3v2Cache(s); }, lyrics, 0, TSeekOrigin::soEnd);
}

// The MPEG audio between the leading and the trailing tags, as a fresh load finds it.
QByteArray mpegAudio(const QByteArray& bytes)
{
    const QString path = fuzz::scratchPath(QStringLiteral("audio-check.mp3"));
    if (!writeAll(path, bytes))
        return QByteArray();
    TDRVAudioFile audio;
    bool loaded = false;
    fuzz::tolerate([&] { loaded = audio.LoadFromFile(path); });
    return loaded ? bytes.mid(audio.AudioStartPosition(), audio.AudioDataSize()) : QByteArray();
}

// A new ID3v2 tag of another size than the file's forces the whole file to be rebuilt.
void roundTripMPEG(const QString& path, const QByteArray& original)
{
    const QString cache = fuzz::scratchPath(QStringLiteral("new.ID32"));
    TDRVAudioFile writer;
    writer.SetTitle(NewTitle);
    writer.SetPaddingSize(quint32(original.size() % 97));
    writer.SaveID3v2CacheAsFile(cache, true);
    TDRVAudioFile audio;
    bool loaded = false;
    fuzz::tolerate([&] { loaded = audio.LoadFromFile(path); });
    if (!loaded)
        return;
    checkRewrite(path, original, "MPEG",
        [&] { audio.ApplyID3AndLyricsTagsToMPEGFile(path, cache, QString(), QString(), false); }, mpegAudio);
}

// The bodies of the top-level media data atoms: the only audio an MP4 file holds.
QByteArray m4aMediaData(const QByteArray& bytes)
{
    const ByteView view(bytes);
    QByteArray media;
    qint64 position = 0;
    while (view.size() - position >= 8) {
        qint64 size = view.uint32BE(position);
        qint64 header = 8;
        if (size == 1 && view.size() - position >= 16) {
            size = qint64(std::min<quint64>(view.uint64BE(position + 8), quint64(view.size())));
            header = 16;
        } else if (size == 0) {
            size = view.size() - position;
        }
        if (size < header || size > view.size() - position)
            break;
        if (view.bytes(position + 4, 4) == "mdat")
            media += view.bytes(position + header, size - header);
        position += size;
    }
    return media;
}

// The audio between the leading and the trailing tags, as a fresh load of that kind finds it.
std::function<QByteArray(const QByteArray&)> taggedAudio(const QString& extension)
{
    return [extension](const QByteArray& bytes) {
        const QString path = fuzz::scratchPath(QStringLiteral("audio-check.") + extension);
        if (!writeAll(path, bytes))
            return QByteArray();
        TDRVAudioFile audio;
        bool loaded = false;
        fuzz::tolerate([&] { loaded = audio.LoadFromFile(path); });
        return loaded ? bytes.mid(audio.AudioStartPosition(), audio.AudioDataSize()) : QByteArray();
    };
}

// The title the facade reads from the file, or null when it cannot load it.
std::optional<QString> titleOf(const QString& path)
{
    TDRVAudioFile reader;
    bool loaded = false;
    fuzz::tolerate([&] { loaded = reader.LoadFromFile(path); });
    return loaded ? std::optional<QString>(reader.Title()) : std::nullopt;
}

// The save step of a split for each output kind, and the removal of every tag.
void roundTripWriters(const QString& path, const QByteArray& original, int kind, bool clear)
{
    const QString cache = fuzz::scratchPath(QStringLiteral("writer.ID32"));
    {
        TDRVAudioFile writer;
        writer.SetTitle(NewTitle);
        writer.SetArtist(QStringLiteral("Artist"));
        writer.SetCurrentTrack(7);
        writer.SetTotalTrack(9);
        writer.SetComposer(QString(200, QLatin1Char('c')));
        writer.SaveID3v2CacheAsFile(cache, true);
    }
    const auto flacFrames = [](const QByteArray& bytes) {
        bool hasID3v1 = false;
        return flacAudio(bytes, hasID3v1);
    };
    const std::function<QByteArray(const QByteArray&)> audioOf[] = { flacFrames, oggAudio, waveChunksOtherThanInfo,
        asfAfterHeader, m4aMediaData, taggedAudio(QStringLiteral("wv")) };
    TDRVAudioFile facade;
    const std::function<void()> write[] = {
        [&] { facade.WriteVorbisTagToFLACFileFromID3v2Tag(path, cache, kind % 2 == 0); },
        [&] { facade.WriteVorbisTagToOGGFileFromID3v2Tag(path, cache, false); },
        [&] { facade.WriteTagToWAVFileFromID3v2Tag(path, cache, true); },
        [&] { facade.WriteASFTagToWMAFileFromID3v2Tag(path, cache, QString()); },
        [&] { facade.WriteM4ATagToFileFromID3v2Tag(path, cache, false); },
        [&] {
            facade.WriteAPETagToFileFromID3v2Tag(
                path, QString(), cache, fuzz::scratchPath(QStringLiteral("writer.ape2")), false);
        },
    };
    const char* const names[] = { "FLAC writer", "Ogg writer", "WAVE writer", "WMA writer", "MP4 writer", "APEv2 writer" };
    const std::optional<QString> oldTitle = failingStep > 0 ? titleOf(path) : std::nullopt;
    stepsMade = 0;
    FileRewrite::SetFailureHook([](FileRewrite::Step AStep) {
        return failingStep == 0 || (AStep != FileRewrite::Step::Write && AStep != FileRewrite::Step::Sync)
            || ++stepsMade != failingStep;
    });
    const bool saved = clear ? checkRewrite(path, original, names[kind],
                                   [&] { facade.ClearTags(path, true, true, true, true, true, true, true, true, kind % 2 == 0); },
                                   audioOf[kind])
                             : checkRewrite(path, original, names[kind], write[kind], audioOf[kind]);
    FileRewrite::SetFailureHook({});
    if (!saved && failureFired() && oldTitle) {
        const std::optional<QString> title = titleOf(path);
        if (!title || (*title != *oldTitle && *title != (clear ? QString() : NewTitle)))
            fail((std::string(names[kind]) + " failed part way and left neither the old title nor the new one").c_str());
    }
    if (saved && kind == 2)
        checkWaveIsWhole(original, readAll(path));
}

} // namespace

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] >= 128) {
        static const char* const WriterExtensions[] = { "flac", "ogg", "wav", "wma", "m4a", "wv" };
        const int kind = (data[0] & 0x3F) % 6;
        failingStep = (data[0] & 0x3F) / 6;
        const QString path = fuzz::scratchPath(QStringLiteral("input.") + QLatin1String(WriterExtensions[kind]));
        const QByteArray original(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
        if (writeAll(path, original))
            roundTripWriters(path, original, kind, (data[0] & 0x40) != 0);
        fuzz::emptyScratchFolder();
        return 0;
    }
    static const char* const Extensions[] = { "flac", "ogg", "wav", "wma", "mp3" };
    const int kind = data[0] % 5;
    const QString path = fuzz::scratchPath(QStringLiteral("input.") + QLatin1String(Extensions[kind]));
    const QByteArray original(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (!writeAll(path, original))
        return 0;
    switch (kind) {
    case 0: roundTripFLAC(path, original); break;
    case 1: roundTripOgg(path, original); break;
    case 2: roundTripWave(path, original); break;
    case 3: roundTripASF(path, original); break;
    default:
        roundTripCaches(path);
        roundTripMPEG(path, original);
        break;
    }
    fuzz::emptyScratchFolder();
    return 0;
}
