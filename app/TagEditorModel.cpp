/*
 * A table model holds the tag grid. Its columns carry a field id, a caption and an alignment. Its
 * rows are nodes with a check state and sparse per-column cells of variant type, each with a
 * changed-by marker. Each column's kind and editability are worked out once, when columns are set
 * or added; data, flags, setData, display and sorting read them from there. Cell writes go through
 * WriteCell, which grows a row's vectors on demand, stamps the current changed-by mode and signals
 * visible cells. The typed SetContent overloads find the column by field id and skip empty or
 * non-positive values. Inserting, removing and sorting rows keep the active-track index on the
 * same row.
 */
#include "app/TagEditorModel.h"

#include "app/ACSimpleCapitalizer.h"
#include "foundation/ACTranslationEngine.h"
#include "foundation/DRVClassHelper.h"
#include "foundation/VLKGlobal.h"
#include "foundation/VLKSession.h"
#include "foundation/XPSorter.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Uses the global comparer when one exists. Otherwise a sorter built once is used when it can
// sort, else a case-insensitive compare.
int compareTexts(const QString& A, const QString& B)
{
    if (VLKGlobal)
        return VLKGlobal->CompareString(A, B);
    static const TXPSorter sorter;
    return sorter.XPSortingPossible() ? sorter.XPSort(A, B) : A.compare(B, Qt::CaseInsensitive);
}

// Only operator< is needed. A NaN compares equal to everything, so it does not break the stable
// sort's ordering.
template <typename T> int compareValues(T A, T B)
{
    return A < B ? -1 : (B < A ? 1 : 0);
}

bool useCapitalizer()
{
    return VLKGlobal && VLKGlobal->Session()->UseCapitalizer();
}

} // namespace

TTagEditorModel::TTagEditorModel(QObject* AParent)
    : QAbstractTableModel(AParent)
{
}

int TTagEditorModel::rowCount(const QModelIndex& AParent) const
{
    return AParent.isValid() ? 0 : int(FRows.size());
}

int TTagEditorModel::columnCount(const QModelIndex& AParent) const
{
    return AParent.isValid() ? 0 : int(FColumns.size());
}

QVariant TTagEditorModel::data(const QModelIndex& AIndex, int ARole) const
{
    // Out-of-range indexes are answered before any vector is touched, so the row and column
    // accesses below stay in bounds.
    if (!AIndex.isValid() || AIndex.row() >= rowCount() || AIndex.column() >= columnCount())
        return {};
    const int row = AIndex.row();
    const int column = AIndex.column();
    switch (ARole) {
    case Qt::DisplayRole:
        return DisplayText(row, column);
    case Qt::EditRole:
    // The raw cell is handed out by type, with quint8 widened to int. A cell never written gives
    // an invalid QVariant.
    case CellRole: {
        const TCellValue cell = Cell(row, column);
        if (const auto* s = std::get_if<QString>(&cell))
            return *s;
        if (const auto* i = std::get_if<qint32>(&cell))
            return *i;
        if (const auto* d = std::get_if<double>(&cell))
            return *d;
        if (const auto* b = std::get_if<quint8>(&cell))
            return int(*b);
        return {};
    }
    case Qt::TextAlignmentRole:
        // The layout's alignment numbers: 0 left, 1 right, 2 centred.
        switch (FColumns[size_t(column)].Alignment) {
        case 1: return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        case 2: return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignVCenter);
        default: return {};
        }
    case Qt::CheckStateRole:
        // Only column 0 shows a box, and only on rows created with one; rows with None show no
        // check state at all.
        if (column == 0 && FRows[size_t(row)].Check != TRowCheck::None)
            return FRows[size_t(row)].Check == TRowCheck::Checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole:
        // The missing-PUID mark is tested first, so it wins over the active-track colour on that
        // cell.
        if (FMarkItemsWithoutPUID && FColumns[size_t(column)].Hint == QLatin1String("cn_puid")
            && FRows[size_t(row)].PUID.trimmed().isEmpty())
            return QColor(255, 201, 201);
        if (FPaintActiveTrack && FActiveTrackIndex >= 0 && FActiveTrackIndex == row)
            return QColor(255, 232, 239);
        return {};
    default:
        return {};
    }
}

