#include "AudioTestFiles.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/ProgramOutput.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include <unistd.h>

using namespace audiotest;

namespace {

TEST(CommandLine, SplitsOnBlanksGroupsQuotesAndMeansNothingElse)
{
    const struct {
        QString line;
        QStringList parts;
    } cases[] = {
        {QStringLiteral("lame -V 2 - \"/music/out file.mp3\""),
         {QStringLiteral("lame"), QStringLiteral("-V"), QStringLiteral("2"), QStringLiteral("-"), QStringLiteral("/music/out file.mp3")}},
        {QStringLiteral("\"/opt/my tools/flac\" -5 -f -o \"a b.flac\" -"),
         {QStringLiteral("/opt/my tools/flac"), QStringLiteral("-5"), QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("a b.flac"), QStringLiteral("-")}},
        {QStringLiteral("  a \t  b  "), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a \"\" b"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("-o\"a b\"c"), {QStringLiteral("-oa bc")}},
        {QStringLiteral("x;rm -rf $HOME 'y z' `w` > f"),
         {QStringLiteral("x;rm"), QStringLiteral("-rf"), QStringLiteral("$HOME"), QStringLiteral("'y"), QStringLiteral("z'"),
          QStringLiteral("`w`"), QStringLiteral(">"), QStringLiteral("f")}},
        {QStringLiteral("\"never closed quote"), {QStringLiteral("never closed quote")}},
        {QString(), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitCommandLine(c.line), c.parts) << c.line.toStdString();
}

class ProgramEncoder : public testing::Test {
protected:
    void SetUp() override
    {
        pcm = indexedPcm(0, 44100);
        channel = BASS_StreamCreateFile(false, scratchPath(QStringLiteral("program-source.wav")), 0, 0, BASS_STREAM_DECODE);
        if (channel == 0) {
            writeFile(scratchPath(QStringLiteral("program-source.wav")), wavFile(44100, 2, pcm));
            channel = BASS_StreamCreateFile(false, scratchPath(QStringLiteral("program-source.wav")), 0, 0, BASS_STREAM_DECODE);
        }
        ASSERT_NE(channel, 0u);
    }
    void TearDown() override { BASS_StreamFree(channel); }

    QByteArray pcm;
    quint32 channel = 0;
};

// The program gets a WAV header saying the length is unknown, then the audio, on its standard input.
TEST_F(ProgramEncoder, ProgramReadsTheHeaderAndTheAudioOnItsInput)
{
    const QString output = scratchPath(QStringLiteral("piped.raw"));
    ASSERT_NE(BASS_Encode_Start(channel, QStringLiteral("tee \"%1\"").arg(output), BASS_UNICODE, nullptr, nullptr), 0u)
        << BASS_ErrorGetCode();
    readToEnd(channel);
    EXPECT_TRUE(BASS_Encode_Stop(channel));
    EXPECT_TRUE(vlktest::readFileBytes(output) == makeWavHeader(44100, 2, kUnknownWavDataSize) + pcm);
}

TEST_F(ProgramEncoder, ProgramThatStopsReadingShowsAsStoppedAndFails)
{
    // Closes its input after the header has gone in, then exits with success: the audio after it finds a broken
    // pipe, not a dead process. Closing at once would race the header write and fail the start instead.
    ASSERT_NE(BASS_Encode_Start(channel, QStringLiteral("sh -c \"sleep 0.1; exec 0<&-; sleep 0.2\""), 0, nullptr, nullptr), 0u);
    // Bounded by time, not by reads: on a loaded machine the shell may start after the audio is gone.
    QByteArray block(kBlockBytes, '\0');
    QElapsedTimer waited;
    waited.start();
    while (BASS_Encode_IsActive(channel) != BASS_ACTIVE_STOPPED && waited.elapsed() < 5000) {
        if (BASS_ChannelGetData(channel, block.data(), kBlockBytes) <= 0)
            QThread::msleep(10);
    }
    EXPECT_EQ(BASS_Encode_IsActive(channel), BASS_ACTIVE_STOPPED);
    EXPECT_FALSE(BASS_Encode_Stop(channel)) << "audio was lost, yet the stop reported success";
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENCODER_FAILED);
}

TEST_F(ProgramEncoder, ProgramThatExitsWithAFailureIsReportedAtStop)
{
    ASSERT_NE(BASS_Encode_Start(channel, QStringLiteral("sh -c \"cat > /dev/null; exit 3\""), 0, nullptr, nullptr), 0u);
    readToEnd(channel);
    EXPECT_FALSE(BASS_Encode_Stop(channel));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENCODER_FAILED);
}

