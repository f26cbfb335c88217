#pragma once

#include "engine/EncodeWaitThread.h"
#include "engine/EncoderUnitTypesUnit.h"
#include "foundation/ToolFileList.h"
#include "uikit/JobRunner.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class TDRVGradientPanel;
class TTagEditorFrame;
class TVLKMainForm;
struct TMainFormValues;

// The output name of one track: folder (with trailing "/"), position counted from 1, artist and
// title text with every character a file name cannot hold replaced by "_", the format's extension.
// A name longer than the file system takes loses the end of its title (AShortened says so).
QString SplitOutputName(const QString& AFolder, int APosition, const QString& AArtist, const QString& ATitleText,
    TEncoderMode AMode, bool* AShortened = nullptr);

// What one split is made of: the items of the checked rows, what was said about rows that could
// not become an item or were renamed, and apart from them the names shortened to fit the file
// system, whose tracks are split as asked.
struct TSplitBuild {
    QString JobFolder;
    TSplitCUEItemList Items;
    QStringList Notes;
    QStringList Shortened;
};

// Items for the checked rows of AFrame; tag caches and temporary names go into AJobFolder. A row
// without a usable end is left out with a note; a name that is the source itself gets the next
// free numbered name. Cache failures are collected into the notes instead of one box each.
TSplitBuild BuildSplitList(TTagEditorFrame& AFrame, const QString& ASourceFile, const QString& AOutputFolder,
    TEncoderMode AMode, const QString& AJobFolder);

// The run's parameters for splitting ASource into AOutputFolder: the window's encoder records,
// each format's encoder and ReplayGain tool as the format list names them, the split's items and
// job folder. The record points to AItems and AFileList (the source alone), which must outlive
// the run.
TEncodeParams BuildSplitParams(const TMainFormValues& AValues, TEncoderMode AMode, const QString& ASource,
    const QString& AOutputFolder, const QString& AJobFolder, TSplitCUEItemList& AItems,
    TToolFileList& AFileList);

// One split as a long job. It owns the items its run reads, so that a run left to end on its
// own never reads freed ones; the engine's run works on the runner's thread, and each progress
// reaches the window as a posted copy.
class TSplitJob final : public TJob, private TEncodeRunListener {
public:
    // The run of AItems with AParams' settings (BuildSplitParams with these items).
    TSplitJob(TSplitCUEItemList AItems,
        const std::function<TEncodeParams(TSplitCUEItemList& AItems, TToolFileList& AFileList)>& AParams);

    // Runs on the window's thread for each progress.
    void SetProgressHandler(std::function<void(const TEncodeProgress&)> AHandler)
    {
        FProgressHandler = std::move(AHandler);
    }
    void Run(TJobContext& AContext) override;
    void Stop() override { FRun.TerminateThread(); }
    void Pause() { FRun.PauseThread(); }
    void Unpause() { FRun.UnpauseThread(); }
    // What the run made and what failed, and its items; complete once the job has ended.
    const TEncodeWaitThread& Results() const { return FRun; }
    const TSplitCUEItemList& Items() const { return FItems; }

private:
    void EncodeProgress(TEncodeWaitThread& ARun) override;

    // Before the run, which reads them.
    TSplitCUEItemList FItems;
    TToolFileList FFileList;
    TEncodeWaitThread FRun;
    std::function<void(const TEncodeProgress&)> FProgressHandler;
    TJobContext* FContext = nullptr;
};

// The runner of the split AWindow runs, if any.
TJobRunner* RunningSplit(const QObject* AWindow);

// Removes the run's private temporary folder and everything in it, never anything beside it;
// the next split makes a new one.
void DeleteSplitTempFiles();

// The modal dialog of a running split. Closing it by its frame asks like Cancel.
class TTranscodeProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TTranscodeProgressForm(QWidget* AParent = nullptr);

    TDRVGradientPanel* MainPanel = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label5 = nullptr;
    QProgressBar* ProgressBar2 = nullptr;
    QLabel* Label4 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* MinimizeButton = nullptr;

    // The run's fixed texts: its caption, the track count, and the buttons' captions, which are
    // the window's translated actions' captions.
    void Prepare(int ATotalFiles, const QString& ACancelText, const QString& AMinimizeText);
    // One progress report; only the transcoding shows. AFilename is the file being read.
    void ShowProgress(const TEncodeProgress& AProgress, const QString& AFilename);

protected:
    void reject() override;

private:
    int FTotalFiles = 0;
};

// The Split action of the main window: checks, builds the items, runs them under the progress
// dialog, then shows one summary of what failed and hands the tracks to the analyser when asked.
void SplitActionExecute(TVLKMainForm* AForm);

// Installs Split, StopSplit and DeleteTempFiles into the main window's hooks.
void InstallSplitHooks();
