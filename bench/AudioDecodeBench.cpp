// Decodes 60-minute files through the engine's decoding calls and with ffmpeg, both measured the
// same way: each decode is a whole process of its own (ours is this program started again in its
// child mode), timed from start to exit, with the peak RSS the kernel reports for it. ffmpeg runs
// with its default threads and with -threads 1; its output is 16-bit PCM to the null muxer, as
// ours is 16-bit PCM read and dropped. The runs of the sides rotate, the first side changing from
// round to round; each ratio is the median and spread of the rounds' own ratios.
//
// The time to the first decoded sample is measured the same way (a process that opens the file,
// decodes one block and exits, against ffmpeg decoding one frame) and, for ours, also inside the
// process from the open call to the first block. What a user meets is timed in a process that
// starts the engine as the program does once its window is drawn, which starts loading the
// decoding libraries in the background, and opens the file once they are loaded (a user takes
// longer than that to choose one); how long that loading took from the engine's start is printed
// too. The cold figure, an open that loads the libraries itself, is timed in the plain process,
// and once more a second open in it, when they are loaded.
//
//   bench_audio_decode [folder] [--runs N] [--only hour.flac] [--first]   (the files are made there
//                                             on the first run; default: <temp>/vlk-bench-audio;
//                                             --first: the first-sample table alone)
//   bench_audio_decode --child decode|decode-one-thread|first|first-as-program|md5 FILE
//                                             the measured side of ours (decode-one-thread: frame
//                                             threads off; first-as-program: the engine started
//                                             first; md5: of its PCM)

#include "bench/BenchSupport.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/FFmpegCalls.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using bench::median;
using bench::spread;

using bench::run;
using Clock = std::chrono::steady_clock;

constexpr int kDefaultRuns = 5;
constexpr int kBlockBytes = 20000;

struct Source {
    const char* name;
    const char* label;
};

const Source kSources[] = {
    {"hour.flac", "FLAC"},
    {"hour-v2.mp3", "MP3 -V2 VBR"},
    {"hour-cbr.mp3", "MP3 128k CBR"},
    {"hour.ogg", "Ogg Vorbis q4"},
    {"hour.m4a", "M4A AAC 160k"},
};

// An hour of music-like sound in each of the formats compared.
bool makeFiles(const QString& folder, const QString& only)
{
    const QString wav = folder + QStringLiteral("/hour.wav");
    auto make = [&only](const QString& target, const QString& program, const QStringList& args) {
        if (QFile::exists(target) || (!only.isEmpty() && QFileInfo(target).fileName() != only))
            return true;
        std::printf("making %s\n", qPrintable(target));
        std::fflush(stdout);
        if (run(program, args))
            return true;
        QFile::remove(target); // no half file under the final name
        return false;
    };
    const QString in = QStringLiteral("-i");
    return bench::makeMusicLikeWav(wav)
        && make(folder + QStringLiteral("/hour.flac"), QStringLiteral("flac"),
                {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), folder + QStringLiteral("/hour.flac"), wav})
        && make(folder + QStringLiteral("/hour-v2.mp3"), QStringLiteral("lame"),
                {QStringLiteral("--quiet"), QStringLiteral("-V2"), wav, folder + QStringLiteral("/hour-v2.mp3")})
        && make(folder + QStringLiteral("/hour-cbr.mp3"), QStringLiteral("lame"),
                {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"), wav, folder + QStringLiteral("/hour-cbr.mp3")})
        && make(folder + QStringLiteral("/hour.ogg"), QStringLiteral("oggenc"),
                {QStringLiteral("-Q"), QStringLiteral("-q"), QStringLiteral("4"), QStringLiteral("-o"), folder + QStringLiteral("/hour.ogg"), wav})
        && make(folder + QStringLiteral("/hour.m4a"), QStringLiteral("ffmpeg"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), in, wav, QStringLiteral("-c:a"),
                 QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("160k"), folder + QStringLiteral("/hour.m4a")});
}

