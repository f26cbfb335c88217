/*
 * Hosts the analyser dialog. Files are added through AddFileCallback, and ScanFiles runs the
 * worker under a modal progress dialog, then copies its results and bitrate lists into the model.
 * FocusChanged fills the side bar for the current row, showing either the FLAC panel or the MPEG
 * report page and chart. Report pages go to temporary files that are removed when the form is
 * destroyed. Actions are created once with object names and later found by name through Action().
 * AnalyseFiles and AnalyseFilesSilent each build a form, feed it files and scan.
 */
#include "analyserui/MPEGAnalyzeForm.h"

#include "analyser/MPEGReportProducerUnit.h"
#include "analyserui/AnalyserTexts.h"
#include "analyserui/BitrateChart.h"
#include "analyserui/MPEGFileList.h"
#include "foundation/DRVClassHelper.h"
#include "foundation/FileRewrite.h"
#include "foundation/IntegerList.h"
#include "foundation/ToolFileList.h"
#include "foundation/VLKGlobal.h"
#include "foundation/VLKSession.h"
#include "uikit/DRVGradientPanel.h"
#include "uikit/DRVURLLabel.h"
#include "uikit/DesktopOpen.h"
#include "uikit/ElidedLabel.h"
#include "uikit/GlyphExtents.h"
#include "uikit/JobRunner.h"
#include "uikit/SmallProgressForm.h"
#include "uikit/StyleManager.h"
#include "uikit/UISeams.h"
#include "uikit/VSTHeaderPainter.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using vlk::analyser::MPEGAFormat;
using vlk::analyser::MPEGAText;

namespace {

// Hooks kept in function statics, so every form shares them and they can be set before any form
// exists; empty until set.
TMPEGAnalyzeForm::PropertiesHandler& propertiesHandler()
{
    static TMPEGAnalyzeForm::PropertiesHandler handler;
    return handler;
}

TMPEGAnalyzeForm::FolderPicker& folderPicker()
{
    static TMPEGAnalyzeForm::FolderPicker picker;
    return picker;
}

QColor rgb(int r, int g, int b)
{
    return QColor(r, g, b);
}

// A swatch of the legend: the fill and border of one kind of row.
QWidget* swatch(QWidget* AParent, const QColor& AFill, const QColor& ABorder)
{
    auto* box = new QLabel(AParent);
    box->setFixedSize(16, 16);
    QPixmap pixmap(16, 16);
    pixmap.fill(AFill);
    QPainter p(&pixmap);
    p.setPen(ABorder);
    p.drawRect(0, 0, 15, 15);
    p.end();
    box->setPixmap(pixmap);
    return box;
}

// The 16 x 16 picture of a verdict beside the summary's quality text.
QPixmap verdictImage(TQualityRating AQuality, const QColor& ABackground)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(ABackground);
    // One colour per verdict, in enum order; the modulo keeps any value inside the five entries.
    static const QColor colours[] = { QColor(0xA0, 0xA0, 0xA0), QColor(0x3C, 0xB0, 0x3C),
        QColor(0xE8, 0xC0, 0x20), QColor(0xF0, 0x80, 0x20), QColor(0xD0, 0x30, 0x30) };
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colours[int(AQuality) % 5]);
    p.setPen(colours[int(AQuality) % 5].darker(130));
    p.drawEllipse(QRectF(2, 2, 12, 12));
    return pixmap;
}

QString withHtmlExtension(const QString& APath)
{
    // Only a path with no suffix gets ".html"; e.g. "report" becomes "report.html", but
    // "report.txt" stays as it is.
    return QFileInfo(APath).suffix().isEmpty() ? APath + QStringLiteral(".html") : APath;
}

} // namespace

TMPEGAnalyzeForm::PropertiesHandler TMPEGAnalyzeForm::SetPropertiesHandler(PropertiesHandler AHandler)
{
    // Answers the previous handler so a caller can put it back later.
    return std::exchange(propertiesHandler(), std::move(AHandler));
}

TMPEGAnalyzeForm::FolderPicker TMPEGAnalyzeForm::SetFolderPicker(FolderPicker APicker)
{
    return std::exchange(folderPicker(), std::move(APicker));
}

TMPEGAnalyzeForm::TMPEGAnalyzeForm(QWidget* AParent)
    : TUIBaseForm(QStringLiteral("MPEGAnalyzeForm"), AParent)
    , FFileList(std::make_unique<TToolFileList>())
{
    SetCaption(QStringLiteral("MP3 Analyzer"));
    ToolNameLabel()->setText(windowTitle());
    HeaderInfoLabel()->setText(QStringLiteral("The result for the analyzed files is shown below"));
    setMinimumSize(790, 579);
    resize(914, 645);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    // Without a global object the path stays empty, and the search-path lookup decides.
    const QString flacPath = VLKGlobal ? VLKGlobal->Session()->FLACPath() : QString();
    // Without a configured path the worker runs the tool from the search path.
    FFLACEXEExists = flacPath.isEmpty() ? !QStandardPaths::findExecutable(QStringLiteral("flac")).isEmpty()
                                        : QFileInfo(flacPath).isFile();

    // Must run first: the toolbars, the menus and the hint links below find these actions by
    // object name, and a name not created here would give a null pointer.
    buildActions();
    auto* embed = new QVBoxLayout(EmbedPanel());
    embed->setContentsMargins(0, 0, 0, 0);
    embed->setSpacing(0);
    buildToolbar(EmbedPanel());
    embed->addWidget(FToolbar);
    auto* splitter = new QSplitter(Qt::Horizontal, EmbedPanel());
    splitter->setObjectName(QStringLiteral("RightDiradudo"));
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(buildLeft(splitter));
    splitter->addWidget(buildSideBar(splitter));
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    embed->addWidget(splitter, 1);
    FBottomToolbar = new QToolBar(EmbedPanel());
    FBottomToolbar->setObjectName(QStringLiteral("BottomSpTBXToolbar"));
    for (const char* name : { "PlayAction", "PauseAction", "StopAction" })
        FBottomToolbar->addAction(Action(QString::fromLatin1(name)));
    FBottomToolbar->hide();
    embed->addWidget(FBottomToolbar);

    auto* close = new QPushButton(QStringLiteral("Close"), ButtonStrip());
    close->setObjectName(QStringLiteral("CloseButton"));
    close->setDefault(true);
    // Closing accepts the dialog; the destructor later clears the page and removes the temporary
    // pages.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout(ButtonStrip());
    buttons->addStretch();
    buttons->addWidget(close);

    // No row is current yet; FocusChanged enables saving for a scanned MPEG file.
    Action(QStringLiteral("actSave"))->setEnabled(false);
}

