/*
 * Draws owner-defined push buttons over a tree's cells and turns a left press and release on one
 * into buttonClicked. The handler set through SetOnGetButtonInfo is asked about each visible cell
 * while rows are painted, and about the cell under the pointer on each mouse move. hitTest keeps
 * in FNodeClicked the row and column whose button the pointer is over, the press and release
 * handlers set and clear its Clicking flag, and updateRow repaints the rows involved so drawRow
 * shows the new state.
 */
#include "uikit/VirtualButtonTree.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

#include <algorithm>

TVirtualButtonTree::TVirtualButtonTree(QWidget* AParent)
    : QTreeView(AParent)
{
    // Without tracking, moves would only arrive while a mouse button is held, and hovering over a
    // cell button would go unseen.
    setMouseTracking(true);
}

void TVirtualButtonTree::SetOnGetButtonInfo(ButtonInfoHandler AHandler)
{
    FOnGetButtonInfo = std::move(AHandler);
    viewport()->update();
}

void TVirtualButtonTree::drawRow(QPainter* APainter, const QStyleOptionViewItem& AOption,
                                 const QModelIndex& AIndex) const
{
    // The base row is painted first so the buttons lie on top of its cells.
    QTreeView::drawRow(APainter, AOption, AIndex);
    if (!FOnGetButtonInfo || !model())
        return;
    const QModelIndex node = AIndex.siblingAtColumn(0);
    // Columns are counted under the row's parent, since a model may give different parents
    // different column counts.
    for (int column = 0; column < model()->columnCount(node.parent()); ++column) {
        if (header()->isSectionHidden(column))
            continue;
        QRect buttonRect = visualRect(node.siblingAtColumn(column));
        bool hasButton = false;
        QString caption;
        FOnGetButtonInfo(node, column, buttonRect, hasButton, caption);
        if (!hasButton)
            continue;
        APainter->save();
        QFont bold = font();
        bold.setBold(true);
        APainter->setFont(bold);
        const bool overThisRow = FNodeClicked.Node.isValid() && FNodeClicked.Node == node;
        if (overThisRow && FNodeClicked.Clicking && FNodeClicked.Column == column) {
            // A pressed button gets a sunken panel, and its caption moves one pixel right and
            // down.
            qDrawShadePanel(APainter, buttonRect, palette(), true, 1, &palette().brush(QPalette::Button));
            buttonRect.adjust(1, 1, 0, 0);
        } else if (overThisRow) {
            APainter->fillRect(buttonRect, QColor(255, 0, 0));
        } else {
            qDrawShadePanel(APainter, buttonRect, palette(), false, 1, &palette().brush(QPalette::Button));
        }
        if (!caption.isEmpty()) {
            APainter->setPen(palette().color(QPalette::ButtonText));
            APainter->drawText(buttonRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, caption);
        }
        APainter->restore();
    }
}

void TVirtualButtonTree::updateRow(const QModelIndex& ANode)
{
    if (!ANode.isValid())
        return;
    const QRect row = visualRect(ANode);
    viewport()->update(QRect(0, row.top(), viewport()->width(), row.height()));
}

void TVirtualButtonTree::hitTest(const QPoint& APos)
{
    // The row that showed the previous hover or press is repainted first, so its old state
    // disappears even when the pointer has left it.
    if (FNodeClicked.Node.isValid())
        updateRow(FNodeClicked.Node);
    const QModelIndex cell = indexAt(APos);
    if (!cell.isValid()) {
        if (FOnGetButtonInfo) {
            QRect unused;
            bool hasButton = false;
            QString caption;
            FOnGetButtonInfo(QModelIndex(), -1, unused, hasButton, caption);
        }
        FNodeClicked.Node = QPersistentModelIndex();
        return;
    }
    if (!FOnGetButtonInfo)
        return;
    const QModelIndex node = cell.siblingAtColumn(0);
    const QRect r = visualRect(cell);
    // Cell-relative here, unlike in drawRow: for a cell at x 100 whose handler sets a button at
    // 10, 2, 40 wide, the hit area runs from x 110 to x 150 in the viewport.
    QRect buttonRect(0, 0, r.width(), r.height());
    bool hasButton = false;
    QString caption;
    FOnGetButtonInfo(node, cell.column(), buttonRect, hasButton, caption);
    // One pixel wider than given, as the button is drawn.
    const QRect hit(r.left() + buttonRect.left(), r.top() + buttonRect.top(), buttonRect.width() + 1,
                    buttonRect.height());
    if (hasButton && hit.contains(APos)) {
        FNodeClicked.Node = node;
        FNodeClicked.Column = cell.column();
        FNodeClicked.Point = APos;
        updateRow(node);
    } else {
        FNodeClicked.Node = QPersistentModelIndex();
    }
}

void TVirtualButtonTree::mouseMoveEvent(QMouseEvent* AEvent)
{
    hitTest(AEvent->position().toPoint());
    QTreeView::mouseMoveEvent(AEvent);
}

void TVirtualButtonTree::mousePressEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() == Qt::LeftButton) {
        // Set even when the pointer is over no button; updateRow then ignores the invalid index,
        // and release emits nothing.
        FNodeClicked.Clicking = true;
        updateRow(FNodeClicked.Node);
    }
    QTreeView::mousePressEvent(AEvent);
}

void TVirtualButtonTree::mouseReleaseEvent(QMouseEvent* AEvent)
{
    if (AEvent->button() == Qt::LeftButton) {
        // Emitted only while the pointer is still over a button, since a move off it clears Node
        // in hitTest.
        if (FNodeClicked.Node.isValid() && FNodeClicked.Clicking)
            emit buttonClicked(FNodeClicked.Node, FNodeClicked.Column);
        FNodeClicked.Clicking = false;
        updateRow(FNodeClicked.Node);
    }
    QTreeView::mouseReleaseEvent(AEvent);
}

QStringList TVirtualButtonTree::ColumnCaptions() const
{
    QStringList captions;
    if (const QAbstractItemModel* m = model()) {
        for (int i = 0; i < m->columnCount(); ++i)
            captions.append(m->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString());
    }
    return captions;
}

void TVirtualButtonTree::SetColumnCaptions(const QStringList& ACaptions)
{
    QAbstractItemModel* m = model();
    if (!m)
        return;
    // Captions beyond the model's column count are ignored.
    const int count = std::min(int(ACaptions.size()), m->columnCount());
    for (int i = 0; i < count; ++i)
        m->setHeaderData(i, Qt::Horizontal, ACaptions.at(i), Qt::DisplayRole);
}
