// Tags 60-minute FLAC, WAV, M4A (movie atom first) and WavPack files from a split's tag cache with
// a 1 MB picture, and prints each writer's time and peak memory beside cp of the same file.
//
//   bench_tag_writers [folder]   (the files are made there on the first run; default: the temp folder)
//
// Each writer and each cp runs in a child process of its own, so that its peak resident memory
// is its own; an idle child gives the base every figure is compared with. A rewriting writer syncs
// its new file to disc before it replaces the old one, so cp is also shown followed by sync.

#include "bench/BenchSupport.h"
#include "taglib/facade/CachedTagApplication.h"
#include "taglib/facade/DRVAudioFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using bench::run;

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

QString makeCache(const QString& folder, const QString& picture)
{
    TDRVAudioFile facade;
    facade.SetTitle(QStringLiteral("Benchmark Title"));
    facade.SetArtist(QStringLiteral("Benchmark Artist"));
    facade.SetAlbum(QStringLiteral("Benchmark Album"));
    facade.SetCurrentTrack(3);
    facade.SetTotalTrack(12);
    facade.AddAPICItemToID3v2List(3, QString(), picture);
    const QString cache = QDir(folder).filePath("master.ID32");
    facade.SaveID3v2CacheAsFile(cache, true);
    return cache;
}

int writeChild(const QString& target, const QString& cache)
{
    TSaveErrorList errors;
    const bool ok = TThrededTagUpdateManager::ApplyCachedTags(
        target, cache, QString(), QString(), -1, false, true, false, false, &errors);
    if (!ok && !errors.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(errors.first().ExceptionMessage));
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == "--write")
        return writeChild(args[2], args[3]);
    if (args.size() == 2 && args[1] == "--idle")
        return 0;

    QDir dir(args.size() > 1 ? args[1] : QDir::tempPath());
    dir.mkpath("bench_tag_writers");
    dir.cd("bench_tag_writers");
    const QString wav = dir.filePath("src.wav");
    const QString picture = dir.filePath("cover.jpg");
    const QStringList kinds { "flac", "wav", "m4a", "wv" };
    if (!QFile::exists(dir.filePath("src.wv"))) {
        std::printf("making 60-minute files in %s ...\n", qPrintable(dir.path()));
        std::fflush(stdout);
        run("sox",
            { "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "3600", "pinknoise", "vol", "0.3" });
        run("ffmpeg",
            { "-v", "error", "-y", "-f", "lavfi", "-i",
                "nullsrc=s=1024x1024,geq=random(1)*255:random(1)*255:random(1)*255", "-frames:v", "1", "-q:v",
                "1", picture });
        run("flac", { "-s", "-f", wav, "-o", dir.filePath("src.flac") });
        run("ffmpeg",
            { "-v", "error", "-y", "-i", wav, "-c:a", "aac", "-b:a", "128k", "-movflags", "+faststart",
                dir.filePath("src.m4a") });
        run("wavpack", { "-q", "-y", wav, "-o", dir.filePath("src.wv") });
    }
    const QString cache = makeCache(dir.path(), picture);
    const QString self = QCoreApplication::applicationFilePath();
    const Child idle = runChild(self, { "--idle" });
    std::printf("picture %.2f MB; an idle child peaks at %.1f MB\n", QFileInfo(picture).size() / 1048576.0,
        idle.PeakKiB / 1024.0);
    std::printf("%-5s %8s %7s %12s %8s %9s %14s %10s %13s\n", "kind", "size MB", "cp s", "cp+sync s",
        "write s", "/ cp", "/ (cp+sync)", "cp peak MB", "write peak MB");
    for (const QString& kind : kinds) {
        const QString source = dir.filePath("src." + kind);
        const QString target = dir.filePath("out." + kind);
        const QString trackCache = dir.filePath("out.ID32");
        QFile::remove(target);
        const Child copy = runChild("cp", { source, target });
        const Child sync = runChild("sync", { target });
        QFile::remove(trackCache);
        QFile::copy(cache, trackCache);
        const Child write = runChild(self, { "--write", target, trackCache });
        const double copySync = copy.Seconds + sync.Seconds;
        std::printf("%-5s %8.1f %7.3f %12.3f %8.3f %9.2f %14.2f %10.1f %13.1f%s\n", qPrintable(kind),
            QFileInfo(source).size() / 1048576.0, copy.Seconds, copySync, write.Seconds,
            write.Seconds / copy.Seconds, write.Seconds / copySync, copy.PeakKiB / 1024.0, write.PeakKiB / 1024.0,
            copy.Ok && sync.Ok && write.Ok ? "" : "  FAILED");
        QFile::remove(target);
    }
    return 0;
}
