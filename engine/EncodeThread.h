#pragma once

#include "engine/EncodeThreadFinishing.h"
#include "engine/EncoderUnitTypesUnit.h"
#include "foundation/ToolFileList.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// What a run reports while it works; copied whole, so that a reader on any thread sees
// the fields of one moment.
struct TEncodeProgress {
    TEncoderOperation EncoderOperation = eoUndefined;
    int CurrentFile = 0;
    QString TrackLength;     // "mm:ss" of the current source
    int Percent = 0;         // 0..100
    QString CurrentPosition; // "mm:ss"
    bool IsTrackGain = false;
    int ActiveSplitFile = 0; // the track being encoded, from 0
};

// The worker of one encode run: decodes each source through the audio engine and feeds the
// chosen encoder; a split run cuts its one source into the tracks of the split list, each the
// exact frames from its start to its end. Execute runs the whole run on the calling thread;
// Pause, Unpause and Terminate may come from any other thread.
class TEncodeThread {
public:
    explicit TEncodeThread(const TEncodeParams& AParams);
    ~TEncodeThread();
    TEncodeThread(const TEncodeThread&) = delete;
    TEncodeThread& operator=(const TEncodeThread&) = delete;

    void Execute();

    void Pause();
    void Unpause();
    void Terminate();
    bool IsPaused() const { return FIsPaused.load(); }
    bool Terminated() const { return FTerminated->load(); }

    // Called on the worker's thread whenever the progress changes.
    void SetThreadMethod(std::function<void()> AMethod) { FThreadMethod = std::move(AMethod); }
    TEncodeProgress Progress() const;

    // Read once the run has ended.
    const QStringList& ErrorList() const { return FErrorList; }
    const TEncoderErrorItemList& ErrorFileList() const { return FErrorFileList; }
    const QStringList& Log() const { return FLog; }
    const TToolFileList& FileList() const { return FFileList; }
    // The sources decoded without failure (non-split runs).
    const QStringList& CompletedFiles() const { return FCompletedFiles; }
    // The split items whose track file is complete, in order of start.
    const std::vector<const TSplitCUEItem*>& CompletedTracks() const { return FCompletedTracks; }
    QString InternalLocalFolder() const;
    void GetEncodedFileNames(QStringList& AList) const;

    // The encoder program and its arguments for a destination file; empty for WAV and WMA, which
    // the audio engine writes itself.
    QStringList GetEncoderArguments(const QString& ADestination) const;
    // The same as one line for the log (the output name itself for WAV and WMA).
    QString GetEncoderString(const QString& ADestination) const;
    // The sample frame a time in seconds falls on: the nearest one, a half going up.
    static qint64 FrameAt(double ASeconds, int ARate);
    // The sample rate an output format's encoder is given for a source of ASourceRate: the source's
    // own where the encoder takes it, else the accepted rate nearest to it, one of a whole ratio first.
    static int EncoderInputRate(TEncoderMode AMode, int ASourceRate);
    // Where an encoder program is taken from: the "Encoders" folder beside the program when it
    // holds the tool, else the bare name, found on PATH.
    static QString DefaultEncoderLocation(const QString& ATool);

private:
    struct SourceStream;

    void RunSplit();
    void RunFiles();
    // Ends a split run that was not stopped: the completed tracks are in the job folder under
    // their temporary names.
    void FinishSplitRun(const std::vector<const TSplitCUEItem*>& ACompletedTracks, const QString& AJobFolder);
    // Ends a run of other kinds that was not stopped: the outputs are in the work folder.
    void FinishFileRun(const QString& AWorkFolder);
    // Copies a source's tags onto its encoded file (plain transcoding runs).
    void TranscodeTagsOfSource(int AIndex);
    void TakeFinishingReport(const TFinishingReport& AReport);

    bool EncodeTrack(SourceStream& ASource, const TSplitCUEItem& AItem, qint64 AFirst, qint64 AEnd);
    bool EncodeWholeSource(SourceStream& ASource, const QString& ADestination, quint32& AJoinEncoder);
    quint32 StartEncoder(SourceStream& ASource, const QString& ADestination, QString& AError);
    bool StopEncoder(quint32 AEncoder, QString& AError);
    bool FeedBlock(SourceStream& ASource, quint32 AEncoder, qint64 AMaxBytes, QString& AError);
    bool OpenSource(const QString& AOriginal, int ACDTrack, SourceStream& ASource);
    bool CopySourceIntoRunFolder(const QString& ASource, QString& ACopy);
    bool MakeRunFolder();
    void RemoveRunFolder();
    bool KeepsSourceDepth() const;

    // Sets the phase of the run (and whether ReplayGain goes by track) and reports it.
    void SetEncoderOperation(TEncoderOperation AOperation, bool AIsTrackGain = false);
    bool WaitWhilePaused();
    void ReportProgress(const SourceStream& ASource, qint64 AFrame);
    void AddError(const QString& AFilename, const QString& AError);
    void AddToLog(const QString& AText);

    TEncodeParams FEncodeParams;
    TToolFileList FFileList;
    std::vector<TSplitCUEItem> FSplitItems; // the run's own copies, in order of start
    std::vector<const TSplitCUEItem*> FCompletedTracks;
    QStringList FCompletedFiles;
    QStringList FErrorList;
    TEncoderErrorItemList FErrorFileList;
    QStringList FLog;
    QString FRunFolder;   // private to this run: the source's copy, and the outputs of other runs
    QString FOrgSourceName;
    int FSourceRate = 44100;

    std::function<void()> FThreadMethod;
    mutable std::mutex FProgressMutex;
    TEncodeProgress FProgress;
    int FLastPercent = -1;

    std::mutex FPauseMutex;
    std::condition_variable FPauseChanged;
    std::atomic<bool> FIsPaused{false};
    // Shared with the encoder programs the run starts, whose waits end when it is set.
    const std::shared_ptr<std::atomic<bool>> FTerminated = std::make_shared<std::atomic<bool>>(false);
};
