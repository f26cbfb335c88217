/*
 * Checks the engine's BASS-style calls against small WAV files written for each test. It covers
 * seconds-to-bytes conversion, seeking, level readings, calls on bad handles, configuration
 * limits, encoders that write WAV files or feed a program, and playback with and without a sound
 * device. Every channel from openDecoding is a decoding stream, so its position moves only through
 * the test's own reads, level readings and seeks. Tests that play need BASS_Init first, which
 * EngineSession does and undoes. The last test checks, in a child process, that starting the
 * engine begins loading FFmpeg's format library.
 */
#include "AudioTestFiles.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/EncoderOutput.h"
#include "support/test_support.h"

#include <QtEndian>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

extern "C" {
#include <libavformat/version_major.h>
#include <libavutil/macros.h>
}

using namespace audiotest;

namespace {

// Writes the PCM under a matching WAV header into the process's scratch folder and returns the
// path, ready for openDecoding.
QString writeWav(const QString& name, int rate, int channels, const QByteArray& pcm)
{
    const QString path = scratchPath(name);
    writeFile(path, wavFile(rate, channels, pcm));
    return path;
}

// The stream is one the test pulls data from, never one sent to a device; 0 means the open failed.
quint32 openDecoding(const QString& path)
{
    return BASS_StreamCreateFile(false, path, 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
}

// Each playback test has the engine to itself and leaves it uninitialised.
class EngineSession {
public:
    // The result of BASS_Init is only recorded; each test asserts ok itself. Device 0 is the
    // no-sound device, as the playback test without a device notes.
    explicit EngineSession(int device = -1) { ok = BASS_Init(device, 44100, 0, nullptr, nullptr); }
    // BASS_Free runs at scope exit even when init failed, so the engine is uninitialised again for
    // whatever follows; the free-everything test relies on this exit point.
    ~EngineSession() { BASS_Free(); }
    bool ok;
};

TEST(ChannelPositions, SecondsAndBytesConvertInWholeSamples)
{
    const quint32 stereo = openDecoding(writeWav(QStringLiteral("stereo.wav"), 44100, 2, indexedPcm(0, 44100)));
    const quint32 mono = openDecoding(writeWav(QStringLiteral("mono48.wav"), 48000, 1, QByteArray(96000, '\0')));
    ASSERT_NE(stereo, 0u);
    ASSERT_NE(mono, 0u);
    // Stereo 16-bit at 44100 Hz is 176400 bytes a second, so 1/3 s is exactly 58800. Negative
    // times give 0. Mono at 48000 Hz is 96000 bytes a second, and 0.5 s plus 1e-9 still gives
    // 48000, so parts of a sample are dropped. 2.5 s gives 240000 although the mono file lasts one
    // second, so the conversion is not limited by the length.
    const struct {
        quint32 channel;
        double seconds;
        qint64 bytes;
    } cases[] = {
        {stereo, 60.0, 10584000},   {stereo, 0.02, 3528},   {stereo, 1.0 / 3, 58800},
        {stereo, 0.1, 17640},       {stereo, -5.0, 0},      {mono, 1.0, 96000},
        {mono, 0.5 + 1e-9, 48000},  {mono, 2.5, 240000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(BASS_ChannelSeconds2Bytes(c.channel, c.seconds), c.bytes);
    }
    // The reverse conversion: 10584000 / 176400 = 60 s and 24000 / 96000 = 0.25 s.
    EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(stereo, 10584000), 60.0);
    EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(mono, 24000), 0.25);
    BASS_StreamFree(stereo);
    BASS_StreamFree(mono);
}

TEST(ChannelPositions, SetPositionKeepsToWholeSamplesWithinTheLength)
{
    const QByteArray pcm = indexedPcm(0, 44100);
    const quint32 channel = openDecoding(writeWav(QStringLiteral("one-second.wav"), 44100, 2, pcm));
    ASSERT_NE(channel, 0u);

    // A stereo 16-bit frame is 4 bytes, so byte 4002 lies inside frame 1000 and the seek lands on
    // that frame's start, 4000.
    ASSERT_TRUE(BASS_ChannelSetPosition(channel, 4002, BASS_POS_BYTE)); // half a sample in
    EXPECT_EQ(BASS_ChannelGetPosition(channel, BASS_POS_BYTE), 4000);
    QByteArray block(8, '\0');
    ASSERT_EQ(BASS_ChannelGetData(channel, block.data(), 8), 8);
    EXPECT_TRUE(block == pcm.mid(4000, 8));

    // Seeks past the end or below zero fail with BASS_ERROR_POSITION and leave the position where
    // the 8-byte read put it, 4008.
    EXPECT_FALSE(BASS_ChannelSetPosition(channel, pcm.size() + 4, BASS_POS_BYTE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_POSITION);
    EXPECT_FALSE(BASS_ChannelSetPosition(channel, -4, BASS_POS_BYTE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_POSITION);
    EXPECT_EQ(BASS_ChannelGetPosition(channel, BASS_POS_BYTE), 4008) << "a failed seek moved the position";

    // A seek to exactly the length is allowed and ends the channel. Seeking back to 0 makes it
    // active again, and reading on returns the whole file.
    ASSERT_TRUE(BASS_ChannelSetPosition(channel, pcm.size(), BASS_POS_BYTE));
    EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_STOPPED);
    ASSERT_TRUE(BASS_ChannelSetPosition(channel, 0, BASS_POS_BYTE));
    EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_PLAYING);
    EXPECT_TRUE(readToEnd(channel) == pcm);
    BASS_StreamFree(channel);
}

// Six channels at 48 kHz: blocks hold whole samples of every channel, and a level reading counts
// the even channels as left and the odd ones as right.
TEST(ChannelPositions, BlocksHoldWholeSamplesOfEveryChannel)
{
    // One second of six 16-bit channels is 12 bytes a frame and 576000 bytes in all. Frames 0 to
    // 959 are the 20 ms the level reading takes. From frame 960 on, channel 0 holds its frame's
    // index, so the block read next can be matched to its place.
    QByteArray pcm(48000 * 12, '\0');
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    samples[4] = 3000;  // channel 4: left
    samples[12 + 5] = -7000; // channel 5 of the next frame: right
    for (int i = 960; i < 48000; ++i)
        samples[i * 6] = static_cast<qint16>(i);
    const quint32 channel = openDecoding(writeWav(QStringLiteral("six.wav"), 48000, 6, pcm));
    ASSERT_NE(channel, 0u);
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(channel, 1.0), 576000);
    // Channel 4 of frame 0 counts as left and channel 5 of frame 1 as right, so 3000 goes in the
    // low half and 7000 in the high half.
    EXPECT_EQ(BASS_ChannelGetLevel(channel), 3000u | (7000u << 16));
    QByteArray block(kBlockBytes, '\0');
    // The level reading moved the position to frame 960. Of the 20000 bytes asked for, only 19992
    // come back: 1666 whole frames of 12 bytes, since 20000 is not a multiple of 12.
    EXPECT_EQ(BASS_ChannelGetData(channel, block.data(), kBlockBytes), 19992);
    EXPECT_TRUE(block.left(19992) == pcm.mid(960 * 12, 19992));
    BASS_StreamFree(channel);
}

