// The split engine against the command-line tools on the same work:
//   1. a 60-minute FLAC into 12 FLAC tracks at level 5, beside shnsplit on the same points;
//   2. the hour as WAV into 12 MP3 tracks with "-V 2", beside lame -V 2 on the whole WAV;
//   3. the process's peak memory for a 10- and a 60-minute source.
//
//   bench_split [folder]   (the sources are made there on the first run; default: the temp folder)

#include "bench/BenchSupport.h"
#include "engine/EncodeWaitThread.h"
#include "platform/audio/AudioEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

using bench::run;

constexpr int kTracks = 12;

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct SplitOutcome {
    double seconds = 0;
    double ownCpu = 0;     // this process: decoding, cutting, feeding
    double encoderCpu = 0; // the encoder programs
    int completed = 0;
    QStringList tracks;
};

SplitOutcome ourSplit(const QString& source, double totalSeconds, TEncoderMode mode, const QString& custom,
                      const QString& folder)
{
    TToolFileList files;
    files.AddFile(source, -1, false);
    TSplitCUEItemList items;
    SplitOutcome outcome;
    const double length = totalSeconds / kTracks;
    for (int i = 0; i < kTracks; ++i) {
        auto item = std::make_unique<TSplitCUEItem>();
        item->StartOfs = i * length;
        item->EndOfs = (i + 1) * length;
        item->TempFilename = QDir(folder).filePath(QStringLiteral("track%1%2").arg(i, 2, 10, QLatin1Char('0')).arg(TEncodingHelpers::GetFileExtByType(mode)));
        item->Filename = item->TempFilename;
        outcome.tracks.append(item->TempFilename);
        items.push_back(std::move(item));
    }
    TEncodeParams params;
    params.SplitMode = true;
    params.EncoderMode = mode;
    params.FLACEncodeParams.FLACCompression = 5;
    params.MP3EncodeParams.CustomLameParams = custom;
    params.FileList = &files;
    params.SplitList = &items;
    params.SplitLocalFolder = folder;
    QElapsedTimer timer;
    timer.start();
    const double ownBefore = cpuSeconds(RUSAGE_SELF);
    const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
    TEncodeWaitThread thread(params, nullptr);
    thread.Start();
    thread.WaitFor();
    outcome.seconds = timer.elapsed() / 1000.0;
    outcome.ownCpu = cpuSeconds(RUSAGE_SELF) - ownBefore;
    outcome.encoderCpu = cpuSeconds(RUSAGE_CHILDREN) - childrenBefore;
    outcome.completed = static_cast<int>(thread.CompletedTracks().size());
    for (const QString& line : thread.ErrorList())
        std::printf("  error: %s\n", qPrintable(line));
    return outcome;
}

double timed(const QString& program, const QStringList& args)
{
    QElapsedTimer timer;
    timer.start();
    if (!run(program, args))
        return -1;
    return timer.elapsed() / 1000.0;
}

QString output(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

qint64 flacSamples(const QString& path)
{
    return output(QStringLiteral("metaflac"), {QStringLiteral("--show-total-samples"), path}).toLongLong();
}

// Every track holds exactly its share of frames.
bool sampleExact(const QStringList& tracks, qint64 framesPerTrack)
{
    return std::all_of(tracks.begin(), tracks.end(), [framesPerTrack](const QString& t) { return flacSamples(t) == framesPerTrack; });
}

// Run in a child process of its own, so that the peak belongs to one split alone.
int peakRssChild(const QString& source, double seconds)
{
    QTemporaryDir out;
    const SplitOutcome outcome = ourSplit(source, seconds, emToFLAC, QString(), out.path());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld %d\n", usage.ru_maxrss, outcome.completed);
    return outcome.completed == kTracks ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--rss")
        return peakRssChild(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toDouble());

    for (const char* tool : {"ffmpeg", "flac", "metaflac", "lame", "shnsplit"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "%s is missing\n", tool);
            return 1;
        }
    }
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + QStringLiteral("/vlk-bench-split");
    QDir().mkpath(folder);
    const QString wav = QDir(folder).filePath(QStringLiteral("hour.wav"));
    const QString flac = QDir(folder).filePath(QStringLiteral("hour.flac"));
    const QString shortWav = QDir(folder).filePath(QStringLiteral("ten.wav"));
    const QString shortFlac = QDir(folder).filePath(QStringLiteral("ten.flac"));
    if (!bench::makeMusicLikeWav(wav, 3600) || !bench::makeMusicLikeWav(shortWav, 600))
        return 1;
    for (const auto& [from, to] : {std::pair{wav, flac}, std::pair{shortWav, shortFlac}}) {
        if (!QFile::exists(to) && !run(QStringLiteral("flac"), {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), to, from}))
            return 1;
    }
    const qint64 framesPerTrack = 3600LL * 44100 / kTracks;

    // 1. FLAC into 12 FLAC tracks.
    QTemporaryDir ours;
    const SplitOutcome split = ourSplit(flac, 3600, emToFLAC, QString(), ours.path());
    QTemporaryDir theirs;
    QString points; // every five minutes
    for (int i = 1; i < kTracks; ++i)
        points += QStringLiteral("%1:00.000\n").arg(i * 5);
    const QString pointsFile = QDir(theirs.path()).filePath(QStringLiteral("points.txt"));
    QFile file(pointsFile);
    file.open(QIODevice::WriteOnly);
    file.write(points.toUtf8());
    file.close();
    const double shn = timed(QStringLiteral("shnsplit"), {QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("flac"),
                                                          QStringLiteral("-d"), theirs.path(), QStringLiteral("-f"), pointsFile, flac});
    const bool exact = split.completed == kTracks && sampleExact(split.tracks, framesPerTrack);
    std::printf("FLAC -> 12 FLAC tracks: ours %.2f s, shnsplit %.2f s, ratio %.2f, %d tracks, sample-exact: %s\n",
                split.seconds, shn, split.seconds / shn, split.completed, exact ? "yes" : "NO");
    std::printf("  CPU: ours %.2f s in this process + %.2f s in the encoders\n", split.ownCpu, split.encoderCpu);

    // 2. WAV into 12 MP3 tracks with -V 2.
    QTemporaryDir mp3s;
    const SplitOutcome mp3 = ourSplit(wav, 3600, emToMP3, QStringLiteral("-V 2"), mp3s.path());
    const double lameCpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    const double lame = timed(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-V"), QStringLiteral("2"), wav,
                                                       QDir(mp3s.path()).filePath(QStringLiteral("whole.mp3"))});
    const double lameCpu = cpuSeconds(RUSAGE_CHILDREN) - lameCpuBefore;
    std::printf("WAV -> 12 MP3 tracks (-V 2): ours %.2f s, lame on the whole %.2f s, ratio %.2f, %d tracks\n", mp3.seconds,
                lame, mp3.seconds / lame, mp3.completed);
    std::printf("  CPU: ours %.2f s in this process + %.2f s in the encoders, lame alone %.2f s\n", mp3.ownCpu,
                mp3.encoderCpu, lameCpu);

    // 3. Peak memory, each split alone in a process.
    for (const auto& [source, seconds] : {std::pair{shortFlac, 600.0}, std::pair{flac, 3600.0}}) {
        const QString peak = output(QCoreApplication::applicationFilePath(),
                                    {QStringLiteral("--rss"), source, QString::number(seconds)});
        std::printf("peak RSS splitting %.0f minutes: %s kB (and tracks made)\n", seconds / 60, qPrintable(peak));
    }
    return 0;
}
