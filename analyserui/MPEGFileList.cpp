/*
 * Keeps one analyser result per offered file and paints each row by its verdict. Rows are appended
 * as files are offered, overwritten by SetResult once a result arrives, and dropped by RemoveRows.
 * The delegate reads QualityRole to choose the background and DisplayRole for the text, so a
 * result change repaints the row through dataChanged.
 */
#include "analyserui/MPEGFileList.h"

#include "uikit/StyleManager.h"
#include "uikit/VistaListviewPainter.h"

#include <QFileInfo>
#include <QPainter>

#include <algorithm>

int TMPEGFileListModel::rowCount(const QModelIndex& AParent) const
{
    // A flat list: only the invisible root has children.
    return AParent.isValid() ? 0 : int(FNodes.size());
}

QVariant TMPEGFileListModel::data(const QModelIndex& AIndex, int ARole) const
{
    if (!AIndex.isValid() || AIndex.row() >= int(FNodes.size()))
        return {};
    const TMPEGNode& node = FNodes[size_t(AIndex.row())];
    switch (ARole) {
    case Qt::DisplayRole:
        // The name without folder; the tooltip and FilenameRole give the full path.
        return QFileInfo(node.Filename).fileName();
    case Qt::ToolTipRole:
    case FilenameRole:
        return node.Filename;
    case QualityRole:
        return int(node.Quality);
    default:
        return {};
    }
}

void TMPEGFileListModel::Append(const TMPEGNode& ANode)
{
    // First and last are both the current size, so views learn of one row at the end.
    beginInsertRows({}, int(FNodes.size()), int(FNodes.size()));
    FNodes.push_back(ANode);
    endInsertRows();
}

void TMPEGFileListModel::SetResult(int ARow, const TMPEGNode& AResult)
{
    TMPEGNode& node = FNodes.at(size_t(ARow));
    // Any file name the result carries is discarded, so the row stays tied to the file it was
    // offered for.
    const QString own = node.Filename;
    node = AResult;
    node.Filename = own;
    emit dataChanged(index(ARow), index(ARow));
}

void TMPEGFileListModel::RemoveRows(std::vector<int> ARows)
{
    // Descending order lets each erase leave the lower rows still to be removed in place; unique
    // then drops repeats, e.g. {2,5,2} becomes {5,2}.
    std::sort(ARows.begin(), ARows.end(), std::greater<>());
    ARows.erase(std::unique(ARows.begin(), ARows.end()), ARows.end());
    for (int row : ARows) {
        if (row < 0 || row >= int(FNodes.size()))
            continue;
        beginRemoveRows({}, row, row);
        FNodes.erase(FNodes.begin() + row);
        endRemoveRows();
    }
}

void TMPEGRowDelegate::PaintBackground(
    QPainter& APainter, const QRect& ARect, TQualityRating AQuality, bool ASelected, bool AHot)
{
    // A selected row shows the selection alone, without its verdict colour.
    if (ASelected) {
        TVistaListviewPainter::DrawVSTListItem(APainter, ARect,
            TVistaListviewPainter::GetPaintMode(true, AHot), true, true, false, false, false);
        return;
    }
    switch (AQuality) {
    case qrNotScanned:
        APainter.fillRect(ARect, vlk::ui::ToQColor(vlk::ui::clWindow));
        break;
    case qrGood:
        TVistaListviewPainter::DrawSelectedItem(APainter, ARect, vpntHover, true, true, false, false);
        break;
    case qrMedium:
    case qrPoor:
    case qrBad:
        TVistaListviewPainter::DrawAPItem(APainter, ARect, vpntHover, true, true, false, false);
        break;
    }
}

void TMPEGRowDelegate::paint(
    QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const
{
    const bool selected = AOption.state.testFlag(QStyle::State_Selected);
    const bool hot = AOption.state.testFlag(QStyle::State_MouseOver);
    APainter->save();
    PaintBackground(*APainter, AOption.rect,
        TQualityRating(AIndex.data(TMPEGFileListModel::QualityRole).toInt()), selected, hot);
    const TColor textColor
        = TVistaListviewPainter::GetTextColor(TVelkinStyleManager::GetInstance()->TextColor());
    APainter->setPen(vlk::ui::ToQColor(textColor));
    APainter->setFont(AOption.font);
    // A 6-pixel inset on each side; middle elision keeps both the start and the end of long names.
    const QRect textRect = AOption.rect.adjusted(6, 0, -6, 0);
    APainter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
        AOption.fontMetrics.elidedText(
            AIndex.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, textRect.width()));
    APainter->restore();
}

QSize TMPEGRowDelegate::sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const
{
    QSize size = QStyledItemDelegate::sizeHint(AOption, AIndex);
    // At least the font height plus 8 pixels, e.g. 23 for a 15-pixel font.
    size.setHeight(std::max(size.height(), AOption.fontMetrics.height() + 8));
    return size;
}
