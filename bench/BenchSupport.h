#pragma once

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace bench {

// Runs a tool that makes the benchmark's input files; true when it finished with exit code 0.
inline bool run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, args);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A tone with pink noise on it, so that no encoder has it too easy; made once, kept for later runs.
inline bool makeMusicLikeWav(const QString& wav, int seconds = 3600)
{
    if (QFile::exists(wav))
        return true;
    std::printf("making %s\n", qPrintable(wav));
    std::fflush(stdout);
    const QString duration = QString::number(seconds);
    return run(QStringLiteral("ffmpeg"),
               {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-fflags"),
                QStringLiteral("+bitexact"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=frequency=220:duration=%1:sample_rate=44100").arg(duration), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("anoisesrc=duration=%1:sample_rate=44100:color=pink:amplitude=0.2").arg(duration),
                QStringLiteral("-filter_complex"), QStringLiteral("amix=inputs=2,aformat=sample_fmts=s16:channel_layouts=stereo"),
                wav});
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The spread as the lowest and highest run, relative to the median.
inline QString spread(const std::vector<double>& values)
{
    const double mid = median(values);
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return QStringLiteral("-%1/+%2%").arg((mid - *low) / mid * 100, 0, 'f', 0).arg((*high - mid) / mid * 100, 0, 'f', 0);
}

// Each pair's own ratio, a[i] / b[i]: the two runs of a pair share the machine's state of their
// moment, which a ratio of two medians taken over different moments does not.
inline std::vector<double> pairedRatios(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        ratios.push_back(a[i] / b[i]);
    return ratios;
}

// A figure as every table prints it: the median with its unit, then the spread.
inline QString figure(const std::vector<double>& values, int decimals = 2, const QString& unit = {})
{
    if (values.empty())
        return QStringLiteral("-");
    return QStringLiteral("%1%2 (%3)").arg(median(values), 0, 'f', decimals).arg(unit, spread(values));
}

// Flushes one file to disc; false when it cannot be opened or flushed.
inline bool flushFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return synced;
}

// Flushes every file below a folder, so that the run after this one does not pay for its writeback.
inline bool flushFolder(const QString& folder)
{
    bool all = true;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        all = flushFile(it.next()) && all;
    return all;
}

} // namespace bench
