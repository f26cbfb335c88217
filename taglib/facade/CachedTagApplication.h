#pragma once

#include "foundation/ToolFileList.h"
#include "taglib/facade/V2DataTypes.h"

#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <exception>
#include <functional>

class TUIThreadCall;

// The checks around a save that the system keeps for other callers: nothing sets its fields here,
// so it never changes a file's attributes and always lets the save go on.
class TCacheHandler {
public:
    TCacheHandler() = default;
    // The argument is kept for callers that pass it; it changes nothing.
    explicit TCacheHandler(bool ADeleteFiles);
    ~TCacheHandler();
    TCacheHandler(const TCacheHandler&) = delete;
    TCacheHandler& operator=(const TCacheHandler&) = delete;

    bool CheckSavePossible(const QString& AFilename, bool AVerbose, bool& AIsEFOpenError, bool& AIsReadOnly);

private:
    QString FFilename;
    QString FPlayedFilename;
    bool FAttributeChanged = false;
};

// The one save step that turns a track's tag cache files into real tags of its audio file, and the
// thread that applies the caches of a whole list of files with pause, stop, progress events and an
// error list. Files that could not be opened or created become pending jobs for a later attempt.
class TThrededTagUpdateManager : public QThread {
public:
    using ProgressEvent = std::function<void()>;

    // Takes copies of ACacheList's items only with ACopyCacheListEntries (otherwise the run starts
    // from an empty list), and puts every waiting sub-track job of the job list in front. The
    // thread is not started; the events run through AUIThreadCall, the worker waiting for them.
    TThrededTagUpdateManager(const TToolFileList& ACacheList, bool ACopyCacheListEntries,
        bool AUseAPE2AndID3v2, bool AIgnoreReadOnly, TUIThreadCall& AUIThreadCall);
    // Stops the run (the current file is finished) and waits for its end; never hangs on a paused
    // run nor on an event that is waiting for this thread. Not to be called from inside one of the
    // run's own events, which the run waits for.
    ~TThrededTagUpdateManager() override;

    // Holds the run before its next file; Unpause lets it go on.
    void Pause();
    void Unpause();
    bool IsPaused() const;
    // Asks the run to end before its next file, also while paused. No event follows.
    void Stop();
    bool StopRequested() const { return FStopRequested; }
    // Stops the run, waits for its end as the destructor does and empties the file list and the
    // error list.
    void FreeAllocatedData();

    QString ActiveFile() const;
    int ActiveIndex() const;
    int MaxItems() const;
    // A copy of the failed saves so far.
    TSaveErrorList ErrorList() const;
    // The files of the run; changed only before the start or inside an event, while the run waits.
    TToolFileList& CacheList() { return FCacheList; }

    void SetOnCreateProgress(ProgressEvent AEvent) { FOnCreateProgress = std::move(AEvent); }
    void SetOnUpdateProgress(ProgressEvent AEvent) { FOnUpdateProgress = std::move(AEvent); }
    void SetOnDeleteProgress(ProgressEvent AEvent) { FOnDeleteProgress = std::move(AEvent); }

    // Writes the caches into AFilename with the writer of its own tag kind and deletes them (and the
    // APEv2 cache beside the ID3v2 cache) on success. A failure is never thrown: the result is
    // false, the caches stay, and the failure goes into AErrorList, or without a list into a
    // tag-exception file and the journal. ADatabaseID is kept for callers and not consulted.
    static bool ApplyCachedTags(const QString& AFilename, const QString& AID3v2CacheFile,
        const QString& AID3v1CacheFile, const QString& ALyrics3CacheFile, int ADatabaseID,
        bool AUseAPE2AndID3v2, bool AIgnoreReadOnly, bool ACopyOriginalTags, bool AVerbose,
        TSaveErrorList* AErrorList);

    // The report of a failed save with the current call stack; written to the logs folder when ASave.
    static QString DumpCallstack(const QString& AFilename, const std::exception& AException, bool ASave);

    // The kind of the last failure of this thread's last call (each thread keeps its own).
    static bool LastSaveWasOpenError();
    static bool LastSaveWasCreateError();
    // Asks the MPEG rewrite to drop an ID3v1 tag that no cache replaces.
    static bool ClearID31OnSave();
    static void SetClearID31OnSave(bool AValue);

protected:
    void run() override;

private:
    // Stops the run and waits for its end, running the calls the run has queued for this thread.
    void stopAndWait();
    // False when the run was stopped while it waited.
    bool waitWhilePaused();
    // Runs the event on the user-interface thread unless the run was stopped.
    void runEvent(const ProgressEvent& AEvent);
    void applyItem(int AIndex);

    mutable QMutex FLock;
    QWaitCondition FPauseEvent;
    bool FIsPaused = false;
    TSaveErrorList FErrorList;
    bool FUseAPE2AndID3v2 = false;
    bool FIgnoreReadOnly = false;
    TToolFileList FCacheList;
    QString FActiveFile;
    ProgressEvent FOnDeleteProgress;
    ProgressEvent FOnUpdateProgress;
    ProgressEvent FOnCreateProgress;
    int FActiveIndex = 0;
    int FMaxItems = 0;
    std::atomic<bool> FStopRequested = false;
    TUIThreadCall& FUIThreadCall;
};
