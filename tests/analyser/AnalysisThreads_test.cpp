/*
 * Tests the analysis job TMP3AnalyzeThread and TFLACTester. Scan runs a job on the test thread
 * through vlktest::RunHere, so what the job posts runs at once, before run returns. The tests
 * check one result per file in order, the progress reports, bitrate items, stopping, verdicts that
 * do not depend on translated texts, and how FLAC tests end with real or scripted flac programs.
 * MPEG input comes from mpegtest's frame builder; FLAC input is made with ffmpeg and flac when
 * they are present.
 */
#include "AnalyserTestSupport.h"

#include "analyser/FLACTester.h"
#include "analyser/MPEGAnalyserThreadUnit.h"
#include "foundation/UserFolders.h"
#include "foundation/VLKSession.h"
#include "taglib/formats/mpeg/MPEGFrameBuilder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <atomic>
#include <thread>

using namespace analysertest;
using namespace mpegtest;

namespace {

const FrameHeader CBR128;

// 100 frames of 417 bytes each, 41,700 bytes in all, which FileSize must match.
QByteArray goodStream() { return frames(CBR128, 417, 100); }
QByteArray damagedStream()
{
    QByteArray bytes = goodStream();
    // Overwrites the four header bytes of frame 50, at offset 50 × 417 = 20,850, with "GGGG". This
    // gives exactly one sync error and a medium verdict.
    bytes.replace(50 * 417, 4, "GGGG");
    return bytes;
}

// Carries a scan on this thread: what it posts runs at once.
class Scan {
public:
    explicit Scan(const QStringList& files)
        : job(files)
    {
    }
    void run()
    {
        // The RunHere object lives only for this call and is handed to the job's Run.
        vlktest::RunHere here;
        job.Run(here);
    }
    const TAnalyzeResultList& results() { return job.ResultList(); }
    const TBitrateList& bitrates() { return job.BitrateList(); }

    TMP3AnalyzeThread job;
};

class AnalysisThreads : public testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        vlktest::writeFileBytes(dir.file(name), bytes);
        return dir.file(name);
    }
    vlktest::TempDir dir;
};

TEST_F(AnalysisThreads, OneResultPerFileInOrderAndAnUnreadableFileDoesNotEndTheScan)
{
    // A folder named like an MP3 file stands for a file that cannot be read.
    QDir(dir.path()).mkdir(QStringLiteral("x.mp3"));
    // Five inputs in order: good, damaged, the folder, a text file, and MPEG data under an .mp2
    // name. Each must get a result in this order.
    const QStringList files = { write(QStringLiteral("1.mp3"), goodStream()),
        write(QStringLiteral("2.mp3"), damagedStream()), dir.file(QStringLiteral("x.mp3")),
        write(QStringLiteral("4.txt"), "text"), write(QStringLiteral("5.mp2"), goodStream()) };
    Scan scan(files);
    QStringList progress;
    QList<int> positions;
    scan.job.SetProgressHandler([&](const TMP3AnalyzeProgress& AProgress) {
        progress.append(AProgress.ActiveFilename);
        positions.append(AProgress.Iterator);
    });
    scan.run();

    // Progress is reported once per file, unreadable ones included, with Iterator equal to the
    // file's position.
    EXPECT_EQ(progress, files);
    EXPECT_EQ(positions, (QList<int> { 0, 1, 2, 3, 4 }));
    ASSERT_EQ(scan.results().size(), 5u);
    const TMPEGNode& good = scan.results()[0]->Item;
    EXPECT_EQ(good.Quality, qrGood);
    EXPECT_FALSE(good.Report.isEmpty());
    EXPECT_FALSE(good.BadLastFrame);
    EXPECT_EQ(good.Bitrate, 128u);
    EXPECT_EQ(good.FileSize, 100u * 417);
    EXPECT_EQ(scan.results()[1]->Item.Quality, qrMedium);
    EXPECT_EQ(scan.results()[1]->Item.SyncErrors, 1u);

    const TMPEGNode& folder = scan.results()[2]->Item;
    EXPECT_EQ(folder.Quality, qrNotScanned);
    EXPECT_EQ(folder.BRCIndex, -1);
    EXPECT_TRUE(folder.ScanError.contains(QLatin1String("x.mp3"))) << folder.ScanError.toStdString();

    EXPECT_EQ(scan.results()[3]->Item.Quality, qrNotScanned) << "neither MPEG nor FLAC";
    EXPECT_EQ(scan.results()[4]->Item.Quality, qrGood);
    // Bitrate items exist for the checked MPEG files only; each result points to its own.
    ASSERT_EQ(scan.bitrates().size(), 3u);
    // Bitrate indices count only checked MPEG files, so the fifth file gets index 2, not 4.
    EXPECT_EQ(scan.results()[0]->Item.BRCIndex, 0);
    EXPECT_EQ(scan.results()[1]->Item.BRCIndex, 1);
    EXPECT_EQ(scan.results()[4]->Item.BRCIndex, 2);
}