// The player keeps handles the engine has freed and calls on them; those calls fail quietly.
TEST(ChannelHandles, CallsOnFreedOrUnknownHandlesFailQuietly)
{
    const quint32 channel = openDecoding(writeWav(QStringLiteral("short.wav"), 44100, 2, indexedPcm(0, 100)));
    ASSERT_NE(channel, 0u);
    ASSERT_TRUE(BASS_StreamFree(channel));
    QByteArray block(400, '\0');
    // A freed handle, 0 and an unknown value must behave alike. Calls that return a bool give
    // false, and calls that return a length, position or byte count give -1. IsActive reports
    // stopped rather than failing.
    for (const quint32 handle : {channel, 0u, 0xDEADu}) {
        SCOPED_TRACE(handle);
        EXPECT_FALSE(BASS_StreamFree(handle));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
        EXPECT_EQ(BASS_ChannelIsActive(handle), BASS_ACTIVE_STOPPED);
        EXPECT_EQ(BASS_ChannelGetLength(handle, BASS_POS_BYTE), -1);
        EXPECT_EQ(BASS_ChannelGetPosition(handle, BASS_POS_BYTE), -1);
        EXPECT_FALSE(BASS_ChannelSetPosition(handle, 0, BASS_POS_BYTE));
        EXPECT_EQ(BASS_ChannelGetData(handle, block.data(), 400), -1);
        EXPECT_FALSE(BASS_ChannelPlay(handle, false));
        EXPECT_FALSE(BASS_ChannelPause(handle));
        EXPECT_FALSE(BASS_ChannelStop(handle));
        EXPECT_EQ(BASS_ChannelGetLevel(handle), 0xFFFFFFFFu);
        // GetLevel, the last call in the loop, must also leave BASS_ERROR_HANDLE, besides
        // returning all ones.
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    }
}

