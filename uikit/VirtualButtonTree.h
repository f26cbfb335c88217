#pragma once

#include <QPersistentModelIndex>
#include <QStringList>
#include <QTreeView>

#include <functional>

// A tree whose cells may show a push button drawn over the cell. The owner says per row and
// column whether a cell has one, where it lies within the cell and what it says; a left press and
// release on it emits buttonClicked.
class TVirtualButtonTree : public QTreeView {
    Q_OBJECT
    // The column captions in column index order, so that a language file can translate them.
    Q_PROPERTY(QStringList Columns READ ColumnCaptions WRITE SetColumnCaptions)
public:
    // AButtonRect starts as the cell's rectangle (in painting: in the viewport; in hit testing:
    // cell-relative, from 0, 0); set AHasButton to declare a button. During hit testing without a
    // row under the pointer the handler is called once with an invalid index and column -1.
    using ButtonInfoHandler = std::function<void(const QModelIndex& ANode, int AColumn, QRect& AButtonRect,
                                                 bool& AHasButton, QString& ACaption)>;

    struct TClickInfo {
        QPersistentModelIndex Node;
        int Column = -1;
        QPoint Point;
        bool Clicking = false;
    };

    explicit TVirtualButtonTree(QWidget* AParent = nullptr);

    void SetOnGetButtonInfo(ButtonInfoHandler AHandler);
    const TClickInfo& NodeClicked() const { return FNodeClicked; }

    QStringList ColumnCaptions() const;
    // Sets the first captions through the model; columns beyond the list keep theirs.
    void SetColumnCaptions(const QStringList& ACaptions);

signals:
    // ANode is the row's index in column 0.
    void buttonClicked(const QModelIndex& ANode, int AColumn);

protected:
    void drawRow(QPainter* APainter, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;
    void mouseMoveEvent(QMouseEvent* AEvent) override;
    void mousePressEvent(QMouseEvent* AEvent) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
    void hitTest(const QPoint& APos);
    void updateRow(const QModelIndex& ANode);

    ButtonInfoHandler FOnGetButtonInfo;
    TClickInfo FNodeClicked;
};
