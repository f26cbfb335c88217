/*
 * Steps a cursor over a tag's field list without owning it. First sets the cursor to -1,
 * HasNextItem tests the next index, and GetNextItem moves to it and reads it.
 */
#include "taglib/model/AbstractTagIterator.h"

#include "taglib/model/DRVAbstractTagField.h"
#include "taglib/model/TagFieldList.h"

TAbstractTagIterator::TAbstractTagIterator(TagFieldList* AList)
    : FSourceList(AList)
{
}

TAbstractTagIterator::~TAbstractTagIterator() = default;

int TAbstractTagIterator::Count() const
{
    return FSourceList ? FSourceList->count() : 0;
}

bool TAbstractTagIterator::HasNextItem()
{
    // With two fields, First leaves the cursor at -1, and two GetNextItem calls bring it to 1,
    // where 2 < 2 ends the walk.
    return FCollectionIterator + 1 < Count();
}

TDRVAbstractTagField* TAbstractTagIterator::GetNextItem()
{
    // The cursor moves before the read, so it stays advanced even when GetItem raises.
    ++FCollectionIterator;
    return GetItem(FCollectionIterator);
}

TDRVAbstractTagField* TAbstractTagIterator::GetIteratorItemByKey(const QString& AKey) const
{
    if (!FSourceList)
        return nullptr;
    for (TDRVAbstractTagField* field : *FSourceList) {
        if (field && SameTagKey(field->Key(), AKey))
            return field;
    }
    return nullptr;
}

TDRVAbstractTagField* TAbstractTagIterator::GetItem(int AIndex) const
{
    if (!FSourceList)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return FSourceList->at(AIndex);
}