TEST(EngineConfig, UpdatePeriodAndVolumeAreKeptWithinTheirRanges)
{
    // The starting values must be the defaults 100 and 10000; they are put back at the end.
    const quint32 period = BASS_GetConfig(BASS_CONFIG_UPDATEPERIOD);
    const quint32 volume = BASS_GetConfig(BASS_CONFIG_GVOL_STREAM);
    EXPECT_EQ(period, 100u);
    EXPECT_EQ(volume, 10000u);

    // An update period of 0 is kept as is, and the stall test uses it to switch refilling off.
    // 1000 is held to 100.
    EXPECT_TRUE(BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, 0));
    EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_UPDATEPERIOD), 0u);
    EXPECT_TRUE(BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, 1000));
    EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_UPDATEPERIOD), 100u);
    EXPECT_TRUE(BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, 5019));
    EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_GVOL_STREAM), 5019u);
    // The stream volume takes at most 10000; a refused value leaves the earlier 5019 in place.
    EXPECT_FALSE(BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, 10001));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_GVOL_STREAM), 5019u);
    // An option number the engine does not know reads as all ones, with BASS_ERROR_ILLTYPE.
    EXPECT_EQ(BASS_GetConfig(77), 0xFFFFFFFFu);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);

    BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, period);
    BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, volume);
}