bool TimeFitsInSource(double ASeconds, double ASourceLength)
{
    // Compared to the millisecond, as the grid shows times. A time past any file's length (a
    // hostile sheet's) is held to what 64 bits of milliseconds can count before rounding, or it
    // would wrap to the lowest value and fit.
    if (std::isnan(ASeconds) || std::isnan(ASourceLength))
        return false;
    // 9.0e15 seconds is 9.0e18 milliseconds, just below the largest signed 64-bit value, so
    // llround never overflows. Infinity is clamped to this bound. Times are compared as rounded
    // milliseconds, so 180.0004 fits a length of 180.0 because both give 180000.
    static constexpr double kLongest = 9.0e15;
    const auto ms = [](double s) { return std::llround(std::clamp(s, -kLongest, kLongest) * 1000.0); };
    return ms(ASeconds) <= ms(ASourceLength);
}

bool TrackFitsInSource(double AStart, double AEnd, double ASourceLength)
{
    // The start, the end and the distance between them must each fit the source. Whether the end
    // lies after the start is checked by the caller, not here.
    return TimeFitsInSource(AStart, ASourceLength) && TimeFitsInSource(AEnd, ASourceLength)
        && TimeFitsInSource(AEnd - AStart, ASourceLength);
}

QString TTagEditorModel::EditRefusal(const QModelIndex& AIndex, const QVariant& AValue) const
{
    // Only time columns are checked; an empty answer means the edit is allowed.
    if (!AIndex.isValid() || ColumnKind(AIndex.column()) != TVTEditNodeType::entMSLength)
        return {};
    const auto text = [](int AIndex, const char* AFallback) {
        return VLKGlobal ? VLKGlobal->TM()->MiscString(AIndex) : QString::fromLatin1(AFallback);
    };
    const double seconds = AValue.toDouble();
    // Without the global object the total length is 0, so any positive time is refused and only 0
    // or less fits.
    const double total = VLKGlobal ? VLKGlobal->Session()->TotalLength() : 0.0;
    if (!TimeFitsInSource(seconds, total))
        return text(56, "The time lies beyond the end of the file.");
    const QString field = FColumns[size_t(AIndex.column())].Hint;
    const int row = AIndex.row();
    const double start = GetContentDouble(QStringLiteral("cn_startofs"), row);
    const double end = GetContentDouble(QStringLiteral("cn_endofs"), row);
    // An end is refused when it is not after the row's start. A start is refused only when an end
    // is set and it is not after the new start. Example: with start 10, editing the end to 10 is
    // refused; with end 0, any start passes.
    if ((field == QLatin1String("cn_endofs") && seconds <= start)
        || (field == QLatin1String("cn_startofs") && end > 0 && end <= seconds))
        return text(900, "The end of a track must lie after its start.");
    return {};
}

bool TTagEditorModel::setData(const QModelIndex& AIndex, const QVariant& AValue, int ARole)
{
    // Refused edits change nothing and answer false. Otherwise the value is converted by column
    // kind. Columns of other kinds refuse edits, even though flags never marks them editable.
    if (AIndex.isValid() && ARole == Qt::EditRole) {
        if (!EditRefusal(AIndex, AValue).isEmpty())
            return false;
        switch (ColumnKind(AIndex.column())) {
        case TVTEditNodeType::entText:
            WriteCell(AIndex.row(), AIndex.column(), AValue.toString());
            return true;
        case TVTEditNodeType::entValue:
            WriteCell(AIndex.row(), AIndex.column(), qint32(AValue.toInt()));
            return true;
        case TVTEditNodeType::entMSLength: {
            const double seconds = AValue.toDouble();
            // A time of 0 or less empties the cell rather than storing it.
            WriteCell(AIndex.row(), AIndex.column(), seconds > 0 ? TCellValue(seconds) : TCellValue());
            return true;
        }
        default:
            return false;
        }
    }
    if (!AIndex.isValid() || ARole != Qt::CheckStateRole || AIndex.column() != 0)
        return false;
    TVLQEditNode& node = FRows.at(size_t(AIndex.row()));
    // Rows without a box refuse check changes. Any value other than Qt::Checked unchecks the row.
    if (node.Check == TRowCheck::None)
        return false;
    node.Check = AValue.toInt() == Qt::Checked ? TRowCheck::Checked : TRowCheck::Unchecked;
    emit dataChanged(AIndex, AIndex, { Qt::CheckStateRole });
    return true;
}

