#pragma once

// Real output files made by the encoders at test time, the tag cache a split writes, and the
// outside readers that say what our writers left in a file.

#include "support/test_support.h"
#include "taglib/facade/DRVAudioFile.h"
#include "taglib/model/ByteView.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <mutex>

namespace tagwritertest {

inline bool run(const QString& AProgram, const QStringList& AArgs)
{
    return vlktest::runTool(AProgram, AArgs).exitCode == 0;
}

// A picture that ffmpeg draws from a lavfi source (as "-q:v AQuality" when one is given), written
// to ATarget. Each is drawn once per program and copied from then on: starting ffmpeg for every
// case cost more than most cases.
inline bool writePicture(const QString& ASource, const QString& ATarget, int AQuality = 0)
{
    static std::mutex lock;
    static QHash<QString, QByteArray> drawn;
    static vlktest::TempDir folder;
    const QString suffix = QFileInfo(ATarget).suffix();
    QByteArray bytes;
    {
        const std::lock_guard<std::mutex> held(lock);
        const QString key = QStringLiteral("%1 %2 %3").arg(ASource, suffix).arg(AQuality);
        auto it = drawn.constFind(key);
        if (it == drawn.constEnd()) {
            const QString path = folder.file(QStringLiteral("%1.%2").arg(drawn.size()).arg(suffix));
            QStringList args { "-v", "error", "-y", "-f", "lavfi", "-i", ASource, "-frames:v", "1" };
            if (AQuality > 0)
                args += { "-q:v", QString::number(AQuality) };
            if (!run(QStringLiteral("ffmpeg"), args + QStringList { path }))
                return false;
            it = drawn.insert(key, vlktest::readFileBytes(path));
        }
        bytes = it.value();
    }
    return !bytes.isEmpty() && vlktest::writeFileBytes(ATarget, bytes);
}

// The outside readers below start a program for each read, which dominates a save sweep that
// reads the file after every injected failure. They answer the same for the same bytes under the
// same file name extension, so a successful answer is kept by the file's content: a state that
// comes round again (a failed rewrite leaves the file as it was) is read once. An empty key (the
// file cannot be read, or is too large to hash quickly: a sparse file past 4 GiB) keeps nothing.
inline QByteArray readerKey(const QString& APath, const QString& AReader)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024 * 1024)
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result() + '/' + QFileInfo(APath).suffix().toUtf8() + '/' + AReader.toUtf8();
}

template <class T, class Read>
T readOnce(const QString& APath, const QString& AReader, Read ARead, bool (*AKeep)(const T&))
{
    static std::mutex lock;
    static QHash<QByteArray, T> known;
    const QByteArray key = readerKey(APath, AReader);
    if (!key.isEmpty()) {
        const std::lock_guard<std::mutex> held(lock);
        const auto it = known.constFind(key);
        if (it != known.constEnd())
            return it.value();
    }
    T result = ARead();
    if (!key.isEmpty() && AKeep(result)) {
        const std::lock_guard<std::mutex> held(lock);
        known.insert(key, result);
    }
    return result;
}

// No Monkey's Audio encoder is packaged: a header for 8 s of 44.1 kHz stereo with a seek table,
// followed by stand-in frame bytes.
inline bool writeMonkeyFile(const QString& ATarget)
{
    const quint32 blocksPerFrame = 73728, frames = 5, audioBytes = 200000;
    const quint32 seekTableBytes = frames * 4, start = 52 + 24 + seekTableBytes;
    QByteArray bytes = QByteArray("MAC ") + ByteEncode::uint16LE(3990) + ByteEncode::uint16LE(0)
        + ByteEncode::uint32LE(52) + ByteEncode::uint32LE(24) + ByteEncode::uint32LE(seekTableBytes)
        + ByteEncode::uint32LE(0) + ByteEncode::uint32LE(audioBytes) + ByteEncode::uint32LE(0)
        + ByteEncode::uint32LE(0) + QByteArray(16, '\0');
    bytes += ByteEncode::uint16LE(2000) + ByteEncode::uint16LE(0) + ByteEncode::uint32LE(blocksPerFrame)
        + ByteEncode::uint32LE(8 * 44100 - (frames - 1) * blocksPerFrame) + ByteEncode::uint32LE(frames)
        + ByteEncode::uint16LE(16) + ByteEncode::uint16LE(2) + ByteEncode::uint32LE(44100);
    for (quint32 i = 0; i < frames; ++i)
        bytes += ByteEncode::uint32LE(start + i * (audioBytes / frames));
    QByteArray audio(int(audioBytes), '\0');
    for (int i = 0; i < audio.size(); ++i)
        audio[i] = char(i * 7);
    return vlktest::writeFileBytes(ATarget, bytes + audio);
}

inline const QString& cacheTitle()
{
    static const QString title = QString::fromUtf8("Звезда 🌟");
    return title;
}

// The ID3v2 cache of one track of a split, with a JPEG front cover made by ffmpeg.
inline QString writeCache(const vlktest::TempDir& ADir, const QString& AName = QStringLiteral("track.ID32"))
{
    const QString cover = ADir.file(QStringLiteral("cover.jpg"));
    if (!QFile::exists(cover))
        writePicture(QStringLiteral("color=red:s=16x16"), cover);
    TDRVAudioFile facade;
    facade.SetTitle(cacheTitle());
    facade.SetArtist(QStringLiteral("Cache Artist"));
    facade.SetAlbum(QStringLiteral("Cache Album"));
    facade.SetCurrentTrack(3);
    facade.SetTotalTrack(12);
    TDRVAudioFileDateRecord year;
    year.Year = 2009;
    facade.SetRecordingDate(year);
    facade.SetReleaseDate(year);
    facade.SetGenre(QStringLiteral("Rock"));
    facade.SetComment(QStringLiteral("Cache Comment"));
    facade.AddAPICItemToID3v2List(3, QString(), cover);
    const QString path = ADir.file(AName);
    facade.SaveID3v2CacheAsFile(path, true);
    return path;
}

