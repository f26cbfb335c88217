/*
 * Main window of the splitter: a toolbar over a caption panel that, once a source is open, shows
 * the track grid, player bar, waveform panel and output options. Actions and outer layout exist
 * from the constructor; BuildPanels builds the inner panels once, at construction, after the first
 * paint or on any action. OpenSourceFile checks a CUE sheet and probes the audio before it clears
 * and fills the grid. UpdateActionStates derives each action's state from the source, rows,
 * selection and installed MainFormHooks. Closing passes through closeEvent, FormCloseQuery and
 * ReleaseForClose.
 */
#include "app/VLKMainForm.h"

#include "engine/OutputFormats.h"

#include "app/AppTexts.h"
#include "app/BrowseForFolderForm.h"
#include "app/ContentCacheManager.h"
#include "app/FilePropertiesForm.h"
#include "app/MainFormHooks.h"
#include "app/TagEditorFrame.h"
#include "app/VLKGraphicHelper.h"
#include "engine/CUEFileReader.h"
#include "engine/OutputFormats.h"
#include "engine/TrackWholeness.h"
#include "foundation/ACRegistryUnit.h"
#include "foundation/ACTranslationEngine.h"
#include "foundation/DRVClassHelper.h"
#include "foundation/ReadLimited.h"
#include "foundation/RecursiveScan.h"
#include "foundation/ToolFileList.h"
#include "foundation/VLKGlobal.h"
#include "foundation/VLKSession.h"
#include "platform/audio/AudioEngine.h"
#include "uikit/DRVBitBtn.h"
#include "uikit/DRVClassHelperUI.h"
#include "uikit/DRVBitmapButton.h"
#include "uikit/DRVGradientPanel.h"
#include "uikit/DesktopOpen.h"
#include "uikit/ElidedLabel.h"
#include "uikit/ImageList.h"
#include "uikit/ResourceDataModule.h"
#include "uikit/StyleManager.h"
#include "uikit/UISeams.h"
#include "uikit/VLZ2010Skin.h"
#include "uikit/VirtualButtonTree.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Shown in a warning box by FormCloseQuery and written to the log by CloseWithoutQuestions when
// SaveSettings fails.
const QString kSettingsNotSaved
    = QStringLiteral("The settings could not be saved completely; the journal names the file.");

struct NativeText {
    int Index;
    const char* Text;
};

// The reference English of every numbered text the window shows.
constexpr NativeText kTexts[] = { { 2, "All supported files" }, { 3, "No tracks" },
    { 4, "Open a CUE sheet or add tracks to split the source file." }, { 5, "Zoom in" }, { 6, "Zoom out" },
    { 7, "The track list will be lost. Do you really want to quit?" },
    { 8, "Do you really want to remove the selected tracks?" }, { 31, "Waveform" }, { 32, "Source file:" },
    { 33, "No source file selected" },
    { 54, "The program must be restarted for the new settings to take effect. It will close now." },
    { 55, "The audio file of the CUE sheet could not be found." } };

// misc(3) gives MiscText(3, "No tracks"): the language file's text, or that English. An index that
// is not in kTexts falls back to an empty English text.
QString misc(int AIndex)
{
    for (const NativeText& t : kTexts)
        if (t.Index == AIndex)
            return vlk::app::MiscText(AIndex, t.Text);
    return vlk::app::MiscText(AIndex, "");
}

// The window's pictures: the shared image list's slot of each action and the freedesktop icon
// name drawn into it. The checked zoom button shows the zoom-out picture.
struct ActionImage {
    // A pointer to the member that holds the action; applyImages resolves it on this window with
    // this->*.
    QAction* TVLKMainForm::*Action;
    int Slot;
    const char* Icon;
};

// The slot of the zoom-out picture, the second state of the zoom button; no action owns it.
constexpr int kZoomOutSlot = 320;
// The time-stamp actions reuse the slots and icons of their toolbar twins: 301, 302 and 303.
constexpr ActionImage kActionImages[] = { { &TVLKMainForm::SelectSourceFileAction, 300, "document-open" },
    { &TVLKMainForm::AddSplitPartsAction, 301, "list-add" },
    { &TVLKMainForm::EditTrackAction, 302, "accessories-text-editor" },
    { &TVLKMainForm::RemoveAction, 303, "list-remove" }, { &TVLKMainForm::AnalyseAction, 304, "system-search" },
    { &TVLKMainForm::PropertiesAction, 305, "document-properties" },
    { &TVLKMainForm::ShowWaveFormAction, 306, "audio-x-generic" },
    { &TVLKMainForm::OptionsAction, 307, "preferences-system" }, { &TVLKMainForm::WebsiteAction, 308, "web-browser" },
    { &TVLKMainForm::SplitAction, 309, "edit-cut" }, { &TVLKMainForm::RewAction, 310, "media-seek-backward" },
    { &TVLKMainForm::PlayAction, 311, "media-playback-start" },
    { &TVLKMainForm::PauseAction, 312, "media-playback-pause" },
    { &TVLKMainForm::StopAction, 313, "media-playback-stop" },
    { &TVLKMainForm::FFWAction, 314, "media-seek-forward" },
    { &TVLKMainForm::UseCapitalizerAction, 315, "tools-check-spelling" },
    { &TVLKMainForm::AddTimeStampAction, 301, "list-add" },
    { &TVLKMainForm::EditTSAction, 302, "accessories-text-editor" },
    { &TVLKMainForm::RemoveTimeStampAction, 303, "list-remove" },
    { &TVLKMainForm::UpdateStartTimeAction, 317, "go-first" },
    { &TVLKMainForm::UpdateEndTimeAction, 318, "go-last" }, { &TVLKMainForm::ZoomAction, 319, "zoom-in" } };

QAction* makeAction(QObject* AParent, const char* AName, const QString& ACaption, const QString& AHint = {},
    const QKeySequence& AShortcut = {})
{
    auto* a = new QAction(ACaption, AParent);
    a->setObjectName(QString::fromLatin1(AName));
    // Without a hint, the tooltip repeats the caption while the status tip stays empty.
    a->setToolTip(AHint.isEmpty() ? ACaption : AHint);
    a->setStatusTip(AHint);
    if (!AShortcut.isEmpty()) {
        a->setShortcut(AShortcut);
        // Window-wide, so the shortcut works from any child of the window once the window holds
        // the action, which buildActions arranges.
        a->setShortcutContext(Qt::WindowShortcut);
    }
    return a;
}

} // namespace

TCaptionPanel::TCaptionPanel(QWidget* AParent)
    : QWidget(AParent)
    , FCaptionLabel(new QLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Centred and wrapped, so the long no-source hint fills the panel's width.
    FCaptionLabel->setAlignment(Qt::AlignCenter);
    FCaptionLabel->setWordWrap(true);
    layout->addWidget(FCaptionLabel);
}

QString TCaptionPanel::Caption() const
{
    return FCaptionLabel->text();
}

void TCaptionPanel::SetCaption(const QString& AText)
{
    FCaptionLabel->setText(AText);
}

TVLKMainForm::TVLKMainForm(QWidget* AParent, TPanelBuild ABuild)
    : TUIBaseForm(QStringLiteral("VLKMainForm"), AParent)
{
    // Escape does not close the main window.
    SetIgnoreEscape(true);
    SetCaption(QStringLiteral("Velkin Audio Diradudo"));
    // The actions come first because the layout places them in its toolbar. Texts and styles
    // follow once every named control of the outer layout exists.
    buildActions();
    buildLayout();
    TranslateControls();
    ApplyStyles();
    // FValues holds the stored settings. The options controls take them only in LoadSettings, once
    // the panels exist.
    FValues = TVLKMainFormSettings::LoadSettings();
    ShowWaveFormAction->setChecked(FValues.ShowWaveForm);
    UseCapitalizerAction->setChecked(FValues.UseCapitalizer);
    // The session gets the capitalizer state at once, without waiting for the panels.
    if (VLKGlobal)
        VLKGlobal->Session()->SetUseCapitalizer(UseCapitalizerAction->isChecked());
    // Read after TranslateControls, so the empty-list hint is in the interface language.
    FNoFilesCaption = misc(3);
    FNoFilesDesc = misc(4);
    // A damaged remembered-values file is put aside by the loader and gives an empty store.
    TContentCacheManager::GetInstance()->LoadFromFile(TVLKGlobal::GetContentManagerFile());
    // With a deferred build, the window first has only the toolbar and the caption panel;
    // UpdateActionStates copes with the panels not existing yet.
    if (ABuild == TPanelBuild::AtOnce)
        BuildPanels();
    else
        UpdateActionStates();
}

