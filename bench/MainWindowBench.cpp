// The waveform scan of an hour of FLAC and MP3 beside ffmpeg decoding the same file (default
// threads and one thread), each a whole process, alternated; and the program's start-up to its
// first show. Run by hand: bench_mainwindow [work folder].
#include "BenchSupport.h"

#include "app/WAVScanThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int kRuns = 5;

// One whole process, from start to exit, in seconds; negative when it failed.
double timeProcess(const QString& AProgram, const QStringList& AArgs)
{
    QElapsedTimer t;
    t.start();
    return bench::run(AProgram, AArgs) ? t.nsecsElapsed() / 1e9 : -1;
}

// The scan as the window runs it, in a process of its own (this program with --scan), so that it
// pays for its start like the peer does.
double timeScan(const QString& AFile)
{
    return timeProcess(QCoreApplication::applicationFilePath(), {QStringLiteral("--scan"), AFile});
}

double timeFfmpeg(const QString& AFile, bool AOneThread)
{
    QStringList args{QStringLiteral("-v"), QStringLiteral("error")};
    if (AOneThread)
        args << QStringLiteral("-threads") << QStringLiteral("1");
    args << QStringLiteral("-i") << AFile << QStringLiteral("-f") << QStringLiteral("s16le") << QStringLiteral("-y")
         << QStringLiteral("/dev/null");
    return timeProcess(QStringLiteral("ffmpeg"), args);
}

int scanOnly(const QString& AFile)
{
    TWAVScanThread scan(AFile);
    scan.start();
    scan.wait();
    if (scan.Error() || !scan.Completed()) {
        std::fprintf(stderr, "scan of %s failed\n", qPrintable(AFile));
        return 1;
    }
    return 0;
}

double startOnce()
{
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    // Without a display the program ends once its window has been shown.
    p.start(QStringLiteral(VLK_BINARY_DIR "/velkin-audio-diradudo"), {});
    p.waitForFinished(-1);
    return t.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && QLatin1String(argv[1]) == QLatin1String("--scan"))
        return scanOnly(QString::fromLocal8Bit(argv[2]));
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/vlk-bench");
    QDir().mkpath(dir);
    const QString wav = dir + QStringLiteral("/hour.wav");
    if (!bench::makeMusicLikeWav(wav))
        return 1;
    std::printf("waveform scan (whole process) beside ffmpeg decoding to s16le, %d alternated runs: median (spread)\n", kRuns);
    for (const char* ext : { "flac", "mp3" }) {
        const QString file = dir + QStringLiteral("/hour.") + QLatin1String(ext);
        if (!QFile::exists(file)
            && !bench::run(QStringLiteral("ffmpeg"), { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), wav, file }))
            return 1;
        timeScan(file); // warms the cache
        std::vector<double> scans, ffmpeg, ffmpegOne;
        for (int run = 0; run < kRuns; ++run) {
            scans.push_back(timeScan(file));
            ffmpeg.push_back(timeFfmpeg(file, false));
            ffmpegOne.push_back(timeFfmpeg(file, true));
        }
        const double scan = bench::median(scans);
        std::printf("%-5s scan %.2f s (%s), ffmpeg %.2f s (%s), ffmpeg -threads 1 %.2f s (%s); ratio %.2f, %.2f against one thread\n",
            ext, scan, qPrintable(bench::spread(scans)), bench::median(ffmpeg), qPrintable(bench::spread(ffmpeg)),
            bench::median(ffmpegOne), qPrintable(bench::spread(ffmpegOne)), scan / bench::median(ffmpeg),
            scan / bench::median(ffmpegOne));
        std::fflush(stdout);
    }

    std::vector<double> starts;
    for (int i = 0; i < 10; ++i)
        starts.push_back(startOnce());
    std::sort(starts.begin(), starts.end());
    std::printf("start-up to first show and out, median of 10: %.3f s (min %.3f, max %.3f)\n",
        (starts[4] + starts[5]) / 2, starts.front(), starts.back());
    return 0;
}
