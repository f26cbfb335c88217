#include "uikit/JobRunner.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

struct Progress {
    int Step = 0;
    QString Text;
};

// A worker that goes on until it is told to stop, as an encoder in mid-track does.
struct EndlessWorker {
    std::atomic<bool> stop = false;
    std::atomic<bool> ended = false;
    std::atomic<int> stopCalls = 0;
    void run(TJobRunner& AJob)
    {
        int step = 0;
        while (!stop) {
            AJob.PostRecord<Progress>({ ++step, QStringLiteral("x") }, [](const Progress&) {});
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Some last writes after the stop, as a cancelled encoder ends its file.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ended = true;
    }
};

TEST(JobRunner, ProgressArrivesAsCopiesInOrderAndTheWorkerNeverWaits)
{
    TJobRunner job;
    QDialog dialog;
    std::vector<Progress> seen;
    std::atomic<bool> workerDone = false;
    job.Start([&] {
        Progress p;
        for (int i = 1; i <= 200; ++i) {
            p.Step = i;
            p.Text = QString::number(i);
            job.PostRecord<Progress>(p, [&seen](const Progress& AP) { seen.push_back(AP); });
        }
        // The window has not run one event yet: the worker got here without it.
        workerDone = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!workerDone && clock.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(workerDone) << "the worker waited for a window that handled no events";
    EXPECT_TRUE(seen.empty());

    EXPECT_EQ(job.Exec(dialog), QDialog::Accepted);
    EXPECT_TRUE(job.Ended());
    EXPECT_FALSE(job.Cancelled());
    ASSERT_EQ(seen.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(seen[size_t(i)].Step, i + 1);
        EXPECT_EQ(seen[size_t(i)].Text, QString::number(i + 1));
    }
}

TEST(JobRunner, ASynchronisedReportHoldsTheWorkerUntilTheWindowRanIt)
{
    TJobRunner job;
    QDialog dialog;
    int shared = 0; // unlocked: the window reads it only while the worker waits
    QList<int> read;
    job.Start([&] {
        for (int i = 1; i <= 50; ++i) {
            shared = i;
            job.Call([&] { read.append(shared); });
        }
    });
    job.Exec(dialog);
    QList<int> expected;
    for (int i = 1; i <= 50; ++i)
        expected.append(i);
    EXPECT_EQ(read, expected);

    // On the window's own thread the method runs at once.
    bool ran = false;
    job.Call([&ran] { ran = true; });
    EXPECT_TRUE(ran);
}

// Cancel, the close box and the program's quitting end the same way: the worker is told to stop
// and Exec returns only once it has ended, so what the caller removes next is no longer in use.
TEST(JobRunner, TheDialogsEndStopsTheWorkerAndWaitsForIt)
{
    for (const char* how : { "cancel keeps the dialog until the end", "close box", "done" }) {
        SCOPED_TRACE(how);
        TJobRunner job;
        QDialog dialog;
        EndlessWorker worker;
        job.Start([&] { worker.run(job); },
            [&] {
                ++worker.stopCalls;
                worker.stop = true;
            });
        QTimer::singleShot(50, &dialog, [&] {
            const QString h = QString::fromLatin1(how);
            if (h.startsWith(QLatin1String("cancel")))
                job.Cancel();
            else if (h == QLatin1String("close box"))
                dialog.close();
            else
                dialog.done(QDialog::Rejected);
        });
        const int result = job.Exec(dialog);
        EXPECT_TRUE(worker.ended) << "Exec returned under a running worker";
        EXPECT_TRUE(job.Ended());
        EXPECT_TRUE(job.Cancelled());
        EXPECT_EQ(worker.stopCalls, 1);
        // A cancel alone leaves the dialog to the end of the run, which accepts it.
        EXPECT_EQ(result, QString::fromLatin1(how).startsWith(QLatin1String("cancel")) ? QDialog::Accepted
                                                                                     : QDialog::Rejected);
    }
}

TEST(JobRunner, AStopReleasesAWorkerWaitingOnASynchronisedReport)
{
    TJobRunner job;
    QDialog dialog;
    std::atomic<bool> stop = false;
    std::atomic<int> calls = 0;
    int ran = 0;
    job.Start(
        [&] {
            while (!stop) {
                ++calls;
                job.Call([&ran] { ++ran; });
            }
        },
        [&stop] { stop = true; });
    // The dialog ends before the window ever ran a report: no event loop delivers them any more.
    dialog.setResult(QDialog::Rejected);
    QTimer::singleShot(0, &dialog, [&] {
        while (calls == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        dialog.reject();
    });
    job.Exec(dialog);
    EXPECT_TRUE(job.Ended());
    const int after = ran;
    QApplication::processEvents();
    EXPECT_EQ(ran, after) << "a released report ran after Exec returned";
}

TEST(JobRunner, AStoppedWorkerIsAwaitedWithinTheBound)
{
    TJobRunner job;
    QDialog dialog;
    std::atomic<bool> release = false;
    job.Start([&release] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    job.SetStopWaitMs(200);
    QTimer::singleShot(10, &dialog, &QDialog::reject);
    QElapsedTimer clock;
    clock.start();
    job.Exec(dialog);
    EXPECT_FALSE(job.Ended()) << "a worker that ignores the stop is still running";
    EXPECT_GE(clock.elapsed(), 200);
    EXPECT_LT(clock.elapsed(), 5000);
    release = true;
    EXPECT_TRUE(job.WaitEnded(5000));
}

// Quitting ends every event loop and makes new ones return at once; the worker sits in a
// synchronised report. The runner must neither hang nor return under the live worker. Run in a
// child process, since a quit cannot be taken back in this one.
TEST(JobRunnerDeathTest, QuittingWhileTheWorkerWaitsOnTheWindowNeitherHangsNorLeavesItRunning)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(20); // a hang ends the child with SIGALRM
            TJobRunner job;
            QDialog dialog;
            std::atomic<bool> stop = false;
            std::atomic<bool> ended = false;
            job.Start(
                [&] {
                    while (!stop)
                        job.Call([&] {
                            // The first report quits the program, with the worker waiting on it.
                            QCoreApplication::exit(0);
                        });
                    ended = true;
                },
                [&stop] { stop = true; });
            job.Exec(dialog);
            std::_Exit(ended && job.Ended() ? 7 : 1);
        },
        ::testing::ExitedWithCode(7), "");
}

} // namespace
