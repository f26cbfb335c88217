#include "AudioTestFiles.h"
#include "SplitTestSupport.h"

#include "platform/audio/AudioEngine.h"
#include "platform/audio/EncoderOutput.h"
#include "support/SmallDisc.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

using namespace splittest;

namespace {

// Failed tracks get their own error; the others are made and complete.
TEST(SplitFailures, EachFailedTrackIsReportedAndTheRunGoesOn)
{
    VLK_REQUIRE_PROGRAMS(QStringLiteral("flac"), QStringLiteral("lame"));
    struct Case {
        const char* name;
        TEncoderMode mode;
        void (*setUp)(TEncodeParams&);
        const char* error; // what every failed track's error holds
    };
    const Case cases[] = {
        {"missing program by path", emToFLAC,
         [](TEncodeParams& p) { p.FLACEncodeParams.FLACLocation = QStringLiteral("/nonexistent/flac"); },
         "Could not start encoder: /nonexistent/flac not found"},
        {"missing program on PATH", emToMP3,
         [](TEncodeParams& p) { p.MP3EncodeParams.LameLocation = QStringLiteral("no-such-lame"); },
         "Could not start encoder: no-such-lame not found"},
        // The program says why, and that reaches the track's error.
        {"a bad custom option", emToFLAC,
         [](TEncodeParams& p) { p.FLACEncodeParams.CustomString = QStringLiteral("--no-such-option"); },
         "flac: unrecognized option"},
        {"a program that exits at once, successfully", emToMP3,
         [](TEncodeParams& p) { p.MP3EncodeParams.LameLocation = QStringLiteral("/bin/true"); }, "encoder"},
    };
    const QString source = audiotest::sourceFile(QStringLiteral("flac"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEncodeParams params = paramsFor(c.mode);
        c.setUp(params);
        vlktest::TempDir folder;
        const SplitResult result = runSplit(source, {{0, 2}, {2, 30}}, params, folder.path());
        EXPECT_TRUE(result.completed.isEmpty());
        ASSERT_EQ(result.errors.size(), 2) << result.errors.join(u'\n').toStdString();
        for (int i = 0; i < 2; ++i) {
            const QString name = QStringLiteral("final-%1%2: ").arg(i).arg(TEncodingHelpers::GetFileExtByType(c.mode));
            EXPECT_TRUE(result.errors[i].startsWith(name)) << result.errors[i].toStdString();
            EXPECT_TRUE(result.errors[i].contains(QString::fromUtf8(c.error))) << result.errors[i].toStdString();
        }
        EXPECT_EQ(result.doneCalls, 1);
    }
}

TEST(SplitFailures, BadSources)
{
    vlktest::TempDir folder;
    // Gone before its copy.
    const QString gone = folder.file(QStringLiteral("gone.flac"));
    SplitResult result = runSplit(gone, {{0, 1}}, paramsFor(emToWAVE), folder.file(QStringLiteral("a")));
    ASSERT_EQ(result.errors.size(), 1);
    EXPECT_TRUE(result.errors[0].startsWith(QStringLiteral("gone.flac: Could not copy the source ") + gone + QStringLiteral(": ")))
        << result.errors[0].toStdString();

    // Not audio.
    const QString text = folder.file(QStringLiteral("notes.flac"));
    ASSERT_TRUE(vlktest::writeFileBytes(text, QByteArray("these are not the samples you are looking for\n").repeated(100)));
    result = runSplit(text, {{0, 1}}, paramsFor(emToWAVE), folder.file(QStringLiteral("n")));
    EXPECT_EQ(result.errors, QStringList{QStringLiteral("notes.flac: Unable to create source stream: The file's format is not recognised/supported.")});

    // No audio at all.
    const QString empty = folder.file(QStringLiteral("empty.wav"));
    ASSERT_TRUE(vlktest::writeFileBytes(empty, makeWavHeader(44100, 2, 0)));
    result = runSplit(empty, {{0, 1}}, paramsFor(emToWAVE), folder.file(QStringLiteral("b")));
    EXPECT_EQ(result.errors, QStringList{QStringLiteral("empty.wav: The source holds no audio")});

    // Cut short near 50 s while its header still promises 120 s: the tracks before the cut are
    // complete, the one the audio ends inside says where, the one after it that it is gone.
    const QString truncated = folder.file(QStringLiteral("truncated.flac"));
    const QByteArray whole = vlktest::readFileBytes(audiotest::sourceFile(QStringLiteral("flac")));
    ASSERT_TRUE(vlktest::writeFileBytes(truncated, whole.left(whole.size() * 5 / 12)));
    const quint32 opened = BASS_StreamCreateFile(false, truncated, 0, 0, BASS_STREAM_DECODE);
    const qint64 endMs
        = qRound64(BASS_ChannelBytes2Seconds(opened, BASS_ChannelGetLength(opened, BASS_POS_BYTE)) * 1000);
    BASS_StreamFree(opened);
    ASSERT_GT(endMs, 40000);
    ASSERT_LT(endMs, 60000);
    result = runSplit(truncated, {{0, 20}, {20, 40}, {40, 60}, {60, 80}}, paramsFor(emToWAVE), folder.file(QStringLiteral("c")));
    EXPECT_EQ(result.completed.size(), 2);
    EXPECT_EQ(result.errors,
        QStringList({ QStringLiteral("final-2.wav: The source ends inside the track, at 00:%1.%2")
                          .arg(endMs / 1000, 2, 10, QLatin1Char('0'))
                          .arg(endMs % 1000, 3, 10, QLatin1Char('0')),
            QStringLiteral("final-3.wav: The source ended before the track") }));
    EXPECT_TRUE(audiotest::indexedPcm(20 * 44100, 20 * 44100) == decodeRaw(result.tracks[1]));
}

// An MP4 whose sample table lists audio the file lacks opens as long as the table says: the cut
// shows only while it is read. The track the audio ends inside is not made and says where the
// audio ended; the track after it is gone.
TEST(SplitFailures, ACutMetWhileReadingSaysWhereTheAudioEnded)
{
    VLK_REQUIRE_PROGRAMS(QStringLiteral("ffmpeg"));
    vlktest::TempDir folder;
    const QString whole = folder.file(QStringLiteral("whole.m4a"));
    ASSERT_EQ(vlktest::runTool(QStringLiteral("ffmpeg"),
                  { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
                      audiotest::sourceFile(QStringLiteral("wav")), QStringLiteral("-c:a"), QStringLiteral("alac"),
                      QStringLiteral("-movflags"), QStringLiteral("+faststart"), whole })
                  .exitCode,
        0);
    const QString cut = folder.file(QStringLiteral("cut.m4a"));
    const QByteArray bytes = vlktest::readFileBytes(whole);
    ASSERT_TRUE(vlktest::writeFileBytes(cut, bytes.left(bytes.size() / 2)));
    const quint32 opened = BASS_StreamCreateFile(false, cut, 0, 0, BASS_STREAM_DECODE);
    ASSERT_NE(opened, 0u);
    ASSERT_EQ(BASS_ChannelGetDamage(opened), QString()) << "the cut must show only while reading";
    const qint64 endMs = qRound64(audiotest::readToEnd(opened).size() / 4 * 1000.0 / audiotest::kRate);
    BASS_StreamFree(opened);
    ASSERT_GT(endMs, 40000);
    ASSERT_LT(endMs, 80000);

    const SplitResult result = runSplit(
        cut, { { 0, 20 }, { 20, 40 }, { 40, 80 }, { 80, 100 } }, paramsFor(emToWAVE), folder.file(QStringLiteral("t")));
    EXPECT_EQ(result.completed.size(), 2);
    EXPECT_EQ(result.errors,
        QStringList({ QStringLiteral("final-2.wav: The source ends inside the track, at %1:%2.%3")
                          .arg(endMs / 60000, 2, 10, QLatin1Char('0'))
                          .arg(endMs / 1000 % 60, 2, 10, QLatin1Char('0'))
                          .arg(endMs % 1000, 3, 10, QLatin1Char('0')),
            QStringLiteral("final-3.wav: The source ended before the track") }));
}

// An encoder that exits as if it had finished while its file lacks the end (as on a disc that filled
// unseen) makes no track, whichever format, and says how much the file holds. Each real encoder
// runs behind a script that cuts its output to a share of its bytes and exits 0.
TEST(SplitFailures, AnEncodersCutShortOutputIsNoTrack)
{
    VLK_REQUIRE_PROGRAMS(QStringLiteral("oggenc"), QStringLiteral("mpcenc"), QStringLiteral("ffmpeg"),
        QStringLiteral("lame"), QStringLiteral("flac"), QStringLiteral("wavpack"));
    struct Case {
        TEncoderMode mode;
        const char* tool;
        void (*use)(TEncodeParams&, const QString&);
    };
    const Case cases[] = {
        {emToOgg, "oggenc", [](TEncodeParams& p, const QString& s) { p.OggEncodeParams.OggLocation = s; }},
        {emToMPC, "mpcenc", [](TEncodeParams& p, const QString& s) { p.MPCEncodeParams.MPCEncLocation = s; }},
        {emToM4A, "ffmpeg", [](TEncodeParams& p, const QString& s) { p.M4AEncodeParams.FAACLocation = s; }},
        {emToMP3, "lame", [](TEncodeParams& p, const QString& s) { p.MP3EncodeParams.LameLocation = s; }},
        // Their headers keep the whole track's sample count: only a decode finds the end missing.
        {emToFLAC, "flac", [](TEncodeParams& p, const QString& s) { p.FLACEncodeParams.FLACLocation = s; }},
        {emToWAVPack, "wavpack", [](TEncodeParams& p, const QString& s) { p.WAVPackEncodeParams.WAVPackLocation = s; }},
    };
    const QString source = audiotest::sourceFile(QStringLiteral("flac"));
    for (const Case& c : cases) {
        for (const int percent : {60, 95}) {
            SCOPED_TRACE(QStringLiteral("%1 cut to %2 %").arg(QString::fromLatin1(c.tool)).arg(percent).toStdString());
            vlktest::TempDir folder;
            const QString script = folder.file(QStringLiteral("cutting-encoder"));
            ASSERT_TRUE(vlktest::writeFileBytes(script,
                QStringLiteral("#!/bin/sh\n\"%1\" \"$@\" || exit $?\n"
                               "for a; do case \"$a\" in */track-*) "
                               "truncate -s $(( $(stat -c %s \"$a\") * %2 / 100 )) \"$a\";; esac; done\nexit 0\n")
                    .arg(QStandardPaths::findExecutable(QString::fromLatin1(c.tool)))
                    .arg(percent)
                    .toUtf8()));
            QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            TEncodeParams params = paramsFor(c.mode);
            c.use(params, script);
            const SplitResult result = runSplit(source, {{0, 10}}, params, folder.path());
            EXPECT_TRUE(result.completed.isEmpty());
            if (result.errors.size() != 1) {
                ADD_FAILURE() << "errors: " << result.errors.join(u'\n').toStdString();
                continue;
            }
            const QString name = QStringLiteral("final-0%1: ").arg(TEncodingHelpers::GetFileExtByType(c.mode));
            EXPECT_TRUE(result.errors[0].startsWith(name)) << result.errors[0].toStdString();
            const QRegularExpression said(QStringLiteral("(The encoded track is cut short: it holds [0-9.]+ of 10.00 s"
                                                         "|The encoded track cannot be decoded)$"));
            EXPECT_TRUE(said.match(result.errors[0]).hasMatch()) << result.errors[0].toStdString();
        }
    }
}

// A track whose length reads right is still no track when the folder it was written into has no
// room left after its encoder: some write may have failed unseen. The encoder here fills the disc
// once its file is complete, and exits 0.
TEST(SplitFailures, ATrackWrittenOntoADiscThatFilledIsNoTrack)
{
    VLK_REQUIRE_PROGRAMS(QStringLiteral("flac"));
    vlktest::SmallDisc disc(2 * 1024 * 1024);
    VLK_REQUIRE_SMALL_DISC(disc);
    vlktest::TempDir tools;
    const QString script = tools.file(QStringLiteral("filling-encoder"));
    ASSERT_TRUE(vlktest::writeFileBytes(script,
        QStringLiteral("#!/bin/sh\n\"%1\" \"$@\" || exit $?\ncat /dev/zero > \"%2/ballast\" 2>/dev/null\nexit 0\n")
            .arg(QStandardPaths::findExecutable(QStringLiteral("flac")), disc.path())
            .toUtf8()));
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TEncodeParams params = paramsFor(emToFLAC);
    params.FLACEncodeParams.FLACLocation = script;
    const SplitResult result
        = runSplit(audiotest::sourceFile(QStringLiteral("flac")), {{0, 1}}, params, disc.file(QStringLiteral("job")));
    EXPECT_TRUE(result.completed.isEmpty());
    EXPECT_EQ(result.errors,
        QStringList { QStringLiteral("final-0.flac: The temporary folder \"%1\" is full: No space left on device")
                          .arg(disc.file(QStringLiteral("job"))) });
    EXPECT_FALSE(QFileInfo::exists(result.tracks[0])) << "the doubtful file gives its room back";
}

// A file system that counts no blocks (a tmpfs without a size limit) tells no free room either: it
// is never taken as full.
TEST(SplitFailures, ATemporaryFolderWithoutASizeLimitIsNeverFull)
{
    VLK_REQUIRE_PROGRAMS(QStringLiteral("flac"));
    vlktest::SmallDisc unlimited(0);
    VLK_REQUIRE_SMALL_DISC(unlimited);
    const SplitResult result = runSplit(audiotest::sourceFile(QStringLiteral("flac")), {{0, 1}},
        paramsFor(emToFLAC), unlimited.file(QStringLiteral("job")));
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(u'\n').toStdString();
    EXPECT_EQ(result.completed.size(), 1);
}

// Blanks and double quotes are ordinary characters of a Linux folder name; the encoder must write
// its track there, not into a path whose quotes were taken as grouping.
TEST(SplitFailures, QuotesAndBlanksInTheFolderReachTheEncoder)
{
    VLK_REQUIRE_PROGRAMS(QStringLiteral("flac"), QStringLiteral("lame"));
    const QString source = audiotest::sourceFile(QStringLiteral("flac"));
    for (TEncoderMode mode : {emToFLAC, emToMP3}) {
        SCOPED_TRACE(mode);
        vlktest::TempDir root;
        const QString folder = root.file(QStringLiteral("say \"hi\" now"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const SplitResult result = runSplit(source, {{0, 2}}, paramsFor(mode), folder);
        EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(u'\n').toStdString();
        ASSERT_EQ(result.completed.size(), 1);
        EXPECT_GT(QFileInfo(result.tracks[0]).size(), 0);
        EXPECT_TRUE(result.tracks[0].startsWith(folder));
    }
}

// A full disc is played by a file size limit in a child process: writes beyond it fail, as on a
// full disc. The tracks that fit are complete, those that do not failed, and the run ends.
TEST(SplitFailuresDeathTest, AFullDiscFailsTheTracksThatDoNotFit)
{
    VLK_REQUIRE_PROGRAMS(QStringLiteral("lame"), QStringLiteral("ffmpeg"));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString source = audiotest::sourceFile(QStringLiteral("flac"));
    ASSERT_LT(QFileInfo(source).size(), 700000);
    auto run = [&source] {
        rlimit limit{700000, 700000};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_IGN);
        struct Case {
            TEncoderMode mode;
            std::vector<Cut> cuts;
        };
        const Case cases[] = {{emToWAVE, {{0, 3}, {3, 10}, {10, 12}}}, {emToMP3, {{0, 5}, {5, 60}, {60, 65}}}};
        bool ok = true;
        for (const Case& c : cases) {
            vlktest::TempDir folder;
            const SplitResult result = runSplit(source, c.cuts, paramsFor(c.mode), folder.path());
            const QStringList expected = {result.tracks[0], result.tracks[2]};
            if (result.completed != expected || result.errors.size() != 1 ||
                !result.errors[0].startsWith(QStringLiteral("final-1"))) {
                fprintf(stderr, "completed: %s\nerrors: %s\n", qPrintable(result.completed.join(u' ')),
                        qPrintable(result.errors.join(u'\n')));
                ok = false;
            }
        }
        fflush(stderr);
        _exit(ok ? 0 : 1);
    };
    const vlktest::ChildTempFolder childTemp;
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

} // namespace