// A level reading takes the next 20 ms of a decoding channel and packs the left and right peaks.
TEST(ChannelLevels, EachReadingTakesTwentyMillisecondsAndPacksBothPeaks)
{
    // One second of stereo at 44100 Hz, where 20 ms is 882 frames. The first reading covers frames
    // 0 to 881 and the second covers 882 to 1763. Right is 16384 at frame 881, the last frame of
    // the first reading, and 20000 at frame 882, the first frame of the second.
    QByteArray pcm(44100 * 4, '\0');
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < 44100; ++i) {
        samples[2 * i] = i == 100 ? -32768 : 1000;
        samples[2 * i + 1] = i == 881 ? 16384 : (i == 882 ? 20000 : -500);
    }
    const quint32 stereo = openDecoding(writeWav(QStringLiteral("levels.wav"), 44100, 2, pcm));
    ASSERT_NE(stereo, 0u);
    // Peaks are magnitudes: -32768 reads as 32768, which still fits the 16 bits of the left half.
    EXPECT_EQ(BASS_ChannelGetLevel(stereo), 32768u | (16384u << 16));
    // The reading consumed its 882 frames of 4 bytes, so the next reading starts at frame 882.
    EXPECT_EQ(BASS_ChannelGetPosition(stereo, BASS_POS_BYTE), 882 * 4);
    EXPECT_EQ(BASS_ChannelGetLevel(stereo), 1000u | (20000u << 16));
    BASS_StreamFree(stereo);

    // 0.2 s of mono at 22050 Hz is 4410 frames. A 20 ms reading takes 441 frames, so ten readings
    // use them all. A mono peak fills both halves of the result.
    QByteArray monoPcm(4410 * 2, '\0');
    reinterpret_cast<qint16*>(monoPcm.data())[7] = -12345;
    const quint32 mono = openDecoding(writeWav(QStringLiteral("mono-levels.wav"), 22050, 1, monoPcm));
    ASSERT_NE(mono, 0u);
    EXPECT_EQ(BASS_ChannelGetLevel(mono), 12345u | (12345u << 16));
    for (int i = 0; i < 9; ++i)
        BASS_ChannelGetLevel(mono); // 0.2 s in readings of 441 samples
    // After 1 + 9 readings no data is left. The channel is stopped, and one more reading gives 0
    // with BASS_ERROR_ENDED.
    EXPECT_EQ(BASS_ChannelIsActive(mono), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ChannelGetLevel(mono), 0u) << "an ended channel reads as silence";
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
    BASS_StreamFree(mono);

    // Beyond stereo, even channels are left and odd ones right, however many there are.
    struct Surround {
        int channels;
        int frame, channel, value;
        quint32 level;
    };
    // Each case writes 441 frames at 22050 Hz, exactly one 20 ms reading, with one loud sample and
    // every other sample at ±7, so the quiet side reads 7. With three channels, channel 2 at frame
    // 300 is even and goes left. With six channels, channel 5 at frame 17 goes right, and channel
    // 4 at frame 440, the last frame read, goes left.
    for (const Surround& c : {Surround{3, 300, 2, -9000, 9000u | (7u << 16)}, Surround{3, 301, 1, 8000, 7u | (8000u << 16)},
                              Surround{6, 17, 5, -31000, 7u | (31000u << 16)}, Surround{6, 440, 4, 30000, 30000u | (7u << 16)}}) {
        // Names the case in failure output, for example 6005 for six channels with the loud sample
        // on channel 5.
        SCOPED_TRACE(c.channels * 1000 + c.channel);
        QByteArray surroundPcm(441 * c.channels * 2, '\0');
        auto* values = reinterpret_cast<qint16*>(surroundPcm.data());
        for (int i = 0; i < 441 * c.channels; ++i)
            values[i] = i % 2 ? 7 : -7;
        values[c.frame * c.channels + c.channel] = static_cast<qint16>(c.value);
        const quint32 handle = openDecoding(writeWav(QStringLiteral("surround-levels.wav"), 22050, c.channels, surroundPcm));
        ASSERT_NE(handle, 0u);
        EXPECT_EQ(BASS_ChannelGetLevel(handle), c.level);
        BASS_StreamFree(handle);
    }
}