// The child: opens the file through the engine and decodes it (or its first block) in the blocks
// the split reads. Prints the open-to-first-block time and the bytes decoded.
int child(const QString& mode, const QString& path)
{
    if (mode == QLatin1String("decode-one-thread")) {
        // The decoder the engine's channels use, with frame threads off: what the threads buy.
        AudioDecoder::OpenError error = AudioDecoder::OpenError::None;
        const auto decoder = AudioDecoder::open(path, &error, false, false);
        if (!decoder)
            return 1;
        const int frameBytes = decoder->channels() * decoder->bytesPerSample();
        std::vector<char> frames(kBlockBytes);
        qint64 bytes = 0;
        for (qint64 got = 0; (got = decoder->read(frames.data(), kBlockBytes / frameBytes)) > 0;)
            bytes += got * frameBytes;
        std::printf("0 %lld\n", static_cast<long long>(bytes));
        return 0;
    }
    // The engine started as the window starts it after its first picture; the open waits until
    // the loading it began has finished.
    double preloadMs = -1;
    if (mode == QLatin1String("first-as-program")) {
        const auto init = Clock::now();
        BASS_Init(-1, 44100, 0, nullptr, nullptr); // a machine without sound still decodes
        vlk::platform::LoadFFmpeg();
        preloadMs = std::chrono::duration<double, std::milli>(Clock::now() - init).count();
    }
    const auto start = Clock::now();
    const quint32 channel = BASS_StreamCreateFile(false, path, 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
    if (channel == 0)
        return 1;
    std::vector<char> block(kBlockBytes);
    qint64 bytes = BASS_ChannelGetData(channel, block.data(), kBlockBytes);
    const double firstMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (bytes <= 0)
        return 1;
    const bool md5 = mode == QLatin1String("md5");
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(QByteArrayView(block.data(), bytes));
    if (mode == QLatin1String("decode") || md5) {
        while (BASS_ChannelIsActive(channel) == BASS_ACTIVE_PLAYING) {
            const qint32 got = BASS_ChannelGetData(channel, block.data(), kBlockBytes);
            if (got <= 0)
                break;
            if (md5)
                hash.addData(QByteArrayView(block.data(), got));
            bytes += got;
        }
    }
    BASS_StreamFree(channel);
    // The same again in this process: the decoding libraries are loaded by now, so this is what
    // opening itself costs, apart from loading them (which a busy machine can make the larger part).
    double againMs = -1;
    if (mode == QLatin1String("first")) {
        const auto again = Clock::now();
        const quint32 second = BASS_StreamCreateFile(false, path, 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
        if (second == 0 || BASS_ChannelGetData(second, block.data(), kBlockBytes) <= 0)
            return 1;
        againMs = std::chrono::duration<double, std::milli>(Clock::now() - again).count();
        BASS_StreamFree(second);
    }
    BASS_Free();
    if (md5)
        std::printf("%s\n", hash.result().toHex().constData());
    else
        std::printf("%.3f %lld %.3f %.3f\n", firstMs, static_cast<long long>(bytes), againMs, preloadMs);
    return 0;
}

struct Measure {
    double seconds = -1; // -1: the process failed
    double peakMiB = 0;
    QByteArray output;
};

// Starts a program, waits for it and takes its wall time and peak RSS.
Measure measure(const QStringList& command)
{
    std::vector<QByteArray> storage;
    for (const QString& part : command)
        storage.push_back(QFile::encodeName(part));
    std::vector<char*> argv;
    for (QByteArray& part : storage)
        argv.push_back(part.data());
    argv.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    Measure result;
    pid_t pid = 0;
    const auto start = Clock::now();
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return {};
    }
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
        if (got > 0 && result.output.size() < 65536)
            result.output.append(buffer, static_cast<int>(got));
    }
    close(fds[0]);
    int status = 0;
    rusage usage {};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        result.seconds = seconds;
    result.peakMiB = usage.ru_maxrss / 1024.0;
    return result;
}


