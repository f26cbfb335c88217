// The waveform scan of an hour of FLAC and MP3 beside ffmpeg decoding the same file (default
// threads and one thread), each a whole process, alternated; and the program's start-up on an X
// display beside a minimal Qt Widgets window. Run by hand:
//
//   bench_mainwindow [work folder] [--cores 2,4] [--runs N] [--only flac|mp3|start-up]
//                    [--no-start-up] [--pairs N] [--display :N] [--program PATH]
//
// --cores runs the comparison once on each number of processors (the first ones this program may
// use; every process it starts inherits them), so that users' two cores and a larger machine are
// both seen. Before timing, the scan's peaks are checked against those of one decode in one part.
//
// The start-up row times each program from just before its process starts to its first drawing
// into its mapped window, watched from outside through the display's damage extension, on an Xvfb
// of its own (--display names an X server without a window manager instead), with a saved profile
// (the first, untimed start writes it). The program and bench_minimal_window run alternately, in
// --pairs pairs (20 unless told). --program times another build of the program (an older one, to
// compare) in place of the one built beside this benchmark.
#include "BenchSupport.h"
#include "FirstPaint.h"

#include "app/WAVScanThread.h"
#include "platform/audio/LevelScan.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

#include <sched.h>
#include <sys/resource.h>

namespace {

constexpr int kDefaultRuns = 5;
constexpr int kDefaultStartUpPairs = 20;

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

// The scan as the window runs it; with --digest it prints the MD5 of its peaks (parts: 0 lets the
// scan choose, as the window does).
int scanOnly(const QString& AFile, bool ADigest, int AParts)
{
    TWAVScanThread scan(AFile, nullptr, AParts);
    scan.start();
    scan.wait();
    if (scan.Error() || !scan.Completed()) {
        std::fprintf(stderr, "scan of %s failed\n", qPrintable(AFile));
        return 1;
    }
    if (ADigest) {
        TWAVData left {};
        TWAVData right {};
        scan.CopyBuffers(left, right);
        QCryptographicHash md5(QCryptographicHash::Md5);
        md5.addData(QByteArrayView(reinterpret_cast<const char*>(left.data()), sizeof left));
        md5.addData(QByteArrayView(reinterpret_cast<const char*>(right.data()), sizeof right));
        std::printf("%s\n", md5.result().toHex().constData());
    }
    return 0;
}

QByteArray scanDigest(const QString& AFile, int AParts)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--scan"), AFile, QStringLiteral("--digest"), QString::number(AParts) });
    p.waitForFinished(-1);
    return p.exitCode() == 0 ? p.readAllStandardOutput().trimmed() : QByteArray();
}

// The processors this program may run on, in order.
std::vector<int> allowedCpus()
{
    std::vector<int> cpus;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &set))
                cpus.push_back(cpu);
        }
    }
    return cpus;
}

// Keeps this program, and every process it starts from now on, to these processors.
bool pinTo(const std::vector<int>& ACpus)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : ACpus)
        CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof set, &set) == 0;
}

QString cpuList(const std::vector<int>& ACpus)
{
    QStringList names;
    for (const int cpu : ACpus)
        names << QString::number(cpu);
    return names.join(QLatin1Char(','));
}

