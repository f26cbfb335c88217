#pragma once

#include "uikit/UIBaseForm.h"

#include <QString>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TTagEditorFrame;
class TVLKMainForm;

// Rows of equal whole-second length; the last one ends at ATotalLength. Replaces the list.
void AddEqualParts(TTagEditorFrame& AFrame, int ACount, double ATotalLength);
// Rows of ALength seconds appended to the list, then the remainder when it is at least 1 ms.
void AddPartsBySeconds(TTagEditorFrame& AFrame, double ALength, double ATotalLength);
// The sheet's tracks for ASourceFile replace the list; false (nothing changed) when it cannot be
// read, with the reader's reason in AReason.
bool LoadCUEFile(
    TTagEditorFrame& AFrame, const QString& ACUEFile, const QString& ASourceFile, QString* AReason = nullptr);

// A "mmmm:ss.mmm" edit with a ±1 s up/down pair.
class TTimeStampEdit : public QWidget {
    Q_OBJECT
public:
    explicit TTimeStampEdit(QWidget* AParent = nullptr);
    double Seconds() const;
    void SetSeconds(double ASeconds);
    QLineEdit* Edit = nullptr;
    QPushButton* UpButton = nullptr;
    QPushButton* DownButton = nullptr;
signals:
    void changed();
};

struct TVLKTimeStamp {
    double StartOffset = 0;
    double EndOffset = 0;
    bool IsSet = false;
};

// Start and end of one track; OK only while the track fits in the source.
class TAddEditTSForm : public TUIBaseForm {
    Q_OBJECT
public:
    TAddEditTSForm(double ATotalLength, QWidget* AParent = nullptr);
    static TVLKTimeStamp AddTimestamp(QWidget* AParent, double ATotalLength);
    static TVLKTimeStamp EditTimestamp(QWidget* AParent, const TVLKTimeStamp& AInput, double ATotalLength);

    void UpdateLength();

    TTimeStampEdit* StartMaskEdit = nullptr;
    TTimeStampEdit* EndMaskEdit = nullptr;
    QLabel* ResLengthLabel = nullptr;
    QLabel* ErrorLabel = nullptr;
    QPushButton* OKButton = nullptr;

private:
    double FTotalLength;
};

enum TSplitAddItemsMode { samUndefined, samCUE, samParts, samSecs, samSingle };

struct TSplitAddResult {
    TSplitAddItemsMode AddItemsMode = samUndefined;
    QString CUEFile;
    int NumberParts = 0;
    double NumberOfSeconds = 0;
    bool Cancelled = true;
    double StartOfs = 0;
    double EndOfs = 0;
};

// Four ways to add tracks: a CUE sheet, equal parts, parts of a fixed length, one track.
class TVLKAddItemsForm : public TUIBaseForm {
    Q_OBJECT
public:
    TVLKAddItemsForm(const QString& AFilename, double ATotalLength, QWidget* AParent = nullptr);
    static TSplitAddResult AddItems(QWidget* AParent, const QString& AFilename, double ATotalLength);

    // The reason OK is refused, empty when the values can be used.
    QString Refusal() const;
    TSplitAddResult Result() const;
    void UpdateLength();

    QRadioButton* CUERadioButton = nullptr;
    QLineEdit* CUEEdit = nullptr;
    QAction* SelectCueAction = nullptr;
    QPushButton* BrowseButton = nullptr;
    QRadioButton* PartsRadioButton = nullptr;
    QSpinBox* PartsDRVSpinEditXP = nullptr;
    QRadioButton* SecsRadioButton = nullptr;
    TTimeStampEdit* TimeMaskEdit = nullptr;
    QRadioButton* SingleTrackRadioButton = nullptr;
    TTimeStampEdit* StartMaskEdit = nullptr;
    TTimeStampEdit* EndMaskEdit = nullptr;
    QLabel* ResLengthLabel = nullptr;

    void accept() override;

private:
    QString FFolder;
    double FTotalLength;
};

// Installs AddTracks, AddTimeStamp and EditTrack into the main window's hooks.
void InstallTrackDialogHooks();