struct Side {
    Side(const char* ALabel, QStringList ACommand)
        : label(ALabel), command(std::move(ACommand))
    {
    }

    const char* label;
    QStringList command;
    std::vector<double> seconds;
    double peakMiB = 0;
    bool failed = false;
    std::vector<QByteArray> outputs; // of each run that succeeded
};

// One of the figures a child of ours printed, from each run.
std::vector<double> printed(const Side& side, int field)
{
    std::vector<double> values;
    for (const QByteArray& output : side.outputs)
        values.push_back(output.trimmed().split(' ').value(field).toDouble());
    return values;
}

// Runs each side `runs` times, alternating, the first side moving on by one each run.
void runAlternating(std::vector<Side>& sides, int runs)
{
    for (int r = 0; r < runs; ++r) {
        for (size_t k = 0; k < sides.size(); ++k) {
            Side& side = sides[(k + static_cast<size_t>(r)) % sides.size()];
            const Measure m = measure(side.command);
            if (m.seconds < 0) {
                side.failed = true;
                continue;
            }
            side.seconds.push_back(m.seconds);
            side.peakMiB = std::max(side.peakMiB, m.peakMiB);
            side.outputs.push_back(m.output);
        }
    }
}

void printSides(const char* file, const std::vector<Side>& sides, double scale, const char* unit)
{
    const Side& ours = sides.front();
    for (const Side& side : sides) {
        if (side.failed || side.seconds.empty()) {
            std::printf("%-14s %-18s failed\n", file, side.label);
            file = "";
            continue;
        }
        const double mid = median(side.seconds);
        std::printf("%-14s %-18s %9.3f %s %10s %8.1f", file, side.label, mid * scale, unit, qPrintable(spread(side.seconds)),
                    side.peakMiB);
        // Runs of one round share their moment of the machine: ratios are taken round by round.
        if (&side != &ours && !ours.seconds.empty() && ours.seconds.size() == side.seconds.size())
            std::printf("   ours/this %s", qPrintable(bench::figure(bench::pairedRatios(ours.seconds, side.seconds))));
        std::printf("\n");
        file = "";
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args.first() == QLatin1String("--child"))
        return child(args.at(1), args.at(2));

    int runs = kDefaultRuns;
    if (const int at = args.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < args.size()) {
        runs = std::max(args.at(at + 1).toInt(), 1);
        args.remove(at, 2);
    }
    // The first-sample table alone: the whole decodes take minutes a file.
    const bool firstOnly = args.removeAll(QStringLiteral("--first")) > 0;
    QString only; // one file of the table, e.g. hour.flac
    if (const int at = args.indexOf(QStringLiteral("--only")); at >= 0 && at + 1 < args.size()) {
        only = args.at(at + 1);
        args.remove(at, 2);
    }
    const QString folder = args.isEmpty() ? QDir::tempPath() + QStringLiteral("/vlk-bench-audio") : args.first();
    QDir().mkpath(folder);
    for (const char* tool : {"ffmpeg", "flac", "lame", "oggenc"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::fprintf(stderr, "%s is needed\n", tool);
            return 1;
        }
    }
    if (!makeFiles(folder, only)) {
        std::fprintf(stderr, "making the files failed\n");
        return 1;
    }
    const QString self = QCoreApplication::applicationFilePath();
    int result = 0;

    if (!firstOnly) {
        std::printf("Whole decode, each side a whole process; %d alternating runs; median, spread (lowest/highest run), "
                    "peak RSS\n", runs);
        std::printf("%-14s %-18s %11s %10s %8s\n", "file", "side", "median", "spread", "RSS MiB");
        for (const Source& source : kSources) {
            if (!only.isEmpty() && only != QLatin1String(source.name))
                continue;
            const QString path = folder + QLatin1Char('/') + QLatin1String(source.name);
            const QStringList ffmpeg {QStringLiteral("ffmpeg"), QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error")};
            const QStringList toNull {QStringLiteral("-i"), path, QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")};
            std::vector<Side> sides {
                {"ours", {self, QStringLiteral("--child"), QStringLiteral("decode"), path}},
                {"ours, one thread", {self, QStringLiteral("--child"), QStringLiteral("decode-one-thread"), path}},
                {"ffmpeg default", ffmpeg + toNull},
                {"ffmpeg -threads 1", ffmpeg + QStringList {QStringLiteral("-threads"), QStringLiteral("1")} + toNull},
            };
            runAlternating(sides, runs);
            printSides(source.label, sides, 1.0, "s ");
            // The same PCM as FFmpeg's single-threaded decode, whatever threads ours used.
            const QByteArray ourMd5 = measure({self, QStringLiteral("--child"), QStringLiteral("md5"), path}).output.trimmed();
            const QByteArray peerMd5 = measure(ffmpeg + QStringList {QStringLiteral("-threads"), QStringLiteral("1"), QStringLiteral("-i"), path,
                                                                     QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), QStringLiteral("-f"),
                                                                     QStringLiteral("md5"), QStringLiteral("-")})
                                           .output.trimmed()
                                           .mid(4); // "MD5="
            std::printf("%-14s PCM MD5 %s, ffmpeg -threads 1 %s: %s\n", "", ourMd5.constData(), peerMd5.constData(),
                        ourMd5 == peerMd5 && !ourMd5.isEmpty() ? "equal" : "DIFFERENT");
            std::fflush(stdout);
            for (const Side& side : sides)
                result |= side.failed ? 1 : 0;
        }
    }

    std::printf("\nFirst decoded sample, each side a whole process (open, decode one block or frame, exit; "
                "\"engine first\": the engine started as the program starts it, the open once the libraries it loads "
                "in the background are loaded); in-process: ours from the open call to the first block\n");
    std::printf("%-14s %-18s %11s %10s %8s\n", "file", "side", "median", "spread", "RSS MiB");
    for (const Source& source : kSources) {
        if (!only.isEmpty() && only != QLatin1String(source.name))
            continue;
        const QString path = folder + QLatin1Char('/') + QLatin1String(source.name);
        std::vector<Side> sides {
            {"ours", {self, QStringLiteral("--child"), QStringLiteral("first"), path}},
            {"ffmpeg -threads 1",
             {QStringLiteral("ffmpeg"), QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
              QStringLiteral("-threads"), QStringLiteral("1"), QStringLiteral("-i"), path, QStringLiteral("-frames:a"),
              QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")},
            },
            {"ours, engine first", {self, QStringLiteral("--child"), QStringLiteral("first-as-program"), path}},
        };
        runAlternating(sides, runs);
        printSides(source.label, sides, 1000.0, "ms");
        const Side& cold = sides.front();
        const Side& asProgram = sides.back();
        // What a user meets first, then how long the loading takes from the engine's start (an open
        // sooner waits for the rest), then an open that loads the libraries itself, then one more.
        const struct {
            const char* label;
            std::vector<double> ms;
        } rows[] = {
            {"ours in-process, libraries preloaded", printed(asProgram, 0)},
            {"  preload, from the engine's start", printed(asProgram, 3)},
            {"ours in-process, cold (open loads them)", printed(cold, 0)},
            {"ours, second open", printed(cold, 2)},
        };
        for (const auto& row : rows) {
            if (!row.ms.empty())
                std::printf("%-14s %-40s %9.3f ms %10s\n", "", row.label, median(row.ms), qPrintable(spread(row.ms)));
        }
        std::fflush(stdout);
        for (const Side& side : sides)
            result |= side.failed ? 1 : 0;
    }
    return result;
}
