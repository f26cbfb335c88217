#pragma once

// Audio made at test time for the Vorbis comment, Ogg and FLAC tests, with the outside tools that
// also check what our writers wrote.

#include "support/test_support.h"

#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <QStringList>

#include <ostream>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace vorbistest {

inline bool haveTools(const QStringList& tools)
{
    for (const QString& tool : tools)
        if (!vlktest::toolAvailable(tool))
            return false;
    return true;
}

// A stereo sine tone as WAVE.
inline bool makeWave(const QString& path, double seconds, int rate = 44100, int channels = 2)
{
    const auto r = vlktest::runTool(QStringLiteral("sox"),
        { QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate), QStringLiteral("-c"),
          QString::number(channels), QStringLiteral("-b"), QStringLiteral("16"), path, QStringLiteral("synth"),
          QString::number(seconds), QStringLiteral("sine"), QStringLiteral("440") });
    return r.exitCode == 0;
}

// An Ogg Vorbis file from a tone; extra are further oggenc options (comments, for example).
inline bool makeOgg(const QString& path, double seconds, const QStringList& extra = {}, int rate = 44100)
{
    const QString wave = path + QStringLiteral(".src.wav");
    if (!makeWave(wave, seconds, rate))
        return false;
    QStringList args { QStringLiteral("-Q"), QStringLiteral("-q"), QStringLiteral("0") };
    args << extra << QStringLiteral("-o") << path << wave;
    const auto r = vlktest::runTool(QStringLiteral("oggenc"), args);
    QFile::remove(wave);
    return r.exitCode == 0;
}

// A FLAC file from a tone; extra are further flac options.
inline bool makeFlac(const QString& path, double seconds, const QStringList& extra = {}, int rate = 44100)
{
    const QString wave = path + QStringLiteral(".src.wav");
    if (!makeWave(wave, seconds, rate))
        return false;
    QStringList args { QStringLiteral("-s"), QStringLiteral("-f") };
    args << extra << QStringLiteral("-o") << path << wave;
    const auto r = vlktest::runTool(QStringLiteral("flac"), args);
    QFile::remove(wave);
    return r.exitCode == 0;
}

// MD5 of every audio packet as ffmpeg demuxes it: equal when the audio is untouched.
inline QByteArray audioPacketsMd5(const QString& path)
{
    const auto r = vlktest::runTool(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-map"),
          QStringLiteral("0:a"), QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"),
          QStringLiteral("md5"), QStringLiteral("-") });
    return r.exitCode == 0 ? r.out.trimmed() : QByteArray();
}

// The comments that vorbiscomment lists, one per line.
inline QStringList vorbisCommentList(const QString& path)
{
    const auto r = vlktest::runTool(QStringLiteral("vorbiscomment"), { QStringLiteral("-l"), path });
    if (r.exitCode != 0)
        return { QStringLiteral("<vorbiscomment failed: %1>").arg(QString::fromUtf8(r.err)) };
    return QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// ogginfo's verdict: empty when it found nothing to complain about.
inline QString ogginfoProblems(const QString& path)
{
    const auto r = vlktest::runTool(QStringLiteral("ogginfo"), { path });
    const QString text = QString::fromUtf8(r.out + r.err);
    if (r.exitCode != 0)
        return text.isEmpty() ? QStringLiteral("ogginfo failed") : text;
    QStringList problems;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("WARNING"), Qt::CaseInsensitive)
            || line.contains(QStringLiteral("ERROR"), Qt::CaseInsensitive))
            problems << line;
    return problems.join(QLatin1Char('\n'));
}

} // namespace vorbistest