QVariant TTagEditorModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation != Qt::Horizontal || ASection < 0 || ASection >= columnCount())
        return {};
    if (ARole == Qt::DisplayRole)
        return FColumns[size_t(ASection)].Text;
    if (ARole == Qt::ToolTipRole)
        return FColumns[size_t(ASection)].Hint;
    return {};
}

bool TTagEditorModel::setHeaderData(
    int ASection, Qt::Orientation AOrientation, const QVariant& AValue, int ARole)
{
    if (AOrientation != Qt::Horizontal || ASection < 0 || ASection >= columnCount()
        || (ARole != Qt::DisplayRole && ARole != Qt::EditRole))
        return false;
    FColumns[size_t(ASection)].Text = AValue.toString();
    emit headerDataChanged(AOrientation, ASection, ASection);
    return true;
}

Qt::ItemFlags TTagEditorModel::flags(const QModelIndex& AIndex) const
{
    if (!AIndex.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (size_t(AIndex.column()) < FEditable.size() && FEditable[size_t(AIndex.column())])
        result |= Qt::ItemIsEditable;
    if (AIndex.column() == 0 && FRows[size_t(AIndex.row())].Check != TRowCheck::None)
        result |= Qt::ItemIsUserCheckable;
    return result;
}

// Too many columns are refused without any change. Otherwise the model is reset, kinds are
// recomputed and the sort column is forgotten. Row cell vectors are kept, so old cells stay by
// position.
bool TTagEditorModel::SetColumns(std::vector<TGridColumn> AColumns)
{
    if (AColumns.size() > size_t(kMaxColumns))
        return false;
    beginResetModel();
    FColumns = std::move(AColumns);
    FKinds.clear();
    FEditable.clear();
    for (const TGridColumn& c : FColumns)
        rememberKind(c.Hint);
    FSortColumn = -1;
    endResetModel();
    return true;
}

// It must run once per column in column order, so FKinds and FEditable stay parallel to FColumns.
// A column is editable only when its field is not read-only and its kind is text, value or time.
void TTagEditorModel::rememberKind(const QString& AField)
{
    // The view asks for flags on every paint of every cell; the answer is worked out once.
    const TVTEditNodeType kind = TVLQTreeHelper::GetEditType(AField);
    FKinds.push_back(kind);
    FEditable.push_back(!TVLQTreeHelper::IsReadOnly(AField)
        && (kind == TVTEditNodeType::entText || kind == TVTEditNodeType::entValue
            || kind == TVTEditNodeType::entMSLength));
}

int TTagEditorModel::AddColumn(const TGridColumn& AColumn)
{
    // A full model answers -1 and adds nothing.
    if (FColumns.size() >= size_t(kMaxColumns))
        return -1;
    const int at = int(FColumns.size());
    beginInsertColumns({}, at, at);
    FColumns.push_back(AColumn);
    rememberKind(AColumn.Hint);
    endInsertColumns();
    return at;
}

void TTagEditorModel::ClearColumns()
{
    SetColumns({});
}

int TTagEditorModel::FindColumnByField(const QString& AField) const
{
    for (size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].Hint == AField)
            return int(i);
    return -1;
}

TVTEditNodeType TTagEditorModel::ColumnKind(int AColumn) const
{
    return AColumn >= 0 && size_t(AColumn) < FKinds.size() ? FKinds[size_t(AColumn)] : TVTEditNodeType::entUndefined;
}

int TTagEditorModel::AppendRow(TRowCheck ACheck)
{
    return InsertRow(int(FRows.size()), ACheck);
}

int TTagEditorModel::InsertRow(int APosition, TRowCheck ACheck)
{
    // The position is clamped, so -5 inserts first and a position past the end appends. An active
    // index at or after the insertion point moves down one, keeping the highlight on the same
    // track; -1 stays -1.
    const int at = std::clamp(APosition, 0, int(FRows.size()));
    beginInsertRows({}, at, at);
    TVLQEditNode node;
    node.Check = ACheck;
    FRows.insert(FRows.begin() + at, std::move(node));
    if (FActiveTrackIndex >= at)
        ++FActiveTrackIndex;
    endInsertRows();
    return at;
}