TEST(ChannelEncoders, WavEncoderGetsEveryBlockReadAndItsSizesAtStop)
{
    // Three seconds and 7 frames, so the data does not end on a 20000-byte block boundary of
    // readToEnd.
    const QByteArray pcm = indexedPcm(0, 3 * 44100 + 7);
    const quint32 channel = openDecoding(writeWav(QStringLiteral("three-seconds.wav"), 44100, 2, pcm));
    const QString output = scratchPath(QStringLiteral("copy.wav"));
    // With BASS_ENCODE_PCM the output is a WAV file, and the encoder receives each block that
    // BASS_ChannelGetData returns from the channel.
    const quint32 encoder = BASS_Encode_Start(channel, output, BASS_UNICODE | BASS_ENCODE_PCM, nullptr, nullptr);
    ASSERT_NE(encoder, 0u) << BASS_ErrorGetCode();
    EXPECT_EQ(BASS_Encode_IsActive(channel), BASS_ACTIVE_PLAYING);

    EXPECT_TRUE(readToEnd(channel) == pcm);
    // Stopping through the channel's handle stops its encoder. The file must then equal a WAV
    // built in one go, which shows the header's sizes were written at stop.
    ASSERT_TRUE(BASS_Encode_Stop(channel));
    EXPECT_TRUE(vlktest::readFileBytes(output) == wavFile(44100, 2, pcm));
    // Afterwards both handles read as stopped, and the encoder handle is unknown, so
    // BASS_ERROR_HANDLE is set.
    EXPECT_EQ(BASS_Encode_IsActive(channel), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_Encode_IsActive(encoder), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    BASS_StreamFree(channel);
}

// The join road: an encoder paused while its first channel ends, written to directly (silence
// between tracks), moved to the next channel and resumed.
TEST(ChannelEncoders, PausedEncoderOutlivesItsChannelAndMovesToTheNext)
{
    const QByteArray first = indexedPcm(0, 44100);
    const QByteArray second = indexedPcm(100000, 22050);
    const QString firstPath = writeWav(QStringLiteral("first.wav"), 44100, 2, first);
    const QString secondPath = writeWav(QStringLiteral("second.wav"), 44100, 2, second);
    const QString output = scratchPath(QStringLiteral("joined.wav"));

    const quint32 a = openDecoding(firstPath);
    const quint32 encoder = BASS_Encode_Start(a, output, BASS_ENCODE_PCM, nullptr, nullptr);
    ASSERT_NE(encoder, 0u);
    // 80000 bytes is 20000 frames, read and encoded before the pause.
    QByteArray block(80000, '\0');
    ASSERT_EQ(BASS_ChannelGetData(a, block.data(), 80000), 80000);
    ASSERT_TRUE(BASS_Encode_SetPaused(encoder, true));
    EXPECT_EQ(BASS_Encode_IsActive(a), BASS_ACTIVE_PAUSED);
    // Data read while the encoder is paused is not passed on, so the rest of the first file is
    // left out of the output.
    readToEnd(a); // not encoded
    ASSERT_TRUE(BASS_StreamFree(a));
    EXPECT_EQ(BASS_Encode_IsActive(encoder), BASS_ACTIVE_PAUSED) << "an encoder without auto-free ended with its channel";

    const QByteArray silence(8000, '\0');
    // A direct write reaches the file even while the encoder is paused; it lands between the two
    // tracks.
    ASSERT_TRUE(BASS_Encode_Write(encoder, silence.constData(), silence.size()));
    const quint32 b = openDecoding(secondPath);
    // Both files are 44100 Hz stereo; the refusal test shows that a channel of another rate is
    // turned down.
    ASSERT_TRUE(BASS_Encode_SetChannel(encoder, b));
    ASSERT_TRUE(BASS_Encode_SetPaused(encoder, false));
    readToEnd(b);
    ASSERT_TRUE(BASS_Encode_Stop(encoder));
    // The output holds the first 80000 bytes, the 8000 bytes of silence, then all of the second
    // file, under one header.
    EXPECT_TRUE(vlktest::readFileBytes(output) == wavFile(44100, 2, first.left(80000) + silence + second));
    BASS_StreamFree(b);
}

TEST(ChannelEncoders, AutoFreeEncoderFinishesItsFileWhenTheChannelIsFreed)
{
    const QByteArray pcm = indexedPcm(0, 44100);
    const quint32 channel = openDecoding(writeWav(QStringLiteral("autofree.wav"), 44100, 2, pcm));
    const QString output = scratchPath(QStringLiteral("autofree-out.wav"));
    // BASS_ENCODE_AUTOFREE ties the encoder to its channel. Freeing the channel finishes the file
    // with what was read and frees the encoder handle, so the later stop fails with
    // BASS_ERROR_HANDLE.
    const quint32 encoder = BASS_Encode_Start(channel, output, BASS_ENCODE_PCM | BASS_ENCODE_AUTOFREE, nullptr, nullptr);
    ASSERT_NE(encoder, 0u);
    QByteArray block(kBlockBytes, '\0');
    ASSERT_EQ(BASS_ChannelGetData(channel, block.data(), kBlockBytes), kBlockBytes);
    ASSERT_TRUE(BASS_StreamFree(channel));
    EXPECT_TRUE(vlktest::readFileBytes(output) == wavFile(44100, 2, pcm.left(kBlockBytes)));
    EXPECT_FALSE(BASS_Encode_Stop(encoder));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

// A 1 kHz tone of one second, stereo, at a rate.
QByteArray toneAt(int rate)
{
    // Four bytes a frame, rate frames in all. Both channels get the same little-endian sample:
    // 16000 times the sine of 1 kHz at frame i, rounded. At 48000 Hz the tone repeats every 48
    // frames.
    QByteArray pcm(rate * 4, Qt::Uninitialized);
    for (int i = 0; i < rate; ++i) {
        const auto value = static_cast<qint16>(std::lround(16000 * std::sin(2 * M_PI * 1000.0 * i / rate)));
        qToLittleEndian<qint16>(value, pcm.data() + i * 4);
        qToLittleEndian<qint16>(value, pcm.data() + i * 4 + 2);
    }
    return pcm;
}

// An encoder that takes another rate than its channel's gets the channel's audio converted: the
// file says the new rate and holds the same second of the same tone.
TEST(ChannelEncoders, AnEncoderAtAnotherRateGetsTheAudioConverted)
{
    // The rates are halved, quartered and doubled. Each pair runs twice, once into a WAV file and
    // once into a program.
    const struct {
        int from;
        int to;
    } cases[] = {{96000, 48000}, {88200, 44100}, {192000, 48000}, {22050, 44100}};
    for (const auto& c : cases)
      for (const bool program : {false, true}) {
        SCOPED_TRACE(c.from);
        SCOPED_TRACE(program ? "a program's input" : "a WAV file");
        const quint32 channel
            = openDecoding(writeWav(QStringLiteral("tone-%1.wav").arg(c.from), c.from, 2, toneAt(c.from)));
        const QString output = scratchPath(QStringLiteral("tone-%1-to-%2.wav").arg(c.from).arg(c.to));
        // Without BASS_ENCODE_PCM the string is a command line. tee copies what the encoder feeds
        // it into the output, so both branches are checked on a file with the same 44-byte header.
        ASSERT_NE(program ? BASS_Encode_StartAtRate(channel, QStringLiteral("tee \"%1\"").arg(output), 0, c.to)
                          : BASS_Encode_StartAtRate(channel, output, BASS_UNICODE | BASS_ENCODE_PCM, c.to),
                  0u)
            << BASS_ErrorGetCode();
        readToEnd(channel);
        ASSERT_TRUE(BASS_Encode_Stop(channel));
        BASS_StreamFree(channel);

        const QByteArray file = vlktest::readFileBytes(output);
        ASSERT_GT(file.size(), 44);
        // Bytes 24 to 27 of the 44-byte header hold the sample rate.
        EXPECT_EQ(qFromLittleEndian<quint32>(file.constData() + 24), quint32(c.to)) << "the header names the new rate";
        const QByteArray pcm = file.mid(44);
        // At four bytes a frame, the converted second must have exactly c.to frames.
        EXPECT_EQ(pcm.size() / 4, c.to) << "one second stays one second";
        const QByteArray expected = toneAt(c.to);
        // Away from the ends, where the filter has nothing before or after, the tone is the same.
        int worst = 0;
        // 200 frames is about 4.2 ms at 48000 Hz. The tolerance of 200 on a peak of 16000 is 1.25
        // %.
        for (int i = 200; i < std::min<int>(pcm.size(), expected.size()) / 4 - 200; ++i)
            worst = std::max(worst, std::abs(qFromLittleEndian<qint16>(pcm.constData() + i * 4)
                                             - qFromLittleEndian<qint16>(expected.constData() + i * 4)));
        EXPECT_LT(worst, 200) << "of a peak of 16000";
    }
}

TEST(ChannelEncoders, StartAndMoveRefuseWhatCannotWork)
{
    const quint32 stereo = openDecoding(writeWav(QStringLiteral("refuse-stereo.wav"), 44100, 2, indexedPcm(0, 1000)));
    const quint32 other = openDecoding(writeWav(QStringLiteral("refuse-48k.wav"), 48000, 2, indexedPcm(0, 1000)));
    // Each refusal returns 0 and sets its cause. A missing folder or an empty command cannot be
    // created, and 0xBAD is no channel.
    EXPECT_EQ(BASS_Encode_Start(stereo, scratchPath(QStringLiteral("no/such/folder/out.wav")), BASS_ENCODE_PCM, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_CREATE);
    EXPECT_EQ(BASS_Encode_Start(stereo, QString(), 0, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_CREATE);
    EXPECT_EQ(BASS_Encode_Start(0xBAD, scratchPath(QStringLiteral("x.wav")), BASS_ENCODE_PCM, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);

    const quint32 encoder = BASS_Encode_Start(stereo, scratchPath(QStringLiteral("refuse.wav")), BASS_ENCODE_PCM, nullptr, nullptr);
    ASSERT_NE(encoder, 0u);
    // The encoder runs at 44100 Hz and the other channel at 48000 Hz, so the move fails with
    // BASS_ERROR_FORMAT. The refusal leaves the encoder in place, so stopping it succeeds.
    EXPECT_FALSE(BASS_Encode_SetChannel(encoder, other));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FORMAT);
    EXPECT_TRUE(BASS_Encode_Stop(encoder));
    BASS_StreamFree(stereo);
    BASS_StreamFree(other);
}

TEST(Playback, PlayingNeedsTheEngineAndDecodingChannelsNeverPlay)
{
    const QString path = writeWav(QStringLiteral("play-needs-init.wav"), 44100, 2, indexedPcm(0, 4410));
    // A playing stream, unlike a decoding one, needs BASS_Init; without it, creation fails with
    // BASS_ERROR_INIT. BASS_Free with nothing started returns false.
    EXPECT_EQ(BASS_StreamCreateFile(false, path, 0, 0, BASS_UNICODE | BASS_STREAM_AUTOFREE), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_FALSE(BASS_Free());

    EngineSession session;
    ASSERT_TRUE(session.ok);
    // A second init while the session holds the engine fails with BASS_ERROR_ALREADY.
    EXPECT_FALSE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    const quint32 decoding = openDecoding(path);
    // A decoding channel can only be read; playing it fails with BASS_ERROR_DECODE.
    EXPECT_FALSE(BASS_ChannelPlay(decoding, false));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DECODE);
    BASS_StreamFree(decoding);
}

// The player's road: play, pause, move while paused, resume, stop; the auto-free stream is then gone.
TEST(Playback, PauseHoldsThePositionAndStopFreesAnAutoFreeStream)
{
    EngineSession session;
    ASSERT_TRUE(session.ok);
    const quint32 stream = BASS_StreamCreateFile(
        false, writeWav(QStringLiteral("play.wav"), 44100, 2, indexedPcm(0, 5 * 44100)), 0, 0, BASS_UNICODE | BASS_STREAM_AUTOFREE);
    ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
    // A new stream stays stopped until it is played.
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    // Waiting for movement means the pause below holds a position past 0.
    ASSERT_TRUE(vlktest::waitUntil([&] { return BASS_ChannelGetPosition(stream, BASS_POS_BYTE) > 0; }));

    ASSERT_TRUE(BASS_ChannelPause(stream));
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PAUSED);
    const qint64 paused = BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
    QThread::msleep(150);
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), paused);
    // 2.5 s is 441000 bytes here. A seek while paused keeps the stream paused and lands exactly on
    // the target.
    const qint64 target = BASS_ChannelSeconds2Bytes(stream, 2.5);
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, target, BASS_POS_BYTE));
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PAUSED);
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), target);

    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    ASSERT_TRUE(vlktest::waitUntil([&] { return BASS_ChannelGetPosition(stream, BASS_POS_BYTE) > target; }));
    // Stopping an auto-free stream frees it: its handle is then unknown, so the position reads -1
    // with BASS_ERROR_HANDLE.
    ASSERT_TRUE(BASS_ChannelStop(stream));
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), -1);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST(Playback, AutoFreeStreamPlayedToItsEndIsFreedEvenWithoutASoundDevice)
{
    EngineSession session(0); // no sound: a silent clock takes the audio
    ASSERT_TRUE(session.ok);
    // 22050 / 4 = 5512 mono frames, a quarter second, so the stream ends soon.
    const quint32 stream = BASS_StreamCreateFile(
        false, writeWav(QStringLiteral("short-play.wav"), 22050, 1, QByteArray(22050 / 4 * 2, '\1')), 0, 0, BASS_STREAM_AUTOFREE);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    // A length of -1 means the handle is gone: the stream reached its end and was freed with no
    // device playing it.
    EXPECT_TRUE(vlktest::waitUntil([&] { return BASS_ChannelGetLength(stream, BASS_POS_BYTE) == -1; }));
}