TMPEGAnalyzeForm::~TMPEGAnalyzeForm()
{
    // Clears the shown page before its file is deleted together with the folder.
    FEmbeddedWB->clear();
    TMPEGReportProducer::RemoveTemporaryPages();
}

QAction* TMPEGAnalyzeForm::addAction(const char* AName, const QString& ACaption, const QString& AHint)
{
    // Parented to the form so Action() can find it by object name; a hint becomes both the tooltip
    // and the status tip.
    auto* action = new QAction(ACaption, this);
    action->setObjectName(QString::fromLatin1(AName));
    if (!AHint.isEmpty()) {
        action->setToolTip(AHint);
        action->setStatusTip(AHint);
    }
    return action;
}

QAction* TMPEGAnalyzeForm::Action(const QString& AName) const
{
    // Answers null for an unknown name, and callers use the result directly, so names must match
    // those given in buildActions.
    return findChild<QAction*>(AName);
}

QLabel* TMPEGAnalyzeForm::Label(const QString& AName) const
{
    return findChild<QLabel*>(AName);
}

void TMPEGAnalyzeForm::buildActions()
{
    connect(
        addAction("actSave", QStringLiteral("Save report..."), QStringLiteral("Save Reports Of All Files")),
        &QAction::triggered, this, &TMPEGAnalyzeForm::SaveReport);
    connect(addAction("actSaveAll", QStringLiteral("Save all reports...")), &QAction::triggered, this,
        &TMPEGAnalyzeForm::SaveAllReports);
    connect(addAction("SaveAllRedToFileAction", QStringLiteral("Save bad files to text file...")),
        &QAction::triggered, this, &TMPEGAnalyzeForm::SaveBadFilesList);
    // actDelete and TaskDeleteFileAction run the same DeleteSelected; the hint panel links to the
    // second.
    connect(addAction("actDelete", QStringLiteral("Delete"), QStringLiteral("Remove Selected Files")),
        &QAction::triggered, this, &TMPEGAnalyzeForm::DeleteSelected);
    connect(addAction("TaskDeleteFileAction", QStringLiteral("Remove file")), &QAction::triggered, this,
        &TMPEGAnalyzeForm::DeleteSelected);
    connect(addAction("PropertiesAction", QStringLiteral("Properties...")), &QAction::triggered, this,
        &TMPEGAnalyzeForm::ShowProperties);
    QAction* toggle = addAction("ToggleRSBAction", QStringLiteral("Hide/show right sidebar"));
    toggle->setCheckable(true);
    connect(toggle, &QAction::triggered, this, &TMPEGAnalyzeForm::ToggleSideBar);
    connect(addAction("StopScanThreadAction", QStringLiteral("Cancel")), &QAction::triggered, this,
        &TMPEGAnalyzeForm::StopScanThread);
    // The file corrections and the remaining actions have no work behind them; their enabling
    // rules still tell the user what a file needs.
    addAction("actRemoveStartBytes", QStringLiteral("Remove leading bytes"),
        QStringLiteral("Remove Bad Leading Bytes"));
    addAction("actVBRFix", QStringLiteral("Correct VBR header"),
        QStringLiteral("Fix Incorrect/Missing VBR Header"));
    addAction("actRemoveAPICTags", QStringLiteral("Remove attached pictures"),
        QStringLiteral("Remove Bad Attached Pictures"));
    addAction("TaskDeleteAPETagAction", QStringLiteral("Remove APEv2 tag"));
    addAction("actApplyQualityToFile", QStringLiteral("Apply quality result to tags"));
    addAction("actApplyToTags", QStringLiteral("Apply quality result to tags (all files)"));
    addAction("actSettings", QStringLiteral("Options..."));
    addAction("FixErrorsAction", QStringLiteral("Fix errors"))->setVisible(false);
    for (auto [name, caption] :
        { std::pair { "PlayAction", "Play" }, { "PauseAction", "Pause" }, { "StopAction", "Stop" } })
        addAction(name, QString::fromLatin1(caption))->setVisible(false);
    addAction("CopyAction", QStringLiteral("Copy selected"));
    addAction("MoveSelectedAction", QStringLiteral("Move selected"));
}

