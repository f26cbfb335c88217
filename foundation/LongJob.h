#pragma once

#include <functional>
#include <memory>

// What a long job's worker sees of whatever carries it (the window's job runner, or a test).
class TJobContext {
public:
    virtual ~TJobContext() = default;
    // AMethod runs later on the window's thread; the worker goes on at once. Once the window has
    // stopped listening (its job was stopped or it is gone) AMethod never runs, so it carries
    // copies, never references into the worker's stack.
    virtual void Post(std::function<void()> AMethod) = 0;
};

// One long job. Its carrier holds it by shared ownership, so everything Run uses lives as long
// as the thread that runs it, whoever else lets go first.
class TJob {
public:
    virtual ~TJob() = default;
    // The whole job, on a thread of its own.
    virtual void Run(TJobContext& AContext) = 0;
    // Asks Run to end soon: a running child process is ended and a transfer aborted. From any
    // thread, more than once, before, during or after Run.
    virtual void Stop() = 0;
};

// Where code that links Qt Core alone has a job carried: the window runs it on its job runner,
// a test directly. True when the job ran to its end; false when it was stopped first (the
// program quitting): then its results must not be read.
class TJobHost {
public:
    virtual ~TJobHost() = default;
    virtual bool RunJob(const std::shared_ptr<TJob>& AJob) = 0;
};