// The tags as mutagen reads them: keys lower-cased, each with its values in file order, and one
// line per picture ("type:mime" for FLAC, the image format for MP4, the type for WMA and ID3v2
// (MP3 and the ID3 chunk of WAV), the key for APEv2).
struct ReadTags {
    QMap<QString, QStringList> Values;
    QStringList Pictures;
    QString Error;
    QString value(const char* AKey) const
    {
        return Values.value(QString::fromUtf8(AKey).toLower()).join('|');
    }
};

inline ReadTags readWithMutagenNow(const QString& APath, const QString& AReader)
{
    static const char* const script = R"PY(
import json, sys
path, kind = sys.argv[1], sys.argv[2]
tags, pics = {}, []
def put(k, vals):
    tags.setdefault(k.lower(), []).extend(v.decode('utf-8', 'replace') if isinstance(v, bytes) else str(v) for v in vals)
if kind == 'vorbis':
    import mutagen
    f = mutagen.File(path)
    for k, v in (f.tags or []):
        put(k, [v])
    pics = ['%d:%s' % (p.type, p.mime) for p in getattr(f, 'pictures', [])]
elif kind == 'mp4':
    from mutagen.mp4 import MP4
    f = MP4(path)
    for k, v in (f.tags or {}).items():
        v = v if isinstance(v, list) else [v]
        if k == 'covr':
            pics += ['%d' % c.imageformat for c in v]
        elif k in ('trkn', 'disk'):
            put(k, ['%d/%d' % x for x in v])
        else:
            put(k, [bytes(x) if not isinstance(x, (str, int, bool)) else x for x in v])
elif kind == 'asf':
    from mutagen.asf import ASF
    f = ASF(path)
    for k, vs in (f.tags or {}).items():
        if k == 'WM/Picture':
            pics += ['%d' % v.value[0] for v in vs]
        else:
            put(k, [v.value for v in vs])
elif kind == 'id3':
    import mutagen
    f = mutagen.File(path)
    for k, v in (f.tags or {}).items():
        if k.startswith('APIC'):
            pics.append('%d' % v.type)
        elif hasattr(v, 'text'):
            put(k.split(':')[0], v.text)
elif kind == 'ape':
    from mutagen.apev2 import APEv2, BINARY
    try:
        t = APEv2(path)
    except Exception:
        t = {}
    for k, v in t.items():
        if v.kind == BINARY:
            pics.append(k)
        else:
            put(k, list(v))
print(json.dumps({'tags': tags, 'pictures': pics}))
)PY";
    ReadTags result;
    const auto r = vlktest::runTool(QStringLiteral("/usr/bin/python3"), { "-c", script, APath, AReader });
    if (r.exitCode != 0) {
        result.Error = QString::fromUtf8(r.err);
        return result;
    }
    const QJsonObject json = QJsonDocument::fromJson(r.out).object();
    const QJsonObject tags = json.value("tags").toObject();
    for (auto it = tags.begin(); it != tags.end(); ++it) {
        for (const auto& v : it.value().toArray())
            result.Values[it.key()].append(v.toString());
    }
    for (const auto& p : json.value("pictures").toArray())
        result.Pictures.append(p.toString());
    return result;
}

inline bool readTagsKept(const ReadTags& ATags)
{
    return ATags.Error.isEmpty();
}

inline ReadTags readWithMutagen(const QString& APath, const QString& AReader)
{
    return readOnce<ReadTags>(APath, QStringLiteral("mutagen ") + AReader,
        [&] { return readWithMutagenNow(APath, AReader); }, readTagsKept);
}

// mutagen has no INFO reader: ffprobe's format tags, keys lower-cased.
inline ReadTags readWithFFprobeNow(const QString& APath)
{
    ReadTags result;
    const auto r = vlktest::runTool(
        QStringLiteral("ffprobe"), { "-v", "error", "-print_format", "json", "-show_format", APath });
    if (r.exitCode != 0) {
        result.Error = QString::fromUtf8(r.err);
        return result;
    }
    const QJsonObject tags
        = QJsonDocument::fromJson(r.out).object().value("format").toObject().value("tags").toObject();
    for (auto it = tags.begin(); it != tags.end(); ++it)
        result.Values[it.key().toLower()].append(it.value().toString());
    return result;
}

inline ReadTags readWithFFprobe(const QString& APath)
{
    return readOnce<ReadTags>(APath, QStringLiteral("ffprobe"), [&] { return readWithFFprobeNow(APath); }, readTagsKept);
}

inline bool audioMD5Kept(const QByteArray& AMD5)
{
    return !AMD5.startsWith("ffmpeg failed");
}

// The MD5 of the samples ffmpeg decodes from the file.
inline QByteArray audioMD5(const QString& APath)
{
    return readOnce<QByteArray>(APath, QStringLiteral("ffmpeg md5"),
        [&] {
            const auto r = vlktest::runTool(
                QStringLiteral("ffmpeg"), { "-v", "error", "-i", APath, "-map", "0:a", "-f", "md5", "-" });
            return r.exitCode == 0 ? r.out.trimmed() : QByteArray("ffmpeg failed: ") + r.err;
        },
        audioMD5Kept);
}

} // namespace tagwritertest
