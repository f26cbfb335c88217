#pragma once

#include "app/VLQTreeHelper.h"

#include <QPointer>
#include <QStyledItemDelegate>

class QComboBox;
class QLineEdit;
class TDRVSpinEditXP;

// What a cell editor asks of the grid that hosts it. Calls arrive queued, never from inside the
// editor's own key handler, so no editor is destroyed while it still runs.
class TCellEditorHost {
public:
    virtual ~TCellEditorHost() = default;
    // AMove: 0 stay, 1 next row, 2 previous row.
    virtual void EndEditRequested(int AMove) = 0;
    virtual void CancelEditRequested() = 0;
    virtual void FocusTreeRequested() = 0;
    virtual void TabRequested(bool ABackwards) = 0;
};

// The in-place editors of the grid: text cells get an editable combo box of remembered values,
// integer cells the spin edit (0..9999, four characters), time cells a line edit of
// "m:ss.zzz" to "mmmm:ss.zzz". Values are stored only by EndEdit; losing the focus stores
// nothing (the grid cancels the edit instead).
class TPropertyEditLink : public QStyledItemDelegate {
    Q_OBJECT
public:
    TPropertyEditLink(TCellEditorHost* AHost, QObject* AParent = nullptr);

    QWidget* createEditor(QWidget* AParent, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;
    void setEditorData(QWidget* AEditor, const QModelIndex& AIndex) const override;
    // Qt commits on every focus change; that path must store nothing.
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override { }
    void updateEditorGeometry(QWidget* AEditor, const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;
    // Rows at least RowHeight of the cell's font high.
    QSize sizeHint(const QStyleOptionViewItem& AOption, const QModelIndex& AIndex) const override;

    // A row that holds the font's accented capitals and descenders whole: the font's ascent and
    // descent are not enough, its glyphs reach past them.
    static int RowHeight(const QFont& AFont);

    // Stores the editor's value into the cell; false when the value was refused (the cell then
    // keeps its value and the user was told why).
    bool EndEdit(QWidget* AEditor, const QModelIndex& AIndex);
    // Closes the editor without storing.
    void CloseEditor(QWidget* AEditor);

    // The text an editor of this kind shows and what it reads back.
    static QString TimeEditorText(double ASeconds);
    static double ReadTimeText(const QString& AText);
    // The one time editor step: 0.1 s up or down, never below 0.
    static QString StepTimeText(const QString& AText, bool AUp);

    // Where an editor of the index shows its typed first character.
    static void TypeFirstCharacter(QWidget* AEditor, const QString& AText);

protected:
    bool eventFilter(QObject* AObject, QEvent* AEvent) override;

private:
    bool handleKey(QObject* AObject, QKeyEvent* AKey);

    TCellEditorHost* FHost;
};