void TTagEditorModel::RemoveRow(int ARow)
{
    if (ARow < 0 || size_t(ARow) >= FRows.size())
        return;
    beginRemoveRows({}, ARow, ARow);
    FRows.erase(FRows.begin() + ARow);
    // Removing the active row clears the highlight. Rows after it shift up, so the index follows
    // them.
    if (FActiveTrackIndex == ARow)
        FActiveTrackIndex = -1;
    else if (FActiveTrackIndex > ARow)
        --FActiveTrackIndex;
    endRemoveRows();
}

void TTagEditorModel::Clear()
{
    beginResetModel();
    FRows.clear();
    FActiveTrackIndex = -1;
    endResetModel();
}

TCellValue TTagEditorModel::Cell(int ARow, int AColumn) const
{
    if (ARow < 0 || size_t(ARow) >= FRows.size() || AColumn < 0)
        return {};
    const TVLQEditNode& node = FRows[size_t(ARow)];
    // A column beyond the row's vector has never been written and reads as an empty cell.
    return size_t(AColumn) < node.Data.size() ? node.Data[size_t(AColumn)] : TCellValue {};
}

void TTagEditorModel::WriteCell(int ARow, int AColumn, const TCellValue& AValue)
{
    // Columns up to kMaxColumns are accepted even beyond the current column count. Only cells of
    // existing columns emit a change.
    if (ARow < 0 || size_t(ARow) >= FRows.size() || AColumn < 0 || AColumn >= kMaxColumns)
        return;
    TVLQEditNode& node = FRows[size_t(ARow)];
    if (node.Data.size() <= size_t(AColumn)) {
        node.Data.resize(size_t(AColumn) + 1);
        // ChangedBy is grown together with Data so both vectors can be indexed by any written
        // column.
        node.ChangedBy.resize(size_t(AColumn) + 1, TChangedByCommand::cbcUnchanged);
    }
    node.Data[size_t(AColumn)] = AValue;
    node.ChangedBy[size_t(AColumn)] = FChangedByMode;
    if (AColumn < columnCount()) {
        const QModelIndex at = index(ARow, AColumn);
        emit dataChanged(at, at);
    }
}

TChangedByCommand TTagEditorModel::ChangedBy(int ARow, int AColumn) const
{
    const TVLQEditNode& node = FRows.at(size_t(ARow));
    return AColumn >= 0 && size_t(AColumn) < node.ChangedBy.size() ? node.ChangedBy[size_t(AColumn)]
                                                                    : TChangedByCommand::cbcUnchanged;
}

void TTagEditorModel::MarkCellChanged(int ARow, int AColumn)
{
    if (ARow < 0 || size_t(ARow) >= FRows.size() || AColumn < 0 || AColumn >= kMaxColumns)
        return;
    TVLQEditNode& node = FRows[size_t(ARow)];
    if (node.ChangedBy.size() <= size_t(AColumn)) {
        node.Data.resize(size_t(AColumn) + 1);
        node.ChangedBy.resize(size_t(AColumn) + 1, TChangedByCommand::cbcUnchanged);
    }
    node.ChangedBy[size_t(AColumn)] = FChangedByMode;
}

bool TTagEditorModel::SetContent(
    const QString& AName, const QString& AValue, int ARow, bool AVisibleOnly, bool AAllowEmpty)
{
    // Empty text is refused unless AAllowEmpty is set. The capitalizer applies only when the
    // session enables it and the field is one it covers.
    if (AValue.isEmpty() && !AAllowEmpty)
        return false;
    const int column = FindColumnByField(AName);
    if (column < 0 || (AVisibleOnly && ColumnHidden(column)))
        return false;
    const bool capitalize = useCapitalizer() && TVLQTreeHelper::IsCapitalized(AName);
    WriteCell(ARow, column, capitalize ? TACSimpleCapitalizer::DoCapitalize(AValue, true) : AValue);
    return true;
}

bool TTagEditorModel::SetContent(const QString& AName, qint32 AValue, int ARow, bool AVisibleOnly)
{
    // 0 and negative numbers are never stored, so these overloads cannot clear a cell.
    if (AValue <= 0)
        return false;
    const int column = FindColumnByField(AName);
    if (column < 0 || (AVisibleOnly && ColumnHidden(column)))
        return false;
    WriteCell(ARow, column, AValue);
    return true;
}

