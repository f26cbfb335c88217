/*
 * Runs one TEncodeThread and keeps copies of what it produced. The constructor hooks the worker's
 * update callback so that progress is copied under FMutex before the listener is told. Start or
 * Execute runs the worker, and OnInternalThreadDone then copies all results under the same mutex,
 * sets FFinished and only after that calls EncodeDone. The getters read these copies under the
 * lock, so any thread may call them. TerminateThread asks the worker to stop at most once, and
 * never after the copies were taken.
 */
#include "engine/EncodeWaitThread.h"

TEncodeWaitThread::TEncodeWaitThread(const TEncodeParams& AParams, TEncodeRunListener* AListener)
    : FEncodeThread(std::make_shared<TEncodeThread>(AParams)), FListener(AListener)
{
    // The lambda captures this and is called on whichever thread runs the worker's Execute.
    FEncodeThread->SetThreadMethod([this] { OnInternalThreadUpdate(); });
}

TEncodeWaitThread::~TEncodeWaitThread()
{
    // A run still going when its owner goes is stopped, not waited for: it may be paused.
    TerminateThread();
    WaitFor();
}

void TEncodeWaitThread::Start()
{
    // A thread not yet joined, or a run that already ended, makes this a no-op, so a second call
    // never starts a second run.
    if (!FThread.joinable() && !Finished())
        FThread = std::thread([this] { Run(); });
}

void TEncodeWaitThread::WaitFor()
{
    // Joining the current thread would throw, so WaitFor called from EncodeDone on the run's own
    // thread just returns.
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
}

bool TEncodeWaitThread::Finished() const
{
    const std::lock_guard lock(FMutex);
    return FFinished;
}

void TEncodeWaitThread::Run()
{
    Execute();
}

void TEncodeWaitThread::Execute()
{
    FEncodeThread->Execute();
    // The results are copied before EncodeDone, so a listener reading ErrorList or DestList there
    // already sees them.
    OnInternalThreadDone();
    if (FListener)
        FListener->EncodeDone(*this);
}

void TEncodeWaitThread::OnInternalThreadUpdate()
{
    {
        const std::lock_guard lock(FMutex);
        FProgress = FEncodeThread->Progress();
    }
    // The listener is called outside the lock, so it can call Progress() without deadlocking on
    // the non-recursive mutex.
    if (FListener)
        FListener->EncodeProgress(*this);
}

void TEncodeWaitThread::OnInternalThreadDone()
{
    const TEncodeThread& worker = *FEncodeThread;
    const std::lock_guard lock(FMutex);
    FProgress = worker.Progress();
    FErrorList = worker.ErrorList();
    worker.GetEncodedFileNames(FDestList);
    FResultList.ClearList();
    FResultList.CopyFrom(worker.FileList(), false, false);
    FErrorFileList.clear();
    // Each error item is copied into a new object, so this list does not depend on the worker's
    // items.
    for (const auto& item : worker.ErrorFileList())
        FErrorFileList.push_back(std::make_unique<TEncoderErrorItem>(item->Filename, item->Error));
    FCompletedFiles = worker.CompletedFiles();
    FCompletedTracks.clear();
    // Split items are copied by value, so they stay valid whatever the worker later does with its
    // own.
    for (const TSplitCUEItem* item : worker.CompletedTracks())
        FCompletedTracks.push_back(*item);
    FLog = worker.Log();
    // Set last and under the same lock, so Finished() turns true only once every copy is in place.
    FFinished = true;
}

void TEncodeWaitThread::PauseThread()
{
    FEncodeThread->Pause();
}

void TEncodeWaitThread::UnpauseThread()
{
    FEncodeThread->Unpause();
}

void TEncodeWaitThread::TerminateThread()
{
    const std::lock_guard lock(FMutex);
    if (FStopRequested || FFinished)
        return;
    FStopRequested = true;
    // FLocalFolder is set only here, so it stays empty unless a stop came before the run ended.
    FLocalFolder = FEncodeThread->InternalLocalFolder();
    FEncodeThread->Terminate();
}

TEncodeProgress TEncodeWaitThread::Progress() const
{
    const std::lock_guard lock(FMutex);
    return FProgress;
}

QStringList TEncodeWaitThread::ErrorList() const
{
    const std::lock_guard lock(FMutex);
    return FErrorList;
}

QStringList TEncodeWaitThread::CompletedFiles() const
{
    const std::lock_guard lock(FMutex);
    return FCompletedFiles;
}

QStringList TEncodeWaitThread::DestList() const
{
    const std::lock_guard lock(FMutex);
    return FDestList;
}

QString TEncodeWaitThread::LocalFolder() const
{
    const std::lock_guard lock(FMutex);
    return FLocalFolder;
}

QStringList TEncodeWaitThread::Log() const
{
    const std::lock_guard lock(FMutex);
    return FLog;
}
