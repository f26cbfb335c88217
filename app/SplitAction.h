#pragma once

#include "engine/EncoderUnitTypesUnit.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QProgressBar;
class QPushButton;
class TDRVGradientPanel;
class TTagEditorFrame;
class TVLKMainForm;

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

protected:
    void reject() override;
};

// The Split action of the main window: builds the items, runs the engine under the progress
// dialog, then shows one summary of what failed.
void SplitActionExecute(TVLKMainForm* AForm);

// Installs Split and DeleteTempFiles into the main window's hooks.
void InstallSplitHooks();
