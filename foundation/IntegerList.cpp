/*
 * Keeps a list of integers with optional bounds, an optional sorted mode searched by halving, and
 * a duplicates setting. Bad indexes throw EListError and values out of bounds throw EOutOfRange.
 * Sort runs only when sorting is switched on, and Find and IndexOf rely on that order.
 */
#include "foundation/IntegerList.h"

#include <QStringList>

#include <algorithm>

void TIntegerList::CheckBounds(int Value) const
{
    // Equal bounds mean no bounds.
    if (FMin != FMax && (Value < FMin || Value > FMax))
        throw EOutOfRange(QStringLiteral("Value must be within %1..%2").arg(FMin).arg(FMax));
}

void TIntegerList::CheckIndex(int Index, int limit) const
{
    if (Index < 0 || Index >= limit)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

void TIntegerList::SetMin(int Value)
{
    if (Value == FMin)
        return;
    // Raising the minimum is refused while any stored value lies below it. If the maximum is
    // passed, it is raised to match, and equal bounds then mean no bounds.
    if (std::any_of(FList.cbegin(), FList.cend(), [Value](int v) { return v < Value; }))
        throw EOutOfRange(
            QStringLiteral("Unable to set new minimum value.\rList contains values below %1").arg(Value));
    FMin = Value;
    if (FMax < Value)
        FMax = Value;
}

void TIntegerList::SetMax(int Value)
{
    if (Value == FMax)
        return;
    if (std::any_of(FList.cbegin(), FList.cend(), [Value](int v) { return v > Value; }))
        throw EOutOfRange(
            QStringLiteral("Unable to set new maximum value.\rList contains values above %1").arg(Value));
    FMax = Value;
    if (FMin > Value)
        FMin = Value;
}

void TIntegerList::SetSorted(bool Value)
{
    if (Value == FSorted)
        return;
    if (Value)
        Sort();
    FSorted = Value;
}

int TIntegerList::Get(int Index) const
{
    // An index at or past the end answers -1 rather than throwing; a negative index still throws.
    if (Index >= Count())
        return -1;
    CheckIndex(Index, Count());
    return FList.at(Index);
}

void TIntegerList::Put(int Index, int Value)
{
    CheckBounds(Value);
    CheckIndex(Index, Count());
    FList[Index] = Value;
}

bool TIntegerList::Find(int Value, int& Index) const
{
    int low = 0;
    int high = Count() - 1;
    bool found = false;
    // On a miss, low ends at the insertion point. For example, finding 4 in [1,3,5] gives Index 2.
    while (high >= low) {
        const int middle = low + (high - low) / 2;
        if (FList.at(middle) < Value) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (FList.at(middle) == Value) {
                found = true;
                // When duplicates are not accepted, low = middle exceeds the new high, so the loop
                // ends with Index at this match. Otherwise the search keeps going left to the
                // first equal value.
                if (FDuplicates != dupAccept)
                    low = middle;
            }
        }
    }
    Index = low;
    return found;
}

void TIntegerList::Sort()
{
    // SetSorted calls this before raising the flag, so the check passes when sorting is switched
    // on.
    if (!FSorted && FList.size() > 1)
        std::sort(FList.begin(), FList.end());
}

int TIntegerList::Add(int Value)
{
    const int index = Count();
    Insert(index, Value);
    return index;
}

void TIntegerList::AddIntegers(const TIntegerList& List)
{
    // The count is taken first so that adding a list to itself ends.
    const int count = List.Count();
    for (int i = 0; i < count; ++i)
        Add(List.FList.at(i));
}

void TIntegerList::Assign(const TIntegerList& Source)
{
    if (&Source == this)
        return;
    Clear();
    AddIntegers(Source);
}

void TIntegerList::Clear()
{
    FList.clear();
}

void TIntegerList::Delete(int Index)
{
    CheckIndex(Index, Count());
    FList.removeAt(Index);
}

void TIntegerList::Exchange(int Index1, int Index2)
{
    CheckIndex(Index1, Count());
    CheckIndex(Index2, Count());
    FList.swapItemsAt(Index1, Index2);
}

int TIntegerList::IndexOf(int N) const
{
    if (FList.isEmpty())
        return -1;
    // An unsorted list is scanned in order; a sorted one is searched by halving through Find.
    if (!FSorted)
        return int(FList.indexOf(N));
    int index = -1;
    return Find(N, index) ? index : -1;
}

void TIntegerList::Insert(int Index, int Value)
{
    CheckBounds(Value);
    // The limit of Count() + 1 lets Index equal Count, which appends; Add relies on this.
    CheckIndex(Index, Count() + 1);
    FList.insert(Index, Value);
}

void TIntegerList::Move(int CurIndex, int NewIndex)
{
    CheckIndex(CurIndex, Count());
    CheckIndex(NewIndex, Count());
    FList.move(CurIndex, NewIndex);
}

bool TIntegerList::Equals(const TIntegerList& List) const
{
    return FList == List.FList;
}

QString TIntegerList::CommaString() const
{
    QStringList values;
    values.reserve(FList.size());
    for (const int v : FList)
        values.append(QString::number(v));
    return values.join(u',');
}