void TVLKMainForm::BuildPanels()
{
    // Builds only once. Every action, the first paint, opening a file and closing all call it.
    if (PanelsBuilt())
        return;
    // The client panel goes into DEPanel, which is already in the root layout; the waveform and
    // options panels are appended below it.
    buildClientPanel();
    auto* root = static_cast<QVBoxLayout*>(EmbedPanel()->layout());
    root->addWidget(buildWaveformPanel());
    root->addWidget(buildOptionsPanel());
    // Fires every 500 ms for the rest of the window's life and drives PlayerTimerTimer.
    PlayerTimer = new QTimer(this);
    PlayerTimer->setObjectName(QStringLiteral("PlayerTimer"));
    PlayerTimer->setInterval(500);
    connect(PlayerTimer, &QTimer::timeout, this, &TVLKMainForm::PlayerTimerTimer);
    PlayerTimer->start();
    // Built after the window's own texts and skin: each panel is translated and styled alone.
    if (VLKGlobal && VLKGlobal->TM())
        for (QObject* panel : std::initializer_list<QObject*> { DEClientPanel, WavFormPanel, OptionsPanel, WaveformPopupMenu })
            VLKGlobal->TM()->TranslateByName(panel, objectName());
    // Reads the ImageIndex property that applyImages set during ApplyStyles in the constructor.
    applyPanelStyles();
    // Fills the options controls from FValues; these controls exist only from here on.
    LoadSettings();
    InitWaveformPanel();
    PaintEmptyListBackground();
    // -1 marks that no track is active.
    FTagEditorFrame->Model()->SetActiveTrackIndex(-1);
    FTagEditorFrame->SetPaintActiveTrack(true);
    // Changes made inside the grid redraw the waveform through TagGridChanged.
    FTagEditorFrame->SetParentNotifyEvent([this](QObject*) { TagGridChanged(); });
    FTagEditorFrame->EnableCheckboxes();
    // Run again now that the row count and the selection can be read.
    UpdateActionStates();
}

TVLKMainForm::~TVLKMainForm()
{
    // The scan's decoding channel must be gone before the engine is.
    AbortWaveScan();
    // BASS_Free is called only after a BASS_Init that succeeded.
    if (FBASSInited)
        BASS_Free();
}

void TVLKMainForm::buildActions()
{
    SelectSourceFileAction = makeAction(this, "SelectSourceFileAction", QStringLiteral("Open file..."),
        QStringLiteral("Open the file to be diradudoed into tracks"), QKeySequence(Qt::CTRL | Qt::Key_O));
    ShowWaveFormAction = makeAction(this, "ShowWaveFormAction", QStringLiteral("Waveform"),
        QStringLiteral("Show/hide the Waveform panel"), QKeySequence(Qt::CTRL | Qt::Key_W));
    ShowWaveFormAction->setCheckable(true);
    AddSplitPartsAction = makeAction(this, "AddSplitPartsAction", QStringLiteral("Add tracks..."),
        QStringLiteral("Add one or more tracks"), QKeySequence(Qt::CTRL | Qt::Key_Insert));
    EditTrackAction
        = makeAction(this, "EditTrackAction", QStringLiteral("Edit track..."), QStringLiteral("Edit the selected track"));
    RemoveAction = makeAction(this, "RemoveAction", QStringLiteral("Remove"), QStringLiteral("Remove the selected tracks"));
    AnalyseAction = makeAction(this, "AnalyseAction", QStringLiteral("Analyse..."), QStringLiteral("Analyse the sourcefile"));
    PropertiesAction = makeAction(
        this, "PropertiesAction", QStringLiteral("Properties..."), QStringLiteral("View the source files properties"));
    OptionsAction = makeAction(this, "OptionsAction", QStringLiteral("Options..."));
    WebsiteAction = makeAction(this, "WebsiteAction", QStringLiteral("Website"));
    SplitAction = makeAction(this, "SplitAction", QStringLiteral("Split"));
    EncoderOptionsAction = makeAction(this, "EncoderOptionsAction", QStringLiteral("Encoder Options..."));
    ChangeDestFolderAction = makeAction(this, "ChangeDestFolderAction", QStringLiteral("Change..."));
    StopThreadAction = makeAction(this, "StopThreadAction", QStringLiteral("Cancel"));
    MinimizeAction = makeAction(this, "MinimizeAction", QStringLiteral("Minimize"));
    RewAction = makeAction(this, "RewAction", QStringLiteral("Rewind"), QStringLiteral("Rewind 5 seconds"));
    PlayAction = makeAction(this, "PlayAction", QStringLiteral("Play"));
    PauseAction = makeAction(this, "PauseAction", QStringLiteral("Pause"));
    StopAction = makeAction(this, "StopAction", QStringLiteral("Stop"));
    FFWAction = makeAction(this, "FFWAction", QStringLiteral("Fast forward"), QStringLiteral("Fast forward 5 seconds"));
    TogglePlayPauseAction
        = makeAction(this, "TogglePlayPauseAction", QString(), QString(), QKeySequence(Qt::CTRL | Qt::Key_Space));
    AddTimeStampAction
        = makeAction(this, "AddTimeStampAction", QStringLiteral("Add track"), QString(), QKeySequence(Qt::Key_Insert));
    EditTSAction = makeAction(this, "EditTSAction", QStringLiteral("Edit track"));
    RemoveTimeStampAction = makeAction(
        this, "RemoveTimeStampAction", QStringLiteral("Remove timestamps"), QStringLiteral("Remove the selected timestamps"));
    UpdateStartTimeAction = makeAction(this, "UpdateStartTimeAction", QStringLiteral("Mark start"));
    UpdateEndTimeAction = makeAction(this, "UpdateEndTimeAction", QStringLiteral("Mark end"));
    UseCapitalizerAction = makeAction(this, "UseCapitalizerAction", QStringLiteral("Use capitalizer"));
    UseCapitalizerAction->setCheckable(true);
    ZoomAction = makeAction(this, "ZoomAction", QStringLiteral("Zoomed"));
    ZoomAction->setCheckable(true);
    // addAction registers each action with the window, so its WindowShortcut works. Every action
    // made above has this window as its parent, so the loop covers all of them.
    for (QAction* a : findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
        addAction(a);
        // Connected first, so it runs before the action's own work, which may need the panels.
        connect(a, &QAction::triggered, this, &TVLKMainForm::BuildPanels);
    }

    connect(SelectSourceFileAction, &QAction::triggered, this, &TVLKMainForm::SelectSourceFile);
    connect(ShowWaveFormAction, &QAction::triggered, this, &TVLKMainForm::ShowWaveFormActionExecute);
    connect(RemoveAction, &QAction::triggered, this, &TVLKMainForm::RemoveSelectedRows);
    connect(RemoveTimeStampAction, &QAction::triggered, this, &TVLKMainForm::RemoveSelectedRows);
    // The address comes from TVLKGlobal::GetAppSiteURL.
    connect(WebsiteAction, &QAction::triggered, this,
        [this] { vlk::ui::ExecuteDocument(this, TVLKGlobal::GetAppSiteURL()); });
    connect(PropertiesAction, &QAction::triggered, this,
        [this] { TFilePropertiesForm::DisplayProperties(FSourceFilename, false); });
    connect(ChangeDestFolderAction, &QAction::triggered, this, [this] {
        QString chosen;
        // The dialog starts at the current folder text, which is replaced only when it returns
        // true.
        if (TBrowseForFolderForm::SelectFolder(SaveToFolderEdit->text(), chosen, true, false))
            SaveToFolderEdit->setText(chosen);
    });
    connect(MinimizeAction, &QAction::triggered, this, [this] { showMinimized(); });
    connect(UseCapitalizerAction, &QAction::triggered, this, [this](bool AChecked) {
        if (VLKGlobal)
            VLKGlobal->Session()->SetUseCapitalizer(AChecked);
    });
    connect(ZoomAction, &QAction::triggered, this, &TVLKMainForm::ZoomActionExecute);
    connect(PlayAction, &QAction::triggered, this, &TVLKMainForm::PlayActionExecute);
    connect(PauseAction, &QAction::triggered, this, &TVLKMainForm::PauseActionExecute);
    connect(StopAction, &QAction::triggered, this, &TVLKMainForm::StopActionExecute);
    connect(FFWAction, &QAction::triggered, this, &TVLKMainForm::FFWActionExecute);
    connect(RewAction, &QAction::triggered, this, &TVLKMainForm::RewActionExecute);
    connect(TogglePlayPauseAction, &QAction::triggered, this, &TVLKMainForm::TogglePlayPauseActionExecute);
    connect(UpdateStartTimeAction, &QAction::triggered, this, &TVLKMainForm::UpdateStartTimeActionExecute);
    connect(UpdateEndTimeAction, &QAction::triggered, this, &TVLKMainForm::UpdateEndTimeActionExecute);

    // The later windows' actions run through their hooks; without one the action stays disabled.
    const TMainFormHooks& hooks = MainFormHooks();
    connect(OptionsAction, &QAction::triggered, this, [this] {
        // ConfigureOptions returns whether the user chose to download an update.
        const bool download = MainFormHooks().ConfigureOptions(this);
        // A change that needs a restart closes the window after saying so, and a download chosen
        // at the same time is not fetched.
        if (VLKGlobal && VLKGlobal->NeedsRestart()) {
            vlk::ui::ShowMessageBox(this, windowTitle(), misc(54), QMessageBox::Information);
            close();
            return;
        }
        // An update chosen in the options is fetched only once the window has agreed to close.
        if (download && close())
            DoDownloadUpdate();
    });
    connect(AnalyseAction, &QAction::triggered, this, [this] {
        TToolFileList list;
        // The analysis gets a list holding the source file alone.
        list.AddFile(FSourceFilename, -1, true);
        MainFormHooks().AnalyseFileList(this, list);
    });
    connect(SplitAction, &QAction::triggered, this, [this] { MainFormHooks().Split(this); });
    connect(AddSplitPartsAction, &QAction::triggered, this, [this] { MainFormHooks().AddTracks(this); });
    connect(AddTimeStampAction, &QAction::triggered, this, [this] { MainFormHooks().AddTimeStamp(this); });
    // Opens on the lowest selected row; EditTrack ignores -1.
    connect(EditTrackAction, &QAction::triggered, this, [this] { MainFormHooks().EditTrack(this, FirstSelectedRow()); });
    // EditTSAction only triggers EditTrackAction, so the grid's popup item and the toolbar item
    // run the same path.
    connect(EditTSAction, &QAction::triggered, EditTrackAction, &QAction::trigger);
    connect(EncoderOptionsAction, &QAction::triggered, this, [this] {
        MainFormHooks().EncoderOptions(this, EncodeToComboBox->currentIndex());
        // The settings label is refreshed once the encoder dialog has returned.
        EncodeToComboBoxChange();
    });
    (void)hooks;
    StopThreadAction->setEnabled(false);
}

