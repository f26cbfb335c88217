#include "uikit/JobRunner.h"

#include "foundation/VLKGlobal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <mutex>

// What the runner and its thread share; it lives as long as either of them.
class TJobRunner::Shared final : public TJobContext, public std::enable_shared_from_this<Shared> {
public:
    explicit Shared(QObject* AReceiver)
        : Receiver(AReceiver)
    {
    }

    void Post(std::function<void()> AMethod) override
    {
        const std::lock_guard lock(Mutex);
        // Under the lock: the runner clears Receiver under it before it goes.
        if (Closed || Stopping || !Receiver)
            return;
        QMetaObject::invokeMethod(
            Receiver,
            [self = shared_from_this(), method = std::move(AMethod)] {
                {
                    const std::lock_guard lock(self->Mutex);
                    if (self->Closed || self->Stopping)
                        return;
                }
                method();
            },
            Qt::QueuedConnection);
    }

    // From the job's thread once Run has returned.
    void End()
    {
        {
            const std::lock_guard lock(Mutex);
            Ended = true;
            if (auto* runner = qobject_cast<TJobRunner*>(Receiver))
                QMetaObject::invokeMethod(
                    runner, [runner] { emit runner->finished(); }, Qt::QueuedConnection);
        }
        Changed.notify_all();
    }

    mutable std::mutex Mutex;
    std::condition_variable Changed;
    QObject* Receiver;
    bool Started = false;
    bool Ended = false;
    bool Stopping = false;
    // Reports that arrive after Exec has returned find their window gone.
    bool Closed = false;
};

TJobRunner::TJobRunner(QObject* AParent)
    : QObject(AParent)
    , FShared(std::make_shared<Shared>(this))
{
}

TJobRunner::~TJobRunner()
{
    Cancel();
    bool ended = false;
    {
        const std::lock_guard lock(FShared->Mutex);
        FShared->Closed = true;
        FShared->Receiver = nullptr;
        ended = FShared->Ended;
    }
    if (!FThread.joinable())
        return;
    // An ended job's thread only returns; one still running holds its job and the shared state.
    if (ended) {
        FThread.join();
    } else {
        TVLKGlobal::AddToLog(QStringLiteral("A stopped job is still running; it is left to end on its own."));
        FThread.detach();
    }
}

void TJobRunner::Start(std::shared_ptr<TJob> AJob)
{
    Q_ASSERT(!FThread.joinable() && AJob);
    if (FThread.joinable() || !AJob)
        return;
    FJob = AJob;
    {
        const std::lock_guard lock(FShared->Mutex);
        FShared->Started = true;
    }
    FThread = std::thread([shared = FShared, job = std::move(AJob)]() mutable {
        job->Run(*shared);
        job.reset();
        shared->End();
    });
}

int TJobRunner::Exec(QDialog& ADialog)
{
    {
        const std::lock_guard lock(FShared->Mutex);
        if (!FShared->Started)
            return QDialog::Rejected;
    }
    int result = QDialog::Accepted;
    if (!Ended()) {
        const QPointer<QDialog> dialog(&ADialog);
        const QMetaObject::Connection end = connect(this, &TJobRunner::finished, &ADialog, [dialog] {
            if (dialog && dialog->isVisible())
                dialog->accept();
        });
        // The end may have been posted before the dialog's loop ran; it is delivered there.
        result = ADialog.exec();
        disconnect(end);
    }
    finish();
    return result;
}

bool TJobRunner::Wait()
{
    {
        const std::lock_guard lock(FShared->Mutex);
        if (!FShared->Started)
            return false;
    }
    if (!Ended()) {
        QEventLoop loop;
        connect(this, &TJobRunner::finished, &loop, &QEventLoop::quit);
        // A loop started while the program quits returns at once; one running then ends.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    finish();
    return Ended() && !Cancelled();
}

void TJobRunner::finish()
{
    // Closed, cancelled or quitting: nothing may go on while the job still works.
    if (!Ended()) {
        Cancel();
        if (!WaitEnded(FStopWaitMs))
            TVLKGlobal::AddToLog(
                QStringLiteral("A stopped job did not end within %1 ms; it is left to end on its own.")
                    .arg(FStopWaitMs));
    }
    // What an ended job posted before its end still reaches the window, once.
    if (Ended())
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    {
        const std::lock_guard lock(FShared->Mutex);
        FShared->Closed = true;
    }
}

void TJobRunner::Cancel()
{
    {
        const std::lock_guard lock(FShared->Mutex);
        if (!FShared->Started || FShared->Stopping)
            return;
        // A job that ended before the window caught up with its reports is cancelled all the
        // same: what it posted no longer shows.
        FShared->Stopping = true;
        if (FShared->Ended)
            return;
    }
    FJob->Stop();
}

bool TJobRunner::Cancelled() const
{
    const std::lock_guard lock(FShared->Mutex);
    return FShared->Stopping;
}

bool TJobRunner::Ended() const
{
    const std::lock_guard lock(FShared->Mutex);
    return FShared->Ended;
}

bool TJobRunner::WaitEnded(int AMs)
{
    // Not a nested event loop: one would return at once while the program quits. Posted reports
    // are still delivered, and user input stays held back.
    const QDeadlineTimer deadline(AMs);
    std::unique_lock lock(FShared->Mutex);
    while (!FShared->Ended && !deadline.hasExpired()) {
        lock.unlock();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        lock.lock();
        FShared->Changed.wait_for(lock, std::chrono::milliseconds(10), [this] { return FShared->Ended; });
    }
    return FShared->Ended;
}

bool TWindowJobHost::RunJob(const std::shared_ptr<TJob>& AJob)
{
    TJobRunner runner;
    runner.Start(AJob);
    return runner.Wait();
}