// What a program says on failure reaches the message as plain text: progress overwritten by
// carriage returns and terminal colour codes are gone.
TEST_F(ProgramEncoder, WhatAFailedProgramSaidIsPlainText)
{
    const QString script = scratchPath(QStringLiteral("coloured-failure.sh"));
    ASSERT_TRUE(vlktest::writeFileBytes(script,
        "cat > /dev/null\n"
        "printf '\\033[1m\\rEncoder 1.0\\n\\033[0m\\r 50%%\\r\\033[33;41;1mERROR\\033[0m: Rate not supported!\\n' >&2\n"
        "printf '\\033]0;title\\007\\033(Bdone\\n' >&2\n"
        "exit 1\n"));
    ASSERT_NE(BASS_Encode_Start(channel, QStringLiteral("sh \"%1\"").arg(script), 0, nullptr, nullptr), 0u);
    readToEnd(channel);
    EXPECT_FALSE(BASS_Encode_Stop(channel));
    EXPECT_EQ(BASS_ErrorGetDetail(), QStringLiteral("Encoder 1.0\nERROR: Rate not supported!\ndone"));
}

// The encoder gets its three standard streams and nothing else of ours: a descriptor it inherited
// (a source file, a pipe a parent reads to its end) would be held open for as long as it runs.
TEST_F(ProgramEncoder, ProgramInheritsOnlyItsStandardStreams)
{
    int leaked[2];
    ASSERT_EQ(pipe(leaked), 0); // not close-on-exec, as a library's descriptor may be
    // The listing goes to standard error, which a failed stop hands back.
    ASSERT_NE(BASS_Encode_Start(channel, QStringLiteral("sh -c \"cat > /dev/null; ls /proc/self/fd >&2; exit 1\""), 0,
                                nullptr, nullptr),
              0u);
    readToEnd(channel);
    EXPECT_FALSE(BASS_Encode_Stop(channel));
    close(leaked[0]);
    close(leaked[1]);
    QStringList descriptors = BASS_ErrorGetDetail().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    descriptors.sort();
    // 0 to 2, and the folder ls itself opened to list them.
    EXPECT_EQ(descriptors, QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}))
        << descriptors.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ProgramEncoder, MissingProgramGivesNoEncoder)
{
    EXPECT_EQ(BASS_Encode_Start(channel, QStringLiteral("no-such-encoder-anywhere -q - out.mp3"), 0, nullptr, nullptr), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_CREATE);
    EXPECT_EQ(BASS_Encode_IsActive(channel), BASS_ACTIVE_STOPPED);
}

// An encoder that never exits, having started a program of its own, is ended with everything it
// started: after the bound when nobody stops it, and at once on a stop request, whether it is
// awaited after its input has ended or takes no audio at all.
TEST(ProgramOutputBound, AnEncoderThatNeverExitsIsEndedWithWhatItStarted)
{
    constexpr int kWaitForever = ProgramOutput::kDefaultExitWaitMs;
    const struct {
        const char* when;
        QByteArray work; // before it begins to wait
        bool stopped;
        qint64 audioBytes;
        int exitWaitMs;
    } cases[] = {
        {"after the bound", {}, false, 0, 300},
        {"on a stop while it is awaited", "cat > /dev/null\n", true, 0, kWaitForever},
        {"on a stop while it takes no audio", {}, true, 16 * 1024 * 1024, kWaitForever},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        vlktest::TempDir folder;
        const QString notes = folder.file(QStringLiteral("hung"));
        const QString script = folder.file(QStringLiteral("hung-encoder.sh"));
        ASSERT_TRUE(vlktest::writeFileBytes(script, c.work + vlktest::neverExitsAfterwards(notes)));
        const auto stop = std::make_shared<std::atomic<bool>>(false);
        QElapsedTimer timer;
        timer.start();
        auto output = ProgramOutput::start(QStringList{QStringLiteral("sh"), script}, 44100, 2, 2,
                                           c.stopped ? stop : nullptr);
        ASSERT_NE(output, nullptr);
        std::thread stopper;
        if (c.stopped) {
            stopper = std::thread([&notes, &stop] {
                vlktest::waitUntil([&notes] { return vlktest::linesIn(notes) == 1; });
                stop->store(true);
            });
        } else {
            // It never reads its input, so that it has surely begun to wait when its input ends.
            ASSERT_TRUE(vlktest::waitUntil([&notes] { return vlktest::linesIn(notes) == 1; }));
        }
        const QByteArray audio(c.audioBytes, '\0');
        EXPECT_EQ(output->write(audio.constData(), audio.size()), audio.isEmpty());
        EXPECT_FALSE(output->finish(c.exitWaitMs));
        EXPECT_LT(timer.elapsed(), vlktest::kPromptMs);
        if (stopper.joinable())
            stopper.join();
        EXPECT_FALSE(output->isRunning());
        EXPECT_EQ(vlktest::linesIn(notes), 1) << "it was ended before it began to wait";
        EXPECT_TRUE(vlktest::waitUntil([&notes] { return vlktest::stillRunning(notes).isEmpty(); }, vlktest::kPromptMs))
            << "still running: " << vlktest::stillRunning(notes).join(u' ').toStdString();
    }
}

