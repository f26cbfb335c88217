/*
 * Checks that TEncodeRunRelay, built with a receiver object and two callbacks, delivers a
 * TEncodeWaitThread's progress and its end on the receiver's thread. The test splits one FLAC
 * source into three items and starts the run. It spins a local event loop until the done callback
 * quits it, then joins the run and checks the counts, the last percent and the completed tracks.
 */
#include "AudioTestFiles.h"
#include "SplitTestSupport.h"

#include "engine/EncodeRunRelay.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

using namespace splittest;

namespace {

// Progress and the end of a run arrive on the receiver's thread while the run waits for them.
TEST(EncodeRunRelay, ReportsArriveOnTheReceiversThread)
{
    QObject receiver;
    QEventLoop loop;
    int progressCalls = 0;
    int progressOffThread = 0;
    int lastPercent = -1;
    bool doneOnThread = false;
    TEncodeRunRelay relay(
        &receiver,
        [&](TEncodeWaitThread& run) {
            ++progressCalls;
            // Adds one for each progress call made on any thread other than the receiver's, so a
            // single off-thread delivery fails the test.
            progressOffThread += QThread::currentThread() != receiver.thread();
            lastPercent = run.Percent();
        },
        [&](TEncodeWaitThread&) {
            doneOnThread = QThread::currentThread() == receiver.thread();
            loop.quit();
        });

    TToolFileList files;
    files.AddFile(audiotest::sourceFile(QStringLiteral("flac")), -1, false);
    TSplitCUEItemList items;
    vlktest::TempDir folder;
    for (int i = 0; i < 3; ++i) {
        items.push_back(std::make_unique<TSplitCUEItem>());
        // Item i covers offsets i*10 to (i+1)*10, giving 0–10, 10–20 and 20–30.
        items.back()->StartOfs = i * 10;
        items.back()->EndOfs = (i + 1) * 10;
        items.back()->TempFilename = folder.file(QStringLiteral("%1.wav").arg(i));
    }
    TEncodeParams params = paramsFor(emToWAVE);
    params.FileList = &files;
    params.SplitList = &items;
    TEncodeWaitThread run(params, &relay);
    run.Start();
    // Bounds the wait: if the done callback never runs, the loop quits after 60 seconds and the
    // checks below fail instead of the test hanging.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    // Joins the run's thread before its completed tracks are read.
    run.WaitFor();
    EXPECT_TRUE(doneOnThread);
    EXPECT_GT(progressCalls, 0);
    EXPECT_EQ(progressOffThread, 0);
    EXPECT_EQ(lastPercent, 100);
    EXPECT_EQ(run.CompletedTracks().size(), 3u);
}

} // namespace