void TMPEGAnalyzeForm::buildToolbar(QWidget* AParent)
{
    FToolbar = new QToolBar(AParent);
    FToolbar->setObjectName(QStringLiteral("TBXToolbar"));
    FToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FToolbar->addAction(Action(QStringLiteral("FixErrorsAction")));

    // The same three save entries go into the shown Advanced menu, the hidden one and the context
    // menu, each time in a separate submenu.
    auto addSaveItems = [this](QMenu* AMenu) {
        AMenu->addAction(Action(QStringLiteral("actSaveAll")));
        AMenu->addAction(Action(QStringLiteral("actSave")));
        AMenu->addSeparator();
        AMenu->addAction(Action(QStringLiteral("SaveAllRedToFileAction")));
    };

    // The full "Advanced" menu stays hidden; the shown one carries only the save items.
    FHiddenAdvancedMenu = new QMenu(QStringLiteral("Advanced"), this);
    FHiddenAdvancedMenu->setObjectName(QStringLiteral("SpTBXSubmenuItem1"));
    FHiddenAdvancedMenu->addAction(Action(QStringLiteral("actApplyQualityToFile")));
    QMenu* corrections = FHiddenAdvancedMenu->addMenu(QStringLiteral("MP3 File Corrections"));
    for (const char* name :
        { "actRemoveStartBytes", "actVBRFix", "actRemoveAPICTags", "TaskDeleteAPETagAction" })
        corrections->addAction(Action(QString::fromLatin1(name)));
    FToolbarSaveMenu = FHiddenAdvancedMenu->addMenu(QStringLiteral("Save report"));
    FToolbarSaveMenu->setObjectName(QStringLiteral("TBXSubmenuItem2"));
    addSaveItems(FToolbarSaveMenu);
    FHiddenAdvancedMenu->addAction(Action(QStringLiteral("CopyAction")));
    FHiddenAdvancedMenu->addAction(Action(QStringLiteral("MoveSelectedAction")));
    FHiddenAdvancedMenu->addAction(Action(QStringLiteral("actDelete")));
    FHiddenAdvancedMenu->addAction(Action(QStringLiteral("PropertiesAction")));
    FToolbar->addAction(FHiddenAdvancedMenu->menuAction());
    // Added to the toolbar but hidden, so FToolbarSaveMenu and the hidden actions stay reachable
    // through pointers while the user sees only the short menu.
    FHiddenAdvancedMenu->menuAction()->setVisible(false);

    FAdvancedMenu = new QMenu(QStringLiteral("Advanced"), this);
    FAdvancedMenu->setObjectName(QStringLiteral("ACAdvancedSpTBXSubmenuItem"));
    QMenu* save = FAdvancedMenu->addMenu(QStringLiteral("Save report"));
    addSaveItems(save);
    FToolbar->addAction(FAdvancedMenu->menuAction());
    if (auto* button = qobject_cast<QToolButton*>(FToolbar->widgetForAction(FAdvancedMenu->menuAction())))
        button->setPopupMode(QToolButton::InstantPopup);

    auto* spacer = new QWidget(FToolbar);
    // This expanding spacer pushes the sidebar toggle to the right end of the toolbar.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    FToolbar->addWidget(spacer);
    FToolbar->addAction(Action(QStringLiteral("ToggleRSBAction")));

    FPopupMenu = new QMenu(this);
    FPopupMenu->setObjectName(QStringLiteral("VLWSpTBXPopupMenu"));
    FPopupSaveMenu = FPopupMenu->addMenu(QStringLiteral("Save report"));
    FPopupSaveMenu->setObjectName(QStringLiteral("TBXSubmenuItem4"));
    addSaveItems(FPopupSaveMenu);
    for (const char* name : { "PlayAction", "PauseAction", "StopAction" })
        FPopupMenu->addAction(Action(QString::fromLatin1(name)));
    FPopupMenu->addAction(Action(QStringLiteral("PropertiesAction")));
}

QWidget* TMPEGAnalyzeForm::buildLeft(QWidget* AParent)
{
    auto* left = new QWidget(AParent);
    auto* layout = new QVBoxLayout(left);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new TDRVGradientPanel(left);
    header->setObjectName(QStringLiteral("CenterHeaderPanel"));
    header->SetCaption(QStringLiteral(" Scanned files"));
    header->SetAlignment(Qt::AlignLeft);
    header->setFixedHeight(22);
    layout->addWidget(header);

    // Parented to the form and holding one TMPEGNode per row; scan results are matched to rows by
    // position.
    FModel = new TMPEGFileListModel(this);
    FVST = new QTreeView(left);
    FVST->setObjectName(QStringLiteral("VST"));
    FVST->setModel(FModel);
    FVST->setHeaderHidden(true);
    FVST->setRootIsDecorated(false);
    FVST->setUniformRowHeights(true);
    FVST->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FVST->setItemDelegate(new TMPEGRowDelegate(FVST));
    FVST->setMouseTracking(true);
    FVST->setContextMenuPolicy(Qt::CustomContextMenu);
    TVSTHeaderPainter::PrepareColumns(FVST);
    // A right click opens the popup menu at the cursor, mapped from viewport to screen
    // coordinates.
    connect(FVST, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& APos) { FPopupMenu->popup(FVST->viewport()->mapToGlobal(APos)); });
    // The change of current row drives the whole side bar.
    connect(
        FVST->selectionModel(), &QItemSelectionModel::currentChanged, this, &TMPEGAnalyzeForm::FocusChanged);
    layout->addWidget(FVST, 1);

    auto* legend = new QWidget(left);
    legend->setObjectName(QStringLiteral("LegendPanel"));
    auto* legendLayout = new QVBoxLayout(legend);
    legendLayout->setContentsMargins(0, 0, 0, 4);
    auto* legendHeader = new TDRVGradientPanel(legend);
    legendHeader->setObjectName(QStringLiteral("LegendDRVGradientPanel"));
    legendHeader->SetCaption(QStringLiteral(" Legend"));
    legendHeader->SetAlignment(Qt::AlignLeft);
    legendHeader->SetBeginColor(vlk::ui::MakeColor(0xFC, 0xFC, 0xFC));
    legendHeader->SetEndColor(vlk::ui::MakeColor(0xDA, 0xDD, 0xE3));
    legendHeader->setFixedHeight(20);
    legendLayout->addWidget(legendHeader);
    struct Swatch {
        const char* name;
        const char* text;
        QColor fill;
        QColor border;
    };
    // Shape1 and Shape5 take the style manager's search border instead of their own.
    const QColor searchBorder = vlk::ui::ToQColor(TVelkinStyleManager::GetInstance()->SearchBorderColor());
    const Swatch swatches[] = {
        { "Shape1", "Files without errors", rgb(0xDE, 0xFD, 0xD7),
            searchBorder.isValid() ? searchBorder : rgb(0xC6, 0xFC, 0xB7) },
        { "Shape3", "Files with errors", rgb(0xFF, 0xE9, 0xF0), rgb(0xF4, 0xBB, 0xCE) },
        { "Shape5", "Selected files", rgb(0xD5, 0xEF, 0xFC),
            searchBorder.isValid() ? searchBorder : rgb(0xB7, 0xE7, 0xFC) },
    };
    for (const Swatch& s : swatches) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(6, 0, 6, 0);
        QWidget* box = swatch(legend, s.fill, s.border);
        box->setObjectName(QString::fromLatin1(s.name));
        row->addWidget(box);
        row->addWidget(new QLabel(QString::fromLatin1(s.text), legend), 1);
        legendLayout->addLayout(row);
    }
    layout->addWidget(legend);
    return left;
}

