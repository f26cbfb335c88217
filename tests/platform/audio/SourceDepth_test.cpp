#include "AudioTestFiles.h"

#include "platform/audio/AudioEngine.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using namespace audiotest;

namespace {

QByteArray ffmpegDecodeAs(const QString& path, const QString& format)
{
    const auto result = vlktest::runTool(QStringLiteral("ffmpeg"),
                                         {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                                          QStringLiteral("-f"), format, QStringLiteral("-")},
                                         300000);
    return result.exitCode == 0 ? result.out : QByteArray();
}

// 24-bit sources decode at 24 bits when asked, exactly as an outside decoder gives them, and a
// seek lands on the same sample at that depth; without the flag they stay 16-bit.
TEST(SourceDepth, DeepSourcesKeepTheirBitsWhenAsked)
{
    for (const QString& kind : {QStringLiteral("flac24"), QStringLiteral("wav24")}) {
        SCOPED_TRACE(kind.toStdString());
        const QString path = sourceFile(kind);
        ASSERT_FALSE(path.isEmpty());
        const quint32 deep = BASS_StreamCreateFile(false, path, 0, 0, BASS_STREAM_DECODE | BASS_STREAM_SOURCE_DEPTH);
        ASSERT_NE(deep, 0u);
        BASS_CHANNELINFO info;
        ASSERT_TRUE(BASS_ChannelGetInfo(deep, &info));
        EXPECT_EQ(info.bits, 24);
        EXPECT_EQ(BASS_ChannelGetLength(deep, BASS_POS_BYTE), kSourceFrames * 6);
        const QByteArray expected = ffmpegDecodeAs(path, QStringLiteral("s24le"));
        ASSERT_EQ(expected.size(), kSourceFrames * 6);
        const qint64 seekFrame = 1234567;
        ASSERT_TRUE(BASS_ChannelSetPosition(deep, seekFrame * 6, BASS_POS_BYTE));
        QByteArray slice(6 * 1001, '\0'); // not a whole number of 32-bit words
        ASSERT_EQ(BASS_ChannelGetData(deep, slice.data(), static_cast<quint32>(slice.size())), slice.size());
        EXPECT_EQ(slice, expected.mid(seekFrame * 6, slice.size()));
        ASSERT_TRUE(BASS_ChannelSetPosition(deep, 0, BASS_POS_BYTE));
        EXPECT_TRUE(readToEnd(deep, 20000) == expected);
        // Levels are read from 16-bit channels only.
        EXPECT_EQ(BASS_ChannelGetLevel(deep), 0xFFFFFFFFu);
        BASS_StreamFree(deep);

        const quint32 shallow = BASS_StreamCreateFile(false, path, 0, 0, BASS_STREAM_DECODE);
        ASSERT_TRUE(BASS_ChannelGetInfo(shallow, &info));
        EXPECT_EQ(info.bits, 16);
        EXPECT_EQ(BASS_ChannelGetLength(shallow, BASS_POS_BYTE), kSourceFrames * 4);
        BASS_StreamFree(shallow);
    }
    // A 16-bit source stays 16-bit with the flag.
    const quint32 plain = BASS_StreamCreateFile(false, sourceFile(QStringLiteral("flac")), 0, 0,
                                                BASS_STREAM_DECODE | BASS_STREAM_SOURCE_DEPTH);
    BASS_CHANNELINFO info;
    ASSERT_TRUE(BASS_ChannelGetInfo(plain, &info));
    EXPECT_EQ(info.bits, 16);
    BASS_StreamFree(plain);
}

// A WAV file written from a deep channel carries the depth in its header, and its data is the source's.
TEST(SourceDepth, WavWriterKeepsTheDepth)
{
    const QString path = sourceFile(QStringLiteral("flac24"));
    const quint32 deep = BASS_StreamCreateFile(false, path, 0, 0, BASS_STREAM_DECODE | BASS_STREAM_SOURCE_DEPTH);
    ASSERT_NE(deep, 0u);
    const QString out = scratchPath(QStringLiteral("deep.wav"));
    const quint32 encoder = BASS_Encode_Start(deep, out, BASS_ENCODE_PCM, nullptr, nullptr);
    ASSERT_NE(encoder, 0u);
    readToEnd(deep);
    ASSERT_TRUE(BASS_Encode_Stop(encoder));
    BASS_StreamFree(deep);
    const auto probe = vlktest::runTool(QStringLiteral("ffprobe"),
                                        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                         QStringLiteral("stream=codec_name,bits_per_sample"), QStringLiteral("-of"),
                                         QStringLiteral("csv=p=0"), out});
    EXPECT_EQ(probe.out.trimmed(), QByteArray("pcm_s24le,24"));
    EXPECT_TRUE(ffmpegDecodeAs(out, QStringLiteral("s24le")) == ffmpegDecodeAs(path, QStringLiteral("s24le")));
}

// A failing encoder's stop says why: the end of its error output, bounded, progress lines folded.
TEST(EncoderFailure, StopReturnsTheTailOfTheProgramsErrorOutput)
{
    const quint32 channel = BASS_StreamCreateFile(false, sourceFile(QStringLiteral("wav")), 0, 0, BASS_STREAM_DECODE);
    ASSERT_NE(channel, 0u);
    struct Case {
        const char* script;
        const char* lastLine;
    };
    const Case cases[] = {
        {"cat >/dev/null; echo 'first line' >&2; printf '10%%\\r50%%\\rdisk full\\n' >&2; exit 3", "disk full"},
        // Far more than the kept tail, all at once: the tail keeps the end and stays bounded.
        {"cat >/dev/null; head -c 200000 /dev/zero | tr '\\0' 'x' >&2; echo; echo 'the real reason' >&2; exit 1",
         "the real reason"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const quint32 encoder = BASS_Encode_Start(channel, QStringLiteral("sh -c \"%1\"").arg(QString::fromUtf8(c.script)),
                                                  0, nullptr, nullptr);
        ASSERT_NE(encoder, 0u);
        QByteArray block(20000, '\0');
        BASS_ChannelGetData(channel, block.data(), 20000);
        EXPECT_FALSE(BASS_Encode_Stop(encoder));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENCODER_FAILED);
        const QString detail = BASS_ErrorGetDetail();
        EXPECT_TRUE(detail.endsWith(QString::fromUtf8(c.lastLine))) << detail.right(100).toStdString();
        EXPECT_LE(detail.size(), 4096);
        EXPECT_FALSE(detail.contains(u'\r'));
    }
    // A success says nothing.
    const quint32 quiet = BASS_Encode_Start(channel, QStringLiteral("sh -c \"cat >/dev/null\""), 0, nullptr, nullptr);
    ASSERT_TRUE(BASS_Encode_Stop(quiet));
    EXPECT_TRUE(BASS_ErrorGetDetail().isEmpty());
    BASS_StreamFree(channel);
}

} // namespace
