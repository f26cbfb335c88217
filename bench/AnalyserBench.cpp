// The stream checker beside mp3val, each a whole process of its own, on a 60-minute lame -V2 file
// and on 1 GB of bytes that hold no MPEG audio, warm cache: pairs of runs whose order alternates,
// the medians and spreads of each side and of the pairs' own ratios. Then the checker's peak memory
// on that hour and on a 120-minute file of its own encoding.
//
//   bench_analyser [folder] [--runs N]   (the files are made there on the first run; default: the
//                                          temp folder, 7 pairs)
//   bench_analyser --check FILE    checks one file with the report on, prints frames and peak kB

#include "analyser/MPEGCheckerObjectUnit.h"
#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::run;

constexpr int kDefaultRuns = 7;

bool makeMp3(const QString& mp3, int seconds)
{
    if (QFile::exists(mp3))
        return true;
    const QString wav = mp3 + QStringLiteral(".wav");
    std::printf("making %s\n", qPrintable(mp3));
    std::fflush(stdout);
    const bool made = bench::makeMusicLikeWav(wav, seconds)
        && run(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-V2"), wav, mp3});
    QFile::remove(wav);
    return made;
}

// Bytes no MPEG parser makes sense of: noise with no byte 0xFF followed by a sync, so that
// neither tool finds a frame (mp3val then gives up; the checker still looks at every candidate).
bool makeJunk(const QString& path, qint64 bytes)
{
    if (QFileInfo(path).size() == bytes)
        return true;
    std::printf("making %s\n", qPrintable(path));
    std::fflush(stdout);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QRandomGenerator generator(1);
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (qint64 done = 0; done < bytes; done += block.size()) {
        generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
        auto* bytesOut = reinterpret_cast<quint8*>(block.data());
        // 0xFF stays, but never before a byte that would complete a sync.
        for (qsizetype i = 1; i < block.size(); ++i) {
            if (bytesOut[i - 1] == 0xFF && bytesOut[i] >= 0xE0)
                bytesOut[i] &= 0x7F;
        }
        if (out.write(block) != block.size())
            return false;
    }
    return true;
}

struct ProcessRun {
    double seconds = 0;
    QByteArray out;
    bool ok = false;
};

ProcessRun timeProcess(const QString& program, const QStringList& args)
{
    ProcessRun result;
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    result.ok = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit;
    result.seconds = timer.nsecsElapsed() / 1e9;
    result.out = process.readAllStandardOutput();
    return result;
}

ProcessRun checkProcess(const QString& path)
{
    return timeProcess(QCoreApplication::applicationFilePath(), {QStringLiteral("--check"), path});
}

ProcessRun mp3valProcess(const QString& path)
{
    return timeProcess(QStringLiteral("mp3val"), {path});
}

void compare(const char* name, const QString& path, const char* goal, int runs)
{
    checkProcess(path); // warms the cache
    mp3valProcess(path);
    std::vector<double> ours;
    std::vector<double> theirs;
    QByteArray answer;
    for (int i = 0; i < runs; ++i) {
        ProcessRun mine;
        ProcessRun peer;
        for (int side = 0; side < 2; ++side) {
            if ((i + side) % 2 == 0)
                mine = checkProcess(path);
            else
                peer = mp3valProcess(path);
        }
        if (!mine.ok || !peer.ok)
            std::printf("a run failed (checker %d, mp3val %d)\n", mine.ok, peer.ok);
        answer = mine.out.trimmed();
        ours.push_back(mine.seconds);
        theirs.push_back(peer.seconds);
    }
    std::printf("%-24s checker %s, mp3val %s, paired ratio %s (%s)\n  checker: %s\n", name,
                qPrintable(bench::figure(ours, 3, QStringLiteral(" s"))), qPrintable(bench::figure(theirs, 3, QStringLiteral(" s"))),
                qPrintable(bench::figure(bench::pairedRatios(ours, theirs))), goal, answer.constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--check")) {
        TMPEGCheckerObject checker;
        TBitrateItem bitrates;
        const QString verdict = checker.CheckMPEG(args[2], &bitrates, false);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("frames %d, sync errors %u, verdict %s, peak %ld kB\n", checker.SyncsRead(), checker.SyncErrors(),
                    qPrintable(verdict), usage.ru_maxrss);
        return 0;
    }
    int runs = kDefaultRuns;
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at > 0 && at + 1 < args.size()) {
        runs = std::max(1, args[at + 1].toInt());
        args.remove(at, 2);
    }
    const QString folder = args.size() > 1 ? args[1] : QDir::tempPath();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make the folder %s\n", qPrintable(folder));
        return 1;
    }
    const QString hour = folder + QStringLiteral("/analyser-hour.mp3");
    const QString twoHours = folder + QStringLiteral("/analyser-120min.mp3");
    const QString junk = folder + QStringLiteral("/analyser-junk-1g.bin");
    if (!makeMp3(hour, 3600) || !makeMp3(twoHours, 7200) || !makeJunk(junk, qint64(1) << 30)) {
        std::fprintf(stderr, "the input files could not be made (needs ffmpeg and lame)\n");
        return 1;
    }
    std::printf("%d pairs per file, the order alternating, whole processes; median (spread low/high)\n", runs);
    compare("60 min lame -V2", hour, "goal <= 1.0", runs);
    compare("1 GB without MPEG audio", junk, "goal: checker <= 1.5 s", runs);

    const QByteArray peakHour = checkProcess(hour).out.trimmed();
    const QByteArray peakTwoHours = checkProcess(twoHours).out.trimmed();
    std::printf("60 min:  %s\n120 min: %s\n", peakHour.constData(), peakTwoHours.constData());
    return 0;
}
