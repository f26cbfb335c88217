#pragma once

#include <functional>

#include "app/MainFormSettings.h"
#include "app/WAVScanThread.h"
#include "engine/EncoderUnitTypesUnit.h"
#include "uikit/UIBaseForm.h"

#include <QImage>
#include <QPointer>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollBar;
class QSlider;
class QTimer;
class TDRVBitBtn;
class TDRVBitmapButton;
class TDRVGradientPanel;
class TTagEditorFrame;
class TVLKMainForm;

enum TVLKPlayerState { vlkUndefined, vlkPlaying, vlkPaused, vlkStopped };
enum TWAVState { wsUndefined, wsNoFileLoaded, wsScanning, wsReady };

// The waveform's paint box: it only hands its events to the window.
class TWaveformPaintBox : public QWidget {
    Q_OBJECT
public:
    TWaveformPaintBox(TVLKMainForm* AForm, QWidget* AParent);

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void leaveEvent(QEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    TVLKMainForm* FForm;
};

// A panel whose caption is a centred label, seen while nothing covers it; a language file
// reaches the text through the panel's name.
class TCaptionPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
public:
    explicit TCaptionPanel(QWidget* AParent = nullptr);
    QString Caption() const;
    void SetCaption(const QString& AText);
    QLabel* CaptionLabel() const { return FCaptionLabel; }

private:
    QLabel* FCaptionLabel;
};

// When the window builds its track list, waveform and options panels, which stay hidden until a
// source file is open.
enum class TPanelBuild {
    // In the constructor.
    AtOnce,
    // Once the window has been drawn, or earlier when an action or a close needs them.
    AfterFirstPaint,
};

// The window the user works in: toolbar, track list, waveform with player, output options.
class TVLKMainForm : public TUIBaseForm {
    Q_OBJECT
public:
    explicit TVLKMainForm(QWidget* AParent = nullptr, TPanelBuild ABuild = TPanelBuild::AtOnce);
    ~TVLKMainForm() override;

    // Builds the panels unless they exist; every panel member is null before.
    void BuildPanels();
    bool PanelsBuilt() const { return FTagEditorFrame != nullptr; }

    // Closes the window as the user's close does, but asks nothing (the program was told to end):
    // a question on screen is answered No, then the window is released as every close releases
    // it (a running split stopped and awaited before its files are removed). AClosed runs last.
    void CloseWithoutQuestions(std::function<void()> AClosed);

    // ---- source file
    // False (and nothing changed) when the file cannot be decoded or a sheet cannot be used.
    bool OpenSourceFile(const QString& AFilename);
    void UpdateActionStates();
    TEncoderMode GetSelectedEncoderMode() const;
    void EncodeToComboBoxChange();
    const QString& SourceFilename() const { return FSourceFilename; }
    double TotalLength() const { return FTotalLength; }
    // The encoder records and control values as loaded and edited.
    const TMainFormValues& Values() const { return FValues; }
    // The settings as the window's controls hold them now, with the encoder records: what a
    // split reads and the settings store keeps.
    TMainFormValues CurrentValues() const;
    // For the encoder dialogs, which edit the records in place.
    TMainFormValues& EditValues() { return FValues; }

    // ---- player
    void PlayFrom(bool AStart, double APosition);
    void UpdatePlayerState();
    bool IsPlayingOrPaused();
    TVLKPlayerState PlayerState() const { return FVLKPlayerState; }
    double PlayPosition() const;
    double StoredMarkerPos() const { return FStoredMarkerPos; }

