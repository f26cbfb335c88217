// The waveform scan of an hour of FLAC and MP3 beside ffmpeg decoding the same file, and the
// program's start-up to its first show. Run by hand: bench_mainwindow [work folder].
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

double timeScan(const QString& AFile)
{
    QElapsedTimer t;
    t.start();
    TWAVScanThread scan(AFile);
    scan.start();
    scan.wait();
    if (scan.Error())
        std::printf("scan of %s failed\n", qPrintable(AFile));
    return t.elapsed() / 1000.0;
}

double timeFfmpeg(const QString& AFile)
{
    QElapsedTimer t;
    t.start();
    bench::run(QStringLiteral("ffmpeg"), { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), AFile,
                                             QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-y"), QStringLiteral("/dev/null") });
    return t.elapsed() / 1000.0;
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
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/vlk-bench");
    QDir().mkpath(dir);
    const QString wav = dir + QStringLiteral("/hour.wav");
    if (!bench::makeMusicLikeWav(wav))
        return 1;
    for (const char* ext : { "flac", "mp3" }) {
        const QString file = dir + QStringLiteral("/hour.") + QLatin1String(ext);
        if (!QFile::exists(file)
            && !bench::run(QStringLiteral("ffmpeg"), { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), wav, file }))
            return 1;
        const double ffmpeg = timeFfmpeg(file);
        const double scan = timeScan(file);
        std::printf("%-5s scan %.2f s, ffmpeg %.2f s, ratio %.2f\n", ext, scan, ffmpeg, scan / ffmpeg);
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak RSS of the scans: %ld KiB\n", usage.ru_maxrss);

    std::vector<double> starts;
    for (int i = 0; i < 10; ++i)
        starts.push_back(startOnce());
    std::sort(starts.begin(), starts.end());
    std::printf("start-up to first show and out, median of 10: %.3f s (min %.3f, max %.3f)\n",
        (starts[4] + starts[5]) / 2, starts.front(), starts.back());
    return 0;
}
