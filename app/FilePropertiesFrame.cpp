/*
 * Builds the playlist and category frame as one column: a caption, a list, and a right-aligned
 * Remove button for each of the two kinds. makeList ties each list's selection to the enabled
 * state of its remove action, and a second connection copies that state from the action onto the
 * button. Both actions and both buttons start disabled because nothing is selected yet.
 * Translation runs last, once every caption and button exists. Populate fills nothing.
 */
#include "app/FilePropertiesFrame.h"

#include "foundation/ACTranslationEngine.h"
#include "foundation/VLKGlobal.h"
#include "uikit/VSTHeaderPainter.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The remove action is also the receiver of the connection, so the lambda is dropped if the action
// is destroyed before the list; the action is enabled exactly while at least one row is selected.
QTreeWidget* makeList(const QString& AName, const QStringList& AColumns, QAction* ARemove, QWidget* AParent)
{
    auto* list = new QTreeWidget(AParent);
    list->setObjectName(AName);
    list->setHeaderLabels(AColumns);
    // Without root decoration the rows show no expand indentation, which suits the flat lists of
    // this frame.
    list->setRootIsDecorated(false);
    TVSTHeaderPainter::PrepareColumns(list);
    QObject::connect(list, &QTreeWidget::itemSelectionChanged, ARemove,
                     [list, ARemove] { ARemove->setEnabled(!list->selectedItems().isEmpty()); });
    return list;
}

} // namespace

TFilePropertiesFrame::TFilePropertiesFrame(QWidget* AParent)
    : QWidget(AParent)
{
    setObjectName(QStringLiteral("FilePropertiesFrame"));
    FPLSRemoveAction = new QAction(QStringLiteral("Remove..."), this);
    FPLSRemoveAction->setObjectName(QStringLiteral("PLSRemoveAction"));
    FPLSRemoveAction->setEnabled(false);
    FCatRemoveAction = new QAction(QStringLiteral("Remove..."), this);
    FCatRemoveAction->setObjectName(QStringLiteral("CatRemoveAction"));
    FCatRemoveAction->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("This file exists in the following playlists"), this));
    FVST = makeList(QStringLiteral("VST"), { QStringLiteral("Playlist"), QStringLiteral("Folder") }, FPLSRemoveAction, this);
    layout->addWidget(FVST);
    auto* removePlaylist = new QPushButton(FPLSRemoveAction->text(), this);
    removePlaylist->setObjectName(QStringLiteral("Button1"));
    removePlaylist->setEnabled(false);
    // QAction::changed also fires for text and other property changes; the lambda re-reads
    // isEnabled each time, so the button follows only the enabled state.
    connect(FPLSRemoveAction, &QAction::changed, removePlaylist, [this, removePlaylist] {
        removePlaylist->setEnabled(FPLSRemoveAction->isEnabled());
    });
    layout->addWidget(removePlaylist, 0, Qt::AlignRight);
    layout->addWidget(new QLabel(QStringLiteral("This file exists in the following categories"), this));
    FVSTCat = makeList(QStringLiteral("VSTCat"), { QStringLiteral("Category") }, FCatRemoveAction, this);
    layout->addWidget(FVSTCat);
    auto* removeCategory = new QPushButton(FCatRemoveAction->text(), this);
    removeCategory->setObjectName(QStringLiteral("Button2"));
    removeCategory->setEnabled(false);
    connect(FCatRemoveAction, &QAction::changed, removeCategory, [this, removeCategory] {
        removeCategory->setEnabled(FCatRemoveAction->isEnabled());
    });
    layout->addWidget(removeCategory, 0, Qt::AlignRight);

    // The lookup is skipped when there is no global object or it has no translation manager, and
    // the English texts set above then remain.
    if (VLKGlobal && VLKGlobal->TM())
        VLKGlobal->TM()->Translate(this);
}

bool TFilePropertiesFrame::Populate(const QString&, int)
{
    return false;
}