// The encoders the program runs, fed through the engine as the split feeds them. Each must accept
// our header with an unknown length and give a file whose decoded length matches what it was fed,
// up to its own padding, whether it gets the whole source or is stopped part-way.
struct Encoder {
    const char* name;
    const char* program;
    const char* commandLine; // %1 is the output file
    qint64 paddingFrames;
};

class DebianEncoder : public testing::TestWithParam<Encoder> {};

qint64 encodeFrames(const Encoder& encoder, qint64 frames, const QString& output)
{
    const quint32 channel = BASS_StreamCreateFile(false, sourceFile(QStringLiteral("wav")), 0, 0, BASS_STREAM_DECODE);
    if (channel == 0)
        return -1;
    const QString command = QString::fromLatin1(encoder.commandLine).arg(output);
    const quint32 handle = BASS_Encode_Start(channel, command, BASS_UNICODE | BASS_ENCODE_AUTOFREE, nullptr, nullptr);
    EXPECT_NE(handle, 0u) << command.toStdString();
    QByteArray block(kBlockBytes, '\0');
    qint64 left = frames * 4;
    while (left > 0) {
        const qint32 got = BASS_ChannelGetData(channel, block.data(), static_cast<quint32>(std::min<qint64>(left, kBlockBytes)));
        if (got <= 0)
            break;
        EXPECT_EQ(BASS_Encode_IsActive(channel), BASS_ACTIVE_PLAYING) << "the encoder stopped taking audio";
        left -= got;
    }
    EXPECT_TRUE(BASS_Encode_Stop(channel)) << "error " << BASS_ErrorGetCode();
    BASS_StreamFree(channel);
    // Our own decoder reads the length from the file's header (STREAMINFO, the LAME frame, ...).
    const quint32 decoded = BASS_StreamCreateFile(false, output, 0, 0, BASS_STREAM_DECODE);
    if (decoded == 0)
        return -1;
    const qint64 length = BASS_ChannelGetLength(decoded, BASS_POS_BYTE) / 4;
    EXPECT_EQ(readToEnd(decoded).size() / 4, length);
    BASS_StreamFree(decoded);
    return length;
}

TEST_P(DebianEncoder, WholeSourceAndAStopPartWayGiveCompleteFiles)
{
    if (!vlktest::toolAvailable(QString::fromLatin1(GetParam().program)))
        VLK_SKIP_WITHOUT_TOOL(GetParam().program << " missing");
    const QString extension = QString::fromLatin1(GetParam().name);
    for (const qint64 frames : {kSourceFrames, qint64{10 * kRate + 333}}) {
        SCOPED_TRACE(frames);
        const QString output = scratchPath(QStringLiteral("encoded-%1.%2").arg(frames).arg(extension));
        const qint64 decoded = encodeFrames(GetParam(), frames, output);
        EXPECT_GE(decoded, frames);
        EXPECT_LE(decoded, frames + GetParam().paddingFrames);
        if (extension == u"flac" && vlktest::toolAvailable(QStringLiteral("metaflac"))) {
            // flac writes the sample count into STREAMINFO when its input ends; the stop waited for it.
            const auto info = vlktest::runTool(QStringLiteral("metaflac"), {QStringLiteral("--show-total-samples"), output});
            EXPECT_EQ(info.out.trimmed().toLongLong(), frames);
        }
    }
}

// The command lines are the shapes the encoder settings build; wavpack 5 wants "-o" before the
// output when it reads standard input, and "-i" to take a header without a length.
INSTANTIATE_TEST_SUITE_P(
    Programs, DebianEncoder,
    testing::Values(Encoder{"mp3", "lame", "lame -V 2 - \"%1\"", 0},
                    Encoder{"flac", "flac", "flac -5 -f -o \"%1\" -", 0},
                    Encoder{"ogg", "oggenc", "oggenc -q 5 -o \"%1\" -", 0},
                    Encoder{"mpc", "mpcenc", "mpcenc --overwrite --standard - \"%1\"", 2 * 1152},
                    Encoder{"wv", "wavpack", "wavpack -i -h - -o \"%1\"", 0},
                    Encoder{"m4a", "ffmpeg", "ffmpeg -v error -y -f wav -i - -c:a aac \"%1\"", 1024}),
    [](const testing::TestParamInfo<Encoder>& info) { return std::string(info.param.name); });

} // namespace
