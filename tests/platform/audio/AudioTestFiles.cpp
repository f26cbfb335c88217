#include "AudioTestFiles.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/EncoderOutput.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <memory>

namespace audiotest {

namespace {

vlktest::TempDir& runFolder()
{
    static vlktest::TempDir folder;
    return folder;
}

bool encode(const QString& program, const QStringList& args)
{
    if (!vlktest::toolAvailable(program))
        return false;
    const auto result = vlktest::runTool(program, args, 300000);
    return result.started && result.exitCode == 0;
}

} // namespace

QByteArray indexedPcm(qint64 firstFrame, qint64 frames)
{
    QByteArray pcm(static_cast<int>(frames * 4), '\0');
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    for (qint64 i = 0; i < frames; ++i) {
        const qint64 index = firstFrame + i;
        samples[2 * i] = static_cast<qint16>(static_cast<quint16>(index & 0xFFFF));
        samples[2 * i + 1] = static_cast<qint16>((index >> 16) * 64);
    }
    return pcm;
}

QByteArray wavFile(int rate, int channels, const QByteArray& pcm)
{
    return makeWavHeader(rate, channels, static_cast<quint32>(pcm.size())) + pcm;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    return vlktest::writeFileBytes(path, bytes);
}

QString scratchPath(const QString& name)
{
    QDir().mkpath(runFolder().file(QStringLiteral("scratch")));
    return runFolder().file(QStringLiteral("scratch/") + name);
}

QString sourceFile(const QString& kind)
{
    static QMap<QString, QString> made;
    if (made.contains(kind))
        return made.value(kind);
    const QString wav = runFolder().file(QStringLiteral("source.wav"));
    if (!QFile::exists(wav))
        writeFile(wav, wavFile(kRate, 2, indexedPcm(0, kSourceFrames)));
    const QString target = runFolder().file(QStringLiteral("source.") + kind);
    bool ok = true;
    if (kind == u"wav")
        return made[kind] = wav;
    if (kind == u"flac")
        ok = encode(QStringLiteral("flac"), {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), target, wav});
    else if (kind == u"mp3")
        ok = encode(QStringLiteral("lame"), {QStringLiteral("--quiet"), wav, target});
    else if (kind == u"mp3-notag")
        ok = encode(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-t"), wav, target});
    else if (kind == u"ogg")
        ok = encode(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-o"), target, wav});
    else if (kind == u"wv")
        ok = encode(QStringLiteral("wavpack"), {QStringLiteral("-q"), QStringLiteral("-y"), wav, QStringLiteral("-o"), target});
    else if (kind == u"mpc")
        ok = encode(QStringLiteral("mpcenc"), {QStringLiteral("--silent"), QStringLiteral("--overwrite"), wav, target});
    else if (kind == u"m4a")
        // Without perceptual noise substitution: its noise comes from a generator whose state is
        // the whole history of the decode, so no decoder can give those bands bit-exactly after a
        // seek. Positions are exact either way; this keeps the comparison bit-exact.
        ok = encode(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                               QStringLiteral("-i"), wav, QStringLiteral("-c:a"), QStringLiteral("aac"),
                                               QStringLiteral("-aac_pns"), QStringLiteral("0"), target});
    else if (kind == u"aac")
        ok = encode(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                               QStringLiteral("-i"), wav, QStringLiteral("-c:a"), QStringLiteral("aac"),
                                               QStringLiteral("-aac_pns"), QStringLiteral("0"), target});
    else if (kind == u"wma")
        ok = encode(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                               QStringLiteral("-i"), wav, QStringLiteral("-c:a"), QStringLiteral("wmav2"), target});
    else
        ok = false;
    return made[kind] = ok ? target : QString();
}

QByteArray ffmpegDecode(const QString& path)
{
    const auto result = vlktest::runTool(QStringLiteral("ffmpeg"),
                                         {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                          QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-")},
                                         300000);
    return result.exitCode == 0 ? result.out : QByteArray();
}

QByteArray readToEnd(quint32 channel, int blockBytes)
{
    QByteArray all;
    QByteArray block(blockBytes, '\0');
    while (true) {
        const qint32 got = BASS_ChannelGetData(channel, block.data(), static_cast<quint32>(block.size()));
        if (got <= 0)
            break;
        all.append(block.constData(), got);
    }
    return all;
}

} // namespace audiotest