QLabel* TMPEGAnalyzeForm::addLabel(QWidget* AParent, const QString& AName, const QString& AText)
{
    auto* label = new QLabel(AText, AParent);
    label->setObjectName(AName);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QWidget* TMPEGAnalyzeForm::buildSideBar(QWidget* AParent)
{
    FWebPanel = new QWidget(AParent);
    FWebPanel->setObjectName(QStringLiteral("WebPanel"));
    auto* layout = new QVBoxLayout(FWebPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* header = new TDRVGradientPanel(FWebPanel);
    header->setObjectName(QStringLiteral("RSBHeaderPanel"));
    header->SetCaption(QStringLiteral(" Details"));
    header->SetAlignment(Qt::AlignLeft);
    header->setFixedHeight(22);
    layout->addWidget(header);

    FFLACPanel = new QWidget(FWebPanel);
    FFLACPanel->setObjectName(QStringLiteral("FLACPanel"));
    auto* flac = new QGridLayout(FFLACPanel);
    flac->addWidget(addLabel(FFLACPanel, QStringLiteral("FLACErrorSummaryLabel"), {}), 0, 0, 1, 2);
    flac->addWidget(
        addLabel(FFLACPanel, QStringLiteral("FLACErrorTitleLabel"), QStringLiteral("Error type:")), 1, 0);
    flac->addWidget(addLabel(FFLACPanel, QStringLiteral("FLACErrorLabel"), {}), 1, 1);
    flac->addWidget(
        addLabel(FFLACPanel, QStringLiteral("FLACStateTitleLabel"), QStringLiteral("Decoder state:")), 2, 0);
    flac->addWidget(addLabel(FFLACPanel, QStringLiteral("FLACStateLabel"), {}), 2, 1);
    // Placed by hand at the top the focused file needs (below the error lines or right under the summary).
    addLabel(FFLACPanel, QStringLiteral("FLACID3v2Label"),
        QStringLiteral(
            "The FLAC file contains ID3v2 tags.  It is recommended  that you remove them using the Remove "
            "Tags tool."));
    // Row 3 takes the spare height, so the rows above stay packed at the top.
    flac->setRowStretch(3, 1);
    FFLACPanel->hide();
    layout->addWidget(FFLACPanel, 1);

    FPageControl = new QTabWidget(FWebPanel);
    FPageControl->setObjectName(QStringLiteral("PageControl1"));
    FOverviewTS = new QWidget;
    FOverviewTS->setObjectName(QStringLiteral("OverviewTS"));
    auto* overview = new QGridLayout(FOverviewTS);
    int row = 0;
    // Each pair is a caption and the object name of its value label, and values go to column 2.
    // Row 1 (Quality) also gets the verdict picture in column 1.
    for (auto [title, name] : { std::pair { "Filename", "SmryFilenameLabel" },
             { "Quality", "SmryQualityLabel" }, { "Incorrect MPEG Syncs", "SmryIncorrectSyncsLabel" },
             { "Incorrect Xing VBR Header", "SmryIncorrectXingLabel" } }) {
        overview->addWidget(new QLabel(QString::fromLatin1(title), FOverviewTS), row, 0);
        if (row == 1) {
            FSmryImage = new QLabel(FOverviewTS);
            FSmryImage->setObjectName(QStringLiteral("SmryImage"));
            FSmryImage->setFixedSize(16, 16);
            overview->addWidget(FSmryImage, row, 1);
        }
        overview->addWidget(addLabel(FOverviewTS, QString::fromLatin1(name), {}), row, 2);
        ++row;
    }
    overview->setColumnStretch(2, 1);
    overview->setRowStretch(row, 1);
    FEmbeddedWB = new QTextBrowser;
    FEmbeddedWB->setObjectName(QStringLiteral("EmbeddedWB"));
    FEmbeddedWB->setFrameShape(QFrame::NoFrame);
    // Links are not followed and there is no context menu; the browser only shows the rendered
    // report.
    FEmbeddedWB->setOpenLinks(false);
    FEmbeddedWB->setContextMenuPolicy(Qt::NoContextMenu);
    FPageControl->addTab(FEmbeddedWB, QStringLiteral("Details"));
    FChart = new TBitrateChart;
    FChart->setObjectName(QStringLiteral("Chart"));
    // Texts come from the formats: index 17 gives e.g. "128 kbit/s" above a bar, and index 15
    // gives "120 frames at 128 kbit/s" in the legend.
    FChart->SetMarkText([](const TBitrateChart::Bar& ABar) { return MPEGAFormat(17, { ABar.Bitrate }); });
    FChart->SetLegendText([](const TBitrateChart::Bar& ABar) {
        return MPEGAFormat(15, { ABar.Count, ABar.Bitrate });
    });
    FPageControl->addTab(FChart, QStringLiteral("Bitrate distribution"));
    // The overview tab is never shown as a tab; its labels still carry the summary.
    FOverviewTS->hide();
    FOverviewTS->setParent(FWebPanel);
    layout->addWidget(FOverviewTS);
    layout->addWidget(FPageControl, 1);

    // Both panels use the style's odd-row colour as their background when it is valid; otherwise
    // they keep the palette default.
    const QColor oddRow = vlk::ui::ToQColor(TVelkinStyleManager::GetInstance()->OddRowColor());
    auto panelPalette = [&oddRow](QWidget* APanel) {
        APanel->setAutoFillBackground(true);
        QPalette p = APanel->palette();
        if (oddRow.isValid())
            p.setColor(QPalette::Window, oddRow);
        APanel->setPalette(p);
    };

    FVLWPanel = new QWidget(FWebPanel);
    FVLWPanel->setObjectName(QStringLiteral("VLWPanel"));
    panelPalette(FVLWPanel);
    auto* vlw = new QVBoxLayout(FVLWPanel);
    QLabel* label1
        = addLabel(FVLWPanel, QStringLiteral("Label1"), QStringLiteral("This file contain errors"));
    vlw->addWidget(label1);
    vlw->addWidget(
        new QLabel(QStringLiteral("These errors can be resolved with Velkin Archivist."), FVLWPanel));
    vlw->addWidget(new QLabel(QStringLiteral("For more information click the link below."), FVLWPanel));
    FDRVURLLabel2 = new TDRVURLLabel(FVLWPanel);
    FDRVURLLabel2->setObjectName(QStringLiteral("DRVURLLabel2"));
    // The label shows the same base URL that a click opens.
    FDRVURLLabel2->setText(TVLKGlobal::GetBaseURL());
    QFont linkFont = FDRVURLLabel2->font();
    linkFont.setFamily(label1->font().family());
    linkFont.setPointSizeF(label1->font().pointSizeF());
    FDRVURLLabel2->setFont(linkFont);
    FDRVURLLabel2->SetFontColor(vlk::ui::MakeColor(0x64, 0xA7, 0xC5));
    FDRVURLLabel2->SetHoverFont(linkFont);
    FDRVURLLabel2->SetHoverFontColor(vlk::ui::MakeColor(0xD3, 0x7A, 0x98));
    connect(FDRVURLLabel2, &TDRVURLLabel::clicked, this,
        [this] { vlk::ui::ExecuteDocument(this, TVLKGlobal::GetBaseURL()); });
    vlw->addWidget(FDRVURLLabel2);
    FVLWPanel->hide();
    layout->addWidget(FVLWPanel);

    FHintPanel = new QWidget(FWebPanel);
    FHintPanel->setObjectName(QStringLiteral("HintPanel"));
    panelPalette(FHintPanel);
    auto* hint = new QVBoxLayout(FHintPanel);
    hint->addWidget(new QLabel(QStringLiteral("Recommended tasks"), FHintPanel));
    // Each link is tied by SetAction to one of the actions created in buildActions.
    for (const char* name :
        { "actRemoveStartBytes", "actVBRFix", "TaskDeleteFileAction", "TaskDeleteAPETagAction" }) {
        auto* link = new TDRVURLLabel(FHintPanel);
        link->SetAction(Action(QString::fromLatin1(name)));
        hint->addWidget(link);
    }
    FCreateBackupCheckBox = new QCheckBox(QStringLiteral("Create backup files"), FHintPanel);
    FCreateBackupCheckBox->setObjectName(QStringLiteral("CreateBackupCheckBox"));
    hint->addWidget(FCreateBackupCheckBox);
    FHintPanel->hide();
    layout->addWidget(FHintPanel);

    // The whole side bar starts hidden; ToggleSideBar shows it.
    FWebPanel->hide();
    return FWebPanel;
}

bool TMPEGAnalyzeForm::AddFileCallback(const QString& AFilename, int)
{
    // Rejects missing files and files that are neither MPEG nor FLAC. Accepted files enter the
    // model unscanned; the second parameter is unused.
    if (!QFileInfo::exists(AFilename))
        return false;
    if (TDRVClassHelper::IsFLACFile(AFilename)) {
        // Set before the tool check, so ShowFLACWarning can still name the missing tool for a FLAC
        // file that was rejected.
        FFLACInvolved = true;
        if (!FFLACEXEExists)
            return false;
    } else if (!TDRVClassHelper::IsMPEGFile(AFilename)) {
        return false;
    }
    TMPEGNode node;
    node.Filename = AFilename;
    FModel->Append(node);
    return true;
}

int TMPEGAnalyzeForm::GetFileCount() const
{
    return FModel->rowCount();
}

void TMPEGAnalyzeForm::ShowFLACWarning()
{
    if (FFLACInvolved && !FFLACEXEExists)
        vlk::ui::ShowMessageBox(this, windowTitle(), MPEGAText(36), QMessageBox::Critical, QMessageBox::Ok);
}

void TMPEGAnalyzeForm::ScanFiles()
{
    // Results from an earlier scan are dropped first, so an aborted scan leaves no stale bitrate
    // lists for the charts.
    FBRFilesList.clear();
    QStringList names;
    for (const TMPEGNode& node : FModel->Nodes())
        names.append(node.Filename);

    FStartTime = QDateTime::currentDateTime();
    FScanAborted = false;
    // Names are taken in model order, and results are later matched back to rows by position.
    auto scan = std::make_shared<TMP3AnalyzeThread>(names);
    TJobRunner job;
    // Exec below blocks on the progress dialog while the worker runs. The job lives in this frame,
    // and FScanJob points at it only for that time.
    FScanJob = &job;

    FSmallProgress = new TSmallProgressForm;
    FSmallProgress->SetParams(0, int(names.size()), MPEGAText(30), QString());
    FSmallProgress->ActivateFilename(false);
    // The cancel button goes through StopScanThreadAction, so every cancel path sets FScanAborted.
    connect(FSmallProgress->CancelButton(), &QPushButton::clicked,
        Action(QStringLiteral("StopScanThreadAction")), &QAction::trigger);
    // The close box and Escape cancel too; the dialog's own end after the scan does not.
    const QMetaObject::Connection cancelOnClose = connect(FSmallProgress, &QDialog::rejected, this, [this, &job] {
        if (!job.Ended())
            StopScanThread();
    });
    scan->SetProgressHandler([this](const TMP3AnalyzeProgress& AProgress) { ShowScanProgress(AProgress); });
    job.Start(scan);
    job.Exec(*FSmallProgress);
    // Needed before returning: the lambda holds a reference to the local job.
    disconnect(cancelOnClose);
    // A scan the dialog's end stopped (the program quitting) is as cancelled as one by the button.
    FScanAborted = FScanAborted || job.Cancelled() || !job.Ended();
    // Cleared so a later StopScanThread does not reach the destroyed job.
    FScanJob = nullptr;
    ScanFinished();
    if (FSmallProgress)
        FSmallProgress->close();

    // A job left running (it did not stop in time) keeps its lists; only an ended one's are read.
    if (!FScanAborted) {
        FBRFilesList = std::move(scan->BitrateList());
        const TAnalyzeResultList& results = scan->ResultList();
        // Taking the smaller count copes with a worker that handed back fewer results than there
        // are rows.
        const int count = std::min(int(results.size()), FModel->rowCount());
        for (int row = 0; row < count; ++row) {
            // A copy, so the placeholders can be filled in without touching the worker's list. A
            // failed FLAC test without details shows "<Undefined>", and the FLAC page prints it as
            // "Undefined".
            TMPEGNode result = results[size_t(row)]->Item;
            if (result.HasFLACError) {
                if (result.FLACError.isEmpty())
                    result.FLACError = QStringLiteral("<Undefined>");
                if (result.FLACState.isEmpty())
                    result.FLACState = QStringLiteral("<Undefined>");
            }
            FModel->SetResult(row, result);
        }
    }
    // Unscanned rows count as not good too, so an aborted scan leaves FixErrorsAction enabled.
    bool anyNotGood = false;
    for (const TMPEGNode& node : FModel->Nodes())
        anyNotGood = anyNotGood || node.Quality != qrGood;
    Action(QStringLiteral("FixErrorsAction"))->setEnabled(anyNotGood);
    // Refreshes the side bar for the current row with the new results.
    FocusChanged();
}

void TMPEGAnalyzeForm::ShowScanProgress(const TMP3AnalyzeProgress& AProgress)
{
    if (!FSmallProgress)
        return;
    // Iterator is zero-based; e.g. Iterator 0 with 12 rows shows "Analysing file 1 of 12".
    const int number = AProgress.Iterator + 1;
    const int count = FModel->rowCount();
    FSmallProgress->SetParams(number, count, MPEGAFormat(29, { number, count }), QString());
    FSmallProgress->FilenameLabel()->setText(AProgress.ActiveFilename);
    FSmallProgress->FilenameLabel()->setToolTip(AProgress.ActiveFilename);
    // The same numbers go out as a signal for listeners outside the dialog.
    emit scanProgress(number, count);
}

void TMPEGAnalyzeForm::ScanFinished()
{
    FEndTime = QDateTime::currentDateTime();
    if (FSmallProgress)
        FSmallProgress->accept();
}

void TMPEGAnalyzeForm::StopScanThread()
{
    if (FScanJob)
        FScanJob->Cancel();
    // Set even when no job is running; ScanFiles reads it after the dialog ends to decide whether
    // results are copied.
    FScanAborted = true;
}

void TMPEGAnalyzeForm::FocusRow(int ARow)
{
    const QModelIndex index = FModel->index(ARow, 0);
    // ClearAndSelect makes the row both current and the only selected one, which triggers
    // FocusChanged.
    FVST->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

QList<int> TMPEGAnalyzeForm::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : FVST->selectionModel()->selectedRows())
        rows.append(index.row());
    // Sorted ascending so first() is the topmost selected file, whatever order the user clicked
    // in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TMPEGAnalyzeForm::FocusChanged()
{
    QAction* save = Action(QStringLiteral("actSave"));
    const QModelIndex current = FVST->currentIndex();
    if (!current.isValid()) {
        save->setEnabled(false);
        return;
    }
    const TMPEGNode& node = FModel->Node(current.row());
    // Unscanned rows only disable saving. A row with a ScanError replaces the summary with the
    // reason and blanks the chart, while other unscanned rows leave the previous display as it
    // was.
    if (node.Quality == qrNotScanned) {
        save->setEnabled(false);
        // A file the worker could not read says why, and shows no other file's chart.
        if (!node.ScanError.isEmpty()) {
            Label(QStringLiteral("SmryFilenameLabel"))->setText(node.Filename);
            Label(QStringLiteral("SmryQualityLabel"))->setText(node.ScanError);
            Label(QStringLiteral("SmryIncorrectSyncsLabel"))->clear();
            Label(QStringLiteral("SmryIncorrectXingLabel"))->clear();
            FChart->SetTitle(QString());
            FChart->Clear();
        }
        return;
    }

    Label(QStringLiteral("SmryFilenameLabel"))->setText(node.Filename);
    // Quality + 1 picks the verdict name; e.g. qrPoor (3) gives index 4, "Poor".
    Label(QStringLiteral("SmryQualityLabel"))->setText(MPEGAText(int(node.Quality) + 1));
    Label(QStringLiteral("SmryIncorrectSyncsLabel"))->setText(MPEGAFormat(25, { node.SyncErrors }));
    // A broken or mismatched header wins over the VBR flag. BrokenXINGHeader or CBRButVBR shows
    // text 26; otherwise a VBR file shows 27 and a constant-bitrate one shows 28.
    const int xingText = (node.BrokenXINGHeader || node.CBRButVBR) ? 26 : node.VBRFile ? 27 : 28;
    Label(QStringLiteral("SmryIncorrectXingLabel"))->setText(MPEGAText(xingText));
    // The picture's background is the hint panel's window colour, which is the odd-row colour when
    // the style gives a valid one.
    FSmryImage->setPixmap(verdictImage(node.Quality, FHintPanel->palette().color(QPalette::Window)));

    // Chosen by file name, not by any result field.
    if (TDRVClassHelper::IsFLACFile(node.Filename))
        ShowFLACPanel(node);
    else
        ShowMPEGPages(node);
}

void TMPEGAnalyzeForm::ShowFLACPanel(const TMPEGNode& ANode)
{
    FPageControl->hide();
    FFLACPanel->show();
    // For FLAC the MPEG corrections and the single-report save are disabled. The toolbar's save
    // submenu stays usable because saving all reports writes FLAC pages, but the popup's is
    // disabled.
    Action(QStringLiteral("actApplyQualityToFile"))->setEnabled(true);
    for (const char* name :
        { "actRemoveStartBytes", "actVBRFix", "actRemoveAPICTags", "TaskDeleteAPETagAction" })
        Action(QString::fromLatin1(name))->setEnabled(false);
    FToolbarSaveMenu->menuAction()->setEnabled(true);
    FPopupSaveMenu->menuAction()->setEnabled(false);
    Action(QStringLiteral("actSave"))->setEnabled(false);
    FHintPanel->hide();
    FVLWPanel->hide();

    Label(QStringLiteral("FLACErrorSummaryLabel"))->setText(MPEGAText(ANode.HasFLACError ? 35 : 34));
    Label(QStringLiteral("FLACErrorLabel"))->setText(ANode.HasFLACError ? ANode.FLACError : QString());
    Label(QStringLiteral("FLACStateLabel"))->setText(ANode.HasFLACError ? ANode.FLACState : QString());
    for (const char* name :
        { "FLACErrorTitleLabel", "FLACErrorLabel", "FLACStateTitleLabel", "FLACStateLabel" })
        Label(QString::fromLatin1(name))->setVisible(ANode.HasFLACError);
    QLabel* id3 = Label(QStringLiteral("FLACID3v2Label"));
    id3->setVisible(ANode.FLACHasID3v2);
    // Fixed offsets: 136 px places it below the shown error lines and 29 px right under the
    // summary. Its width follows the panel but is never below 100 px.
    id3->setGeometry(8, ANode.HasFLACError ? 136 : 29, std::max(100, FFLACPanel->width() - 16), 40);
    // Raised so it stays above the grid labels it may overlap.
    id3->raise();
}

void TMPEGAnalyzeForm::ShowMPEGPages(const TMPEGNode& ANode)
{
    FFLACPanel->hide();
    FPageControl->show();
    FToolbarSaveMenu->menuAction()->setEnabled(true);
    FPopupSaveMenu->menuAction()->setEnabled(true);
    Action(QStringLiteral("actSave"))->setEnabled(true);
    Action(QStringLiteral("TaskDeleteAPETagAction"))->setEnabled(ANode.BadAPE);
    // The same condition decides the VBR fix and, negated, the leading-bytes rule, so a file that
    // needs a VBR fix is not offered leading-byte removal.
    const bool vbrFix = ANode.CBRButVBR || ANode.BrokenXINGHeader || ANode.IsVBRButNotDetected;
    Action(QStringLiteral("actVBRFix"))->setEnabled(vbrFix);
    Action(QStringLiteral("TaskDeleteFileAction"))->setEnabled(ANode.NullFile);
    Action(QStringLiteral("actRemoveStartBytes"))
        ->setEnabled(!ANode.NullFile && ANode.IllegalStartData && !vbrFix && !SelectedRows().isEmpty());
    Action(QStringLiteral("actRemoveAPICTags"))->setEnabled(ANode.BadAPICTags);
    // The product panel appears for any correctable fault; NullFile alone does not show it.
    FVLWPanel->setVisible(ANode.BadAPE || ANode.IllegalStartData || vbrFix || ANode.BadAPICTags);

    FChart->SetTitle(MPEGAFormat(9, { ANode.Bitrate }));
    std::vector<TBitrateChart::Bar> bars;
    // An index the scan did not hand out shows an empty chart instead of another file's.
    if (ANode.BRCIndex >= 0 && ANode.BRCIndex < int(FBRFilesList.size())) {
        // Each number item becomes a bar of bitrate and frame count; SetBars sorts them.
        for (const TNumberItem& item : FBRFilesList[size_t(ANode.BRCIndex)]->FNumberList)
            bars.push_back({ item.Number, item.Count });
    }
    FChart->SetBars(std::move(bars));
    RenderReport(ANode);
}

void TMPEGAnalyzeForm::RenderReport(const TMPEGNode& ANode)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct RestoreCursor {
        // The local struct's destructor restores the cursor on every return path, including the
        // early one when no page name could be made.
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    const QString page = TMPEGReportProducer::TemporaryPageName();
    if (page.isEmpty())
        return;
    // A new page file is written for each render. The browser switches only when writing
    // succeeded; otherwise it keeps the previous page.
    if (!TMPEGReportProducer::CreateReport(ANode.Report, page).isEmpty()) {
        FEmbeddedWB->setSource(QUrl::fromLocalFile(page));
        vlk::ui::KeepAccentsInsideLines(*FEmbeddedWB->document());
        FCurrentPage = page;
    }
}

void TMPEGAnalyzeForm::SaveReport()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    const TMPEGNode& node = FModel->Node(rows.first());
    // FLAC files have no XML report; their page is written only by SaveAllReports.
    if (TDRVClassHelper::IsFLACFile(node.Filename))
        return;
    const QFileInfo info(node.Filename);
    // Proposes the audio file's folder and base name; e.g. "/m/a.b.mp3" gives "/m/a.b.html".
    const QString proposed = info.absoluteDir().filePath(info.completeBaseName() + QStringLiteral(".html"));
    QString target = vlk::ui::GetSaveFileName(
        this, QStringLiteral("Save MP3 Analyzer Report"), proposed, QStringLiteral("All files (*.html)"));
    if (target.isEmpty())
        return;
    target = withHtmlExtension(target);
    if (TMPEGReportProducer::CreateReport(node.Report, target).isEmpty())
        vlk::ui::ShowMessageBox(this, windowTitle(), MPEGAFormat(12, {}) + target, QMessageBox::Critical);
}

void TMPEGAnalyzeForm::SaveAllReports()
{
    QString folder;
    // A hook set with SetFolderPicker replaces the dialog; either way an empty folder cancels.
    const bool chosen = folderPicker()
        ? folderPicker()(folder)
        : !(folder = vlk::ui::GetExistingDirectory(this, QStringLiteral("Browse For Folder"))).isEmpty();
    if (!chosen || folder.isEmpty())
        return;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Files of one base name (X.flac beside X.mp3, a/track.mp3 beside b/track.mp3) each keep their
    // page: a name this save already wrote is numbered. Letter case is ignored, as a stick may.
    QSet<QString> written;
    const auto takenHere
        = [&written](const QString& APath) { return written.contains(APath.toCaseFolded()); };
    for (const TMPEGNode& node : FModel->Nodes()) {
        const QString target = TDRVClassHelper::GetUniqueFilenameAppendNumber(takenHere, folder,
            QFileInfo(node.Filename).completeBaseName() + QStringLiteral(".html"), QStringLiteral(".html"),
            QString());
        // Recorded before writing, so even a failed page reserves its name.
        written.insert(target.toCaseFolded());
        const QString page = TDRVClassHelper::IsFLACFile(node.Filename)
            ? TMPEGReportProducer::CreateFLACReport(node, target)
            : TMPEGReportProducer::CreateReport(node.Report, target);
        // Each failed page gets its own message box, and the loop goes on with the other files.
        if (page.isEmpty())
            vlk::ui::ShowMessageBox(this, windowTitle(), MPEGAFormat(12, {}) + target, QMessageBox::Critical);
    }
}

void TMPEGAnalyzeForm::SaveBadFilesList()
{
    QString target
        = vlk::ui::GetSaveFileName(this, QString(), QString(), QStringLiteral("Textfiles (*.txt)"));
    if (target.isEmpty())
        return;
    // Same rule as for pages: only a name with no suffix gets ".txt".
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".txt");
    QByteArray text;
    for (const TMPEGNode& node : FModel->Nodes()) {
        // Only qrBad files are listed, one UTF-8 name per line with LF endings; with none, an
        // empty file is still written.
        if (node.Quality == qrBad)
            text += node.Filename.toUtf8() + '\n';
    }
    QString why;
    if (!FileRewrite::Apply(target, FileRewrite::Plan().Add(text), {}, &why))
        vlk::ui::ShowMessageBox(this, windowTitle(), why + QStringLiteral(": ") + target, QMessageBox::Critical);
}

