#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace audiotest {

constexpr int kRate = 44100;
constexpr qint64 kSourceFrames = 120LL * kRate;
constexpr int kBlockBytes = 20000;

// Stereo frames that carry their own index: the left sample holds its low 16 bits, the right one
// the bits above them times 64, so a lossless decode tells where every sample came from.
QByteArray indexedPcm(qint64 firstFrame, qint64 frames);
QByteArray wavFile(int rate, int channels, const QByteArray& pcm);
bool writeFile(const QString& path, const QByteArray& bytes);

// The 120 s indexed source and its encodings, made once per run in one temporary folder. Kinds:
// "wav", "flac", "mp3" (with LAME gapless info), "mp3-notag", "ogg", "m4a", "wv", "mpc", "wma",
// "aac" (ADTS), "mp2", and 24-bit "wav24" and "flac24" (the source at a lower volume, so that the
// extra bits carry something). An empty path when the encoder is missing.
QString sourceFile(const QString& kind);
// What FFmpeg decodes from a file, as interleaved 16-bit PCM; threads 0 lets FFmpeg choose.
QByteArray ffmpegDecode(const QString& path, int threads = 0);
// A scratch folder for one test's files.
QString scratchPath(const QString& name);

// The file's bytes with twelve runs of 64 random bytes laid over its middle three quarters; with
// ASyncLike every third run is 0xFF 0xF8 pairs, which look like frame starts.
QByteArray withDamage(QByteArray bytes, QRandomGenerator& random, bool ASyncLike);

// Reads a decoding channel to its end in blocks.
QByteArray readToEnd(quint32 channel, int blockBytes = kBlockBytes);

} // namespace audiotest
