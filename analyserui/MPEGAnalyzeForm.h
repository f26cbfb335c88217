#pragma once

#include "analyser/MPEGAnalyserThreadUnit.h"
#include "uikit/SmallProgressForm.h"
#include "uikit/UIBaseForm.h"

#include <QDateTime>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QTabWidget;
class QTextBrowser;
class QToolBar;
class QTreeView;
class TBitrateChart;
class TDRVGradientPanel;
class TDRVURLLabel;
class TIntegerList;
class TJobRunner;
class TMPEGFileListModel;
class TToolFileList;

// The modal window of the stream analyser: the offered files coloured by verdict, and for the
// focused file its summary, its rendered report, its bitrate chart or its FLAC test result. It
// saves reports, lists the bad files, deletes files and opens the file-properties dialog.
class TMPEGAnalyzeForm : public TUIBaseForm {
    Q_OBJECT
public:
    // How the window reaches dialogs of the program that links it (set at start-up).
    using PropertiesHandler = std::function<void(const QString& AFilename)>;
    // True and a folder with or without a trailing "/" when the user chose one.
    using FolderPicker = std::function<bool(QString& AFolder)>;
    static PropertiesHandler SetPropertiesHandler(PropertiesHandler AHandler);
    static FolderPicker SetFolderPicker(FolderPicker APicker);

    explicit TMPEGAnalyzeForm(QWidget* AParent = nullptr);
    // Removes the report pages this process rendered.
    ~TMPEGAnalyzeForm() override;

    // False when the file is missing or cannot be checked here (FLAC without the tool).
    bool AddFileCallback(const QString& AFilename, int AID);
    void ScanFiles();
    void ShowFLACWarning();
    int GetFileCount() const;
    bool ScanAborted() const { return FScanAborted; }
    bool NeedsRefresh() const { return FNeedsRefresh; }

    // Offers every line naming an MPEG or FLAC file, scans and shows the window; answers 0.
    static int AnalyseFiles(const QString& AFileList);
    // The same without showing the window; AResultList gets GetResultAsList.
    static void AnalyseFilesSilent(const QStringList& AFileList, TIntegerList& AResultList);
    // Per row in list order: 1 when its verdict is not good, else 0.
    void GetResultAsList(TIntegerList& AResultList) const;

    // Parts a caller (and a test) looks at.
    QTreeView* VST() const { return FVST; }
    TMPEGFileListModel* Model() const { return FModel; }
    TBitrateChart* Chart() const { return FChart; }
    QTextBrowser* EmbeddedWB() const { return FEmbeddedWB; }
    QTabWidget* PageControl() const { return FPageControl; }
    QWidget* WebPanel() const { return FWebPanel; }
    QWidget* FLACPanel() const { return FFLACPanel; }
    QWidget* VLWPanel() const { return FVLWPanel; }
    QWidget* HintPanel() const { return FHintPanel; }
    QToolBar* PlayerToolbar() const { return FBottomToolbar; }
    QLabel* Label(const QString& AName) const;
    QAction* Action(const QString& AName) const;
    TSmallProgressForm* SmallProgress() const { return FSmallProgress; }
    // The page the browser last showed; "" before any.
    QString CurrentPage() const { return FCurrentPage; }
    void FocusRow(int ARow);

signals:
    // After the progress dialog shows file AFileNumber (counted from 1) of AFileCount.
    void scanProgress(int AFileNumber, int AFileCount);

private:
    void buildActions();
    void buildToolbar(QWidget* AParent);
    QWidget* buildLeft(QWidget* AParent);
    QWidget* buildSideBar(QWidget* AParent);
    QLabel* addLabel(QWidget* AParent, const QString& AName, const QString& AText);
    QAction* addAction(const char* AName, const QString& ACaption, const QString& AHint = {});

    void ShowScanProgress(const TMP3AnalyzeProgress& AProgress);
    void ScanFinished();
    void StopScanThread();
    void FocusChanged();
    void ShowMPEGPages(const TMPEGNode& ANode);
    void ShowFLACPanel(const TMPEGNode& ANode);
    void RenderReport(const TMPEGNode& ANode);
    QList<int> SelectedRows() const;

    void SaveReport();
    void SaveAllReports();
    void SaveBadFilesList();
    void DeleteSelected();
    void ShowProperties();
    void ToggleSideBar();

    bool FFLACInvolved = false;
    bool FFLACEXEExists = false;
    bool FNeedsRefresh = false;
    bool FScanAborted = false;
    QDateTime FStartTime;
    QDateTime FEndTime;
    TBitrateList FBRFilesList;
    std::unique_ptr<TToolFileList> FFileList;
    // While a scan runs: the runner that carries it.
    TJobRunner* FScanJob = nullptr;
    QPointer<TSmallProgressForm> FSmallProgress;
    QString FCurrentPage;

    TMPEGFileListModel* FModel = nullptr;
    QTreeView* FVST = nullptr;
    QToolBar* FToolbar = nullptr;
    QToolBar* FBottomToolbar = nullptr;
    QMenu* FHiddenAdvancedMenu = nullptr;
    QMenu* FAdvancedMenu = nullptr;
    QMenu* FToolbarSaveMenu = nullptr; // the hidden submenu's "Save report"
    QMenu* FPopupSaveMenu = nullptr; // the list menu's "Save report"
    QMenu* FPopupMenu = nullptr;
    QWidget* FWebPanel = nullptr;
    QWidget* FFLACPanel = nullptr;
    QTabWidget* FPageControl = nullptr;
    QWidget* FOverviewTS = nullptr;
    QTextBrowser* FEmbeddedWB = nullptr;
    TBitrateChart* FChart = nullptr;
    QWidget* FVLWPanel = nullptr;
    QWidget* FHintPanel = nullptr;
    QLabel* FSmryImage = nullptr;
    TDRVURLLabel* FDRVURLLabel2 = nullptr;
    QCheckBox* FCreateBackupCheckBox = nullptr;
};
