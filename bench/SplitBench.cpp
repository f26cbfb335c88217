// The split engine against the command-line tools on the same work, each side a whole process,
// the order alternating from pair to pair; it prints medians and spreads of each side and of the
// pairs' own ratios:
//   1. a 60-minute FLAC into 12 FLAC tracks at level 5, beside shnsplit on the same points; in every
//      pair each track's audio MD5 must equal that of shnsplit's track; the seek points and padding
//      either side's tracks carry are printed, as they differ;
//   2. the hour as WAV into 12 MP3 tracks with "-V 2", beside lame -V 2 on the whole WAV;
//   3. the process's peak memory for a 10- and a 60-minute source.
// A side's output is flushed to disc after its clock stops, so that the other side never pays for
// its writeback, and both outputs are removed before the next pair.
//
//   bench_split [folder] [--runs N] [--no-mp3]   (sources are made in folder on the first run)
//   bench_split --split SOURCE SECONDS MODE FOLDER   one split in this process (flac or mp3)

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
constexpr int kDefaultRuns = 5;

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

// Run in a child process of its own, so that the time and the peak belong to one split alone.
// Prints the peak kB, the tracks made and the CPU seconds of this process and of the encoders.
int splitChild(const QString& source, double seconds, TEncoderMode mode, const QString& folder)
{
    const SplitOutcome outcome = ourSplit(source, seconds, mode, mode == emToMP3 ? QStringLiteral("-V 2") : QString(), folder);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld %d %.2f %.2f\n", usage.ru_maxrss, outcome.completed, outcome.ownCpu, outcome.encoderCpu);
    return outcome.completed == kTracks ? 0 : 1;
}

QStringList childSplit(const QString& source, double seconds, const char* mode, const QString& folder, double* elapsed)
{
    QElapsedTimer timer;
    timer.start();
    const QString answer = output(QCoreApplication::applicationFilePath(),
                                  {QStringLiteral("--split"), source, QString::number(seconds), QLatin1String(mode), folder});
    *elapsed = timer.elapsed() / 1000.0;
    return answer.split(QLatin1Char(' '));
}

QStringList tracksIn(const QString& folder, const QString& pattern)
{
    QStringList names = QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
    for (QString& name : names)
        name = QDir(folder).filePath(name);
    return names;
}

QString md5Of(const QString& flac)
{
    return output(QStringLiteral("metaflac"), {QStringLiteral("--show-md5sum"), flac});
}

void printRow(const char* name, const std::vector<double>& ours, const char* peerName, const std::vector<double>& theirs)
{
    std::printf("%s: ours %s, %s %s, paired ratio ours/%s %s\n", name, qPrintable(bench::figure(ours, 2, QStringLiteral(" s"))),
                peerName, qPrintable(bench::figure(theirs, 2, QStringLiteral(" s"))), peerName,
                qPrintable(bench::figure(bench::pairedRatios(ours, theirs))));
}

// The metadata a FLAC file carries besides its stream information, e.g. "seek table 1, padding 8192 bytes".
QString flacExtras(const QString& path)
{
    const QString listing = output(QStringLiteral("metaflac"), {QStringLiteral("--list"), path});
    int seekPoints = 0;
    qint64 padding = 0;
    bool inPadding = false;
    for (const QString& raw : listing.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("type: ")))
            inPadding = line.startsWith(QLatin1String("type: 1 "));
        else if (line.startsWith(QLatin1String("seek points: ")))
            seekPoints += line.mid(13).toInt();
        else if (inPadding && line.startsWith(QLatin1String("length: ")))
            padding += line.mid(8).toLongLong();
    }
    return QStringLiteral("%1 seek points, %2 bytes of padding").arg(seekPoints).arg(padding);
}