    // ---- waveform
    TWAVState WAVState() const { return FWAVState; }
    const TWAVData& WaveBufL() const { return FWaveBufL; }
    const TWAVData& WaveBufR() const { return FWaveBufR; }
    // Seconds covered by one peak; 0 until a scan with audio was taken over.
    double SecondsPerPeak() const;
    // The time shown at paint-box column AX, clamped to [0, length]; the one mapping every
    // mouse gesture uses.
    double PositionAtColumn(int AX) const;
    // The column where ASeconds is drawn, relative to the visible part.
    double ColumnOfPosition(double ASeconds) const;
    bool Zoomed() const { return FZoomed; }
    void DrawWaveform();
    void DrawPlayCursor();
    void ScrollToPlayPosition(bool AForce);
    const QImage& ComposedBuffer() const { return WFBuffer2; }
    // Waits for a running scan; for tests and the benchmark.
    void WaitForScan();

    // The open dialog's filter in Qt's form: every pattern of the session's audio filter, in
    // lower and upper case, since the dialog compares names with case on this system.
    static QString OpenDialogFilter(const QString& ACaption, const QString& AAudioFilter);
    // What a drop of AFilename brings: for a folder every audio file below it, for a file that
    // file when it is audio; sorted.
    static QStringList DroppedAudioFiles(const QString& AFilename, const QString& AAudioFilter);

    // ---- file drops
    void DisplayDropIndexDebug(int) {}
    void OnFileDroppedAdd(const QString& AFilename);
    void OnFileDroppedInsert(const QString& AFilename, int AAtIndex);
    void OnFileDroppedDone(int) {}
    void OnFileDroppedStart(bool, int) {}
    void PendingRepaint() {}

    TTagEditorFrame* TagEditorFrame() const { return FTagEditorFrame; }

    // Waveform events from the paint box.
    void WFPaintBoxPaint(QPainter& APainter);
    void WFPaintBoxMouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int AX, const QPoint& AGlobal);
    void WFPaintBoxMouseMove(int AX);
    void WFPaintBoxMouseLeave();
    void SpectrumPanelResize();

