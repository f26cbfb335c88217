#pragma once

#include "analyser/MPEGCheckerObjectUnit.h"
#include "analyser/V2DataTypesUnit.h"

#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TUIThreadCall;

using TBitrateList = std::vector<std::unique_ptr<TBitrateItem>>;
using TAnalyzeResultList = std::vector<std::unique_ptr<TMPEGAnalyzeItem>>;

// Checks one file after the other and appends one result per file, in the order of the names,
// to a list the caller owns. MPEG files go through the stream checker, FLAC files through the
// FLAC tester; any other file, and one that cannot be read, is not scanned. Before each file the
// progress method runs on the user-interface thread. The lists are the caller's to read once the
// thread has ended.
class TMP3AnalyzeThread : public QThread {
public:
    TMP3AnalyzeThread(const QStringList& AFileList, TBitrateList& ABitrateList, TAnalyzeResultList& AResultList,
        TUIThreadCall& AUIThreadCall);
    ~TMP3AnalyzeThread() override;

    // Read by the progress method, while the worker waits for it.
    int Iterator() const { return FIterator; }
    QString ActiveFilename() const { return FActiveFilename; }
    void SetThreadMethod(std::function<void()> AMethod) { FThreadMethod = std::move(AMethod); }

    // The worker's loop on the calling thread (run() calls it): for a caller that brings its own.
    void Execute();
    // Asks the loop to stop before its next file; from any thread.
    void Stop() { FStop = true; }

    // One file's result; the worker's loop calls it for every name.
    std::unique_ptr<TMPEGAnalyzeItem> AnalyseFile(const QString& AFilename);

protected:
    void run() override;

private:
    QString FFLACPath;
    TBitrateList& FBRFilesList;
    TAnalyzeResultList& FResultList;
    TMPEGCheckerObject FMPEGCheckerObject;
    QStringList FFileList;
    std::function<void()> FThreadMethod;
    TUIThreadCall& FUIThreadCall;
    int FIterator = 0;
    QString FActiveFilename;
    std::atomic<bool> FStop = false;
};

// Starts the worker, relays its progress to the window's method and ends when the worker ends,
// so that the window can wait on it under a modal progress dialog.
class TMP3AnalyzeWaitThread : public QThread {
public:
    TMP3AnalyzeWaitThread(const QStringList& AFileList, TBitrateList& ABitrateList, TAnalyzeResultList& AResultList,
        TUIThreadCall& AUIThreadCall);
    ~TMP3AnalyzeWaitThread() override;

    int Iterator() const { return FIterator; }
    int IteratorMax() const { return FIteratorMax; }
    QString ActiveFilename() const { return FActiveFilename; }
    void SetThreadMethod(std::function<void()> AMethod) { FThreadMethod = std::move(AMethod); }
    // Asks the worker to stop before its next file.
    void TerminateThread();
    // True once a cancel was asked.
    bool Aborted() const { return FAborted; }

protected:
    void run() override;

private:
    void RelayProgress();

    int FIterator = 0;
    int FIteratorMax = 0;
    std::unique_ptr<TMP3AnalyzeThread> FAnalyzeThread;
    std::function<void()> FThreadMethod;
    QString FActiveFilename;
    std::atomic<bool> FAborted = false;
};
