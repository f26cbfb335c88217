/*
 * Looks up a tag's fields by key. IndexOfKey walks FTagList in order using SameTagKey, and
 * FindField turns that index back into the field.
 */
#include "taglib/model/DRVAbstractTagClass.h"

#include "taglib/model/DRVAbstractTagField.h"

TDRVAbstractTagClass::~TDRVAbstractTagClass() = default;

int TDRVAbstractTagClass::IndexOfKey(const QString& AKey) const
{
    if (!FTagList)
        return -1;
    for (int i = 0; i < FTagList->count(); ++i) {
        const TDRVAbstractTagField* field = FTagList->value(i);
        // Null entries are skipped, and the first match wins, so later duplicates are never found.
        if (field && SameTagKey(field->Key(), AKey))
            return i;
    }
    return -1;
}

TDRVAbstractTagField* TDRVAbstractTagClass::FindField(const QString& AKey) const
{
    const int index = IndexOfKey(AKey);
    return index < 0 ? nullptr : FTagList->value(index);
}