void TMPEGAnalyzeForm::DeleteSelected()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    if (vlk::ui::ShowMessageBox(this, windowTitle(), MPEGAText(16), QMessageBox::Question,
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Only a file that is really gone leaves the list; the others are named once.
    std::vector<int> deleted;
    QStringList failed;
    for (int row : rows) {
        const QString name = FModel->Node(row).Filename;
        const QFileInfo info(name);
        // A row counts as deleted when its file is already gone and is not a dangling link, or was
        // removed now; a folder always fails.
        if ((!info.exists() && !info.isSymLink()) || (!info.isDir() && QFile::remove(name)))
            deleted.push_back(row);
        else
            failed.append(name);
    }
    // Removed in one call after the loop, so the row numbers from SelectedRows stay valid while
    // iterating.
    FModel->RemoveRows(deleted);
    if (!failed.isEmpty())
        vlk::ui::ShowMessageBox(this, windowTitle(),
            QStringLiteral("These files could not be deleted:\n") + failed.join(QLatin1Char('\n')),
            QMessageBox::Critical);
    FocusChanged();
}

void TMPEGAnalyzeForm::ShowProperties()
{
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty() || !propertiesHandler())
        return;
    // Only the first (topmost) selected file is handed over.
    propertiesHandler()(FModel->Node(rows.first()).Filename);
}

