// Tags 60-minute FLAC, WAV, M4A (movie atom first) and WavPack files that carry a 1 MB picture, and
// compares our writer with its peer making the same change on the same file, whole process against
// whole process: metaflac for FLAC, mutagen (/usr/bin/python3) for the others. cp of the same file
// is shown beside them as the yardstick. Our writer runs as bench_tag_write beside this program: the
// save step the program runs, in a process that links the tag library alone.
//
//   bench_tag_writers [folder] [runs]   (files are made there on the first run; default: the temp
//                                         folder, 7 runs)
//
// The program's save step writes the whole tag cache (title, artist, album, track and picture), so
// the peer is given the same change: it sets the title, artist, album and track to the cache's
// values and keeps, or for "rewrite" adds, the same picture. Where the new tag fits where the old
// one was ("in place"), every run changes the title of the same working copy between two titles of
// equal length; where it cannot fit ("grow": a FLAC file without padding whose title grows,
// "rewrite": a FLAC file without picture or padding that gets the picture), every run starts from
// a fresh copy of the source made and flushed before the clock starts.
//
// Every side is timed to the same durability: its process, then a flush of the file it wrote, both
// inside the timed span (our writer flushes on its own; the flush after it finds little to do).
// Ours, the peer and "cp + flush" run in turn, their order rotating each round; figures are medians
// of the runs with the lowest and highest run relative to the median, and ratios are taken round by
// round. The cost of starting each process without work (ours, metaflac, the Python that runs
// mutagen) is measured the same way, alternated, and printed first: it is part of every figure of
// its side.

#include "bench/BenchSupport.h"
#include "taglib/facade/DRVAudioFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using bench::median;
using bench::run;
using bench::spread;

struct Child {
    double Seconds = 0;
    long PeakKiB = 0;
    bool Ok = false;
};

// Runs a program and waits for it, with its wall time and its own peak resident memory.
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
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        child.Seconds = timer.nsecsElapsed() / 1e9;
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

// Runs a program that writes one file, then flushes that file: both inside the timed span.
Child runAndFlush(const QString& program, const QStringList& args, const QString& written)
{
    QElapsedTimer timer;
    timer.start();
    Child child = runChild(program, args);
    child.Ok = child.Ok && bench::flushFile(written);
    child.Seconds = timer.nsecsElapsed() / 1e9;
    return child;
}

const QString TagArtist = QStringLiteral("Benchmark Artist");
const QString TagAlbum = QStringLiteral("Benchmark Album");
const int TagTrack = 3;
const int TagTotalTracks = 12;

QString makeCache(const QString& path, const QString& title, const QString& picture)
{
    TDRVAudioFile facade;
    facade.SetTitle(title);
    facade.SetArtist(TagArtist);
    facade.SetAlbum(TagAlbum);
    facade.SetCurrentTrack(TagTrack);
    facade.SetTotalTrack(TagTotalTracks);
    facade.AddAPICItemToID3v2List(3, QString(), picture);
    facade.SaveID3v2CacheAsFile(path, true);
    return path;
}

// Sets the fields our cache carries with mutagen, as a tagger built on it would: load, change, save.
// The picture already in the file is kept and saved with the rest.
const char* const MutagenSetFields = R"PY(
import sys, mutagen
from mutagen.id3 import TIT2, TPE1, TALB, TRCK
path, title, artist, album, track, total = sys.argv[1:7]
f = mutagen.File(path)
if path.endswith('.wav'):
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

struct Case {
    QString Name;
    QString Source;
    bool Rewrite;
    QString Peer;
    std::function<QStringList(const QString& target, const QString& title)> PeerArgs;
};

struct Figures {
    std::vector<double> Ours, Peer, Copy, OursByPeer, OursByCopy;
    long OursPeakKiB = 0, PeerPeakKiB = 0;
    bool Ok = true;
};

