#include "uikit/JobRunner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QThread>

#include <chrono>

namespace {

// One synchronised report: run on the window's thread, or given up when the runner stops first.
struct PendingCall {
    bool Running = false;
    bool Done = false;
    bool Abandoned = false;
};

} // namespace

struct TJobRunner::Shared {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Started = false;
    bool Ended = false;
    bool Stopping = false;
    // Reports that arrive after Exec has returned find their window gone.
    bool Closed = false;
};

TJobRunner::TJobRunner(QObject* AParent)
    : QObject(AParent)
    , FShared(std::make_shared<Shared>())
{
}

TJobRunner::~TJobRunner()
{
    Cancel();
    close();
    if (FThread) {
        FThread->wait();
        delete FThread;
    }
}

void TJobRunner::Start(std::function<void()> AWork, std::function<void()> AStop)
{
    Q_ASSERT(!FThread);
    FStop = std::move(AStop);
    {
        const std::lock_guard lock(FShared->Mutex);
        FShared->Started = true;
    }
    FThread = QThread::create([this, shared = FShared, work = std::move(AWork)] {
        work();
        {
            const std::lock_guard lock(shared->Mutex);
            shared->Ended = true;
        }
        shared->Changed.notify_all();
        // The runner outlives its thread (its destructor joins it), so this call finds it.
        QMetaObject::invokeMethod(this, [this] { emit finished(); }, Qt::QueuedConnection);
    });
    FThread->start();
}

int TJobRunner::Exec(QDialog& ADialog)
{
    int result = QDialog::Accepted;
    if (!Ended()) {
        const QMetaObject::Connection end = connect(this, &TJobRunner::finished, &ADialog, [&ADialog] {
            if (ADialog.isVisible())
                ADialog.accept();
        });
        // The end may have been posted before the dialog's loop ran; it is delivered there.
        result = ADialog.exec();
        disconnect(end);
    }
    // Closed, cancelled or quitting: nothing may go on while the worker still works.
    if (!Ended()) {
        Cancel();
        WaitEnded(FStopWaitMs);
    }
    // What an ended worker posted before its end still reaches the window, once.
    if (Ended())
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    close();
    return result;
}

void TJobRunner::close()
{
    {
        const std::lock_guard lock(FShared->Mutex);
        FShared->Closed = true;
    }
    FShared->Changed.notify_all();
}

void TJobRunner::Cancel()
{
    {
        const std::lock_guard lock(FShared->Mutex);
        if (!FShared->Started || FShared->Ended)
            return;
        FShared->Stopping = true;
    }
    FShared->Changed.notify_all();
    if (FStop)
        FStop();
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

void TJobRunner::Post(std::function<void()> AMethod)
{
    QMetaObject::invokeMethod(
        this,
        [shared = FShared, method = std::move(AMethod)] {
            {
                const std::lock_guard lock(shared->Mutex);
                if (shared->Closed)
                    return;
            }
            method();
        },
        Qt::QueuedConnection);
}

void TJobRunner::Call(const std::function<void()>& AMethod)
{
    if (thread() == QThread::currentThread()) {
        AMethod();
        return;
    }
    auto call = std::make_shared<PendingCall>();
    {
        const std::lock_guard lock(FShared->Mutex);
        if (FShared->Stopping || FShared->Closed)
            return;
    }
    QMetaObject::invokeMethod(
        this,
        [shared = FShared, call, &AMethod] {
            {
                const std::lock_guard lock(shared->Mutex);
                if (call->Abandoned || shared->Closed)
                    return;
                call->Running = true;
            }
            // The worker waits meanwhile, so AMethod (its caller's) is alive.
            AMethod();
            {
                const std::lock_guard lock(shared->Mutex);
                call->Done = true;
            }
            shared->Changed.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(FShared->Mutex);
    // A stop releases the worker unless the method is already running on the window's thread,
    // which then is not waiting for the worker.
    FShared->Changed.wait(lock, [&] { return call->Done || ((FShared->Stopping || FShared->Closed) && !call->Running); });
    if (!call->Done)
        call->Abandoned = true;
}
