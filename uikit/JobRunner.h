#pragma once

#include "foundation/LongJob.h"

#include <QObject>

#include <memory>
#include <thread>

class QDialog;

// Runs one long job on a thread of its own while a window listens. Every long job of the program
// takes this one shape:
//
//   class TScanJob final : public TJob {            // links Qt Core only
//   public:
//       void Run(TJobContext& AContext) override    // on the runner's thread
//       {
//           for (int i = 0; i < FNames.size() && !FStop; ++i) {
//               AContext.Post([n = i + 1] { ... }); // a copy of the progress; never waits
//               FResults.push_back(Check(FNames[i]));
//           }
//       }
//       void Stop() override { FStop = true; }      // and end a child process or a transfer
//       std::vector<TResult> FResults;              // the window reads it once Ended()
//   };
//   auto job = std::make_shared<TScanJob>(names);    // shared: the thread holds it too
//   TJobRunner runner;
//   runner.Start(job);
//   runner.Exec(dialog);                             // or Wait() where no dialog shows
//   if (runner.Ended() && !runner.Cancelled()) Show(job->FResults);
//
// Progress is posted, never waited for. Cancel, the dialog's end and the program's quitting all
// end in one place: the job is told to stop, what it posts from then on no longer reaches the
// window, and it is awaited, bounded. The window never waits unbounded: a job that does not stop
// in time is left to end on its own, holding everything it uses, and the journal says so; its
// results are then never read (Ended() is false). Code that links Qt Core only has its jobs
// carried through TJobHost.
class TJobRunner : public QObject {
    Q_OBJECT
public:
    // How long a stopped job is awaited before it is left to end on its own.
    static constexpr int kDefaultStopWaitMs = 30000;

    explicit TJobRunner(QObject* AParent = nullptr);
    // Stops a job still running without waiting for it; its thread then ends on its own.
    ~TJobRunner() override;
    TJobRunner(const TJobRunner&) = delete;
    TJobRunner& operator=(const TJobRunner&) = delete;

    // Once per runner.
    void Start(std::shared_ptr<TJob> AJob);
    // Shows ADialog modally until the job has ended (the dialog is then accepted) or the dialog
    // ended first (closed, cancelled, the program quitting): then the job is stopped and awaited,
    // bounded, with user input held back. Answers the dialog's result; Rejected at once, without
    // showing the dialog, when nothing was started. A dialog that frees itself on close is gone
    // when this returns.
    int Exec(QDialog& ADialog);
    // As Exec without a dialog: waits with user input held back until the job has ended or the
    // program quits. True when the job ran to its end.
    bool Wait();

    // Asks the job to stop; its reports no longer reach the window. The dialog stays until the
    // job has ended.
    void Cancel();
    bool Cancelled() const;
    bool Ended() const;
    // Waits until the job has ended, at most AMs, delivering what it posted meanwhile; false
    // when it is still running.
    bool WaitEnded(int AMs);
    void SetStopWaitMs(int AMs) { FStopWaitMs = AMs; }

signals:
    // On the runner's thread, once the job has ended.
    void finished();

private:
    class Shared;
    // After the end of Exec or Wait: a stopped job is awaited (bounded); reports stop.
    void finish();

    std::shared_ptr<Shared> FShared;
    std::shared_ptr<TJob> FJob;
    std::thread FThread;
    int FStopWaitMs = kDefaultStopWaitMs;
};

// The window's side of TJobHost: each job on a runner of its own, without a dialog.
class TWindowJobHost final : public TJobHost {
public:
    bool RunJob(const std::shared_ptr<TJob>& AJob) override;
};