void printRow(const Case& c, const Figures& f)
{
    std::printf("%-13s %8.1f  %6.3f %-9s  %6.3f %-9s  %6.3f %-9s  %5.2f %-9s  %5.2f %-9s %5.0f %5.0f%s\n",
        qPrintable(c.Name), QFileInfo(c.Source).size() / 1048576.0, median(f.Ours), qPrintable(spread(f.Ours)),
        median(f.Peer), qPrintable(spread(f.Peer)), median(f.Copy), qPrintable(spread(f.Copy)),
        median(f.OursByPeer), qPrintable(spread(f.OursByPeer)), median(f.OursByCopy), qPrintable(spread(f.OursByCopy)),
        f.OursPeakKiB / 1024.0, f.PeerPeakKiB / 1024.0, f.Ok ? "" : "  FAILED");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();

    QDir dir(args.size() > 1 ? args[1] : QDir::tempPath());
    const int runs = std::max(5, args.size() > 2 ? args[2].toInt() : 7);
    dir.mkpath("bench_tag_writers");
    dir.cd("bench_tag_writers");
    const QString wav = dir.filePath("audio.wav");
    const QString picture = dir.filePath("cover.jpg");
    const QString writer = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_tag_write");
    if (!QFileInfo(writer).isExecutable()) {
        std::fprintf(stderr, "%s is missing: build the target bench_tag_write\n", qPrintable(writer));
        return 1;
    }
    const QString python = QStringLiteral("/usr/bin/python3");
    const auto titled = [&](const QString& title) {
        const QString name = dir.filePath("master-" + QString(title).remove(' ') + ".ID32");
        return QFile::exists(name) ? name : makeCache(name, title, picture);
    };
    if (!QFile::exists(dir.filePath("src.wv"))) {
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
        // Every source is tagged once, picture included, the way our writer lays it out.
        for (const QString kind : { "flac", "wav", "m4a", "wv" }) {
            const QString cache = dir.filePath("once.ID32");
            QFile::copy(titled("Benchmark Title A"), cache);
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
    const auto mutagen = [&](const QString& target, const QString& title) {
        return QStringList { "-c", MutagenSetFields, target, title, TagArtist, TagAlbum, QString::number(TagTrack),
            QString::number(TagTotalTracks) };
    };
    const auto metaflacFields = [](const QString& title) {
        QStringList fields;
        for (const char* name : { "TITLE", "ARTIST", "ALBUM", "TRACKNUMBER" })
            fields << QStringLiteral("--remove-tag=") + name;
        return fields << "--set-tag=TITLE=" + title << "--set-tag=ARTIST=" + TagArtist << "--set-tag=ALBUM=" + TagAlbum
                      << QStringLiteral("--set-tag=TRACKNUMBER=%1/%2").arg(TagTrack).arg(TagTotalTracks);
    };
    const auto metaflac = [&](const QString& target, const QString& title) {
        return metaflacFields(title) << target;
    };
    const auto metaflacWithPicture = [&](const QString& target, const QString& title) {
        return metaflacFields(title) << "--import-picture-from=" + picture << target;
    };
    const QList<Case> cases {
        { "flac in place", dir.filePath("src.flac"), false, "metaflac", metaflac },
        { "wav in place", dir.filePath("src.wav"), false, python, mutagen },
        { "m4a in place", dir.filePath("src.m4a"), false, python, mutagen },
        { "wv in place", dir.filePath("src.wv"), false, python, mutagen },
        { "flac grow", dir.filePath("tight.flac"), true, "metaflac", metaflac },
        { "flac rewrite", dir.filePath("bare.flac"), true, "metaflac", metaflacWithPicture },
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
    std::printf("picture %.2f MB; %d rounds of ours, peer and cp in rotating order; median and -low/+high\n"
                "starting and ending without work: ours %.3f s %s, metaflac %.3f s %s, python3 %.3f s %s\n",
        QFileInfo(picture).size() / 1048576.0, runs, median(idleOurs), qPrintable(spread(idleOurs)),
        median(idleMetaflac), qPrintable(spread(idleMetaflac)), median(idlePython), qPrintable(spread(idlePython)));
    std::printf("every side's time includes a flush of the file it wrote\n");
    std::printf("%-13s %8s  %-16s  %-16s  %-16s  %-15s  %-15s %5s %5s\n", "case", "size MB", "ours s", "peer s",
        "cp+flush s", "ours/peer", "ours/cp+flush", "oursMB", "peerMB");
    for (const Case& c : cases) {
        const QString kind = QFileInfo(c.Source).suffix();
        const QString ours = dir.filePath("ours." + kind);
        const QString peer = dir.filePath("peer." + kind);
        const QString copy = dir.filePath("copy." + kind);
        const QString cache = dir.filePath("track.ID32");
        Figures f;
        f.Ok = freshCopy(c.Source, ours) && freshCopy(c.Source, peer);
        for (int round = 0; round < runs && f.Ok; ++round) {
            // Titles of equal length, so that an in-place run changes bytes but never the size.
            const QString title = c.Rewrite ? QStringLiteral("A title that is longer than any before it")
                                            : round % 2 ? QStringLiteral("Benchmark Title A")
                                                        : QStringLiteral("Benchmark Title B");
            double oursSeconds = 0, peerSeconds = 0, copySeconds = 0;
            for (int slot = 0; slot < 3; ++slot) {
                const int which = (round + slot) % 3;
                if (which == 0) {
                    if (c.Rewrite)
                        f.Ok = f.Ok && freshCopy(c.Source, ours);
                    QFile::remove(cache);
                    f.Ok = f.Ok && QFile::copy(titled(title), cache);
                    f.Ok = f.Ok && bench::flushFile(cache);
                    const Child child = runAndFlush(writer, { ours, cache }, ours);
                    f.Ok = f.Ok && child.Ok;
                    oursSeconds = child.Seconds;
                    f.OursPeakKiB = std::max(f.OursPeakKiB, child.PeakKiB);
                } else if (which == 1) {
                    if (c.Rewrite)
                        f.Ok = f.Ok && freshCopy(c.Source, peer);
                    const Child child = runAndFlush(c.Peer, c.PeerArgs(peer, title), peer);
                    f.Ok = f.Ok && child.Ok;
                    peerSeconds = child.Seconds;
                    f.PeerPeakKiB = std::max(f.PeerPeakKiB, child.PeakKiB);
                } else {
                    QFile::remove(copy);
                    const Child child = runAndFlush("cp", { c.Source, copy }, copy);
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
            f.Ours = f.Peer = f.Copy = f.OursByPeer = f.OursByCopy = { 0 };
        printRow(c, f);
        QFile::remove(copy);
        QFile::remove(ours);
        QFile::remove(peer);
    }
    return 0;
}