bool TTagEditorModel::SetContent(const QString& AName, double AValue, int ARow, bool AVisibleOnly)
{
    // Written as !(x > 0) so that NaN is refused along with 0 and negatives.
    if (!(AValue > 0.0))
        return false;
    const int column = FindColumnByField(AName);
    if (column < 0 || (AVisibleOnly && ColumnHidden(column)))
        return false;
    WriteCell(ARow, column, AValue);
    return true;
}

QString TTagEditorModel::GetContent(const QString& AName, int ARow) const
{
    const TCellValue cell = Cell(ARow, FindColumnByField(AName));
    if (const auto* s = std::get_if<QString>(&cell))
        return *s;
    if (const auto* i = std::get_if<qint32>(&cell))
        return QString::number(*i);
    if (const auto* d = std::get_if<double>(&cell))
        return QString::number(*d);
    if (const auto* b = std::get_if<quint8>(&cell))
        return QString::number(*b);
    return {};
}

qint32 TTagEditorModel::GetContentIntByID(int AID, int ARow) const
{
    // An unknown column answers -1 and an empty cell 0.
    if (AID < 0 || AID >= columnCount())
        return -1;
    const TCellValue cell = Cell(ARow, AID);
    if (const auto* i = std::get_if<qint32>(&cell))
        return *i;
    // Rows made from files store some integers as doubles.
    if (const auto* d = std::get_if<double>(&cell))
        return std::isfinite(*d) && std::abs(*d) < 2147483647.0 ? qint32(*d) : 0;
    if (const auto* b = std::get_if<quint8>(&cell))
        return *b;
    if (const auto* s = std::get_if<QString>(&cell))
        return s->toInt();
    return 0;
}

double TTagEditorModel::GetContentDoubleByID(int AID, int ARow) const
{
    // An unknown column, like an empty cell, answers 0.0; strings that do not parse also give 0.0.
    if (AID < 0 || AID >= columnCount())
        return 0.0;
    const TCellValue cell = Cell(ARow, AID);
    if (const auto* d = std::get_if<double>(&cell))
        return *d;
    if (const auto* i = std::get_if<qint32>(&cell))
        return *i;
    if (const auto* b = std::get_if<quint8>(&cell))
        return *b;
    if (const auto* s = std::get_if<QString>(&cell))
        return s->toDouble();
    return 0.0;
}

qint32 TTagEditorModel::GetContentInt(const QString& AName, int ARow) const
{
    return GetContentIntByID(FindColumnByField(AName), ARow);
}

double TTagEditorModel::GetContentDouble(const QString& AName, int ARow) const
{
    return GetContentDoubleByID(FindColumnByField(AName), ARow);
}

void TTagEditorModel::UpdateLength(int ARow)
{
    const int column = FindColumnByField(QStringLiteral("cn_lengthd"));
    if (column < 0)
        return;
    // Example: start 12.5 and end 200 store 187.5. A length of 0 or less, as when no end is set,
    // empties the cell.
    const double length = GetContentDouble(QStringLiteral("cn_endofs"), ARow)
        - GetContentDouble(QStringLiteral("cn_startofs"), ARow);
    WriteCell(ARow, column, length > 0.0 ? TCellValue(length) : TCellValue());
}

QString TTagEditorModel::TimeText(double ASeconds)
{
    return TDRVClassHelper::FormatTimeMS(ASeconds);
}

