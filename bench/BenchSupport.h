#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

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

} // namespace bench
