#pragma once

#include "foundation/UIThreadCall.h"

#include <QObject>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QDialog;
class QThread;

// Runs one long job on a thread of its own under a modal dialog. The worker reports through
// Post (a copy of its progress, queued: the worker goes on at once) or, where the job promises its
// window a synchronised report, through Call (the worker waits until the window has run the
// method). The window only listens. Cancel, the dialog's end and the program's quitting all end in
// one place: the worker is asked to stop, a synchronised report still waiting is released without
// running, and the worker is awaited (bounded) before Exec returns, so a caller's clean-up never
// runs under a live worker.
class TJobRunner : public QObject, public TUIThreadCall {
    Q_OBJECT
public:
    // How long Exec waits for a stopped worker before it gives up on it.
    static constexpr int kDefaultStopWaitMs = 30000;

    explicit TJobRunner(QObject* AParent = nullptr);
    // Stops a worker still running and waits for it, unbounded: the thread must not outlive it.
    ~TJobRunner() override;
    TJobRunner(const TJobRunner&) = delete;
    TJobRunner& operator=(const TJobRunner&) = delete;

    // AStop asks the worker to stop; it may come from any thread, more than once.
    void Start(std::function<void()> AWork, std::function<void()> AStop = {});
    // Shows ADialog modally until the worker has ended (then the dialog is accepted) or the dialog
    // ended first (closed, cancelled, the program quitting): then the worker is stopped and awaited,
    // with user input held back. Answers the dialog's result.
    int Exec(QDialog& ADialog);

    // Asks the worker to stop and releases a synchronised report it waits on. The dialog stays.
    void Cancel();
    bool Cancelled() const;
    bool Ended() const;
    // Waits until the worker has ended, at most AMs, delivering what it posted meanwhile; false
    // when it is still running.
    bool WaitEnded(int AMs);
    void SetStopWaitMs(int AMs) { FStopWaitMs = AMs; }

    // From the worker: AMethod runs on the runner's thread later; the worker does not wait.
    void Post(std::function<void()> AMethod);
    // A copy of the worker's progress record reaches AOnWindow on the runner's thread.
    template <typename TRecord> void PostRecord(const TRecord& ARecord, std::function<void(const TRecord&)> AOnWindow)
    {
        Post([ARecord, AOnWindow = std::move(AOnWindow)] { AOnWindow(ARecord); });
    }
    // From the worker: runs AMethod on the runner's thread and waits until it has run, or until
    // the runner stops (then AMethod does not run). Called on the runner's thread it runs at once.
    void Call(const std::function<void()>& AMethod) override;

signals:
    // On the runner's thread, once the worker has ended.
    void finished();

private:
    struct Shared;
    // Posted reports and synchronised calls no longer reach the window.
    void close();

    std::shared_ptr<Shared> FShared;
    QThread* FThread = nullptr;
    std::function<void()> FStop;
    int FStopWaitMs = kDefaultStopWaitMs;
};
