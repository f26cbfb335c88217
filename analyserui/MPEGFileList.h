#pragma once

#include "analyser/V2DataTypesUnit.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <vector>

// The analyser's rows: one result per offered file, shown by its name without folder.
class TMPEGFileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { QualityRole = Qt::UserRole + 1, FilenameRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& AParent = {}) const override;
    QVariant data(const QModelIndex& AIndex, int ARole) const override;

    void Append(const TMPEGNode& ANode);
    const TMPEGNode& Node(int ARow) const { return FNodes.at(size_t(ARow)); }
    // Replaces a row's result; the row keeps its own file name.
    void SetResult(int ARow, const TMPEGNode& AResult);
    void RemoveRows(std::vector<int> ARows);
    const std::vector<TMPEGNode>& Nodes() const { return FNodes; }

private:
    std::vector<TMPEGNode> FNodes;
};

// Paints a row's background by its verdict through the list-row painter, the selection over it.
class TMPEGRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(
        QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;

    // The background alone, also for tests that compare a grabbed row with the painter's own.
    static void PaintBackground(
        QPainter& APainter, const QRect& ARect, TQualityRating AQuality, bool ASelected, bool AHot);
};
