/*
 * Shows the groups from ReadTagExaminerGroups in a three-column tree under a caption panel naming
 * the file, and copies the selected row to the clipboard. The constructor builds the panel, the
 * tree and the Copy action once. PopulateFromFile throws away the whole tree and rebuilds it for
 * each file, and CopyText serves the Copy action, whether it is chosen from the context menu or by
 * its shortcut.
 */
#include "app/TagExaminerFrame.h"

#include "app/AppTexts.h"
#include "uikit/DRVGradientPanel.h"
#include "uikit/ResourceDataModule.h"
#include "uikit/StyleManager.h"
#include "uikit/VLKColors.h"
#include "uikit/VSTHeaderPainter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

TTagExaminerFrame::TTagExaminerFrame(QWidget* AParent)
    : QWidget(AParent)
{
    setObjectName(QStringLiteral("TagExaminerFrame"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FTopPanel = new TDRVGradientPanel(this);
    FTopPanel->setObjectName(QStringLiteral("TopDRVGradientPanel"));
    FTopPanel->setFixedHeight(20);
    FTopPanel->SetGradientStyle(gsVertical);
    FTopPanel->SetBeginColor(0x877038);
    FTopPanel->SetEndColor(0x6C581F);
    FTopPanel->SetCaption(QStringLiteral("No file loaded"));
    layout->addWidget(FTopPanel);

    FVST = new QTreeWidget(this);
    FVST->setObjectName(QStringLiteral("VST"));
    FVST->setColumnCount(3);
    FVST->setHeaderLabels({ QStringLiteral("Tag Frame"), QStringLiteral("Content"), QStringLiteral("Extended Properties") });
    for (int c = 0; c < 3; ++c)
        FVST->setColumnWidth(c, 250);
    FVST->setSelectionBehavior(QAbstractItemView::SelectRows);
    FVST->setRootIsDecorated(true);
    FVST->setFrameShape(QFrame::NoFrame);
    // With this policy the right-click menu lists the tree's own actions, which here is the Copy
    // action added below.
    FVST->setContextMenuPolicy(Qt::ActionsContextMenu);
    QFont font = FVST->font();
    font.setFamily(TVelkinStyleManager::GetInstance()->BrowsersFontName());
    FVST->setFont(font);
    TVSTHeaderPainter::PrepareColumns(FVST);
    layout->addWidget(FVST);

    FCopyValueAction = new QAction(QStringLiteral("Copy"), this);
    FCopyValueAction->setObjectName(QStringLiteral("CopyValueAction"));
    TResourceDataModule::RegisterThemeIcon(39, QStringLiteral("edit-copy"));
    FCopyValueAction->setProperty("ImageIndex", 39);
    FCopyValueAction->setIcon(TResourceDataModule::SlotIcon(39));
    FCopyValueAction->setShortcut(QKeySequence::Copy);
    // The Copy shortcut fires only while focus is inside this frame, so it does not compete with
    // other copy shortcuts in the window.
    FCopyValueAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(FCopyValueAction, &QAction::triggered, this, &TTagExaminerFrame::CopyValueActionExecute);
    FVST->addAction(FCopyValueAction);
}

void TTagExaminerFrame::SetColumnCaptions(const QStringList& ACaptions)
{
    FVST->setHeaderLabels(ACaptions);
}

void TTagExaminerFrame::PopulateFromFile(const QString& AFilename)
{
    // The filename and caption are set before the read, so if reading raises, the caption already
    // names the new file while the tree stays empty.
    FFilename = AFilename;
    FTopPanel->SetCaption(QStringLiteral("  ") + QFileInfo(AFilename).fileName());
    FVST->setUpdatesEnabled(false);
    FVST->clear();
    // The guard turns tree updates back on at every exit from this method, including when
    // ReadTagExaminerGroups raises; otherwise the tree would stay frozen.
    struct Resume {
        QTreeWidget* tree;
        ~Resume() { tree->setUpdatesEnabled(true); }
    } resume { FVST };

    const QList<TTagExaminerGroup> groups = ReadTagExaminerGroups(AFilename);
    TVelkinStyleManager* sm = TVelkinStyleManager::GetInstance();
    // The colours are read from the style manager on each populate, so a style change shows on the
    // next file loaded.
    const QBrush groupBrush(vlk::ui::ToQColor(sm->TreeHeaderColor()));
    const QBrush oddBrush(vlk::ui::ToQColor(sm->OddRowColor()));
    const QBrush windowBrush(FVST->palette().color(QPalette::Base));
    for (const TTagExaminerGroup& g : groups) {
        auto* groupItem = new QTreeWidgetItem(FVST);
        // The child count follows the group's name like a note; Copy gives the bare name.
        groupItem->setText(0, g.GroupName + QStringLiteral("  ")
                                  + vlk::app::MiscFormat(28, "(%d items)", { qint64(g.Rows.size()) }));
        groupItem->setData(0, GroupNameRole, g.GroupName);
        // Spanning lets the title and count run across all three columns.
        groupItem->setFirstColumnSpanned(true);
        QFont bold = FVST->font();
        bold.setBold(true);
        groupItem->setFont(0, bold);
        for (int c = 0; c < 3; ++c) {
            groupItem->setBackground(c, groupBrush);
            groupItem->setForeground(c, Qt::white);
        }
        for (int i = 0; i < g.Rows.size(); ++i) {
            const TTagExaminerRow& r = g.Rows.at(i);
            auto* item = new QTreeWidgetItem(groupItem, { r.FieldName, r.Content, r.Extended });
            for (int c = 0; c < 3; ++c)
                item->setBackground(c, i % 2 ? windowBrush : oddBrush);
        }
        groupItem->setExpanded(true);
    }
}

QString TTagExaminerFrame::CopyText() const
{
    const QList<QTreeWidgetItem*> selected = FVST->selectedItems();
    // Only the first selected item is copied; with nothing selected the result is empty.
    if (selected.isEmpty())
        return {};
    const QTreeWidgetItem* item = selected.first();
    if (!item->parent())
        return item->data(0, GroupNameRole).toString();
    // A field row copies its three columns on separate lines joined by CRLF.
    return item->text(0) + QStringLiteral("\r\n") + item->text(1) + QStringLiteral("\r\n") + item->text(2);
}

void TTagExaminerFrame::CopyValueActionExecute()
{
    const QString text = CopyText();
    // Empty text leaves the clipboard untouched.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}
