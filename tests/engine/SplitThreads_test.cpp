#include "AudioTestFiles.h"
#include "SplitTestSupport.h"

#include "platform/audio/AudioEngine.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace splittest;

namespace {

std::vector<Cut> twelveTracks()
{
    std::vector<Cut> cuts;
    for (int i = 0; i < 12; ++i)
        cuts.push_back({i * 10.0, (i + 1) * 10.0});
    return cuts;
}

// The processes this one has started and not yet reaped.
int childProcesses()
{
    int count = 0;
    const QString self = QString::number(getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The parent is the second field after the parenthesised command.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1] == self.toLatin1())
            ++count;
    }
    return count;
}

TEST(SplitThreads, ProgressReachesTheEndAndCountsTheTracks)
{
    BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, 50);
    vlktest::TempDir folder;
    const SplitResult result = runSplit(audiotest::sourceFile(QStringLiteral("flac")), twelveTracks(),
                                        paramsFor(emToWAVE), folder.path());
    ASSERT_EQ(result.completed.size(), 12);
    ASSERT_FALSE(result.percents.empty());
    EXPECT_EQ(result.percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(result.percents.begin(), result.percents.end()));
    EXPECT_EQ(result.activeFiles, std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(result.doneCalls, 1);
    EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_UPDATEPERIOD), 50u); // the player is not left silent
}

// Pause holds the run still; after Unpause it ends with the very files an unpaused run makes.
TEST(SplitThreads, PauseFreezesTheRunAndUnpauseEndsItAsIfNeverPaused)
{
    VLK_REQUIRE_PROGRAMS(QStringLiteral("flac"));
    const QString source = audiotest::sourceFile(QStringLiteral("flac"));
    vlktest::TempDir folder;
    const SplitResult plain = runSplit(source, twelveTracks(), paramsFor(emToFLAC), folder.file(QStringLiteral("plain")));
    ASSERT_EQ(plain.completed.size(), 12);

    const auto running = startSplit(source, twelveTracks(), paramsFor(emToFLAC), folder.file(QStringLiteral("paused")));
    TEncodeWaitThread& run = *running->run;
    ASSERT_TRUE(vlktest::waitUntil([&run] { return run.ActiveSplitFile() >= 3 || run.Finished(); }));
    run.PauseThread();
    // The block under way ends first; on a busy machine its decoding and its write into the
    // encoder's pipe may take far longer than a moment, so wait until the progress settles.
    TEncodeProgress before = run.Progress();
    for (int settled = 0, waited = 0; settled < 4 && waited < 100; ++waited) {
        QThread::msleep(50);
        const TEncodeProgress now = run.Progress();
        settled = now.Percent == before.Percent && now.CurrentPosition == before.CurrentPosition ? settled + 1 : 0;
        before = now;
    }
    // The encoder still works through the audio already in its pipe: wait until its output settles.
    const QString active = running->tracks[static_cast<size_t>(before.ActiveSplitFile)];
    qint64 sizeBefore = QFileInfo(active).size();
    for (int settled = 0, waited = 0; settled < 4 && waited < 100; ++waited) {
        QThread::msleep(50);
        const qint64 now = QFileInfo(active).size();
        settled = now == sizeBefore ? settled + 1 : 0;
        sizeBefore = now;
    }
    QThread::msleep(300);
    const TEncodeProgress after = run.Progress();
    EXPECT_FALSE(run.Finished());
    EXPECT_EQ(after.Percent, before.Percent);
    EXPECT_EQ(after.ActiveSplitFile, before.ActiveSplitFile);
    EXPECT_EQ(after.CurrentPosition, before.CurrentPosition);
    EXPECT_EQ(QFileInfo(active).size(), sizeBefore);
    run.UnpauseThread();
    run.WaitFor();
    ASSERT_EQ(run.CompletedTracks().size(), 12u);
    for (size_t i = 0; i < 12; ++i)
        EXPECT_TRUE(vlktest::readFileBytes(running->finals[i]) == vlktest::readFileBytes(plain.tracks[i])) << i;
}

// A stop during track 5 of 12 ends the run within seconds, leaves no encoder running, skips the
// finishing steps and restores the update period; every request after the end does nothing.
TEST(SplitThreads, TerminateEndsTheRunAndLateRequestsAreHarmless)
{
    VLK_REQUIRE_PROGRAMS(QStringLiteral("lame"));
    BASS_SetConfig(BASS_CONFIG_UPDATEPERIOD, 40);
    vlktest::TempDir folder;
    const int childrenBefore = childProcesses();
    auto running = startSplit(audiotest::sourceFile(QStringLiteral("wav")), twelveTracks(), paramsFor(emToMP3),
                              folder.path());
    TEncodeWaitThread& run = *running->run;
    ASSERT_TRUE(vlktest::waitUntil([&run] { return run.ActiveSplitFile() >= 4 || run.Finished(); }));
    ASSERT_FALSE(run.Finished());
    EXPECT_EQ(run.ActiveSplitFile(), 4);
    QElapsedTimer timer;
    timer.start();
    run.TerminateThread();
    run.TerminateThread(); // a second request does nothing
    ASSERT_TRUE(vlktest::waitUntil([&run] { return run.Finished(); }));
    EXPECT_LT(timer.elapsed(), vlktest::kPromptMs);
    run.WaitFor();
    EXPECT_EQ(childProcesses(), childrenBefore);
    EXPECT_LE(run.CompletedTracks().size(), 4u);
    EXPECT_FALSE(run.Log().join(u'\n').contains(QStringLiteral("Split done")));
    EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_UPDATEPERIOD), 40u);
    EXPECT_EQ(running->listener.doneCalls.load(), 1);

    run.PauseThread();
    run.UnpauseThread();
    run.TerminateThread();
    run.PauseThread();
    EXPECT_TRUE(run.Finished());
    running.reset(); // the wait thread goes with the worker it shares
}