void TVLKMainForm::buildLayout()
{
    // Stands until a file is opened, when OpenSourceFile shows misc(32) with the file's name.
    HeaderInfoLabel()->setText(QStringLiteral("No source file selected"));
    auto* root = new QVBoxLayout(EmbedPanel());
    root->setContentsMargins(0, 0, 0, 0);
    // No margins or spacing, so the toolbar, panels and options sit flush against each other.
    root->setSpacing(0);

    auto* toolbar = new QToolBar(EmbedPanel());
    toolbar->setObjectName(QStringLiteral("MainToolbar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->setIconSize(QSize(16, 16));
    // The painter draws the main toolbar's own background by this tag.
    vlk::ui::SetControlTag(toolbar, 1);
    for (QAction* a : { SelectSourceFileAction, AddSplitPartsAction, EditTrackAction, RemoveAction, AnalyseAction,
             PropertiesAction, ShowWaveFormAction, OptionsAction, WebsiteAction })
        toolbar->addAction(a);
    root->addWidget(toolbar);

    DEPanel = new TCaptionPanel(EmbedPanel());
    DEPanel->setObjectName(QStringLiteral("DEPanel"));
    DEPanel->SetCaption(QStringLiteral("No source file selected. Select the source file by clicking the "
                                       "\"Open file...\" button from the toolbar or press CTRL+O."));

    // Stretch 1: the caption panel, and later its client panel, takes the height that the toolbar
    // and the fixed-height panels leave.
    root->addWidget(DEPanel, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    // Stops itself on its first timeout, so each start from FormShow gives one ShowGetVelkin call
    // about 500 ms later.
    connect(Timer1, &QTimer::timeout, this, [this] {
        Timer1->stop();
        MainFormHooks().ShowGetVelkin(this);
    });
    // Only a minimum: the base dialog has already given the window its remembered size, and a
    // window without one grows to this.
    setMinimumSize(800, 590);
}

void TVLKMainForm::buildClientPanel()
{
    // A child of DEPanel, added to DEPanel's layout at the end of this method, below the caption
    // label that UpdateActionStates hides once a source is open.
    DEClientPanel = new QWidget(DEPanel);
    DEClientPanel->setObjectName(QStringLiteral("DEClientPanel"));
    auto* client = new QVBoxLayout(DEClientPanel);
    client->setContentsMargins(0, 0, 0, 0);
    auto* trackHeader = new TDRVGradientPanel(DEClientPanel);
    trackHeader->setObjectName(QStringLiteral("TrackListHeaderPanel"));
    trackHeader->SetCaption(QStringLiteral("Track list"));
    trackHeader->setFixedHeight(22);
    client->addWidget(trackHeader);
    FTagEditorFrame = new TTagEditorFrame(DEClientPanel);
    FTagEditorFrame->setObjectName(QStringLiteral("TagEditorFrame"));
    // The grid's popup offers the window's own time-stamp items below its list.
    QMenu* gridPopup = FTagEditorFrame->VSTSpTBXPopupMenu();
    gridPopup->addSeparator();
    gridPopup->addActions({ AddTimeStampAction, EditTSAction, RemoveTimeStampAction });
    client->addWidget(FTagEditorFrame, 1);
    auto* player = new QToolBar(DEClientPanel);
    player->setObjectName(QStringLiteral("PlayerToolbar"));
    player->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    player->setIconSize(QSize(16, 16));
    for (QAction* a : { RewAction, PlayAction, PauseAction, StopAction, FFWAction })
        player->addAction(a);
    auto* volumeLabel = new QLabel(QStringLiteral("Volume:"), player);
    volumeLabel->setObjectName(QStringLiteral("VolumeLabel"));
    player->addWidget(volumeLabel);
    VolumeTrackBar = new QSlider(Qt::Horizontal, player);
    VolumeTrackBar->setObjectName(QStringLiteral("VolumeTrackBar"));
    // From 0 to 255, starting at 128; VolumeTrackBarChange passes the value to the engine.
    VolumeTrackBar->setRange(0, 255);
    VolumeTrackBar->setValue(128);
    VolumeTrackBar->setMaximumWidth(120);
    connect(VolumeTrackBar, &QSlider::valueChanged, this, &TVLKMainForm::VolumeTrackBarChange);
    player->addWidget(VolumeTrackBar);
    player->addAction(UseCapitalizerAction);
    client->addWidget(player);
    static_cast<QVBoxLayout*>(DEPanel->layout())->addWidget(DEClientPanel, 1);

    connect(FTagEditorFrame->VST()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &TVLKMainForm::TagEditorFrameVSTChange);
    // Each insert, removal or reset redraws the empty-list hint and recomputes the action states,
    // so Split becomes enabled when the first row arrives.
    for (auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        connect(FTagEditorFrame->Model(), signal, this, &TVLKMainForm::PaintEmptyListBackground);
    connect(FTagEditorFrame->Model(), &QAbstractItemModel::modelReset, this, &TVLKMainForm::PaintEmptyListBackground);
    connect(FTagEditorFrame->Model(), &QAbstractItemModel::rowsInserted, this, &TVLKMainForm::UpdateActionStates);
    connect(FTagEditorFrame->Model(), &QAbstractItemModel::rowsRemoved, this, &TVLKMainForm::UpdateActionStates);
    connect(FTagEditorFrame->Model(), &QAbstractItemModel::modelReset, this, &TVLKMainForm::UpdateActionStates);
}

QWidget* TVLKMainForm::buildWaveformPanel()
{
    WavFormPanel = new QWidget(EmbedPanel());
    WavFormPanel->setObjectName(QStringLiteral("WavFormPanel"));
    // A fixed height. UpdateActionStates changes only whether the panel is visible, not its size.
    WavFormPanel->setFixedHeight(175);
    // The hint, position and player texts are white on the panel's dark ground.
    WavFormPanel->setAutoFillBackground(true);
    QPalette dark = WavFormPanel->palette();
    dark.setColor(QPalette::Window, QColor(0x26, 0x26, 0x26));
    WavFormPanel->setPalette(dark);
    auto* layout = new QVBoxLayout(WavFormPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    WaveformTitlePanel = new TDRVGradientPanel(WavFormPanel);
    WaveformTitlePanel->setObjectName(QStringLiteral("WaveformTitlePanel"));
    WaveformTitlePanel->SetCaption(QStringLiteral("Waveform"));
    WaveformTitlePanel->setFixedHeight(22);
    layout->addWidget(WaveformTitlePanel);
    WavFTopLabel = new QLabel(QStringLiteral("Click left mouse button + shift to set start position of the selected "
                                             "track, right mouse button + shift sets the end position."),
        WavFormPanel);
    WavFTopLabel->setObjectName(QStringLiteral("WavFTopLabel"));
    layout->addWidget(WavFTopLabel);
    WFPaintBox = new TWaveformPaintBox(this, WavFormPanel);
    WFPaintBox->setObjectName(QStringLiteral("WFPaintBox"));
    layout->addWidget(WFPaintBox, 1);
    ScrollBar1 = new QScrollBar(Qt::Horizontal, WavFormPanel);
    ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
    // Hidden at first. Each change of its value redraws the waveform and the play cursor at the
    // new position.
    ScrollBar1->setSingleStep(20);
    ScrollBar1->setVisible(false);
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this] {
        DrawWaveform();
        DrawPlayCursor();
    });
    layout->addWidget(ScrollBar1);
    auto* status = new QWidget(WavFormPanel);
    auto* statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(2, 1, 2, 1);
    ZoomDRVBitmapButton = new TDRVBitmapButton(status);
    ZoomDRVBitmapButton->setObjectName(QStringLiteral("ZoomDRVBitmapButton"));
    // The bitmap buttons only trigger their actions, so each action's BuildPanels connection and
    // handler run for them as well.
    connect(ZoomDRVBitmapButton, &TDRVBitmapButton::clicked, ZoomAction, &QAction::trigger);
    MarkStartDRVBitmapButton = new TDRVBitmapButton(status);
    MarkStartDRVBitmapButton->setObjectName(QStringLiteral("MarkStartDRVBitmapButton"));
    MarkStartDRVBitmapButton->setToolTip(QStringLiteral("Mark start (requires that a track is selected)"));
    connect(MarkStartDRVBitmapButton, &TDRVBitmapButton::clicked, UpdateStartTimeAction, &QAction::trigger);
    MarkEndDRVBitmapButton = new TDRVBitmapButton(status);
    MarkEndDRVBitmapButton->setObjectName(QStringLiteral("MarkEndDRVBitmapButton"));
    MarkEndDRVBitmapButton->setToolTip(QStringLiteral("Mark end (requires that a track is selected)"));
    connect(MarkEndDRVBitmapButton, &TDRVBitmapButton::clicked, UpdateEndTimeAction, &QAction::trigger);
    // Each button is as usable as its action.
    for (auto [button, action] : { std::pair { ZoomDRVBitmapButton, ZoomAction },
             std::pair { MarkStartDRVBitmapButton, UpdateStartTimeAction },
             std::pair { MarkEndDRVBitmapButton, UpdateEndTimeAction } })
        connect(action, &QAction::enabledChanged, button, &QWidget::setEnabled);
    PlayingLabel = new QLabel(status);
    PlayingLabel->setObjectName(QStringLiteral("PlayingLabel"));
    HoverPosLabel = new QLabel(status);
    HoverPosLabel->setObjectName(QStringLiteral("HoverPosLabel"));
    HoverPosLabel->setVisible(false);
    for (QWidget* w : std::initializer_list<QWidget*> { ZoomDRVBitmapButton, MarkStartDRVBitmapButton,
             MarkEndDRVBitmapButton, PlayingLabel })
        statusLayout->addWidget(w);
    statusLayout->addStretch(1);
    statusLayout->addWidget(HoverPosLabel);
    layout->addWidget(status);

    // Parented to the window, not the panel; BuildPanels translates it by name together with the
    // panels.
    WaveformPopupMenu = new QMenu(this);
    WaveformPopupMenu->setObjectName(QStringLiteral("WaveformPopupMenu"));
    for (QAction* a : { UpdateStartTimeAction, UpdateEndTimeAction, ZoomAction, RewAction, PlayAction, PauseAction,
             StopAction, FFWAction })
        WaveformPopupMenu->addAction(a);
    return WavFormPanel;
}

QWidget* TVLKMainForm::buildOptionsPanel()
{
    OptionsPanel = new QWidget(EmbedPanel());
    OptionsPanel->setObjectName(QStringLiteral("OptionsPanel"));
    // 102 pixels high, or more where the fields need it: a field squeezed below its height cuts
    // the accents of its text. Tight rows keep the four of them within the 102 pixels.
    OptionsPanel->setMinimumHeight(102);
    // A fixed vertical policy, so the panel keeps its own height and the extra height goes to the
    // track grid.
    OptionsPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(OptionsPanel);
    QMargins margins = row->contentsMargins();
    margins.setTop(4);
    margins.setBottom(4);
    row->setContentsMargins(margins);
    auto* grid = new QVBoxLayout();
    grid->setSpacing(2);
    auto* folderRow = new QHBoxLayout();
    auto* folderLabel = new QLabel(QStringLiteral("Save to folder:"), OptionsPanel);
    folderLabel->setObjectName(QStringLiteral("SaveToFolderLabel"));
    SaveToFolderEdit = new QLineEdit(OptionsPanel);
    SaveToFolderEdit->setObjectName(QStringLiteral("SaveToFolderEdit"));
    auto* button3 = new QPushButton(OptionsPanel);
    button3->setObjectName(QStringLiteral("Button3"));
    vlk::app::FollowAction(button3, ChangeDestFolderAction);
    folderRow->addWidget(folderLabel);
    folderRow->addWidget(SaveToFolderEdit, 1);
    folderRow->addWidget(button3);
    grid->addLayout(folderRow);
    OutputToSameFolderCheckBox = new QCheckBox(QStringLiteral("Output to same folder as source files"), OptionsPanel);
    OutputToSameFolderCheckBox->setObjectName(QStringLiteral("OutputToSameFolderCheckBox"));
    grid->addWidget(OutputToSameFolderCheckBox);
    auto* formatRow = new QHBoxLayout();
    auto* formatLabel = new QLabel(QStringLiteral("Output format:"), OptionsPanel);
    formatLabel->setObjectName(QStringLiteral("OutputFormatLabel"));
    EncodeToComboBox = new QComboBox(OptionsPanel);
    EncodeToComboBox->setObjectName(QStringLiteral("EncodeToComboBox"));
    // Items are added in the order of OutputFormats, so the combo's index is the position that
    // OutputFormatAt reads back.
    for (const TOutputFormat& f : OutputFormats())
        EncodeToComboBox->addItem(QString::fromLatin1(f.Name));
    // Each change of format refreshes the analysis box, the encoder options action and the
    // settings label.
    connect(EncodeToComboBox, &QComboBox::currentIndexChanged, this, &TVLKMainForm::EncodeToComboBoxChange);
    auto* button1 = new QPushButton(OptionsPanel);
    button1->setObjectName(QStringLiteral("Button1"));
    vlk::app::FollowAction(button1, EncoderOptionsAction);
    PostAnalyseCheckBox = new QCheckBox(QStringLiteral("Analyse files after conversion"), OptionsPanel);
    PostAnalyseCheckBox->setObjectName(QStringLiteral("PostAnalyseCheckBox"));
    formatRow->addWidget(formatLabel);
    formatRow->addWidget(EncodeToComboBox);
    formatRow->addWidget(button1);
    formatRow->addWidget(PostAnalyseCheckBox);
    formatRow->addStretch(1);
    grid->addLayout(formatRow);
    ActiveEncoderSettingsLabel = new QLabel(OptionsPanel);
    ActiveEncoderSettingsLabel->setObjectName(QStringLiteral("ActiveEncoderSettingsLabel"));
    grid->addWidget(ActiveEncoderSettingsLabel);
    row->addLayout(grid, 1);
    DRVBitBtn1 = new TDRVBitBtn(OptionsPanel);
    DRVBitBtn1->setObjectName(QStringLiteral("DRVBitBtn1"));
    DRVBitBtn1->SetAction(SplitAction);
    DRVBitBtn1->setMinimumSize(90, 70);
    row->addWidget(DRVBitBtn1);
    return OptionsPanel;
}

void TVLKMainForm::ApplyStyles()
{
    // The skin is set first; the style managers then update and style the window, and the
    // application font takes the style's family and size.
    TSkinManager::SetSkin(QString::fromLatin1(TVLZ2010Skin::kSkinName));
    TVelkinStyleManager::GetInstance()->UpdateSettings();
    TDRVStyleManager* style = TDRVStyleManager::GetInstance();
    style->ApplySpTBXStyles(this);
    QFont defaultFont = QApplication::font();
    defaultFont.setFamily(style->WindowFontName());
    defaultFont.setPointSize(style->WindowFontSize());
    // Application-wide, so every widget made later, the panels included, starts from this font.
    QApplication::setFont(defaultFont);
    // The time-stamp actions copy the already translated texts of their toolbar twins, so the
    // grid's popup reads the same as the toolbar.
    EditTSAction->setText(EditTrackAction->text());
    EditTSAction->setToolTip(EditTrackAction->toolTip());
    RemoveTimeStampAction->setText(RemoveAction->text());
    RemoveTimeStampAction->setToolTip(RemoveAction->toolTip());
    // Sets the ImageIndex property that applyPanelStyles reads later.
    applyImages();
}

void TVLKMainForm::applyPanelStyles()
{
    TDRVStyleManager* style = TDRVStyleManager::GetInstance();
    // Applied again because the panels did not exist when ApplyStyles ran.
    style->ApplySpTBXStyles(this);
    style->ApplySpTBXStyles(FTagEditorFrame);
    QFont gridFont = FTagEditorFrame->VST()->font();
    gridFont.setFamily(style->WindowFontName());
    gridFont.setPointSize(style->WindowFontSize());
    FTagEditorFrame->VST()->setFont(gridFont);
    // Found by object name, as no field holds the track list's header.
    if (auto* trackHeader = findChild<TDRVGradientPanel*>(QStringLiteral("TrackListHeaderPanel"))) {
        QFont caption = style->CaptionFont();
        caption.setPointSize(style->CaptionFontSize());
        trackHeader->setFont(caption);
        QPalette p = trackHeader->palette();
        p.setColor(QPalette::WindowText, vlk::ui::ToQColor(style->CaptionFontColor()));
        trackHeader->setPalette(p);
    }
    // These labels sit on the waveform panel's dark ground, hence the white text.
    for (QLabel* l : { HoverPosLabel, PlayingLabel, WavFTopLabel }) {
        QFont font = l->font();
        font.setFamily(QApplication::font().family());
        l->setFont(font);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(p);
    }
    const TImageList& images = TResourceDataModule::Get().SmallPngImageList();
    DRVBitBtn1->SetImageList(&images);
    DRVBitBtn1->SetImageAlignment(iaTop);
    // applyImages stored SplitAction's slot, 309, in this property.
    DRVBitBtn1->SetImageIndex(SplitAction->property("ImageIndex").toInt());
    const auto slotOf = [](QAction* AAction) { return AAction->property("ImageIndex").toInt(); };
    ZoomDRVBitmapButton->SetTwoState(true);
    // One strip with two pictures, zoom-in slot 319 and zoom-out slot 320, one for each state of
    // the two-state button.
    ZoomDRVBitmapButton->SetPicture(
        TDRVBitmapButton::MakeStrip(images.Image(slotOf(ZoomAction)), images.Image(kZoomOutSlot)));
    MarkStartDRVBitmapButton->SetPicture(TDRVBitmapButton::MakeStrip(images.Image(slotOf(UpdateStartTimeAction))));
    MarkEndDRVBitmapButton->SetPicture(TDRVBitmapButton::MakeStrip(images.Image(slotOf(UpdateEndTimeAction))));
}

void TVLKMainForm::applyImages()
{
    for (const ActionImage& image : kActionImages) {
        // A slot that two actions share is registered twice, with the same icon name both times.
        TResourceDataModule::RegisterThemeIcon(image.Slot, QString::fromLatin1(image.Icon));
        QAction* action = this->*image.Action;
        // Stored on the action, so buttons built later can find its picture.
        action->setProperty("ImageIndex", image.Slot);
        action->setIcon(TResourceDataModule::SlotIcon(image.Slot));
    }
    // The zoom-out picture is registered on its own, as no action owns it.
    TResourceDataModule::RegisterThemeIcon(kZoomOutSlot, QStringLiteral("zoom-out"));
}

void TVLKMainForm::LoadSettings()
{
    SaveToFolderEdit->setText(FValues.SaveToFolder);
    OutputToSameFolderCheckBox->setChecked(FValues.OutputToSameFolder);
    PostAnalyseCheckBox->setChecked(FValues.PostAnalyse);
    // setCurrentIndex emits nothing when the index is already the stored one.
    // EncodeToComboBoxChange is therefore called below so the settings label is filled in every
    // case.
    EncodeToComboBox->setCurrentIndex(FValues.ActiveEncoderType);
    VolumeTrackBar->setValue(FValues.Volume);
    // A damaged layout file is put aside by the loader, which then gives the default columns.
    TVLKMainFormSettings::LoadColumnLayout(*FTagEditorFrame);
    EncodeToComboBoxChange();
}

TMainFormValues TVLKMainForm::CurrentValues() const
{
    // Starts from FValues, so stored values that no control shows, such as the encoder settings,
    // are kept.
    TMainFormValues values = FValues;
    values.SaveToFolder = SaveToFolderEdit->text();
    values.ActiveEncoderType = EncodeToComboBox->currentIndex();
    values.OutputToSameFolder = OutputToSameFolderCheckBox->isChecked();
    values.ShowWaveForm = ShowWaveFormAction->isChecked();
    values.Volume = VolumeTrackBar->value();
    values.PostAnalyse = PostAnalyseCheckBox->isChecked();
    values.UseCapitalizer = UseCapitalizerAction->isChecked();
    return values;
}

bool TVLKMainForm::SaveSettings()
{
    // FValues is updated before the save, so it matches the controls even when saving fails.
    FValues = CurrentValues();
    // The grid's column layout is saved along with the values; false means not everything could be
    // written.
    return TVLKMainFormSettings::SaveSettings(FValues, *FTagEditorFrame);
}

void TVLKMainForm::InitWaveformPanel()
{
    FZoomed = false;
    // The zoom starts off, so the tooltip offers zooming in.
    ZoomDRVBitmapButton->setToolTip(misc(5));
    SpectrumPanelResize();
    // With no file loaded, TagGridChanged and RemoveSelectedRows draw nothing until the state
    // becomes wsReady.
    FWAVState = wsNoFileLoaded;
    DrawWaveformText(misc(6));
}

void TVLKMainForm::InitAudioEngine()
{
    // Tried only once. A failed start is not retried and leaves FBASSInited false.
    if (FAudioEngineTried)
        return;
    FAudioEngineTried = true;
    // -1 asks BASS for the default output device, at 44100 Hz.
    FBASSInited = BASS_Init(-1, 44100, 0, nullptr, nullptr);
    if (FBASSInited) {
        // Gives the slider's current value to the engine that has just started.
        VolumeTrackBarChange();
    } else {
        vlk::ui::ShowMessageBox(this, windowTitle(),
            QStringLiteral("Could not init BASS. Error: %1").arg(BASS_ErrorGetCode()), QMessageBox::Critical);
    }
}

TEncoderMode TVLKMainForm::GetSelectedEncoderMode() const
{
    const TOutputFormat* format = OutputFormatAt(EncodeToComboBox->currentIndex());
    // A combo index with no format behind it, such as -1, gives emUnknown.
    return format ? format->Mode : emUnknown;
}

void TVLKMainForm::EncodeToComboBoxChange()
{
    const TEncoderMode mode = GetSelectedEncoderMode();
    const TOutputFormat* format = OutputFormat(mode);
    // Hiding the box keeps its checked state: a later split still reads it.
    PostAnalyseCheckBox->setVisible(format && format->Analysable);
    // The options action stays disabled for WAVE output and when no EncoderOptions hook is
    // installed.
    EncoderOptionsAction->setEnabled(mode != emToWAVE && bool(MainFormHooks().EncoderOptions));
    // The text for the selected mode's stored settings; empty when the format is unknown.
    const QString text = format ? format->SettingsText(FValues.EncodeSettings(mode)) : QString();
    ActiveEncoderSettingsLabel->setText(text);
}

QList<int> TVLKMainForm::SelectedRows() const
{
    QList<int> rows;
    // Before the panels exist there is no grid, and so no selection.
    if (!PanelsBuilt())
        return rows;
    for (const QModelIndex& i : FTagEditorFrame->VST()->selectionModel()->selectedRows())
        rows.append(i.row());
    // selectedRows does not come in row order; sorting makes the rows ascend, which
    // RemoveSelectedRows relies on when it walks them backwards.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TVLKMainForm::FirstSelectedRow() const
{
    const QList<int> rows = SelectedRows();
    // -1 when nothing is selected.
    return rows.isEmpty() ? -1 : rows.first();
}

void TVLKMainForm::UpdateActionStates()
{
    const bool source = !FSourceFilename.isEmpty();
    const TMainFormHooks& hooks = MainFormHooks();
    // The rows count as zero until the panels exist.
    const int rows = PanelsBuilt() ? FTagEditorFrame->Model()->rowCount() : 0;
    AddSplitPartsAction->setEnabled(source && bool(hooks.AddTracks));
    AnalyseAction->setEnabled(source && bool(hooks.AnalyseFileList));
    PropertiesAction->setEnabled(source);
    ShowWaveFormAction->setEnabled(source);
    // Split needs a source, at least one track and an installed Split hook.
    SplitAction->setEnabled(source && rows > 0 && bool(hooks.Split));
    OptionsAction->setEnabled(bool(hooks.ConfigureOptions));
    if (PanelsBuilt()) {
        // Shown only when it is toggled on and a source is open.
        WavFormPanel->setVisible(ShowWaveFormAction->isChecked() && ShowWaveFormAction->isEnabled());
        OptionsPanel->setVisible(source);
        DEClientPanel->setVisible(source);
    }
    // The no-source hint shows only while no file is open.
    DEPanel->CaptionLabel()->setVisible(!source);
    // These actions follow the source alone. The lines after this loop give AddTimeStamp and the
    // two mark actions stricter rules, so their order matters.
    for (QAction* a : { RewAction, PlayAction, PauseAction, StopAction, FFWAction, TogglePlayPauseAction,
             AddTimeStampAction, UpdateStartTimeAction, UpdateEndTimeAction, UseCapitalizerAction, ZoomAction })
        a->setEnabled(source);
    AddTimeStampAction->setEnabled(source && bool(hooks.AddTimeStamp));
    // Before the panels exist this reads -1, so every action that needs a selection is off.
    const bool selected = FirstSelectedRow() >= 0;
    EditTrackAction->setEnabled(selected && bool(hooks.EditTrack));
    EditTSAction->setEnabled(EditTrackAction->isEnabled());
    RemoveAction->setEnabled(selected);
    RemoveTimeStampAction->setEnabled(selected);
    UpdateStartTimeAction->setEnabled(source && selected);
    UpdateEndTimeAction->setEnabled(source && selected);
}

void TVLKMainForm::SelectSourceFile()
{
    // Without the global object, the filter is the caption with an empty pattern list.
    const QString filter
        = OpenDialogFilter(misc(2), VLKGlobal ? VLKGlobal->Session()->AllAudioFilesFilter() : QString());
    const QString name = vlk::ui::GetOpenFileName(this, SelectSourceFileAction->text(), {}, filter);
    // A cancelled dialog returns an empty name, and nothing changes.
    if (!name.isEmpty())
        OpenSourceFile(name);
}

namespace {

// Past the sheet reader's own limit, so that it refuses a longer sheet as it did the first time.
constexpr qint64 kMaxSheetBytes = (qint64(1) << 20) + 1;
// Track ends and the audio's end within this are the same time.
constexpr double kSameTime = 0.0005;

// The tracks of a sheet on a file cut off that the audio ends inside. The sheet's reader ends the
// last of its tracks at the audio's end; these take again the end the sheet gives them (the next
// track's start, or the length the file's header promises), so that a split names them as not
// made rather than making them short in silence. One "Track 02: ..." line for each.
QStringList restoreTracksPastTheEnd(
    QList<TCUEItem>& AItems, const QString& ASheet, const QString& AAudio, double AAudioEnd, double APromised)
{
    // The sheet is read a second time, now told the promised length, so the tracks past the
    // audio's end keep the lengths the sheet gives them.
    std::unique_ptr<TCUEFileReader> whole;
    try {
        QFile file(ASheet);
        // A file that cannot be opened, or a sheet the reader refuses, gives no lines and leaves
        // AItems as they were.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // At most kMaxSheetBytes are read from the file.
        whole = TCUEFileReader::CreateFromBytes(
            vlk::readAtMost(file, kMaxSheetBytes), ASheet, AAudio, APromised);
    } catch (const EVLKException&) {
        return {};
    }
    // Both reads keep the sheet's order; the whole one also holds the tracks past the audio's end.
    const auto& all = whole->CUEItems();
    QStringList lines;
    size_t at = 0;
    for (qsizetype row = 0; row < AItems.size(); ++row) {
        TCUEItem& item = AItems[row];
        // Tracks are matched by start offset, moving only forward through the whole read, so a
        // track that the first read left out is passed over.
        while (at < all.size() && all[at]->Offset != item.Offset)
            ++at;
        // An item with no match ends the pass, and the items after it keep their lengths.
        if (at == all.size())
            break;
        const double sheetEnd = all[at]->Offset + all[at]->SongLength;
        ++at;
        // Only a track whose current end reaches the audio's end, within 0.5 ms, and whose sheet
        // end lies beyond it is changed. Audio ending at 300 s, a track at 280 s cut to 20 s, and
        // a sheet end of 330 s give a new length of 50 s.
        if (item.Offset + item.SongLength < AAudioEnd - kSameTime || sheetEnd <= AAudioEnd + kSameTime)
            continue;
        item.SongLength = sheetEnd - item.Offset;
        // The number is the row plus one, in two digits: 03 for the third row.
        lines << QStringLiteral("Track %1: %2 to %3, the audio ends at %4")
                     .arg(row + 1, 2, 10, QLatin1Char('0'))
                     .arg(TrackWholeness::TimeText(item.Offset), TrackWholeness::TimeText(sheetEnd),
                         TrackWholeness::TimeText(AAudioEnd));
    }
    return lines;
}

} // namespace

bool TVLKMainForm::OpenSourceFile(const QString& AFilename)
{
    // The grid, the waveform and the player must exist before anything is loaded into them.
    BuildPanels();
    QString audio = AFilename;
    std::unique_ptr<TCUEFileReader> sheet;
    if (TDRVClassHelper::IsCUEFile(AFilename)) {
        // Everything about the sheet is checked before anything of the open source changes.
        QString reason;
        try {
            // The sheet names its audio file. An empty name refuses the sheet, and so does a name
            // that is not a file, which also shows the path.
            audio = TCUEFileReader::GetSourceFilename(AFilename);
            if (audio.isEmpty())
                reason = misc(55);
            else if (!QFileInfo(audio).isFile())
                reason = QStringLiteral("%1\n%2").arg(misc(55), QDir::toNativeSeparators(audio));
            else
                sheet = TCUEFileReader::CreateWithFilename(AFilename, audio);
        } catch (const EVLKException& e) {
            reason = e.message();
        }
        if (!reason.isEmpty()) {
            vlk::ui::ShowMessageBox(this, windowTitle(), reason, QMessageBox::Critical);
            return false;
        }
    }
    // A decoding stream is tried before anything is cleared.
    const quint32 probe = BASS_StreamCreateFile(false, audio, 0, 0, BASS_UNICODE | BASS_STREAM_DECODE);
    // BASS_STREAM_DECODE makes the probe a stream that is read, never played; 0 means the engine
    // could not open the file.
    if (probe == 0) {
        // The engine says what is wrong with the file; only a failure it said nothing about shows a number.
        const QString detail = BASS_ErrorGetDetail();
        vlk::ui::ShowMessageBox(this, windowTitle(),
            detail.isEmpty() ? QStringLiteral("%1\n\nError (%2)").arg(audio).arg(BASS_ErrorGetCode()) : detail,
            QMessageBox::Critical);
        return false;
    }
    // A negative byte length from the engine is raised to 0 before it becomes seconds.
    const double duration
        = BASS_ChannelBytes2Seconds(probe, std::max<qint64>(0, BASS_ChannelGetLength(probe, BASS_POS_BYTE)));
    // A file cut off opens with the audio it holds; what it lacks, the sheet's tracks the audio
    // ends inside and those that could not be used are said once the file is open.
    QStringList notes;
    if (const QString damage = BASS_ChannelGetDamage(probe); !damage.isEmpty())
        notes << damage;
    const qint64 promisedBytes = BASS_ChannelGetPromisedLength(probe, BASS_POS_BYTE);
    // 0 when the header promises nothing. promised > duration is then false, and no track is
    // restored.
    const double promised = promisedBytes > 0 ? BASS_ChannelBytes2Seconds(probe, promisedBytes) : 0;
    // Freed here; what was needed from it now sits in duration, notes and promised.
    BASS_StreamFree(probe);
    QList<TCUEItem> items;
    if (sheet) {
        for (const auto& item : sheet->CUEItems())
            items.append(*item);
        // Only a file shorter than its header promises can hold tracks that the audio ends inside.
        if (promised > duration) {
            const QStringList cut = restoreTracksPastTheEnd(items, AFilename, audio, duration, promised);
            // The heading is singular for one track and plural for more.
            const QString heading = cut.size() == 1
                ? QStringLiteral(
                    "The audio ends inside this track of the sheet, so a split does not make it:\n")
                : QStringLiteral(
                    "The audio ends inside these tracks of the sheet, so a split does not make them:\n");
            if (!cut.isEmpty())
                notes << heading + cut.join(QLatin1Char('\n'));
        }
        if (!sheet->LeftOutTracks().isEmpty())
            notes << QStringLiteral("These tracks of the sheet were left out:\n")
                    + sheet->LeftOutTracks().join(QLatin1Char('\n'));
    }

    // From here on the open source changes; every failure above has already returned false.
    WFPaintBox->setCursor(Qt::ArrowCursor);
    // The previous file's scan stops before the list and the length change.
    AbortWaveScan();
    FTagEditorFrame->Model()->Clear();
    if (sheet) {
        FTagEditorFrame->AddCUEItems(items, sheet->MainTitle());
        for (const QString& w : sheet->Warnings())
            TVLKGlobal::AddToLog(w);
    }
    // Playback of the previous file stops as well.
    if (IsPlayingOrPaused())
        StopActionExecute();
    FTagEditorFrame->ResetActivePlayingIndex();
    FSourceFilename = audio;
    HeaderInfoLabel()->setText(misc(32) + QLatin1Char(' ') + QFileInfo(audio).fileName());
    // The dialogs' checks and the waveform use this length, and the session gets it too.
    FTotalLength = duration;
    if (VLKGlobal)
        VLKGlobal->Session()->SetTotalLength(duration);
    // The stored marker returns to the start of the new file.
    FStoredMarkerPos = 0;
    StartWaveScan();
    UpdateActionStates();
    // The notes come after the window shows the new file, all in one warning box, separated by
    // blank lines.
    if (!notes.isEmpty())
        vlk::ui::ShowMessageBox(
            this, windowTitle(), notes.join(QStringLiteral("\n\n")), QMessageBox::Warning);
    return true;
}

void TVLKMainForm::RemoveSelectedRows()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    // The answer No leaves every row in place.
    if (vlk::ui::ShowMessageBox(this, windowTitle(), misc(8), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::No)
        return;
    // From the highest row down, so each removal leaves the rows still to remove where they were:
    // rows 1 and 3 are removed as 3, then 1.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        FTagEditorFrame->Model()->RemoveRow(*it);
    UpdateActionStates();
    // The waveform is redrawn only once its scan is ready.
    if (FWAVState == wsReady)
        DrawWaveform();
}

void TVLKMainForm::TagGridChanged()
{
    // Before the scan is ready there is nothing to redraw.
    if (FWAVState == wsReady) {
        DrawWaveform();
        DrawPlayCursor();
    }
}

QString TVLKMainForm::OpenDialogFilter(const QString& ACaption, const QString& AAudioFilter)
{
    QStringList patterns;
    // Each pattern is offered in lower and upper case, with duplicates dropped: "*.mp3;*.FLAC"
    // gives "*.mp3 *.MP3 *.flac *.FLAC". Empty parts between semicolons are skipped.
    for (const QString& p : AAudioFilter.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        for (const QString& variant : { p.toLower(), p.toUpper() })
            if (!patterns.contains(variant))
                patterns << variant;
    }
    // The result has the form "caption (patterns)" that file dialogs read.
    return QStringLiteral("%1 (%2)").arg(ACaption, patterns.join(QLatin1Char(' ')));
}

QStringList TVLKMainForm::DroppedAudioFiles(const QString& AFilename, const QString& AAudioFilter)
{
    QStringList files;
    const QFileInfo info(AFilename);
    // A folder is scanned recursively with the filter's patterns; a single file is taken only when
    // it passes ValidAudioFile.
    if (info.isDir()) {
        TRecursiveScan scan;
        scan.AddDirectories(AFilename, AAudioFilter);
        files = scan.FileList();
    } else if (info.isFile() && TDRVClassHelper::ValidAudioFile(AFilename, true)) {
        files << AFilename;
    }
    // Sorted, so that of several dropped files the alphabetically first one opens.
    files.sort();
    return files;
}

void TVLKMainForm::OnFileDroppedAdd(const QString& AFilename)
{
    OnFileDroppedInsert(AFilename, -1);
}

void TVLKMainForm::OnFileDroppedInsert(const QString& AFilename, int AAtIndex)
{
    // The track list holds the tracks of one source, so the first dropped audio file becomes it.
    FInsertNode = AAtIndex;
    const QStringList files
        = DroppedAudioFiles(AFilename, VLKGlobal ? VLKGlobal->Session()->AllAudioFilesFilter() : QString());
    // When nothing usable was dropped, nothing opens and the current source stays.
    if (!files.isEmpty())
        OpenSourceFile(files.first());
}

void TVLKMainForm::showEvent(QShowEvent* AEvent)
{
    TUIBaseForm::showEvent(AEvent);
    // What the first picture of the window does not need waits until it has been drawn.
    if (FFirstShow && windowHandle()) {
        FFirstShow = false;
        // Installed on the native window, which receives the expose event that eventFilter waits
        // for; FFirstShow limits this to the first show.
        windowHandle()->installEventFilter(this);
    }
}

void TVLKMainForm::AfterFirstPaint()
{
    // The panels are built here at the latest, once the first picture has been drawn.
    BuildPanels();
    // The engine's start also loads the decoding libraries in the background, ready by the time a
    // file is chosen.
    InitAudioEngine();
    // The update check or the promotion timer runs only now that the window is up.
    FormShow();
}

void TVLKMainForm::FormShow()
{
    // Skipped without the global object, while the window closes, and when it is not visible.
    if (!VLKGlobal || FClosing || !isVisible())
        return;
    const TACRegistryUnit& reg = *VLKGlobal->Reg();
    const TMainFormHooks& hooks = MainFormHooks();
    bool download = false;
    // The stored day is when the next check is due; a check runs from the day before it on.
    const qint64 next = reg.GetInteger(QStringLiteral("NextUpdateCheck"), 0);
    const qint64 today = QDate::currentDate().toJulianDay() - QDate(1899, 12, 30).toJulianDay();
    // today > next - 2 lets the check run from the day before the stored day on: with next 45000
    // it runs from day 44999. With no stored value (0) it runs on any day.
    if (reg.GetBoolean(QStringLiteral("AutoCheckForUpdates")) && today > next - 2 && hooks.CheckForUpdates)
        download = hooks.CheckForUpdates(this);
    // A chosen download takes the place of the promotion, whose timer starts only when nothing was
    // downloaded.
    if (download)
        DoDownloadUpdate();
    else if (reg.GetBoolean(QStringLiteral("ShowGetVLZ")) && hooks.ShowGetVelkin)
        Timer1->start();
}

void TVLKMainForm::DoDownloadUpdate()
{
    const TMainFormHooks& hooks = MainFormHooks();
    // Without a download hook, nothing happens.
    if (!hooks.DownloadUpdate)
        return;
    const TMainFormHooks::DownloadResult result = hooks.DownloadUpdate(this);
    if (result.Cancelled)
        return;
    // A missing file counts as a failure even when the hook reports success. The hook's reason is
    // shown, or a general one when it gives none.
    if (!result.Success || result.Filename.isEmpty() || !QFileInfo(result.Filename).isFile()) {
        vlk::ui::ShowMessageBox(this, windowTitle(), result.Reason.isEmpty() ? QStringLiteral("The download failed.") : result.Reason,
            QMessageBox::Critical);
        return;
    }
    // The installer is handed over only once the window has agreed to close; the desktop gets
    // its folder, never the file, which a desktop could run.
    if (!close())
        return;
    // Marked for restart only after the window has closed.
    VLKGlobal->SetNeedsRestart(true);
    vlk::ui::ExploreFolder(this, QFileInfo(result.Filename).absolutePath());
}

bool TVLKMainForm::FormCloseQuery()
{
    BuildPanels();
    // The question is asked only for a non-empty track list, and any answer but Yes keeps the
    // window open.
    if (FTagEditorFrame->Model()->rowCount() > 0
        && vlk::ui::ShowMessageBox(this, windowTitle(), misc(7), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
        return false;
    // A failed save brings a warning but does not stop the close.
    if (!ReleaseForClose())
        vlk::ui::ShowMessageBox(this, windowTitle(), kSettingsNotSaved, QMessageBox::Warning);
    return true;
}

bool TVLKMainForm::ReleaseForClose()
{
    // The settings are saved from the panels' controls.
    BuildPanels();
    // The waveform scan and any playback stop before the settings are saved.
    AbortWaveScan();
    if (IsPlayingOrPaused())
        BASS_ChannelStop(FBASSStream);
    // Set before the save: from now on closeEvent accepts without asking, and FormShow returns at
    // once.
    FClosing = true;
    const bool saved = SaveSettings();
    // A split still ending writes into the private folder: it is stopped and awaited first.
    const TMainFormHooks& hooks = MainFormHooks();
    // Temporary files are deleted only when the split has ended, or when no StopSplit hook is
    // installed.
    if (hooks.StopSplit && !hooks.StopSplit(this))
        TVLKGlobal::AddToLog(QStringLiteral("The split did not end in time; its temporary files stay."));
    else if (hooks.DeleteTempFiles)
        hooks.DeleteTempFiles();
    return saved;
}

void TVLKMainForm::CloseWithoutQuestions(std::function<void()> AClosed)
{
    // Each visible message box is answered No, so its own event loop returns and no question holds
    // up the close.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
            box->done(QMessageBox::No);
    }
    // ReleaseForClose runs only once; when FClosing is already set, the earlier release stands.
    if (!FClosing && !ReleaseForClose())
        TVLKGlobal::AddToLog(kSettingsNotSaved);
    // FClosing is set by now, so closeEvent accepts without the track list question.
    close();
    // The callback runs after close() has returned.
    if (AClosed)
        AClosed();
}

void TVLKMainForm::closeEvent(QCloseEvent* AEvent)
{
    // Once the window has been released for closing, the close is accepted at once; otherwise
    // FormCloseQuery decides.
    if (FClosing || FormCloseQuery()) {
        AEvent->accept();
        TUIBaseForm::closeEvent(AEvent);
    } else {
        // The event is ignored, and the window stays open with its tracks.
        AEvent->ignore();
    }
}

bool TVLKMainForm::focusNextPrevChild(bool ANext)
{
    // Tab while a cell is being edited cancels the edit rather than moving the focus.
    if (FTagEditorFrame && FTagEditorFrame->IsEditing()) {
        FTagEditorFrame->PerformCancelEditing();
        return true;
    }
    return TUIBaseForm::focusNextPrevChild(ANext);
}

void TVLKMainForm::PaintEmptyListBackground()
{
    QAbstractItemView* tree = FTagEditorFrame->VST();
    // With rows present, the hint is cleared once; FEmptyBackground stops later row changes from
    // clearing it again.
    if (FTagEditorFrame->Model()->rowCount() > 0) {
        if (FEmptyBackground) {
            TDRVClassHelperUI::ClearEmptyTextInGrid(tree);
            FEmptyBackground = false;
        }
        return;
    }
    // Set each time, as the texts may have come since; the hint follows the list's size and
    // scrolling by itself.
    TDRVClassHelperUI::PaintEmptyTextInGridEx(tree, FNoFilesCaption, FNoFilesDesc, QString(), 20);
    // Marks the hint as painted, so the first row to arrive clears it.
    FEmptyBackground = true;
}

bool TVLKMainForm::eventFilter(QObject* AObject, QEvent* AEvent)
{
    // The window paints as it handles its first exposure; a call queued now runs once that is done.
    if (AObject == windowHandle() && AEvent->type() == QEvent::Expose && windowHandle()->isExposed()) {
        windowHandle()->removeEventFilter(this);
        // Queued with zero delay, so AfterFirstPaint runs once the current paint is done. The
        // filter is removed first, so this happens only once.
        QTimer::singleShot(0, this, &TVLKMainForm::AfterFirstPaint);
    }
    return TUIBaseForm::eventFilter(AObject, AEvent);
}
