#include "support/JournalCapture.h"
#include "support/test_support.h"
#include "uikit/JobRunner.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <unistd.h>

namespace {

struct Progress {
    int Step = 0;
    QString Text;
};

// A job made of two functions, as the tests need it.
class FunctionJob final : public TJob {
public:
    FunctionJob(std::function<void(TJobContext&)> ARun, std::function<void()> AStop = {})
        : FRun(std::move(ARun))
        , FStop(std::move(AStop))
    {
    }
    void Run(TJobContext& AContext) override { FRun(AContext); }
    void Stop() override
    {
        if (FStop)
            FStop();
    }

private:
    std::function<void(TJobContext&)> FRun;
    std::function<void()> FStop;
};

// A job that goes on until it is told to stop, as an encoder in mid-track does, and then makes
// some last writes into its own members, as a cancelled encoder ends its file.
class EndlessJob final : public TJob {
public:
    void Run(TJobContext& AContext) override
    {
        int step = 0;
        while (!FStop) {
            AContext.Post([s = ++step] { (void)s; });
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        FLastWrites.assign(4096, 'x');
        Ended = true;
    }
    void Stop() override
    {
        ++StopCalls;
        FStop = true;
    }
    std::atomic<bool> Ended = false;
    std::atomic<int> StopCalls = 0;

private:
    std::atomic<bool> FStop = false;
    std::string FLastWrites;
};

TEST(JobRunner, ProgressArrivesAsCopiesInOrderAndTheJobNeverWaits)
{
    TJobRunner runner;
    QDialog dialog;
    std::vector<Progress> seen;
    std::atomic<bool> jobDone = false;
    runner.Start(std::make_shared<FunctionJob>([&](TJobContext& AContext) {
        Progress p;
        for (int i = 1; i <= 200; ++i) {
            p.Step = i;
            p.Text = QString::number(i);
            AContext.Post([&seen, p] { seen.push_back(p); });
        }
        // The window has not run one event yet: the job got here without it.
        jobDone = true;
    }));
    QElapsedTimer clock;
    clock.start();
    while (!jobDone && clock.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(jobDone) << "the job waited for a window that handled no events";
    EXPECT_TRUE(seen.empty());

    EXPECT_EQ(runner.Exec(dialog), QDialog::Accepted);
    EXPECT_TRUE(runner.Ended());
    EXPECT_FALSE(runner.Cancelled());
    ASSERT_EQ(seen.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(seen[size_t(i)].Step, i + 1);
        EXPECT_EQ(seen[size_t(i)].Text, QString::number(i + 1));
    }
}

// Cancel, the close box and the program's quitting end the same way: the job is told to stop
// once and Exec returns only once it has ended, so what the caller removes next is no longer in
// use; nothing the job posted after the stop reaches the window.
TEST(JobRunner, TheDialogsEndStopsTheJobAndWaitsForIt)
{
    for (const char* how : { "cancel keeps the dialog until the end", "close box", "done" }) {
        SCOPED_TRACE(how);
        TJobRunner runner;
        QDialog dialog;
        auto job = std::make_shared<EndlessJob>();
        runner.Start(job);
        QTimer::singleShot(50, &dialog, [&] {
            const QString h = QString::fromLatin1(how);
            if (h.startsWith(QLatin1String("cancel")))
                runner.Cancel();
            else if (h == QLatin1String("close box"))
                dialog.close();
            else
                dialog.done(QDialog::Rejected);
        });
        const int result = runner.Exec(dialog);
        EXPECT_TRUE(job->Ended) << "Exec returned under a running job";
        EXPECT_TRUE(runner.Ended());
        EXPECT_TRUE(runner.Cancelled());
        EXPECT_EQ(job->StopCalls, 1);
        // A cancel alone leaves the dialog to the end of the run, which accepts it.
        EXPECT_EQ(result, QString::fromLatin1(how).startsWith(QLatin1String("cancel")) ? QDialog::Accepted
                                                                                     : QDialog::Rejected);
    }
}

// A job that ignores its stop until released, then writes into its own members and posts, as an
// encoder that finishes its file whatever it is told.
class StubbornJob final : public TJob {
public:
    explicit StubbornJob(const std::atomic<bool>& ARelease)
        : FRelease(ARelease)
    {
    }
    void Run(TJobContext& AContext) override
    {
        while (!FRelease)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        FLastWrites.assign(4096, 'x');
        AContext.Post([] { ADD_FAILURE() << "a report reached a window that stopped listening"; });
    }
    void Stop() override { }

private:
    const std::atomic<bool>& FRelease;
    std::string FLastWrites;
};

// A job that ignores its stop longer than the bound: Exec gives up on it, and the runner's end
// does not wait for it either. The job still holds what it uses and ends on its own later; the
// journal says so.
TEST(JobRunner, AJobThatDoesNotStopInTimeIsLeftToEndOnItsOwn)
{
    vlktest::JournalCapture journal;
    std::atomic<bool> release = false;
    std::weak_ptr<StubbornJob> left;
    QElapsedTimer clock;
    clock.start();
    {
        TJobRunner runner;
        QDialog dialog;
        auto job = std::make_shared<StubbornJob>(release);
        left = job;
        runner.Start(job);
        runner.SetStopWaitMs(200);
        QTimer::singleShot(10, &dialog, &QDialog::reject);
        runner.Exec(dialog);
        EXPECT_FALSE(runner.Ended()) << "a job that ignores the stop is still running";
        EXPECT_GE(clock.elapsed(), 200);
        clock.restart();
    }
    EXPECT_LT(clock.elapsed(), 500) << "the runner's end waited for the job";
    EXPECT_FALSE(left.expired()) << "what the job uses went with the runner";
    release = true;
    clock.restart();
    while (!left.expired() && clock.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(left.expired()) << "the job never ended";
    QCoreApplication::processEvents();
    QFile file(LogJournal()->fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("left to end on its own"));
}

// Exec without a job returns at once, without showing the dialog; a dialog that frees itself on
// close is gone when Exec returns, and nothing touches it afterwards.
TEST(JobRunner, ExecWithoutAJobAndADialogThatFreesItself)
{
    {
        TJobRunner runner;
        QDialog dialog;
        QTimer::singleShot(3000, &dialog, &QDialog::reject);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(runner.Exec(dialog), QDialog::Rejected);
        EXPECT_LT(clock.elapsed(), 500);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(runner.Wait());
    }
    TJobRunner runner;
    auto* dialog = new QDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<QDialog> watch(dialog);
    runner.Start(std::make_shared<EndlessJob>());
    QTimer::singleShot(20, dialog, &QDialog::close);
    EXPECT_EQ(runner.Exec(*dialog), QDialog::Rejected);
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(runner.Ended());
}

TEST(JobRunner, WaitCarriesAJobWithoutADialog)
{
    TJobRunner runner;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    runner.Start(std::make_shared<FunctionJob>(
        [](TJobContext&) { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }));
    EXPECT_TRUE(runner.Wait());
    EXPECT_GE(ticks, 5) << "the window's events stopped while it waited";
}

// Quitting ends every event loop and makes new ones return at once. With a dialog or without,
// the runner must neither hang nor return under the live job. Run in a child process, since a
// quit cannot be taken back in this one.
TEST(JobRunnerDeathTest, QuittingDuringAJobNeitherHangsNorLeavesItRunning)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool withDialog : { true, false }) {
        SCOPED_TRACE(withDialog);
        EXPECT_EXIT(
            {
                alarm(vlktest::kHangGuardSeconds); // a hang ends the child with SIGALRM
                TJobRunner runner;
                QDialog dialog;
                auto job = std::make_shared<EndlessJob>();
                runner.Start(job);
                QTimer::singleShot(50, [] { QCoreApplication::exit(0); });
                const bool ranToItsEnd
                    = withDialog ? runner.Exec(dialog) == QDialog::Accepted : runner.Wait();
                std::_Exit(!ranToItsEnd && job->Ended && runner.Ended() && runner.Cancelled() ? 7 : 1);
            },
            ::testing::ExitedWithCode(7), "");
    }
}

} // namespace
