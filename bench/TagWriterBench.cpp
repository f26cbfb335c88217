// Tags 60-minute FLAC, MP3, WAV, M4A (movie atom first) and WavPack files that carry a 1 MB
// picture, 5-minute FLAC tracks of an album that carry a 300 KB one, and compares our writer with
// its peer making the same change, whole process against whole process: metaflac for FLAC, mutagen
// (/usr/bin/python3) for the others. cp of the same file is shown beside them as the yardstick. Our
// writer runs as bench_tag_write beside this program: the save step the program runs, in a
// process that links the tag library alone.
//
//   bench_tag_writers [folder] [runs] [--only PREFIX]
//       files are made there on the first run (default: the temp folder); 7 runs; --only runs the
//       cases whose name starts with PREFIX ("flac" for every FLAC case)
//
// The program's save step writes the whole tag cache (title, artist, album, track and picture), so
// the peer is given the same change: it sets the title, artist, album and track to the cache's
// values and keeps, or for "rewrite" adds, the same picture. The cases:
// - "in place": every run changes the title of the same working copy between two titles of equal
//   length, so that the tag fits where the old one was;
// - "longer", "shorter", "grow": every run changes the title of the same working copy to one that
//   is longer (or shorter) than before; the title is put back first, by the same side and untimed;
// - "1st": every run starts from a fresh copy of a file as the encoder and metaflac leave it, so
//   that the first save of ours brings it to our layout;
// - "flac grow" (a FLAC file without padding whose title grows) and "flac rewrite" (a picture added
//   to a FLAC file without picture or padding) start every run from a fresh copy too;
// - "flac album": the album name of twelve tracks grows and shrinks in turn, every side in one
//   process for the twelve files;
// - "flac 3M": the first track as a ripper leaves it, with 3 MB of padding, saved once by ours;
// - "mp3 v1 grow": the MP3 file with an ID3v1 tag beside its ID3v2 tag; our side hands over an ID3v1
//   cache beside the ID3v2 one, as the split does, and mutagen updates the ID3v1 tag it finds.
// "own" names a working copy our writer saved before, with the padding beside the comments; metaflac
// moves all padding behind the other blocks and writes them all again, in place, so after its first
// run its copy is in its own layout. Fresh copies are made and flushed before the clock starts.
//
// Every side is timed to the same durability: its process, then a flush of the files it wrote,
// both inside the timed span (our writer flushes on its own; the flush after it finds little to
// do). Ours, the peer and "cp + flush" run in turn, their order rotating each round; figures are
// medians of the runs with the lowest and highest run relative to the median, and ratios are taken
// round by round. The cost of starting each process without work (ours, metaflac, the Python that
// runs mutagen) is measured the same way, alternated, and printed first: it is part of every figure
// of its side. Each side's bytes written are what its process handed to the system to write (the
// median of the runs; a copy inside the kernel counts in full), and "new inode" says whether a run
// replaced a file.

#include "bench/BenchSupport.h"
#include "taglib/facade/DRVAudioFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using bench::median;
using bench::run;
using bench::spread;

struct Child {
    double Seconds = 0;
    long PeakKiB = 0;
    // The bytes the process handed to the system to write (write, pwrite, copy_file_range): the
    // files it changed, and a copy made inside the kernel counts in full.
    qint64 WrittenBytes = 0;
    bool Ok = false;
};

// Runs a program and waits for it, with its wall time, its own peak resident memory and the bytes
// it wrote.
Child runChild(const QString& program, const QStringList& args)
{
    QList<QByteArray> storage { QFile::encodeName(program) };
    for (const QString& arg : args)
        storage << arg.toUtf8();
    std::vector<char*> argv;
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    Child child;
    siginfo_t ended {};
    // The process is left unreaped for a moment, so that its own count of what it wrote can still
    // be read; the page cache's count (write_bytes) would take a few bytes written into a large
    // folio for the whole folio.
    if (pid > 0 && waitid(P_PID, id_t(pid), &ended, WEXITED | WNOWAIT) == 0) {
        child.Seconds = timer.nsecsElapsed() / 1e9;
        QFile io(QStringLiteral("/proc/%1/io").arg(pid));
        if (io.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : io.readAll().split('\n')) {
                if (line.startsWith("wchar:"))
                    child.WrittenBytes = line.mid(6).trimmed().toLongLong();
            }
        }
    }
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        child.PeakKiB = usage.ru_maxrss;
        child.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return child;
}