// Compares each of our tracks' audio MD5 with shnsplit's; prints every difference.
bool sameAudio(const QStringList& ourTracks, const QStringList& shnTracks, int pair)
{
    if (ourTracks.size() != kTracks || shnTracks.size() != kTracks) {
        std::printf("  pair %d: %lld tracks of ours, %lld of shnsplit\n", pair, static_cast<long long>(ourTracks.size()),
                    static_cast<long long>(shnTracks.size()));
        return false;
    }
    bool same = true;
    for (int t = 0; t < kTracks; ++t) {
        const QString mine = md5Of(ourTracks[t]);
        const QString peer = md5Of(shnTracks[t]);
        if (mine != peer || mine.isEmpty()) {
            std::printf("  pair %d, track %d: MD5 %s, shnsplit's %s\n", pair, t + 1, qPrintable(mine), qPrintable(peer));
            same = false;
        }
    }
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() == 6 && args[1] == QLatin1String("--split"))
        return splitChild(args[2], args[3].toDouble(), args[4] == QLatin1String("mp3") ? emToMP3 : emToFLAC, args[5]);

    for (const char* tool : {"ffmpeg", "flac", "metaflac", "lame", "shnsplit"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "%s is missing\n", tool);
            return 1;
        }
    }
    int runs = kDefaultRuns;
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at > 0 && at + 1 < args.size()) {
        runs = std::max(1, args[at + 1].toInt());
        args.remove(at, 2);
    }
    const bool withMp3 = !args.removeOne(QStringLiteral("--no-mp3"));
    const QString folder = args.size() > 1 ? args[1] : QDir::tempPath() + QStringLiteral("/vlk-bench-split");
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
    std::printf("%d pairs per row, the order alternating, whole processes, warm cache; median (spread low/high);\n"
                "each side's output is flushed after its clock stops\n", runs);

    // 1. FLAC into 12 FLAC tracks.
    QTemporaryDir pointsFolder;
    QString points; // every five minutes
    for (int i = 1; i < kTracks; ++i)
        points += QStringLiteral("%1:00.000\n").arg(i * 5);
    const QString pointsFile = QDir(pointsFolder.path()).filePath(QStringLiteral("points.txt"));
    QFile file(pointsFile);
    file.open(QIODevice::WriteOnly);
    file.write(points.toUtf8());
    file.close();
    std::vector<double> ourTimes;
    std::vector<double> shnTimes;
    QString cpu;
    bool same = true;
    bool exact = true;
    QString ourExtras;
    QString shnExtras;
    for (int i = -1; i < runs; ++i) { // pair -1 warms the cache and is not counted
        QTemporaryDir ours;
        QTemporaryDir theirs;
        double ourSeconds = 0;
        double shn = 0;
        QStringList answer;
        for (int side = 0; side < 2; ++side) {
            if ((side + i) % 2 == 0) {
                answer = childSplit(flac, 3600, "flac", ours.path(), &ourSeconds);
                bench::flushFolder(ours.path());
            } else {
                shn = timed(QStringLiteral("shnsplit"), {QStringLiteral("-q"), QStringLiteral("-o"), QStringLiteral("flac"),
                                                         QStringLiteral("-d"), theirs.path(), QStringLiteral("-f"), pointsFile, flac});
                bench::flushFolder(theirs.path());
            }
        }
        const QStringList ourTracks = tracksIn(ours.path(), QStringLiteral("track*.flac"));
        const QStringList shnTracks = tracksIn(theirs.path(), QStringLiteral("split-track*.flac"));
        same = sameAudio(ourTracks, shnTracks, i + 1) && same;
        if (i < 0) {
            exact = ourTracks.size() == kTracks && sampleExact(ourTracks, framesPerTrack);
            if (ourTracks.size() == kTracks && shnTracks.size() == kTracks) {
                ourExtras = flacExtras(ourTracks[0]);
                shnExtras = flacExtras(shnTracks[0]);
            }
            continue;
        }
        if (answer.size() == 4)
            cpu = QStringLiteral("%1 s in the split process + %2 s in the encoders").arg(answer[2], answer[3]);
        ourTimes.push_back(ourSeconds);
        shnTimes.push_back(shn);
    }
    printRow("FLAC -> 12 FLAC tracks", ourTimes, "shnsplit", shnTimes);
    std::printf("  every track's audio MD5 equal to shnsplit's in every pair: %s; sample-exact: %s\n"
                "  CPU of the last run: %s\n"
                "  each of our tracks carries %s; each of shnsplit's %s\n",
                same ? "yes" : "NO", exact ? "yes" : "NO", qPrintable(cpu), qPrintable(ourExtras), qPrintable(shnExtras));
    std::fflush(stdout);

    // 2. WAV into 12 MP3 tracks with -V 2.
    if (withMp3) {
        std::vector<double> ourMp3;
        std::vector<double> lameTimes;
        for (int i = 0; i < runs; ++i) {
            QTemporaryDir ours;
            QTemporaryDir theirs;
            double seconds = 0;
            double lame = 0;
            for (int side = 0; side < 2; ++side) {
                if ((side + i) % 2 == 0) {
                    childSplit(wav, 3600, "mp3", ours.path(), &seconds);
                    bench::flushFolder(ours.path());
                } else {
                    lame = timed(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-V"), QStringLiteral("2"), wav,
                                                          QDir(theirs.path()).filePath(QStringLiteral("whole.mp3"))});
                    bench::flushFolder(theirs.path());
                }
            }
            ourMp3.push_back(seconds);
            lameTimes.push_back(lame);
        }
        printRow("WAV -> 12 MP3 tracks (-V 2)", ourMp3, "lame on the whole", lameTimes);
    }

    // 3. Peak memory, each split alone in a process.
    for (const auto& [source, seconds] : {std::pair{shortFlac, 600.0}, std::pair{flac, 3600.0}}) {
        QTemporaryDir out;
        double elapsed = 0;
        const QStringList answer = childSplit(source, seconds, "flac", out.path(), &elapsed);
        std::printf("peak RSS splitting %.0f minutes: %s kB (%s tracks made)\n", seconds / 60, qPrintable(answer.value(0)),
                    qPrintable(answer.value(1)));
    }
    return 0;
}