// A stop keeps the results of the files before it; the file under way then gets none.
TEST_F(AnalysisThreads, AStopEndsTheScanWithTheFilesBeforeIt)
{
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files.append(write(QStringLiteral("%1.mp3").arg(i), goodStream()));
    Scan scan(files);
    scan.job.SetProgressHandler([&](const TMP3AnalyzeProgress& AProgress) {
        // The stop comes from the progress report of the third file, which therefore gets no
        // result; only files 0 and 1 do.
        if (AProgress.Iterator == 2)
            scan.job.Stop();
    });
    scan.run();
    EXPECT_EQ(scan.results().size(), 2u);
}

TEST_F(AnalysisThreads, BitrateChangesWithoutHeaderMakeAGoodFileMedium)
{
    QByteArray bytes;
    for (int i = 0; i < 20; ++i)
        bytes += frames(CBR128, 417, 9) + frame(FrameHeader { .bitrateId = 10 }, 522);
    TMP3AnalyzeThread worker({});
    const auto item = worker.AnalyseFile(write(QStringLiteral("vbr.mp3"), bytes));
    EXPECT_TRUE(item->Item.IsVBRButNotDetected);
    EXPECT_FALSE(item->Item.CBRButVBR) << "two bitrates are not more than three";
    EXPECT_EQ(item->Item.Quality, qrMedium);
}