// Copies a file and flushes the copy, so that no run pays for writing back another's pages.
bool freshCopy(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to) && bench::flushFile(to);
}

bool flushAll(const QStringList& files)
{
    bool all = true;
    for (const QString& file : files)
        all = bench::flushFile(file) && all;
    return all;
}

// Runs a program that writes files, then flushes those files: both inside the timed span.
Child runAndFlush(const QString& program, const QStringList& args, const QStringList& written)
{
    QElapsedTimer timer;
    timer.start();
    Child child = runChild(program, args);
    child.Ok = child.Ok && flushAll(written);
    child.Seconds = timer.nsecsElapsed() / 1e9;
    return child;
}

ino_t inodeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

QList<ino_t> inodesOf(const QStringList& paths)
{
    QList<ino_t> inodes;
    for (const QString& path : paths)
        inodes << inodeOf(path);
    return inodes;
}

const QString TagArtist = QStringLiteral("Benchmark Artist");
const QString TagAlbum = QStringLiteral("Benchmark Album");
const int TagTrack = 3;
const int TagTotalTracks = 12;
const QString ShortTitle = QStringLiteral("Title");
const QString LongTitle = QStringLiteral("A title that is longer than any before it");
const QString LongAlbum = QStringLiteral("Benchmark Album (the longer edition, remastered)");

// What one save of a case writes into one file.
struct Tags {
    QString Title;
    QString Album = TagAlbum;
    int Track = TagTrack;
};

QString makeCache(const QString& path, const Tags& tags, const QString& picture)
{
    TDRVAudioFile facade;
    facade.SetTitle(tags.Title);
    facade.SetArtist(TagArtist);
    facade.SetAlbum(tags.Album);
    facade.SetCurrentTrack(tags.Track);
    facade.SetTotalTrack(TagTotalTracks);
    facade.AddAPICItemToID3v2List(3, QString(), picture);
    facade.SaveID3v2CacheAsFile(path, true);
    return path;
}

// The ID3v1 cache the split writes beside the ID3v2 one for an MP3 track.
QString makeID3v1Cache(const QString& path, const Tags& tags)
{
    TDRVAudioFile facade;
    facade.SetTitle(tags.Title);
    facade.SetArtist(TagArtist);
    facade.SetAlbum(tags.Album);
    facade.SetCurrentTrack(tags.Track);
    facade.SaveID3v1CacheAsFile(path, false, false);
    return path;
}

// Sets the fields our cache carries with mutagen, as a tagger built on it would: load, change, save.
// The picture already in the file is kept and saved with the rest.
const char* const MutagenSetFields = R"PY(
import sys, mutagen
from mutagen.id3 import TIT2, TPE1, TALB, TRCK
path, title, artist, album, track, total = sys.argv[1:7]
f = mutagen.File(path)
if path.endswith('.wav') or path.endswith('.mp3'):
    for frame in (TIT2(encoding=3, text=title), TPE1(encoding=3, text=artist), TALB(encoding=3, text=album),
                  TRCK(encoding=3, text=track + '/' + total)):
        f.tags.delall(frame.FrameID); f.tags.add(frame)
elif path.endswith('.m4a'):
    f.tags['\xa9nam'] = [title]; f.tags['\xa9ART'] = [artist]; f.tags['\xa9alb'] = [album]
    f.tags['trkn'] = [(int(track), int(total))]
else:
    f.tags['Title'] = title; f.tags['Artist'] = artist; f.tags['Album'] = album; f.tags['Track'] = track + '/' + total
f.save()
)PY";

// Puts the picture and a title into the source with mutagen where our cache does not carry it
// into the file the same way (the ID3 chunk of a WAV file).
const char* const MutagenAddPicture = R"PY(
import sys, mutagen
from mutagen.id3 import APIC, TIT2
from mutagen.wave import WAVE
path, picture = sys.argv[1], sys.argv[2]
f = WAVE(path)
if f.tags is None:
    f.add_tags()
f.tags.add(APIC(encoding=3, mime='image/jpeg', type=3, desc='', data=open(picture, 'rb').read()))
f.tags.add(TIT2(encoding=3, text='Benchmark Title A'))
f.save()
)PY";