// The program's start-up to its first painted window beside the minimal window's, on the same
// display and with the same profile, alternated; prints medians, spreads and the paired ratios.
bool startUpRow(int APairs, const QString& ADisplay, const QString& AProgram)
{
    std::unique_ptr<bench::PrivateXServer> server;
    QString display = ADisplay;
    if (display.isEmpty()) {
        server = std::make_unique<bench::PrivateXServer>();
        display = server->Display();
        if (display.isEmpty())
            return false;
    }
    bench::FirstPaintWatch watch(display);
    if (!watch.IsReady())
        return false;
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    for (const char* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    const QString program = AProgram.isEmpty() ? QStringLiteral(VLK_BINARY_DIR "/velkin-audio-diradudo") : AProgram;
    const QString minimal = QStringLiteral(VLK_BINARY_DIR "/bench/bench_minimal_window");

    // Untimed: the program's first start writes the profile every later start reads, and tells the
    // size of its window, which the minimal window is given.
    const bench::FirstPaint first = watch.Run(program, {}, env);
    if (first.Seconds < 0)
        return false;
    const QStringList minimalArgs { QStringLiteral("--size"),
        QStringLiteral("%1x%2").arg(first.WindowSize.width()).arg(first.WindowSize.height()) };
    if (watch.Run(minimal, minimalArgs, env).Seconds < 0)
        return false;
    std::vector<double> ours, plain, pairs;
    for (int pair = 0; pair < APairs; ++pair) {
        // The first side changes from pair to pair.
        bench::FirstPaint a, b;
        if (pair % 2 == 0) {
            a = watch.Run(program, {}, env);
            b = watch.Run(minimal, minimalArgs, env);
        } else {
            b = watch.Run(minimal, minimalArgs, env);
            a = watch.Run(program, {}, env);
        }
        if (a.Seconds < 0 || b.Seconds < 0)
            return false;
        ours.push_back(a.Seconds);
        plain.push_back(b.Seconds);
        pairs.push_back(a.Seconds / b.Seconds);
    }
    std::printf("start-up to the first drawing of the window on X (%s, %dx%d window, saved profile), %d alternated "
                "pairs: program %.3f s (%s), minimal Qt window %.3f s (%s)\n"
                "      paired ratio: %.2f (%s) of the minimal window\n",
        qPrintable(display), first.WindowSize.width(), first.WindowSize.height(), APairs, bench::median(ours),
        qPrintable(bench::spread(ours)), bench::median(plain), qPrintable(bench::spread(plain)),
        bench::median(pairs), qPrintable(bench::spread(pairs)));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 2 && args[0] == QLatin1String("--scan")) {
        const bool digest = args.size() >= 4 && args[2] == QLatin1String("--digest");
        return scanOnly(args[1], digest, digest ? args[3].toInt() : 0);
    }
    QString dir = QStringLiteral("/tmp/vlk-bench");
    std::vector<int> coreCounts;
    int runs = kDefaultRuns;
    QString only;
    bool startUp = true;
    int pairs = kDefaultStartUpPairs;
    QString display;
    QString program;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--cores") && i + 1 < args.size()) {
            for (const QString& n : args[++i].split(QLatin1Char(',')))
                coreCounts.push_back(n.toInt());
        } else if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) {
            runs = std::max(1, args[++i].toInt());
        } else if (args[i] == QLatin1String("--only") && i + 1 < args.size()) {
            only = args[++i];
        } else if (args[i] == QLatin1String("--pairs") && i + 1 < args.size()) {
            pairs = std::max(1, args[++i].toInt());
        } else if (args[i] == QLatin1String("--program") && i + 1 < args.size()) {
            program = args[++i];
        } else if (args[i] == QLatin1String("--display") && i + 1 < args.size()) {
            display = args[++i];
        } else if (args[i] == QLatin1String("--no-start-up")) {
            startUp = false;
        } else {
            dir = args[i];
        }
    }
    if (only == QLatin1String("start-up"))
        return startUpRow(pairs, display, program) ? 0 : 1;
    const std::vector<int> cpus = allowedCpus();
    if (coreCounts.empty())
        coreCounts.push_back(int(cpus.size()));
    QDir().mkpath(dir);
    const QString wav = dir + QStringLiteral("/hour.wav");
    if (!bench::makeMusicLikeWav(wav))
        return 1;
    std::printf("waveform scan (whole process) beside ffmpeg decoding to s16le, %d alternated runs: median (spread)\n", runs);
    for (const char* ext : { "flac", "mp3" }) {
        if (!only.isEmpty() && only != QLatin1String(ext))
            continue;
        const QString file = dir + QStringLiteral("/hour.") + QLatin1String(ext);
        if (!QFile::exists(file)
            && !bench::run(QStringLiteral("ffmpeg"), { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), wav, file }))
            return 1;
        // The peaks of the scan as it runs here, against those of one decode from the start.
        const QByteArray chosen = scanDigest(file, 0);
        const QByteArray single = scanDigest(file, 1);
        std::printf("%-5s peaks of the scan %s those of one decode in one part (md5 %s)\n", ext,
            !chosen.isEmpty() && chosen == single ? "equal" : "DIFFER FROM", single.constData());
        for (const int count : coreCounts) {
            const std::vector<int> use(cpus.begin(), cpus.begin() + std::clamp<size_t>(size_t(count), 1, cpus.size()));
            if (!pinTo(use))
                return 1;
            const auto scanInfo = LevelScan::open(file);
            const int parts = scanInfo ? scanInfo->partsFor(QThread::idealThreadCount()) : 0;
            timeScan(file); // warms the cache
            std::vector<double> scans, ffmpeg, ffmpegOne;
            for (int run = 0; run < runs; ++run) {
                // The first side changes from run to run.
                if (run % 2 == 0)
                    scans.push_back(timeScan(file));
                ffmpeg.push_back(timeFfmpeg(file, false));
                ffmpegOne.push_back(timeFfmpeg(file, true));
                if (run % 2 == 1)
                    scans.push_back(timeScan(file));
            }
            // Ratios of the runs side by side, so that a drift of the machine's speed cancels out.
            std::vector<double> pairs, pairsOne;
            for (int run = 0; run < runs; ++run) {
                pairs.push_back(scans[size_t(run)] / ffmpeg[size_t(run)]);
                pairsOne.push_back(scans[size_t(run)] / ffmpegOne[size_t(run)]);
            }
            std::printf("%-5s on %zu cores (cpus %s; scan in %d parts): scan %.2f s (%s), ffmpeg %.2f s (%s), "
                        "ffmpeg -threads 1 %.2f s (%s)\n"
                        "      paired ratios: %.2f (%s) of ffmpeg, %.2f (%s) of ffmpeg -threads 1\n",
                ext, use.size(), qPrintable(cpuList(use)), parts, bench::median(scans), qPrintable(bench::spread(scans)),
                bench::median(ffmpeg), qPrintable(bench::spread(ffmpeg)), bench::median(ffmpegOne),
                qPrintable(bench::spread(ffmpegOne)), bench::median(pairs), qPrintable(bench::spread(pairs)),
                bench::median(pairsOne), qPrintable(bench::spread(pairsOne)));
            std::fflush(stdout);
        }
        pinTo(cpus);
    }
    if (!startUp)
        return 0;
    return startUpRow(pairs, display, program) ? 0 : 1;
}