// An encoder that never exits once it has written its track, having started a program of its
// own: a stop while the run waits for it ends the run at once and ends the encoder with what it
// started.
TEST(SplitThreads, TerminateWhileAnEncoderHangsEndsItAndTheRunAtOnce)
{
    VLK_REQUIRE_PROGRAMS(QStringLiteral("lame"));
    vlktest::TempDir folder;
    const QString notes = folder.file(QStringLiteral("hung"));
    const QByteArray lame = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("lame")));
    const vlktest::StandInProgram hung(QStringLiteral("lame"), "'" + lame + "' \"$@\"\n" + vlktest::neverExitsAfterwards(notes));
    ASSERT_TRUE(hung.installed());
    auto running = startSplit(audiotest::sourceFile(QStringLiteral("wav")), twelveTracks(), paramsFor(emToMP3),
                              folder.file(QStringLiteral("out")));
    TEncodeWaitThread& run = *running->run;
    ASSERT_TRUE(vlktest::waitUntil([&notes] { return vlktest::linesIn(notes) == 1; }));
    QElapsedTimer timer;
    timer.start();
    run.TerminateThread();
    EXPECT_TRUE(vlktest::waitUntil([&run] { return run.Finished(); }));
    EXPECT_LT(timer.elapsed(), vlktest::kPromptMs);
    EXPECT_TRUE(vlktest::waitUntil([&notes] { return vlktest::stillRunning(notes).isEmpty(); }, vlktest::kPromptMs))
        << "still running: " << vlktest::stillRunning(notes).join(u' ').toStdString();
    EXPECT_EQ(vlktest::linesIn(notes), 1) << "a second track was begun";
    EXPECT_TRUE(run.CompletedTracks().empty());
}

// The run decodes its own copy: the source deleted while it runs changes nothing.
TEST(SplitThreads, ASourceDeletedDuringTheRunHasNoEffect)
{
    vlktest::TempDir folder;
    const QString source = folder.file(QStringLiteral("source.flac"));
    ASSERT_TRUE(QFile::copy(audiotest::sourceFile(QStringLiteral("flac")), source));
    const auto running = startSplit(source, twelveTracks(), paramsFor(emToWAVE), folder.file(QStringLiteral("out")));
    TEncodeWaitThread& run = *running->run;
    ASSERT_TRUE(vlktest::waitUntil([&run] { return run.ActiveSplitFile() >= 1 || run.Finished(); }));
    ASSERT_TRUE(QFile::remove(source));
    run.WaitFor();
    EXPECT_EQ(run.CompletedTracks().size(), 12u);
    EXPECT_TRUE(run.ErrorList().isEmpty());
    EXPECT_TRUE(decodeRaw(running->finals[11]) == audiotest::indexedPcm(110 * 44100, 10 * 44100));
}

// Letting go of a paused run stops it instead of waiting for an unpause that never comes.
TEST(SplitThreads, APausedRunGoesWithItsOwner)
{
    vlktest::TempDir folder;
    auto running = startSplit(audiotest::sourceFile(QStringLiteral("flac")), twelveTracks(), paramsFor(emToWAVE),
                              folder.path());
    ASSERT_TRUE(vlktest::waitUntil([&running] { return running->run->ActiveSplitFile() >= 1 || running->run->Finished(); }));
    running->run->PauseThread();
    QElapsedTimer timer;
    timer.start();
    running->run.reset();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(running->listener.doneCalls.load(), 1);
}

TEST(SplitThreads, RequestsBeforeAnyAudioAndWithoutAListener)
{
    TToolFileList files;
    files.AddFile(audiotest::sourceFile(QStringLiteral("flac")), -1, false);
    TSplitCUEItemList items;
    items.push_back(std::make_unique<TSplitCUEItem>());
    items.back()->EndOfs = 1;
    vlktest::TempDir folder;
    items.back()->TempFilename = folder.file(QStringLiteral("one.wav"));
    TEncodeParams params = paramsFor(emToWAVE);
    params.FileList = &files;
    params.SplitList = &items;
    TEncodeWaitThread run(params, nullptr);
    run.PauseThread(); // the run waits before its first file
    run.Start();
    QThread::msleep(100);
    EXPECT_FALSE(run.Finished());
    EXPECT_FALSE(QFile::exists(items.back()->TempFilename));
    run.UnpauseThread();
    run.WaitFor();
    EXPECT_TRUE(run.Finished());
    EXPECT_EQ(run.CompletedTracks().size(), 1u);
    EXPECT_EQ(run.DestList().size(), 1); // one entry for the source, not one per track
}

} // namespace
