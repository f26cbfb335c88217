#pragma once

#include "app/VLQTreeHelper.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include <functional>
#include <variant>
#include <vector>

// One cell: never written, a text, a 32-bit integer, seconds, or a rating byte.
using TCellValue = std::variant<std::monostate, QString, qint32, double, quint8>;

// A track's time fits in its source when, in the whole milliseconds times are typed and shown in,
// it does not lie after the source's length: the length's own text is inside, a millisecond more
// is not. One rule for the grid's cells and the track dialogs.
bool TimeFitsInSource(double ASeconds, double ASourceLength);
bool TrackFitsInSource(double AStart, double AEnd, double ASourceLength);

enum class TRowCheck : quint8 { None, Unchecked, Checked };

// One row of the track list. Data[i] belongs to the column with index i (creation order);
// cells are made as columns need them, so a row costs what its columns hold.
struct TVLQEditNode {
    std::vector<TCellValue> Data;
    std::vector<TCellValue> OriginalData;
    std::vector<TChangedByCommand> ChangedBy;
    // The PUID slot: belongs to no column, shown by "cn_puid".
    QString PUID;
    TRowCheck Check = TRowCheck::None;
};

// What the column layout stores of one column besides its position and visibility.
struct TGridColumn {
    QString Text;
    // The field id ("cn_artist").
    QString Hint;
    qint32 Width = 100;
    qint32 MinWidth = 10;
    qint32 MaxWidth = 10000;
    qint32 Style = 0;
    qint32 ImageIndex = -1;
    qint32 Layout = 0;
    qint32 Margin = 4;
    qint32 Spacing = 3;
    qint32 BiDiMode = 0;
    quint16 Options = 0;
    qint32 Tag = 0;
    qint32 Alignment = 0;
    qint32 Color = 0;
    qint32 CaptionAlignment = 0;
};

// The rows and columns of the tag grid and every rule on their cells; the frame and its
// delegates only show and forward.
class TTagEditorModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // A column set is limited so that the PUID slot stays outside it.
    static constexpr int kMaxColumns = 96;
    // Raw cell value for editors and sorting.
    static constexpr int CellRole = Qt::UserRole + 1;

    explicit TTagEditorModel(QObject* AParent = nullptr);

    int rowCount(const QModelIndex& AParent = {}) const override;
    int columnCount(const QModelIndex& AParent = {}) const override;
    QVariant data(const QModelIndex& AIndex, int ARole) const override;
    // The check box, and with Qt::EditRole a cell's value (text, integer, or seconds where 0 is
    // empty), refused when EditRefusal names a reason.
    bool setData(const QModelIndex& AIndex, const QVariant& AValue, int ARole) override;
    // Why the grid's rules refuse AValue for a cell, or empty: a time after the source's end, an
    // end that does not lie after its start.
    QString EditRefusal(const QModelIndex& AIndex, const QVariant& AValue) const;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;
    // Sets a column's caption (the display role of a horizontal section).
    bool setHeaderData(
        int ASection, Qt::Orientation AOrientation, const QVariant& AValue, int ARole) override;
    Qt::ItemFlags flags(const QModelIndex& AIndex) const override;

    // ---- columns
    const std::vector<TGridColumn>& Columns() const { return FColumns; }
    // Replaces every column (rows keep cells by index); false beyond kMaxColumns.
    bool SetColumns(std::vector<TGridColumn> AColumns);
    int AddColumn(const TGridColumn& AColumn);
    void ClearColumns();
    int FindColumnByField(const QString& AField) const;
    TVTEditNodeType ColumnKind(int AColumn) const;
    // Hidden columns are the view's; the model asks through this.
    void SetColumnHiddenQuery(std::function<bool(int)> AQuery) { FColumnHidden = std::move(AQuery); }
    bool ColumnHidden(int AColumn) const { return FColumnHidden && FColumnHidden(AColumn); }

    // ---- rows
    int AppendRow(TRowCheck ACheck);
    int InsertRow(int APosition, TRowCheck ACheck);
    void RemoveRow(int ARow);
    void Clear();
    TVLQEditNode& Node(int ARow) { return FRows.at(size_t(ARow)); }
    const TVLQEditNode& Node(int ARow) const { return FRows.at(size_t(ARow)); }

    // ---- raw cells
    TCellValue Cell(int ARow, int AColumn) const;
    // Writes and stamps the cell with the changed-by mode.
    void WriteCell(int ARow, int AColumn, const TCellValue& AValue);
    TChangedByCommand ChangedBy(int ARow, int AColumn) const;
    TChangedByCommand ChangedByMode() const { return FChangedByMode; }
    void SetChangedByMode(TChangedByCommand AMode) { FChangedByMode = AMode; }
    void MarkCellChanged(int ARow, int AColumn);

    // ---- typed writes and reads by field id
    bool SetContent(const QString& AName, const QString& AValue, int ARow, bool AVisibleOnly, bool AAllowEmpty);
    bool SetContent(const QString& AName, qint32 AValue, int ARow, bool AVisibleOnly);
    bool SetContent(const QString& AName, double AValue, int ARow, bool AVisibleOnly);
    QString GetContent(const QString& AName, int ARow) const;
    qint32 GetContentInt(const QString& AName, int ARow) const;
    double GetContentDouble(const QString& AName, int ARow) const;
    qint32 GetContentIntByID(int AID, int ARow) const;
    double GetContentDoubleByID(int AID, int ARow) const;
    // "cn_lengthd" := end - start; emptied when that is not above 0. Every write of a start or
    // end goes through here so the length is never stale.
    void UpdateLength(int ARow);

    // ---- display
    QString DisplayText(int ARow, int AColumn) const;
    static QString TimeText(double ASeconds);
    // Seconds with up to three decimals, the whole milliseconds kept.
    static QString SecondsText(double ASeconds);

    // ---- sorting: stable, once, by the column's kind.
    void SortByColumn(int AColumn, Qt::SortOrder AOrder);
    int CompareCells(int AColumn, const TVLQEditNode& A, const TVLQEditNode& B) const;

    // ---- playing row
    int ActiveTrackIndex() const { return FActiveTrackIndex; }
    void SetActiveTrackIndex(int AIndex);
    bool PaintActiveTrack() const { return FPaintActiveTrack; }
    void SetPaintActiveTrack(bool AValue) { FPaintActiveTrack = AValue; }
    bool MarkItemsWithoutPUID() const { return FMarkItemsWithoutPUID; }
    void SetMarkItemsWithoutPUID(bool AValue) { FMarkItemsWithoutPUID = AValue; }
    void SetSortColumn(int AColumn) { FSortColumn = AColumn; }
    int SortColumn() const { return FSortColumn; }

    void NotifyAllChanged();

private:
    void rememberKind(const QString& AField);

    std::vector<TGridColumn> FColumns;
    std::vector<TVLQEditNode> FRows;
    // Cached kinds of the columns, in column order.
    std::vector<TVTEditNodeType> FKinds;
    // Editable by kind and read-only rule, in column order.
    std::vector<bool> FEditable;
    TChangedByCommand FChangedByMode = TChangedByCommand::cbcUnchanged;
    int FActiveTrackIndex = -1;
    bool FPaintActiveTrack = false;
    bool FMarkItemsWithoutPUID = false;
    int FSortColumn = -1;
    std::function<bool(int)> FColumnHidden;
};
