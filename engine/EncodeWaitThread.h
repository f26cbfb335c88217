#pragma once

#include "engine/EncodeThread.h"

#include <QStringList>

#include <memory>
#include <mutex>
#include <thread>

class TEncodeWaitThread;

// How a run reaches the user interface. Both calls come from the run's threads; a window answers
// them by a blocking call into its own thread, a test directly.
class TEncodeRunListener {
public:
    virtual ~TEncodeRunListener() = default;
    // The progress changed; the worker waits until this returns.
    virtual void EncodeProgress(TEncodeWaitThread& AThread) = 0;
    // The worker has ended and its results are in place.
    virtual void EncodeDone(TEncodeWaitThread& /*AThread*/) { }
};

// Runs the worker of one run, relays its progress, passes pause and stop on and keeps its
// results once it has ended. The worker is shared, so that a request after the end reaches a
// living object and does nothing.
class TEncodeWaitThread {
public:
    TEncodeWaitThread(const TEncodeParams& AParams, TEncodeRunListener* AListener);
    // Stops a run still going and waits for it to end. A listener that relays into the calling
    // thread must not be waiting there for that thread meanwhile.
    ~TEncodeWaitThread();
    TEncodeWaitThread(const TEncodeWaitThread&) = delete;
    TEncodeWaitThread& operator=(const TEncodeWaitThread&) = delete;

    // The run on a thread of its own.
    void Start();
    // The run on the calling thread, for a caller that brings its own (the job runner's).
    void Execute();
    // Blocks until the run and the listener's EncodeDone have finished.
    void WaitFor();
    bool Finished() const;

    void PauseThread();
    void UnpauseThread();
    void TerminateThread();

    // Safe from any thread at any time.
    TEncodeProgress Progress() const;
    TEncoderOperation EncoderOperation() const { return Progress().EncoderOperation; }
    int CurrentFile() const { return Progress().CurrentFile; }
    QString TrackLength() const { return Progress().TrackLength; }
    int Percent() const { return Progress().Percent; }
    QString CurrentPosition() const { return Progress().CurrentPosition; }
    bool IsTrackGain() const { return Progress().IsTrackGain; }
    int ActiveSplitFile() const { return Progress().ActiveSplitFile; }

    // Filled when the worker ends; read them after EncodeDone.
    QStringList ErrorList() const;
    const TEncoderErrorItemList& ErrorFileList() const { return FErrorFileList; }
    QStringList CompletedFiles() const;
    const TToolFileList& ResultList() const { return FResultList; }
    QStringList DestList() const;
    QString LocalFolder() const;
    // The split items whose track files are complete, as copies, in order of start.
    const std::vector<TSplitCUEItem>& CompletedTracks() const { return FCompletedTracks; }
    QStringList Log() const;

private:
    void Run();
    void OnInternalThreadUpdate();
    void OnInternalThreadDone();

    std::shared_ptr<TEncodeThread> FEncodeThread;
    TEncodeRunListener* FListener;
    std::thread FThread;

    mutable std::mutex FMutex;
    TEncodeProgress FProgress;
    bool FStopRequested = false;
    bool FFinished = false;
    QString FLocalFolder;
    QStringList FErrorList;
    TEncoderErrorItemList FErrorFileList;
    QStringList FCompletedFiles;
    TToolFileList FResultList;
    QStringList FDestList;
    std::vector<TSplitCUEItem> FCompletedTracks;
    QStringList FLog;
};
