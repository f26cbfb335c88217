#pragma once

#include "foundation/VLKException.h"

#include <QList>
#include <QString>

// How Find treats equal values; the other operations ignore it.
enum TDuplicates { dupIgnore, dupAccept, dupError };

// A position outside a list.
class EListError : public EVLKException {
public:
    using EVLKException::EVLKException;
    const char* className() const noexcept override { return "EListError"; }
};

// A value outside the list's bounds.
class EOutOfRange : public EListError {
public:
    using EListError::EListError;
    const char* className() const noexcept override { return "EOutOfRange"; }
};

// An ordered list of 32-bit integers with optional bounds and an optional sorted mode that
// only IndexOf relies on: Add and Insert never keep the order themselves.
class TIntegerList {
public:
    TIntegerList() = default;

    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    int Count() const { return int(FList.size()); }
    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);

    // -1 for an Index at or past the end.
    int Get(int Index) const;
    void Put(int Index, int Value);

    // Binary search; Index is the match (the first of equal values with dupAccept) or where
    // Value would be inserted.
    bool Find(int Value, int& Index) const;
    void Sort();
    int Add(int Value);
    void AddIntegers(const TIntegerList& List);
    void Assign(const TIntegerList& Source);
    void Clear();
    void Delete(int Index);
    void Exchange(int Index1, int Index2);
    int IndexOf(int N) const;
    void Insert(int Index, int Value);
    void Move(int CurIndex, int NewIndex);
    bool Equals(const TIntegerList& List) const;
    QString CommaString() const;

private:
    void CheckBounds(int Value) const;
    void CheckIndex(int Index, int limit) const;

    QList<qint32> FList;
    TDuplicates FDuplicates = dupIgnore;
    int FMin = 0;
    int FMax = 0;
    bool FSorted = false;
};