enum class Mode {
    // One working copy; titles of equal length in turn: the tag keeps its size.
    Alternate,
    // One working copy; each side first puts the short (or long) title back, untimed, and then
    // the long (or short) one is timed.
    Longer,
    Shorter,
    // A fresh copy of the source before every run; the long (or short) title is timed.
    FreshLonger,
    FreshShorter,
    // Working copies of an album's tracks; the album's name grows and shrinks in turn.
    Album,
};

struct Case {
    QString Name;
    // Each side works on copies of these.
    QStringList Sources;
    Mode How;
    QString Peer;
    // The peer's arguments to give its targets these tags (the album's for every track).
    std::function<QStringList(const QStringList& targets, const Tags& tags)> PeerArgs;
    // The picture the file carries, which our cache carries too.
    QString Picture;
    // The track number of the first file (an album's tracks count up from it).
    int FirstTrack = TagTrack;
    // Our side hands over an ID3v1 cache beside the ID3v2 one, as the split does for MP3.
    bool WithID3v1 = false;
};

struct Figures {
    std::vector<double> Ours, Peer, Copy, OursByPeer, OursByCopy, OursWritten, PeerWritten;
    long OursPeakKiB = 0, PeerPeakKiB = 0;
    bool OursNewInode = false, PeerNewInode = false;
    bool Ok = true;
};

void printRow(const Case& c, const Figures& f)
{
    qint64 size = 0;
    for (const QString& source : c.Sources)
        size += QFileInfo(source).size();
    std::printf("%-15s %8.1f  %6.3f %-9s  %6.3f %-9s  %6.3f %-9s  %5.2f %-9s  %5.2f %-9s %5.0f %5.0f  %9.1f %9.1f  %-3s %-3s%s\n",
        qPrintable(c.Name), size / 1048576.0, median(f.Ours), qPrintable(spread(f.Ours)), median(f.Peer),
        qPrintable(spread(f.Peer)), median(f.Copy), qPrintable(spread(f.Copy)), median(f.OursByPeer),
        qPrintable(spread(f.OursByPeer)), median(f.OursByCopy), qPrintable(spread(f.OursByCopy)),
        f.OursPeakKiB / 1024.0, f.PeerPeakKiB / 1024.0, median(f.OursWritten) / 1024, median(f.PeerWritten) / 1024,
        f.OursNewInode ? "yes" : "no", f.PeerNewInode ? "yes" : "no", f.Ok ? "" : "  FAILED");
    std::fflush(stdout);
}

