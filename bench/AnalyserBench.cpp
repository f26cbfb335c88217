// Checks a 60-minute lame -V2 file with the stream checker and with mp3val (best of 5, warm
// cache), and compares the checker's peak memory on that file with its peak on a 120-minute one.
//
//   bench_analyser [folder]   (the files are made there on the first run; default: the temp folder)

#include "analyser/MPEGCheckerObjectUnit.h"
#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

using bench::run;

constexpr int kRuns = 5;

bool makeFiles(const QString& folder, QString& hour, QString& twoHours)
{
    const QString wav = folder + QStringLiteral("/analyser-hour.wav");
    hour = folder + QStringLiteral("/analyser-hour.mp3");
    twoHours = folder + QStringLiteral("/analyser-two-hours.mp3");
    if (!QFile::exists(hour)) {
        std::printf("making %s\n", qPrintable(hour));
        std::fflush(stdout);
        if (!run(QStringLiteral("ffmpeg"), { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("anoisesrc=duration=3600:sample_rate=44100:color=pink:amplitude=0.3"),
                QStringLiteral("-ac"), QStringLiteral("2"), wav })
            || !run(QStringLiteral("lame"), { QStringLiteral("--quiet"), QStringLiteral("-V2"), wav, hour }))
            return false;
        QFile::remove(wav);
    }
    if (!QFile::exists(twoHours)) {
        // Two hours of frames: the hour twice over.
        QFile in(hour);
        QFile out(twoHours);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return false;
        const QByteArray bytes = in.readAll();
        out.write(bytes);
        out.write(bytes);
    }
    return true;
}

double checkSeconds(const QString& path, int* frames)
{
    TMPEGCheckerObject checker;
    TBitrateItem bitrates;
    QElapsedTimer timer;
    timer.start();
    checker.CheckMPEG(path, &bitrates, false);
    const double seconds = timer.nsecsElapsed() / 1e9;
    *frames = checker.SyncsRead();
    return seconds;
}

double mp3valSeconds(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QStringLiteral("mp3val"), { path });
    process.waitForFinished(-1);
    return timer.nsecsElapsed() / 1e9;
}

// The peak resident size of a fresh process that checks one file, in kB.
long peakKilobytes(const QString& path)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--peak"), path });
    process.waitForFinished(-1);
    return process.readAllStandardOutput().trimmed().toLong();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--peak")) {
        int frames = 0;
        checkSeconds(args[2], &frames);
        rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("%ld\n", usage.ru_maxrss);
        return 0;
    }
    const QString folder = args.size() > 1 ? args[1] : QDir::tempPath();
    QString hour;
    QString twoHours;
    if (!makeFiles(folder, hour, twoHours)) {
        std::fprintf(stderr, "the input files could not be made (needs ffmpeg and lame)\n");
        return 1;
    }
    int frames = 0;
    checkSeconds(hour, &frames); // warms the cache
    mp3valSeconds(hour);
    double ours = 1e9;
    double theirs = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        ours = std::min(ours, checkSeconds(hour, &frames));
        theirs = std::min(theirs, mp3valSeconds(hour));
    }
    std::printf("60 min lame -V2, %d frames: CheckMPEG %.3f s, mp3val %.3f s, ratio %.2f (target <= 1.0)\n", frames,
        ours, theirs, ours / theirs);

    int twoHourFrames = 0;
    checkSeconds(twoHours, &twoHourFrames);
    const long peakHour = peakKilobytes(hour);
    const long peakTwoHours = peakKilobytes(twoHours);
    const double allowedKilobytes = (8.0 * (twoHourFrames - frames) + 1024 * 1024) / 1024;
    std::printf("peak RSS: 60 min %ld kB, 120 min %ld kB, growth %ld kB, allowed %.0f kB (%d extra frames)\n",
        peakHour, peakTwoHours, peakTwoHours - peakHour, allowedKilobytes, twoHourFrames - frames);
    return 0;
}