QString TTagEditorModel::SecondsText(double ASeconds)
{
    // Rounds to whole milliseconds, prints three decimals and strips trailing zeros and a bare
    // point. So 12.3456 gives "12.346", 90.5 gives "90.5" and 60 gives "60". The clamp keeps
    // llround in range, as in TimeFitsInSource.
    constexpr double kLongest = 9.0e15;
    const double clamped = std::clamp(ASeconds, -kLongest, kLongest);
    const qint64 totalMs = std::llround(clamped * 1000.0);
    QString text = QString::number(double(totalMs) / 1000.0, 'f', 3);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QString TTagEditorModel::DisplayText(int ARow, int AColumn) const
{
    if (AColumn < 0 || AColumn >= columnCount())
        return {};
    const QString& field = FColumns[size_t(AColumn)].Hint;
    // The PUID column shows whether the row's own PUID field is set, not a cell value.
    if (field == QLatin1String("cn_puid"))
        return FRows[size_t(ARow)].PUID.trimmed().isEmpty() ? QStringLiteral("No") : QStringLiteral("Yes");
    switch (ColumnKind(AColumn)) {
    case TVTEditNodeType::entText: {
        const TCellValue cell = Cell(ARow, AColumn);
        const auto* s = std::get_if<QString>(&cell);
        return s ? *s : GetContent(field, ARow);
    }
    case TVTEditNodeType::entValue: {
        const qint32 value = GetContentIntByID(AColumn, ARow);
        // Values below 1 show as an empty cell, matching SetContent, which never stores them.
        if (value < 1)
            return {};
        if (field == QLatin1String("cn_length"))
            return TDRVClassHelper::FormatTime(qint64(value), false);
        if (field == QLatin1String("cn_bitrate"))
            return QStringLiteral("%1 kBps").arg(value);
        if (field == QLatin1String("cn_size"))
            // Sizes are kept as doubles, so files of 2 GiB and more show their real size.
            return TDRVClassHelper::FixSize(qint64(GetContentDoubleByID(AColumn, ARow)), 2);
        return QString::number(value);
    }
    case TVTEditNodeType::entMSLength:
        return TimeText(GetContentDoubleByID(AColumn, ARow));
    default:
        return {};
    }
}

int TTagEditorModel::CompareCells(int AColumn, const TVLQEditNode& A, const TVLQEditNode& B) const
{
    // Numeric kinds compare as doubles whatever type the cell holds. Text compares only string
    // cells, treating others as empty. Other kinds compare equal, so the stable sort keeps their
    // order.
    const auto cellOf = [AColumn](const TVLQEditNode& node) {
        return size_t(AColumn) < node.Data.size() ? node.Data[size_t(AColumn)] : TCellValue {};
    };
    const TCellValue a = cellOf(A);
    const TCellValue b = cellOf(B);
    const auto number = [](const TCellValue& c) -> double {
        if (const auto* d = std::get_if<double>(&c))
            return *d;
        if (const auto* i = std::get_if<qint32>(&c))
            return *i;
        if (const auto* r = std::get_if<quint8>(&c))
            return *r;
        return 0.0;
    };
    switch (ColumnKind(AColumn)) {
    case TVTEditNodeType::entText: {
        const auto* sa = std::get_if<QString>(&a);
        const auto* sb = std::get_if<QString>(&b);
        return compareTexts(sa ? *sa : QString(), sb ? *sb : QString());
    }
    case TVTEditNodeType::entValue:
    case TVTEditNodeType::entMSLength:
    case TVTEditNodeType::entRating:
        return compareValues(number(a), number(b));
    default:
        return 0;
    }
}

void TTagEditorModel::SortByColumn(int AColumn, Qt::SortOrder AOrder)
{
    if (AColumn < 0 || AColumn >= columnCount())
        return;
    // Positions are sorted first, and newPosition then maps each old row to its new one. Example:
    // values [30, 10, 20] ascending give order [1, 2, 0] and newPosition [2, 0, 1]. An active row
    // 0 then becomes row 2, and persistent indexes, such as an open editor's, follow their rows.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Sort positions, then move the rows once; equal keys keep their order in either direction.
    std::vector<int> order(FRows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        const int c = CompareCells(AColumn, FRows[size_t(x)], FRows[size_t(y)]);
        return AOrder == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    std::vector<int> newPosition(order.size());
    std::vector<TVLQEditNode> sorted;
    sorted.reserve(FRows.size());
    for (size_t i = 0; i < order.size(); ++i) {
        newPosition[size_t(order[i])] = int(i);
        sorted.push_back(std::move(FRows[size_t(order[i])]));
    }
    FRows = std::move(sorted);
    if (FActiveTrackIndex >= 0 && size_t(FActiveTrackIndex) < newPosition.size())
        FActiveTrackIndex = newPosition[size_t(FActiveTrackIndex)];
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.append(i.isValid() ? index(newPosition[size_t(i.row())], i.column()) : i);
    changePersistentIndexList(before, after);
    FSortColumn = AColumn;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TTagEditorModel::SetActiveTrackIndex(int AIndex)
{
    // No range check and no change signal are made; the caller repaints.
    FActiveTrackIndex = AIndex;
}

void TTagEditorModel::NotifyAllChanged()
{
    // The guard keeps the index from reaching row or column -1 on an empty grid.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}
