// Decodes a 60-minute FLAC and a 60-minute MP3 through the engine's decoding calls, in the
// 20000-byte blocks the split reads, and prints the time beside FFmpeg's own decode of the file.
//
//   bench_audio_decode [folder]   (the files are made there on the first run; default: the temp folder)

#include "bench/BenchSupport.h"
#include "platform/audio/AudioEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using bench::run;

constexpr int kRuns = 3;
constexpr int kBlockBytes = 20000;

bool makeEncoded(const QString& wav, const QString& target)
{
    if (QFile::exists(target))
        return true;
    std::printf("making %s\n", qPrintable(target));
    std::fflush(stdout);
    if (target.endsWith(QStringLiteral(".flac")))
        return run(QStringLiteral("flac"), {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), target, wav});
    return run(QStringLiteral("lame"), {QStringLiteral("--quiet"), wav, target});
}

double ourDecodeSeconds(const QString& path, qint64* bytes)
{
    QElapsedTimer timer;
    timer.start();
    const quint32 channel = BASS_StreamCreateFile(false, path, 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
    if (channel == 0)
        return -1;
    std::vector<char> block(kBlockBytes);
    *bytes = 0;
    while (BASS_ChannelIsActive(channel) == BASS_ACTIVE_PLAYING) {
        const qint32 got = BASS_ChannelGetData(channel, block.data(), kBlockBytes);
        if (got <= 0)
            break;
        *bytes += got;
    }
    BASS_StreamFree(channel);
    return timer.nsecsElapsed() / 1e9;
}

double ffmpegDecodeSeconds(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    if (!run(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                        QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")}))
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath() + QStringLiteral("/vlk-bench-audio");
    QDir().mkpath(folder);
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        std::fprintf(stderr, "ffmpeg is needed\n");
        return 1;
    }
    const QString wav = folder + QStringLiteral("/hour.wav");
    if (!bench::makeMusicLikeWav(wav))
        return 1;

    std::printf("%-10s %12s %10s %10s %7s\n", "file", "PCM bytes", "ours s", "ffmpeg s", "ratio");
    int result = 0;
    for (const char* extension : {"flac", "mp3"}) {
        const QString path = folder + QStringLiteral("/hour.") + QString::fromLatin1(extension);
        if (!makeEncoded(wav, path))
            return 1;
        double ours = 1e9;
        double theirs = 1e9;
        qint64 bytes = 0;
        // Best of a few runs for each, interleaved, so that both meet the same warm file cache.
        for (int i = 0; i < kRuns; ++i) {
            ours = std::min(ours, ourDecodeSeconds(path, &bytes));
            theirs = std::min(theirs, ffmpegDecodeSeconds(path));
        }
        const double ratio = ours / theirs;
        std::fflush(stdout);
        std::printf("%-10s %12lld %10.3f %10.3f %7.2f%s\n", qPrintable(QFileInfo(path).fileName()),
                    static_cast<long long>(bytes), ours, theirs, ratio, ratio > 1.1 ? "  above the 1.1 target" : "");
        if (ours < 0 || theirs < 0)
            result = 1;
    }
    return result;
}