// With the update period at 0 nothing refills a playing stream: it runs dry and stalls, and plays
// on once refilling is back.
TEST(Playback, StreamStallsWhileRefillingIsSwitchedOff)
{
    EngineSession session;
    ASSERT_TRUE(session.ok);
    const quint32 stream = BASS_StreamCreateFile(
        false, writeWav(QStringLiteral("stall.wav"), 44100, 2, indexedPcm(0, 5 * 44100)), 0, 0, 0);
    ASSERT_NE(stream, 0u);
    // With refilling off before play, the stream plays what it holds and then reports stalled.
    ASSERT_TRUE(BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, 0));
    ASSERT_TRUE(BASS_ChannelPlay(stream, false));
    EXPECT_TRUE(vlktest::waitUntil([&] { return BASS_ChannelIsActive(stream) == BASS_ACTIVE_STALLED; }));
    // Back at 100, the stream is refilled and plays again.
    ASSERT_TRUE(BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, 100));
    EXPECT_TRUE(vlktest::waitUntil([&] { return BASS_ChannelIsActive(stream) == BASS_ACTIVE_PLAYING; }));
    // Not auto-free: stopping keeps the stream, at the position last heard.
    ASSERT_TRUE(BASS_ChannelStop(stream));
    const qint64 stopped = BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
    EXPECT_GT(stopped, 0);
    // The position stays under 3 s (529200 bytes) of the 5 s file.
    EXPECT_LT(stopped, BASS_ChannelSeconds2Bytes(stream, 3.0));
    EXPECT_TRUE(BASS_StreamFree(stream));
}