// The targets of one side: a copy of each source in the folder, named after the side.
QStringList targetsOf(const QDir& dir, const QString& side, const QStringList& sources)
{
    QStringList targets;
    for (const QString& source : sources)
        targets << dir.filePath(side + "-" + QFileInfo(source).fileName());
    return targets;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    QString only;
    if (const qsizetype at = args.indexOf(QStringLiteral("--only")); at > 0 && at + 1 < args.size()) {
        only = args.at(at + 1);
        args.remove(at, 2);
    }

    QDir dir(args.size() > 1 ? args[1] : QDir::tempPath());
    const int runs = std::max(5, args.size() > 2 ? args[2].toInt() : 7);
    dir.mkpath("bench_tag_writers");
    dir.cd("bench_tag_writers");
    const QString wav = dir.filePath("audio.wav");
    const QString picture = dir.filePath("cover.jpg");
    const QString smallPicture = dir.filePath("cover300.jpg");
    const QString writer = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_tag_write");
    if (!QFileInfo(writer).isExecutable()) {
        std::fprintf(stderr, "%s is missing: build the target bench_tag_write\n", qPrintable(writer));
        return 1;
    }
    const QString python = QStringLiteral("/usr/bin/python3");
    // One master cache for each set of tags and picture, made once; every save gets a copy (the
    // save step deletes the cache it applied).
    const auto cacheFor = [&](const Tags& tags, const QString& cover) {
        const QByteArray key = (tags.Title + '\n' + tags.Album + '\n' + QString::number(tags.Track) + '\n' + cover).toUtf8();
        const QString name = dir.filePath(
            "master-" + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex().left(12)) + ".ID32");
        return QFile::exists(name) ? name : makeCache(name, tags, cover);
    };
    const auto id3v1CacheFor = [&](const Tags& tags) {
        const QByteArray key = (tags.Title + '\n' + tags.Album + '\n' + QString::number(tags.Track)).toUtf8();
        const QString name = dir.filePath(
            "master-" + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex().left(12)) + ".ID31");
        return QFile::exists(name) ? name : makeID3v1Cache(name, tags);
    };
    if (!QFile::exists(dir.filePath("src.mp3"))) {
        std::printf("making 60-minute files in %s ...\n", qPrintable(dir.path()));
        std::fflush(stdout);
        bench::makeMusicLikeWav(wav);
        run("ffmpeg",
            { "-v", "error", "-y", "-f", "lavfi", "-i",
                "nullsrc=s=1024x1024,geq=random(1)*255:random(1)*255:random(1)*255", "-frames:v", "1", "-q:v",
                "1", picture });
        run("flac", { "-s", "-f", wav, "-o", dir.filePath("src.flac") });
        QFile::copy(wav, dir.filePath("src.wav"));
        run(python, { "-c", MutagenAddPicture, dir.filePath("src.wav"), picture });
        run("ffmpeg",
            { "-v", "error", "-y", "-i", wav, "-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart",
                dir.filePath("src.m4a") });
        run("wavpack", { "-q", "-y", wav, "-o", dir.filePath("src.wv") });
        run("lame", { "--quiet", "-b", "128", wav, dir.filePath("src.mp3") });
        // Every source is tagged once, picture included, the way our writer lays it out.
        for (const QString kind : { "flac", "wav", "m4a", "wv", "mp3" }) {
            const QString cache = dir.filePath("once.ID32");
            QFile::copy(cacheFor({ QStringLiteral("Benchmark Title A") }, picture), cache);
            runChild(writer, { dir.filePath("src." + kind), cache });
            QFile::remove(cache);
        }
        // The same FLAC file without padding: a longer title cannot fit.
        QFile::copy(dir.filePath("src.flac"), dir.filePath("tight.flac"));
        run("metaflac", { "--remove", "--block-type=PADDING", "--dont-use-padding", dir.filePath("tight.flac") });
    }
    // The same FLAC file with neither picture nor padding: a picture added to it cannot take room
    // in front of the audio, and the whole file is rewritten.
    if (!QFile::exists(dir.filePath("bare.flac"))) {
        QFile::copy(dir.filePath("tight.flac"), dir.filePath("bare.flac"));
        run("metaflac", { "--remove", "--block-type=PICTURE,PADDING", "--dont-use-padding", dir.filePath("bare.flac") });
    }
    // The MP3 file with an ID3v1 tag beside its ID3v2 tag, as the split leaves it.
    if (!QFile::exists(dir.filePath("v1.mp3"))) {
        QFile::copy(dir.filePath("src.mp3"), dir.filePath("v1.mp3"));
        const Tags tags { QStringLiteral("Benchmark Title A") };
        QFile::copy(cacheFor(tags, picture), dir.filePath("once.ID32"));
        QFile::copy(id3v1CacheFor(tags), dir.filePath("once.ID31"));
        runChild(writer, { dir.filePath("v1.mp3"), dir.filePath("once.ID32") + "," + dir.filePath("once.ID31") });
        QFile::remove(dir.filePath("once.ID32"));
        QFile::remove(dir.filePath("once.ID31"));
    }
    // An album of twelve 5-minute tracks with a 300 KB picture, as the encoder and metaflac leave
    // it ("foreign", padding behind the picture) and as our writer lays it out after one save ("own").
    QStringList foreignTracks, ownTracks;
    for (int track = 1; track <= TagTotalTracks; ++track) {
        foreignTracks << dir.filePath(QStringLiteral("foreign%1.flac").arg(track, 2, 10, QLatin1Char('0')));
        ownTracks << dir.filePath(QStringLiteral("own%1.flac").arg(track, 2, 10, QLatin1Char('0')));
    }
    if (!QFile::exists(ownTracks.last())) {
        std::printf("making a 12-track album in %s ...\n", qPrintable(dir.path()));
        std::fflush(stdout);
        run("ffmpeg",
            { "-v", "error", "-y", "-f", "lavfi", "-i",
                "nullsrc=s=560x560,geq=random(1)*255:random(1)*255:random(1)*255", "-frames:v", "1", "-q:v",
                "1", smallPicture });
        const qint64 trackSamples = 5 * 60 * 44100;
        for (int track = 1; track <= TagTotalTracks; ++track) {
            const QString foreign = foreignTracks.at(track - 1);
            run("flac",
                { "-s", "-f", QStringLiteral("--skip=%1").arg((track - 1) * trackSamples),
                    QStringLiteral("--until=%1").arg(track * trackSamples), wav, "-o", foreign });
            run("metaflac",
                { QStringLiteral("--set-tag=TITLE=Track %1").arg(track), "--set-tag=ARTIST=" + TagArtist,
                    "--set-tag=ALBUM=" + TagAlbum, QStringLiteral("--set-tag=TRACKNUMBER=%1/%2").arg(track).arg(TagTotalTracks),
                    "--import-picture-from=" + smallPicture, foreign });
            // A save that changes nothing leaves the file as it is: the first one changes the title.
            QFile::copy(foreign, ownTracks.at(track - 1));
            for (const QString& title : { QStringLiteral("Track %1, first save").arg(track), QStringLiteral("Track %1").arg(track) }) {
                const QString cache = dir.filePath("once.ID32");
                QFile::copy(cacheFor({ title, TagAlbum, track }, smallPicture), cache);
                runChild(writer, { ownTracks.at(track - 1), cache });
                QFile::remove(cache);
            }
        }
    }
    // The first track as a ripper leaves it, with 3 MB of padding (metaflac takes the picture's
    // room from it), laid out by one save of ours.
    const QString padded = dir.filePath("padded.flac");
    if (!QFile::exists(padded)) {
        run("flac", { "-s", "-f", "--padding=3145728", QStringLiteral("--until=%1").arg(5 * 60 * 44100), wav, "-o", padded });
        run("metaflac", { "--set-tag=TITLE=Track 1", "--set-tag=ARTIST=" + TagArtist, "--set-tag=ALBUM=" + TagAlbum,
                            QStringLiteral("--set-tag=TRACKNUMBER=1/%1").arg(TagTotalTracks),
                            "--import-picture-from=" + smallPicture, padded });
        QFile::copy(cacheFor({ QStringLiteral("Track 1"), TagAlbum, 1 }, smallPicture), dir.filePath("once.ID32"));
        runChild(writer, { padded, dir.filePath("once.ID32") });
        QFile::remove(dir.filePath("once.ID32"));
    }
    const auto mutagen = [&](const QStringList& targets, const Tags& tags) {
        return QStringList { "-c", MutagenSetFields, targets.first(), tags.Title, TagArtist, tags.Album,
            QString::number(tags.Track), QString::number(TagTotalTracks) };
    };
    const auto metaflacFields = [](const Tags& tags) {
        QStringList fields;
        for (const char* name : { "TITLE", "ARTIST", "ALBUM", "TRACKNUMBER" })
            fields << QStringLiteral("--remove-tag=") + name;
        return fields << "--set-tag=TITLE=" + tags.Title << "--set-tag=ARTIST=" + TagArtist << "--set-tag=ALBUM=" + tags.Album
                      << QStringLiteral("--set-tag=TRACKNUMBER=%1/%2").arg(tags.Track).arg(TagTotalTracks);
    };
    const auto metaflac = [&](const QStringList& targets, const Tags& tags) {
        return metaflacFields(tags) << targets;
    };
    const auto metaflacWithPicture = [&](const QStringList& targets, const Tags& tags) {
        return metaflacFields(tags) << "--import-picture-from=" + picture << targets;
    };
    // Every track keeps its title and number; only the album changes, in one process for all.
    const auto metaflacAlbum = [](const QStringList& targets, const Tags& tags) {
        return QStringList { "--remove-tag=ALBUM", "--set-tag=ALBUM=" + tags.Album } << targets;
    };
    const auto one = [&](const char* name) { return QStringList { dir.filePath(name) }; };
    const QList<Case> cases {
        { "flac in place", one("src.flac"), Mode::Alternate, "metaflac", metaflac, picture },
        { "wav in place", one("src.wav"), Mode::Alternate, python, mutagen, picture },
        { "m4a in place", one("src.m4a"), Mode::Alternate, python, mutagen, picture },
        { "wv in place", one("src.wv"), Mode::Alternate, python, mutagen, picture },
        { "flac grow", one("tight.flac"), Mode::FreshLonger, "metaflac", metaflac, picture },
        { "flac rewrite", one("bare.flac"), Mode::FreshLonger, "metaflac", metaflacWithPicture, picture },
        { "flac own longer", { ownTracks.first() }, Mode::Longer, "metaflac", metaflac,
            smallPicture, 1 },
        { "flac own shorter", { ownTracks.first() }, Mode::Shorter, "metaflac", metaflac,
            smallPicture, 1 },
        { "flac 1st longer", { foreignTracks.first() }, Mode::FreshLonger, "metaflac", metaflac, smallPicture, 1 },
        { "flac 1st shorter", { foreignTracks.first() }, Mode::FreshShorter, "metaflac", metaflac, smallPicture, 1 },
        { "flac album own", ownTracks, Mode::Album, "metaflac", metaflacAlbum, smallPicture, 1 },
        { "flac 3M longer", { padded }, Mode::Longer, "metaflac", metaflac, smallPicture, 1 },
        { "flac 3M shorter", { padded }, Mode::Shorter, "metaflac", metaflac, smallPicture, 1 },
        { "mp3 grow", one("src.mp3"), Mode::Longer, python, mutagen, picture },
        { "mp3 v1 grow", one("v1.mp3"), Mode::Longer, python, mutagen, picture, TagTrack, true },
        { "wav grow", one("src.wav"), Mode::Longer, python, mutagen, picture },
        { "m4a grow", one("src.m4a"), Mode::Longer, python, mutagen, picture },
        { "wv grow", one("src.wv"), Mode::Longer, python, mutagen, picture },
    };

    // What each process costs before it does anything, alternated: a share of every figure of its side.
    std::vector<double> idleOurs, idleMetaflac, idlePython;
    for (int i = 0; i < runs; ++i) {
        for (int slot = 0; slot < 3; ++slot) {
            const int which = (i + slot) % 3;
            if (which == 0)
                idleOurs.push_back(runChild(writer, { "--idle" }).Seconds);
            else if (which == 1)
                idleMetaflac.push_back(runChild("metaflac", { "--version" }).Seconds);
            else
                idlePython.push_back(runChild(python, { "-c", "pass" }).Seconds);
        }
    }
    std::printf("pictures %.2f MB and %.2f MB; %d rounds of ours, peer and cp in rotating order; median and -low/+high\n"
                "starting and ending without work: ours %.3f s %s, metaflac %.3f s %s, python3 %.3f s %s\n",
        QFileInfo(picture).size() / 1048576.0, QFileInfo(smallPicture).size() / 1048576.0, runs, median(idleOurs),
        qPrintable(spread(idleOurs)), median(idleMetaflac), qPrintable(spread(idleMetaflac)), median(idlePython),
        qPrintable(spread(idlePython)));
    std::printf("every side's time includes a flush of the files it wrote; KB written: what the process asked the system to write\n");
    std::printf("%-15s %8s  %-16s  %-16s  %-16s  %-15s  %-15s %5s %5s  %9s %9s  %-7s\n", "case", "size MB", "ours s",
        "peer s", "cp+flush s", "ours/peer", "ours/cp+flush", "oursMB", "peerMB", "ours KB", "peer KB", "new inode");
    for (const Case& c : cases) {
        if (!only.isEmpty() && !c.Name.startsWith(only))
            continue;
        const QStringList& peerSources = c.Sources;
        const QStringList ours = targetsOf(dir, "ours", c.Sources);
        const QStringList peer = targetsOf(dir, "peer", peerSources);
        const QString copyFolder = dir.filePath("copies");
        QStringList copies;
        for (const QString& source : peerSources)
            copies << QDir(copyFolder).filePath(QFileInfo(source).fileName());
        const bool fresh = c.How == Mode::FreshLonger || c.How == Mode::FreshShorter;
        // The tags of a round, file by file; the album's tracks count up from the first track.
        const auto tagsOf = [&](int round, qsizetype file) {
            Tags tags;
            tags.Track = c.FirstTrack + int(file);
            switch (c.How) {
            case Mode::Alternate:
                tags.Title = round % 2 ? QStringLiteral("Benchmark Title A") : QStringLiteral("Benchmark Title B");
                break;
            case Mode::Longer:
            case Mode::FreshLonger:
                tags.Title = LongTitle;
                break;
            case Mode::Shorter:
            case Mode::FreshShorter:
                tags.Title = ShortTitle;
                break;
            case Mode::Album:
                tags.Title = QStringLiteral("Track %1").arg(tags.Track);
                tags.Album = round % 2 ? TagAlbum : LongAlbum;
                break;
            }
            return tags;
        };
        // The tags a run starts from, put back untimed by the same side: the opposite length.
        const auto resetTags = [&](qsizetype file) {
            Tags tags = tagsOf(0, file);
            tags.Title = c.How == Mode::Longer ? ShortTitle : LongTitle;
            return tags;
        };
        const bool resets = c.How == Mode::Longer || c.How == Mode::Shorter;
        const auto oursArgs = [&](const std::function<Tags(qsizetype)>& tags, bool& AOk) {
            QStringList pairs;
            for (qsizetype i = 0; i < ours.size(); ++i) {
                const QString cache = dir.filePath(QStringLiteral("track%1.ID32").arg(i));
                QFile::remove(cache);
                AOk = AOk && QFile::copy(cacheFor(tags(i), c.Picture), cache) && bench::flushFile(cache);
                if (!c.WithID3v1) {
                    pairs << ours.at(i) << cache;
                    continue;
                }
                const QString id3v1Cache = dir.filePath(QStringLiteral("track%1.ID31").arg(i));
                QFile::remove(id3v1Cache);
                AOk = AOk && QFile::copy(id3v1CacheFor(tags(i)), id3v1Cache) && bench::flushFile(id3v1Cache);
                pairs << ours.at(i) << cache + "," + id3v1Cache;
            }
            return pairs;
        };

        Figures f;
        for (qsizetype i = 0; i < ours.size(); ++i)
            f.Ok = f.Ok && freshCopy(c.Sources.at(i), ours.at(i));
        for (qsizetype i = 0; i < peer.size(); ++i)
            f.Ok = f.Ok && freshCopy(peerSources.at(i), peer.at(i));
        QDir().mkpath(copyFolder);
        for (int round = 0; round < runs && f.Ok; ++round) {
            double oursSeconds = 0, peerSeconds = 0, copySeconds = 0;
            for (int slot = 0; slot < 3; ++slot) {
                const int which = (round + slot) % 3;
                if (which == 0) {
                    for (qsizetype i = 0; fresh && i < ours.size(); ++i)
                        f.Ok = f.Ok && freshCopy(c.Sources.at(i), ours.at(i));
                    if (resets) {
                        const QStringList reset = oursArgs(resetTags, f.Ok);
                        f.Ok = f.Ok && runChild(writer, reset).Ok && flushAll(ours);
                    }
                    const QStringList pairs = oursArgs([&](qsizetype i) { return tagsOf(round, i); }, f.Ok);
                    const QList<ino_t> before = inodesOf(ours);
                    const Child child = runAndFlush(writer, pairs, ours);
                    f.Ok = f.Ok && child.Ok;
                    f.OursNewInode = f.OursNewInode || inodesOf(ours) != before;
                    oursSeconds = child.Seconds;
                    f.OursWritten.push_back(double(child.WrittenBytes));
                    f.OursPeakKiB = std::max(f.OursPeakKiB, child.PeakKiB);
                } else if (which == 1) {
                    for (qsizetype i = 0; fresh && i < peer.size(); ++i)
                        f.Ok = f.Ok && freshCopy(peerSources.at(i), peer.at(i));
                    if (resets)
                        f.Ok = f.Ok && runChild(c.Peer, c.PeerArgs(peer, resetTags(0))).Ok && flushAll(peer);
                    const QList<ino_t> before = inodesOf(peer);
                    const Child child = runAndFlush(c.Peer, c.PeerArgs(peer, tagsOf(round, 0)), peer);
                    f.Ok = f.Ok && child.Ok;
                    f.PeerNewInode = f.PeerNewInode || inodesOf(peer) != before;
                    peerSeconds = child.Seconds;
                    f.PeerWritten.push_back(double(child.WrittenBytes));
                    f.PeerPeakKiB = std::max(f.PeerPeakKiB, child.PeakKiB);
                } else {
                    for (const QString& copy : copies)
                        QFile::remove(copy);
                    const Child child = runAndFlush("cp", QStringList(peerSources) << copyFolder + "/", copies);
                    f.Ok = f.Ok && child.Ok;
                    copySeconds = child.Seconds;
                }
            }
            f.Ours.push_back(oursSeconds);
            f.Peer.push_back(peerSeconds);
            f.Copy.push_back(copySeconds);
            f.OursByPeer.push_back(oursSeconds / peerSeconds);
            f.OursByCopy.push_back(oursSeconds / copySeconds);
        }
        if (f.Ours.empty())
            f.Ours = f.Peer = f.Copy = f.OursByPeer = f.OursByCopy = f.OursWritten = f.PeerWritten = { 0 };
        printRow(c, f);
        QDir(copyFolder).removeRecursively();
        for (const QString& file : ours + peer)
            QFile::remove(file);
    }
    return 0;
}