// Verdicts follow the score, not the wording a language gives them.
TEST_F(AnalysisThreads, VerdictsDoNotDependOnTheTranslatedTexts)
{
    UserFolders folders;
    QFile native(folders.nativeFile());
    ASSERT_TRUE(native.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(native.readAll());
    native.close();
    // Each of the four verdict words in the native translation file becomes "Same". The file is
    // rewritten before ApplicationLifetime is created.
    for (const char* word : { ">Good<", ">Medium<", ">Poor<", ">Bad<" })
        text.replace(QLatin1String(word), QStringLiteral(">Same<"));
    vlktest::writeFileBytes(folders.nativeFile(), text.toUtf8());
    ApplicationLifetime lifetime;

    TMP3AnalyzeThread worker({});
    EXPECT_EQ(worker.AnalyseFile(write(QStringLiteral("good.mp3"), goodStream()))->Item.Quality, qrGood);
    EXPECT_EQ(worker.AnalyseFile(write(QStringLiteral("bad.mp3"), damagedStream()))->Item.Quality, qrMedium);
    // The translated text did come through, yet the verdicts above still came out as good and
    // medium.
    EXPECT_EQ(TMPEGCheckerObject::QualityText(qrMedium), QStringLiteral("Same"));
}

class FLACTest : public AnalysisThreads {
protected:
    void SetUp() override
    {
        // Without both programs the files are not made. The test's VLK_NEED_TOOLS then skips or
        // fails it.
        if (!vlktest::missingTools({ QStringLiteral("flac"), QStringLiteral("ffmpeg") }).isEmpty())
            return;
        const QString wav = dir.file(QStringLiteral("tone.wav"));
        vlktest::runTool(QStringLiteral("ffmpeg"), { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=3"), wav });
        vlktest::runTool(QStringLiteral("flac"),
            { QStringLiteral("-s"), QStringLiteral("-f"), wav, QStringLiteral("-o"), dir.file(QStringLiteral("tone.flac")) });
        QByteArray bytes = vlktest::readFileBytes(dir.file(QStringLiteral("tone.flac")));
        if (bytes.isEmpty())
            return;
        // XOR with 0xFF inverts every bit of the middle byte of a 3 s 440 Hz tone, which flac must
        // report as a decoding error.
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0xFF);
        write(QStringLiteral("flipped.flac"), bytes);
    }
};

TEST_F(FLACTest, GoodAndDamagedFiles)
{
    VLK_NEED_TOOLS(QStringLiteral("flac"), QStringLiteral("ffmpeg"));
    Scan scan({ dir.file(QStringLiteral("tone.flac")), dir.file(QStringLiteral("flipped.flac")) });
    scan.run();
    ASSERT_EQ(scan.results().size(), 2u);
    const TMPEGNode& good = scan.results()[0]->Item;
    EXPECT_EQ(good.Quality, qrGood);
    EXPECT_FALSE(good.HasFLACError);
    EXPECT_TRUE(good.FLACError.isEmpty());

    const TMPEGNode& bad = scan.results()[1]->Item;
    EXPECT_EQ(bad.Quality, qrBad);
    EXPECT_TRUE(bad.HasFLACError);
    EXPECT_TRUE(bad.FLACError.startsWith(QLatin1String("ERROR while decoding data"))) << bad.FLACError.toStdString();
    EXPECT_TRUE(bad.FLACError.contains(QLatin1String("FLAC__STREAM_DECODER_ERROR_STATUS_"))) << bad.FLACError.toStdString();
    EXPECT_EQ(bad.FLACState, QStringLiteral("FLAC__STREAM_DECODER_ABORTED"));
    // A FLAC file adds no bitrate item.
    EXPECT_TRUE(scan.bitrates().empty());
}

// The session's tool is used; an end without any text still gives a failed test with placeholders.
TEST_F(AnalysisThreads, FLACTestThatEndsWithoutTextsShowsUndefined)
{
    UserFolders folders;
    ApplicationLifetime lifetime;
    struct Case {
        const char* script;
        const char* name;
    };
    // One script exits with 1 without any output; the other kills itself with SIGKILL. Both must
    // give a bad verdict with the "<Undefined>" state and a non-empty error.
    const Case cases[] = { { "#!/bin/sh\nexit 1\n", "exits-with-1" }, { "#!/bin/sh\nkill -9 $$\n", "killed" } };
    for (const Case& c : cases) {
        const QString tool = write(QString::fromLatin1(c.name), c.script);
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::ExeOwner);
        VLKGlobal->Session()->SetFLACPath(tool);
        TMP3AnalyzeThread worker({});
        // The input is only the four bytes "fLaC"; the verdict comes from the scripted program.
        const auto item = worker.AnalyseFile(write(QStringLiteral("a.flac"), "fLaC"));
        EXPECT_EQ(item->Item.Quality, qrBad) << c.name;
        EXPECT_TRUE(item->Item.HasFLACError) << c.name;
        EXPECT_EQ(item->Item.FLACState, QStringLiteral("<Undefined>")) << c.name;
        EXPECT_FALSE(item->Item.FLACError.isEmpty()) << c.name;
    }
}

TEST(FLACTester, ReadsReasonAndStateFromFlacOutput)
{
    const QByteArray output = "bad.flac: *** Got error code 2:FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH\n"
                              "*** Got error code 0:FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC\n\n"
                              "bad.flac: ERROR while decoding data\n"
                              "          state = FLAC__STREAM_DECODER_ABORTED\n";
    QString error;
    QString state;
    // flac names the file without its folder.
    TFLACTester::ParseOutput(output, QStringLiteral("/music/bad.flac"), error, state);
    EXPECT_EQ(error, QStringLiteral("ERROR while decoding data: FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH"));
    EXPECT_EQ(state, QStringLiteral("FLAC__STREAM_DECODER_ABORTED"));

    // A file named ERROR.flac checks that the "ERROR.flac: " name prefix is not taken for the
    // error text. The state comes from the "init status =" line.
    TFLACTester::ParseOutput("ERROR.flac: ERROR initializing decoder\n"
                             "               init status = FLAC__STREAM_DECODER_INIT_STATUS_ERROR_OPENING_FILE\n",
        QStringLiteral("ERROR.flac"), error, state);
    EXPECT_EQ(error, QStringLiteral("ERROR initializing decoder"));
    EXPECT_EQ(state, QStringLiteral("FLAC__STREAM_DECODER_INIT_STATUS_ERROR_OPENING_FILE"));
}

// A stop ends a test that would run long (a large file): flac is asked to end, and one that
// ignores it is killed after the grace; the test is then a failed one.
TEST(FLACTester, AStopEndsARunningTestWithinTheGrace)
{
    // One script ends on SIGTERM, because exec makes sleep the process that receives it. The other
    // ignores TERM in a loop and must be killed once the grace runs out.
    const struct {
        const char* name;
        QByteArray script;
    } cases[] = {
        { "ends on SIGTERM", "exec sleep " + QByteArray::number(vlktest::kNeverAnswersSeconds) + "\n" },
        { "ignores SIGTERM", "trap '' TERM\nwhile :; do sleep 0.05; done\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vlktest::TempDir bin;
        const QString tool = bin.file(QStringLiteral("flac"));
        ASSERT_TRUE(vlktest::writeFileBytes(tool, "#!/bin/sh\n" + c.script));
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::ExeOwner);
        std::atomic<bool> stop = false;
        QElapsedTimer clock;
        // The clock starts when stop is set, 200 ms in, so took measures only the time from the
        // stop to TestFile returning.
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            clock.start();
            stop = true;
        });
        TFLACTester tester;
        EXPECT_FALSE(tester.TestFile(tool, bin.file(QStringLiteral("x.flac")), &stop));
        const qint64 took = clock.elapsed();
        stopper.join();
        // The bound is the grace plus a margin for a prompt return, so a program that ignores
        // SIGTERM must still be killed within it.
        EXPECT_LT(took, TFLACTester::kStopGraceMs + vlktest::kPromptMs);
        EXPECT_FALSE(tester.ErrorMessage().isEmpty());
    }
}

TEST(FLACTester, AToolThatCannotStartIsAFailedTestWithAReason)
{
    TFLACTester tester;
    // A path that cannot start is a failed test, not an exception, and ErrorMessage must give a
    // reason.
    EXPECT_FALSE(tester.TestFile(QStringLiteral("/nonexistent/flac"), QStringLiteral("x.flac")));
    EXPECT_FALSE(tester.ErrorMessage().isEmpty());
}

} // namespace