TEST(Playback, FreeEndsEveryStreamAndFinishesEveryEncoder)
{
    QString output;
    quint32 stream = 0;
    quint32 decoding = 0;
    {
        EngineSession session;
        ASSERT_TRUE(session.ok);
        stream = BASS_StreamCreateFile(false, writeWav(QStringLiteral("free.wav"), 44100, 2, indexedPcm(0, 44100)), 0, 0, 0);
        ASSERT_TRUE(BASS_ChannelPlay(stream, false));
        decoding = openDecoding(writeWav(QStringLiteral("free-decoding.wav"), 44100, 2, indexedPcm(0, 44100)));
        output = scratchPath(QStringLiteral("free-out.wav"));
        ASSERT_NE(BASS_Encode_Start(decoding, output, BASS_ENCODE_PCM, nullptr, nullptr), 0u);
        QByteArray block(4000, '\0');
        // 4000 bytes, 1000 frames, reach the encoder before the engine is freed.
        BASS_ChannelGetData(decoding, block.data(), 4000);
    }
    // After BASS_Free both streams are unknown handles, the decoding one included. The encoder's
    // file was finished with its 1000 frames.
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_EQ(BASS_ChannelGetLength(decoding, BASS_POS_BYTE), -1);
    EXPECT_TRUE(vlktest::readFileBytes(output) == wavFile(44100, 2, indexedPcm(0, 1000)));
    // The engine starts again after the free.
    EngineSession again;
    EXPECT_TRUE(again.ok);
}

TEST(EngineStart, LoadsTheDecodingLibrariesInTheBackground)
{
    // A process of its own, in which nothing has loaded them yet: the first file opened after the
    // program has started its engine must not wait for them, and nothing before that start loads them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With the threadsafe style, Google Test runs the test binary again for the child, so the
    // child starts without this process's loaded libraries.
    EXPECT_EXIT(
        {
            const auto loaded = [] {
                // Waits for an opening under way to finish.
                void* handle = dlopen("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), RTLD_NOW | RTLD_NOLOAD);
                if (handle)
                    dlclose(handle);
                return handle != nullptr;
            };
            if (loaded()) {
                std::fputs("loaded before the engine started", stderr);
                std::exit(1);
            }
            const bool started = BASS_Init(0, 44100, 0, nullptr, nullptr);
            if (!started || !vlktest::waitUntil(loaded)) {
                std::fputs(started ? "not loaded after the engine started" : "the engine did not start", stderr);
                std::exit(1);
            }
            BASS_Free();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "^$");
}

} // namespace