void TMPEGAnalyzeForm::ToggleSideBar()
{
    FWebPanel->setVisible(!FWebPanel->isVisible());
    // The check mark follows the real visibility after the toggle.
    Action(QStringLiteral("ToggleRSBAction"))->setChecked(FWebPanel->isVisible());
}

void TMPEGAnalyzeForm::GetResultAsList(TIntegerList& AResultList) const
{
    AResultList.Clear();
    for (const TMPEGNode& node : FModel->Nodes())
        AResultList.Add(node.Quality != qrGood ? 1 : 0);
}

int TMPEGAnalyzeForm::AnalyseFiles(const QString& AFileList)
{
    // A form of its own, shown modally after the scan; the function always answers 0.
    TMPEGAnalyzeForm form;
    for (const QString& line : AFileList.split(QLatin1Char('\n'))) {
        // Accepts LF or CRLF line ends, and the type test skips other lines before AddFileCallback
        // sees them.
        const QString name = line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line;
        if (TDRVClassHelper::IsMPEGFile(name) || TDRVClassHelper::IsFLACFile(name))
            form.AddFileCallback(name, 255);
    }
    form.ScanFiles();
    form.exec();
    return 0;
}

void TMPEGAnalyzeForm::AnalyseFilesSilent(const QStringList& AFileList, TIntegerList& AResultList)
{
    // The form itself is never shown, but ScanFiles still shows its progress dialog while the
    // worker runs.
    TMPEGAnalyzeForm form;
    for (const QString& name : AFileList) {
        if (TDRVClassHelper::IsMPEGFile(name) || TDRVClassHelper::IsFLACFile(name))
            form.AddFileCallback(name, 255);
    }
    form.ScanFiles();
    form.GetResultAsList(AResultList);
}
