/*
 * Makes the audio the tests decode: indexed PCM and WAV files, a 120 s source with encodings made
 * by command-line encoders, FFmpeg's own decode to compare against, damaged copies, and a reader
 * that drains a decoding channel. Scratch files go into one temporary folder per process.
 * Encodings go into a folder under the build directory that all test processes share. sourceFile
 * makes each shared file under a private name, publishes it by rename, and caches the path, empty
 * or not, for the rest of the process.
 */
#include "AudioTestFiles.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/EncoderOutput.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <memory>

namespace audiotest {

namespace {

// The temporary folder is made on first use and lasts the whole process; scratchPath puts its
// files under it.
vlktest::TempDir& runFolder()
{
    static vlktest::TempDir folder;
    return folder;
}

// The encodings are shared by the test processes of one build and made once: each test runs in a
// process of its own, and encoding two minutes of audio takes seconds. Bump the version when the
// source or an encoding changes.
QString sharedFolder()
{
    // The folder is created on the first call; later calls return the same path.
    static const QString folder = [] {
        const QString path = QStringLiteral(VLK_BINARY_DIR "/test-audio/v1");
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

// Another process may be making the same file: each makes its own under a private name and moves
// it into place, so a reader never sees half a file.
QString privateName(const QString& finalPath)
{
    const QFileInfo info(finalPath);
    // The process id keeps two processes making the same file apart. Keeping the file in the
    // target's folder makes the final move a rename within one directory.
    return info.dir().filePath(QStringLiteral("making-%1-%2").arg(QCoreApplication::applicationPid()).arg(info.fileName()));
}

bool publish(const QString& made, const QString& finalPath)
{
    // If another process published first, this copy is deleted and the existing file counts as
    // success.
    if (QFile::exists(finalPath)) {
        QFile::remove(made);
        return true;
    }
    // QFile::rename does not overwrite. A rename that fails because another process finished in
    // between still succeeds when the target exists.
    return QFile::rename(made, finalPath) || QFile::exists(finalPath);
}

bool encode(const QString& program, const QStringList& args)
{
    // A missing tool is not an error here: the caller gets false, and sourceFile returns an empty
    // path.
    if (!vlktest::toolAvailable(program))
        return false;
    const auto result = vlktest::runTool(program, args, 300000);
    // Success needs both a started process and a zero exit code.
    return result.started && result.exitCode == 0;
}

} // namespace

QByteArray indexedPcm(qint64 firstFrame, qint64 frames)
{
    // Four bytes a frame. Frame 70000 stores 70000 - 65536 = 4464 on the left and 1 × 64 = 64 on
    // the right. The low bits are read as signed, so frame 40000 stores -25536 on the left.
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
    // makeWavHeader builds the header for pcm.size() data bytes; the tests compare encoder output
    // against this whole file.
    return makeWavHeader(rate, channels, static_cast<quint32>(pcm.size())) + pcm;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    return vlktest::writeFileBytes(path, bytes);
}

QString scratchPath(const QString& name)
{
    // The folder is made on each call, so any returned path can be written at once.
    QDir().mkpath(runFolder().file(QStringLiteral("scratch")));
    return runFolder().file(QStringLiteral("scratch/") + name);
}

QString sourceFile(const QString& kind)
{
    // Results are cached for the process, the empty path of a failed encoding included, so a
    // missing tool is tried only once.
    static QMap<QString, QString> known;
    if (known.contains(kind))
        return known.value(kind);
    const QString wav = QDir(sharedFolder()).filePath(QStringLiteral("source.wav"));
    // Every other kind is encoded from source.wav, so it is made first, by the same
    // private-name-then-publish steps.
    if (!QFile::exists(wav)) {
        const QString made = privateName(wav);
        writeFile(made, wavFile(kRate, 2, indexedPcm(0, kSourceFrames)));
        publish(made, wav);
    }
    if (kind == u"wav")
        return known[kind] = wav;
    // The kind is used as the extension, as in source.mp3-notag or source.wav24.
    const QString target = QDir(sharedFolder()).filePath(QStringLiteral("source.") + kind);
    if (QFile::exists(target))
        return known[kind] = target;

    const QString made = privateName(target);
    // Options common to every FFmpeg branch: errors only, overwrite, and the source WAV as input.
    // Each branch adds its codec and container.
    const QStringList quietFfmpeg = {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"), wav};
    bool ok = false;
    // For wav24 and flac24 the source is scaled by 0.7 and kept as 32-bit samples before the
    // 24-bit output. A kind that matches no branch leaves ok false, so an empty path is cached and
    // returned.
    if (kind == u"flac")
        ok = encode(QStringLiteral("flac"), {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"), made, wav});
    else if (kind == u"mp3")
        ok = encode(QStringLiteral("lame"), {QStringLiteral("--quiet"), wav, made});
    else if (kind == u"mp3-notag")
        ok = encode(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-t"), wav, made});
    else if (kind == u"ogg")
        ok = encode(QStringLiteral("oggenc"), {QStringLiteral("-Q"), QStringLiteral("-o"), made, wav});
    else if (kind == u"wv")
        ok = encode(QStringLiteral("wavpack"), {QStringLiteral("-q"), QStringLiteral("-y"), wav, QStringLiteral("-o"), made});
    else if (kind == u"mpc")
        ok = encode(QStringLiteral("mpcenc"), {QStringLiteral("--silent"), QStringLiteral("--overwrite"), wav, made});
    else if (kind == u"m4a" || kind == u"aac")
        // Without perceptual noise substitution: its noise comes from a generator whose state is
        // the whole history of the decode, so no decoder can give those bands bit-exactly after a
        // seek. Positions are exact either way; this keeps the comparison bit-exact.
        ok = encode(QStringLiteral("ffmpeg"), quietFfmpeg + QStringList{QStringLiteral("-c:a"), QStringLiteral("aac"),
                                                                        QStringLiteral("-aac_pns"), QStringLiteral("0"),
                                                                        QStringLiteral("-f"), kind == u"aac" ? QStringLiteral("adts") : QStringLiteral("ipod"), made});
    else if (kind == u"mp2")
        ok = encode(QStringLiteral("ffmpeg"), quietFfmpeg + QStringList{QStringLiteral("-c:a"), QStringLiteral("mp2"),
                                                                        QStringLiteral("-f"), QStringLiteral("mp2"), made});
    else if (kind == u"wav24" || kind == u"flac24")
        ok = encode(QStringLiteral("ffmpeg"), quietFfmpeg + QStringList{QStringLiteral("-af"), QStringLiteral("volume=0.7"),
                                                                        QStringLiteral("-c:a"), kind == u"wav24" ? QStringLiteral("pcm_s24le") : QStringLiteral("flac"),
                                                                        QStringLiteral("-sample_fmt"), QStringLiteral("s32"),
                                                                        QStringLiteral("-f"), kind == u"wav24" ? QStringLiteral("wav") : QStringLiteral("flac"), made});
    else if (kind == u"wma")
        ok = encode(QStringLiteral("ffmpeg"), quietFfmpeg + QStringList{QStringLiteral("-c:a"), QStringLiteral("wmav2"),
                                                                        QStringLiteral("-f"), QStringLiteral("asf"), made});
    // The path counts only when both encoding and publishing succeeded.
    ok = ok && publish(made, target);
    return known[kind] = ok ? target : QString();
}

QByteArray ffmpegDecode(const QString& path, int threads)
{
    // Damaged input is expected here: FFmpeg's complaints about it are not failures.
    const auto result = vlktest::runTool(QStringLiteral("ffmpeg"),
                                         {QStringLiteral("-v"), QStringLiteral("quiet"), QStringLiteral("-threads"),
                                          QString::number(threads), QStringLiteral("-i"), path, QStringLiteral("-f"),
                                          QStringLiteral("s16le"), QStringLiteral("-")},
                                         300000);
    // Only standard output is kept, as raw interleaved 16-bit little-endian samples; a non-zero
    // exit gives an empty array.
    return result.exitCode == 0 ? result.out : QByteArray();
}

QByteArray readToEnd(quint32 channel, int blockBytes)
{
    QByteArray all;
    QByteArray block(blockBytes, '\0');
    while (true) {
        // Each read asks for a whole block, and the engine may return less.
        const qint32 got = BASS_ChannelGetData(channel, block.data(), static_cast<quint32>(block.size()));
        // 0 at the end and -1 on an error both end the loop, so a bad handle gives an empty
        // result.
        if (got <= 0)
            break;
        all.append(block.constData(), got);
    }
    return all;
}

QByteArray withDamage(QByteArray bytes, QRandomGenerator& random, bool ASyncLike)
{
    for (int i = 0; i < 12; ++i) {
        // A run starts within the middle three quarters of the file and may reach up to 63 bytes
        // past that range. The k loop stops it at the file's last byte.
        const int at = bytes.size() / 8 + static_cast<int>(random.bounded(bytes.size() * 3 / 4));
        for (int k = 0; k < 64 && at + k < bytes.size(); ++k)
            bytes[at + k] = ASyncLike && i % 3 == 0 ? char(k % 2 ? 0xF8 : 0xFF) : char(random.bounded(256));
    }
    return bytes;
}

} // namespace audiotest