protected:
    void closeEvent(QCloseEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;
    bool focusNextPrevChild(bool ANext) override;

private:
    void buildActions();
    void buildLayout();
    void buildClientPanel();
    QWidget* buildWaveformPanel();
    QWidget* buildOptionsPanel();
    void ApplyStyles();
    // Every action's picture from the shared image list.
    void applyImages();
    // The panels' fonts, colours and buttons' pictures, as the skin and the actions' pictures say.
    void applyPanelStyles();
    // The waveform panel's empty look; the audio engine is started once the window has been drawn.
    void InitWaveformPanel();
    // Starts the audio engine unless that has been tried (an error is shown once).
    void InitAudioEngine();
    void AfterFirstPaint();
    // The stored settings into the panels' controls.
    void LoadSettings();
    bool SaveSettings();
    void FormShow();
    bool FormCloseQuery();
    // What every close does once it is decided; false when the settings could not be saved.
    bool ReleaseForClose();
    void SelectSourceFile();
    void RemoveSelectedRows();
    QList<int> SelectedRows() const;
    int FirstSelectedRow() const;
    void TagGridChanged();
    // The empty list's two texts as the picture behind its rows; taken away once rows exist.
    void PaintEmptyListBackground();
    void TagEditorFrameVSTChange();
    void DoDownloadUpdate();

    void PlayActionExecute();
    void PauseActionExecute();
    void StopActionExecute();
    void FFWActionExecute();
    void RewActionExecute();
    void TogglePlayPauseActionExecute();
    void VolumeTrackBarChange();
    void PlayerTimerTimer();

    void StartWaveScan();
    void AbortWaveScan();
    void WaveScanDone(quint64 AGeneration);
    void DrawWaveformText(const QString& AText);
    void ZoomActionExecute();
    void ShowWaveFormActionExecute();
    void UpdateStartTimeActionExecute();
    void UpdateEndTimeActionExecute();
    double MarkPosition();
    int PaintWidth() const;
    int PaintHeight() const;

public:
    // Actions, named as the translation files name them.
    QAction* SelectSourceFileAction = nullptr;
    QAction* ShowWaveFormAction = nullptr;
    QAction* AddSplitPartsAction = nullptr;
    QAction* EditTrackAction = nullptr;
    QAction* RemoveAction = nullptr;
    QAction* AnalyseAction = nullptr;
    QAction* PropertiesAction = nullptr;
    QAction* OptionsAction = nullptr;
    QAction* WebsiteAction = nullptr;
    QAction* SplitAction = nullptr;
    QAction* EncoderOptionsAction = nullptr;
    QAction* ChangeDestFolderAction = nullptr;
    QAction* StopThreadAction = nullptr;
    QAction* MinimizeAction = nullptr;
    QAction* RewAction = nullptr;
    QAction* PlayAction = nullptr;
    QAction* PauseAction = nullptr;
    QAction* StopAction = nullptr;
    QAction* FFWAction = nullptr;
    QAction* TogglePlayPauseAction = nullptr;
    QAction* AddTimeStampAction = nullptr;
    QAction* EditTSAction = nullptr;
    QAction* RemoveTimeStampAction = nullptr;
    QAction* UpdateStartTimeAction = nullptr;
    QAction* UpdateEndTimeAction = nullptr;
    QAction* UseCapitalizerAction = nullptr;
    QAction* ZoomAction = nullptr;

    // Components whose state the window decides.
    TCaptionPanel* DEPanel = nullptr;
    QWidget* DEClientPanel = nullptr;
    QWidget* WavFormPanel = nullptr;
    TDRVGradientPanel* WaveformTitlePanel = nullptr;
    QLabel* WavFTopLabel = nullptr;
    TWaveformPaintBox* WFPaintBox = nullptr;
    TDRVBitmapButton* ZoomDRVBitmapButton = nullptr;
    TDRVBitmapButton* MarkStartDRVBitmapButton = nullptr;
    TDRVBitmapButton* MarkEndDRVBitmapButton = nullptr;
    QLabel* PlayingLabel = nullptr;
    QLabel* HoverPosLabel = nullptr;
    QScrollBar* ScrollBar1 = nullptr;
    QSlider* VolumeTrackBar = nullptr;
    QWidget* OptionsPanel = nullptr;
    QComboBox* EncodeToComboBox = nullptr;
    QLabel* ActiveEncoderSettingsLabel = nullptr;
    TDRVBitBtn* DRVBitBtn1 = nullptr;
    QTimer* PlayerTimer = nullptr;
    QTimer* Timer1 = nullptr;
    QMenu* WaveformPopupMenu = nullptr;

private:
    // Read through CurrentValues; the window alone sets them.
    QLineEdit* SaveToFolderEdit = nullptr;
    QCheckBox* OutputToSameFolderCheckBox = nullptr;
    QCheckBox* PostAnalyseCheckBox = nullptr;
    double FStoredMarkerPos = 0;
    bool FZoomed = false;
    TVLKPlayerState FVLKPlayerState = vlkUndefined;
    quint32 FBASSStream = 0;
    bool FClosing = false;
    bool FBASSInited = false;
    bool FFirstShow = true;
    bool FAudioEngineTried = false;
    std::unique_ptr<TWAVScanThread> FWAVScanThread;
    // Each scan's number; a finished signal of an older scan is recognised by it.
    quint64 FScanGeneration = 0;
    bool FScanAborted = false;
    QImage WFBuffer;
    QImage WFBuffer2;
    QImage GradientBuffer;
    TWAVState FWAVState = wsUndefined;
    TWAVData FWaveBufL {};
    TWAVData FWaveBufR {};
    quint64 FBPP = 0;
    quint64 FOneSecBytes = 0;
    double FTotalLength = 0;
    QString FSourceFilename;
    int FInsertNode = -1;
    QString FNoFilesCaption;
    QString FNoFilesDesc;
    bool FEmptyBackground = false;
    TTagEditorFrame* FTagEditorFrame = nullptr;
    TMainFormValues FValues;
};
