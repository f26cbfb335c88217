/*
 * Checks the WMA encoder in two ways. The first test checks which constant bitrates it offers and
 * which requests it turns down with which error code. The second test feeds blocks of a 48 kHz
 * mono tone, read from a decoding channel, into a 44.1 kHz stereo file. It then checks the file's
 * header, its length and its pitch with ffprobe and ffmpeg.
 */
#include "AudioTestFiles.h"

#include "platform/audio/AudioEngine.h"
#include "support/test_support.h"

#include <QtMath>

#include <gtest/gtest.h>

#include <vector>

using namespace audiotest;

namespace {

// Walks a list ended by a zero entry and copies it into a vector. A null pointer gives an empty
// vector, so a refused query compares as empty.
std::vector<quint32> ratesOf(const quint32* list)
{
    std::vector<quint32> rates;
    for (; list && *list; ++list)
        rates.push_back(*list);
    return rates;
}

TEST(WmaRates, ListsOnlyConstantBitratesTheEncoderAccepts)
{
    const std::vector<quint32> stereo = ratesOf(BASS_WMA_EncodeGetRates(44100, 2, 0));
    ASSERT_FALSE(stereo.empty());
    // 128000 must be on the list, because the settings default to it.
    EXPECT_NE(std::find(stereo.begin(), stereo.end(), 128000u), stereo.end()) << "the default of the settings";
    EXPECT_TRUE(std::is_sorted(stereo.begin(), stereo.end()));
    EXPECT_FALSE(ratesOf(BASS_WMA_EncodeGetRates(48000, 2, 0)).empty());

    // The encoder has no variable-bitrate mode and takes at most two channels.
    EXPECT_EQ(BASS_WMA_EncodeGetRates(44100, 2, BASS_WMA_ENCODE_RATES_VBR), nullptr);
    // Asking for more than two channels gives no list at all rather than an empty one.
    EXPECT_EQ(BASS_WMA_EncodeGetRates(44100, 6, 0), nullptr);
    EXPECT_EQ(BASS_WMA_EncodeGetRates(48000, 8, 0), nullptr);

    const QString path = scratchPath(QStringLiteral("refused.wma"));
    // 100 and 129000 are not offered rates, and 0 is not a bitrate. Each must fail with NOTAVAIL
    // before any file is made.
    for (const quint32 bitrate : {100u, 129000u, 0u}) {
        EXPECT_EQ(BASS_WMA_EncodeOpenFile(44100, 2, BASS_UNICODE, bitrate, path), 0u) << bitrate;
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOTAVAIL);
    }
    // The bitrate here is valid, so the only cause of failure is the folder that does not exist,
    // which gives CREATE.
    EXPECT_EQ(BASS_WMA_EncodeOpenFile(44100, 2, BASS_UNICODE, 128000, scratchPath(QStringLiteral("no/folder/x.wma"))), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_CREATE);
}

// Counts sign changes between neighbouring frames of the first channel, with the bytes read as
// interleaved 16-bit stereo. A window of n frames compares n - 1 pairs.
int zeroCrossings(const QByteArray& stereoPcm, int firstFrame, int frames)
{
    const auto* samples = reinterpret_cast<const qint16*>(stereoPcm.constData());
    int crossings = 0;
    for (int i = firstFrame + 1; i < firstFrame + frames; ++i) {
        if ((samples[2 * (i - 1)] < 0) != (samples[2 * i] < 0))
            ++crossings;
    }
    return crossings;
}

// The split's road for WMA: each block written at the length read and the channel's own format,
// into a file of another rate and channel count.
TEST(WmaEncoding, SourceAudioIsConvertedAtTheFormatGiven)
{
    const int sourceRate = 48000;
    const qint64 sourceFrames = 100003; // the last block holds 3 frames
    // Mono 16-bit uses 2 bytes a frame.
    QByteArray pcm(static_cast<int>(sourceFrames * 2), '\0');
    auto* samples = reinterpret_cast<qint16*>(pcm.data());
    for (qint64 i = 0; i < sourceFrames; ++i)
        samples[i] = static_cast<qint16>(20000 * qSin(2 * M_PI * 1000.0 * static_cast<double>(i) / sourceRate));
    const QString sourcePath = scratchPath(QStringLiteral("tone48k.wav"));
    writeFile(sourcePath, wavFile(sourceRate, 1, pcm));

    const quint32 channel = BASS_StreamCreateFile(false, sourcePath, 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
    ASSERT_NE(channel, 0u);
    const QString output = scratchPath(QStringLiteral("tone.wma"));
    const quint32 encoder = BASS_WMA_EncodeOpenFile(44100, 2, BASS_UNICODE, 128000, output);
    ASSERT_NE(encoder, 0u) << BASS_ErrorGetCode();
    QByteArray block(kBlockBytes, '\0');
    // Each block goes in with the source's own rate and channel count, so the encoder must convert
    // 48000 mono to 44100 stereo itself.
    while (BASS_ChannelIsActive(channel) != BASS_ACTIVE_STOPPED) {
        const qint32 got = BASS_ChannelGetData(channel, block.data(), kBlockBytes);
        ASSERT_GT(got, 0);
        ASSERT_TRUE(BASS_WMA_EncodeWriteFormat(encoder, block.constData(), static_cast<quint32>(got), sourceRate, 1));
    }
    // Once the channel has stopped, a further read reports the end with -1.
    EXPECT_EQ(BASS_ChannelGetData(channel, block.data(), kBlockBytes), -1);
    ASSERT_TRUE(BASS_WMA_EncodeClose(encoder));
    // The first close frees the handle, so a second close finds no such handle.
    EXPECT_FALSE(BASS_WMA_EncodeClose(encoder));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    BASS_StreamFree(channel);

    const auto probe = vlktest::runTool(QStringLiteral("ffprobe"),
                                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                         QStringLiteral("stream=codec_name,sample_rate,channels"), QStringLiteral("-of"),
                                         QStringLiteral("csv=p=0"), output});
    EXPECT_EQ(probe.out.trimmed(), QByteArray("wmav2,44100,2"));
    const QByteArray decoded = ffmpegDecode(output);
    // 100003 * 44100 / 48000 = 91877 frames after integer division.
    const qint64 expectedFrames = sourceFrames * 44100 / sourceRate;
    // The decoded bytes are read as 16-bit stereo, which is 4 bytes a frame.
    const qint64 decodedFrames = decoded.size() / 4;
    // The codec adds at most a couple of its 2048-frame blocks; a full last block would add 9000.
    EXPECT_GE(decodedFrames, expectedFrames - 2048);
    // With 91877 expected frames, this accepts 89829 to 95973.
    EXPECT_LE(decodedFrames, expectedFrames + 2 * 2048);
    // Played at its own rate the tone keeps its pitch: 1 kHz crosses zero 2000 times a second.
    EXPECT_NEAR(zeroCrossings(decoded, 10000, 44100), 2000, 10);
}

} // namespace
