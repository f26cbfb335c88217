#pragma once

#include "engine/EncodeWaitThread.h"
#include "engine/EncoderUnitTypesUnit.h"
#include "uikit/JobRunner.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QProgressBar;
class QPushButton;
class TDRVGradientPanel;
class TTagEditorFrame;
class TToolFileList;
class TVLKMainForm;
struct TMainFormValues;

// The output name of one track: folder (with trailing "/"), position counted from 1, artist and
// title text with every character a file name cannot hold replaced by "_", the format's extension.
QString SplitOutputName(const QString& AFolder, int APosition, const QString& AArtist, const QString& ATitleText,
    TEncoderMode AMode);

// What one split is made of: the items of the checked rows and what was said about rows that
// could not become an item or were renamed.
struct TSplitBuild {
    QString JobFolder;
    TSplitCUEItemList Items;
    QStringList Notes;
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

// One split running on the job runner. The engine's wait thread works on the runner's thread;
// each progress reaches the window as a copy through the runner's synchronised call (the run
// goes on once the window has shown it, or at once when the run is stopped). A stop, whether from
// Cancel or from the window's close, goes through the runner, which awaits the worker before
// anyone cleans up. Made with the window as parent, so that the window's close finds it.
class TSplitJob : public QObject, private TEncodeRunListener {
    Q_OBJECT
public:
    TSplitJob(const TEncodeParams& AParams, QObject* AWindow);
    ~TSplitJob() override;

    // The split that AWindow runs, if any.
    static TSplitJob* Running(const QObject* AWindow);

    void Start();
    // Shows ADialog modally until the run has ended (the dialog is then accepted) or the dialog
    // ended first; then the run is stopped and its worker awaited, bounded.
    void Exec(QDialog& ADialog);
    void Pause();
    void Unpause();
    // Stops the run as Cancel's Yes does; says so through stopped once.
    void Stop();
    // Stops the run and waits for its worker, bounded; false when it is still running.
    bool StopAndWait();
    bool Stopped() const { return FRunner.Cancelled(); }
    bool Ended() const { return FRunner.Ended(); }
    // What the run made and what failed; complete once it has ended.
    const TEncodeWaitThread& Results() const { return FRun; }

signals:
    void progress(const TEncodeProgress& AProgress);
    void stopped();

private:
    void EncodeProgress(TEncodeWaitThread& ARun) override;
    void EncodeDone(TEncodeWaitThread& ARun) override;

    // Before the runner: the runner's end joins the run's thread, so the run must outlive it.
    TEncodeWaitThread FRun;
    TJobRunner FRunner;
};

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
