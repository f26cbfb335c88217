#pragma once

#include "taglib/model/DRVAbstractTagField.h"
#include "taglib/model/TagFieldList.h"

#include <QString>

class TagFieldList;
class TDRVAbstractTagField;

// A cursor over one tag's field list; the tag examiner and the property getters walk any tag
// through it. It reads the list live (a field added to the list is seen at once) and owns nothing.
//
// A fresh iterator's cursor stands at 0, so its first GetNextItem answers the second field:
// call First() before walking.
class TAbstractTagIterator {
public:
    // CreateWithContainer: AList stays the tag's.
    explicit TAbstractTagIterator(TagFieldList* AList);
    virtual ~TAbstractTagIterator();
    TAbstractTagIterator(const TAbstractTagIterator&) = delete;
    TAbstractTagIterator& operator=(const TAbstractTagIterator&) = delete;

    // A plain flag for the owner's use; the iterator itself never consults it.
    bool Exists() const { return FExist; }
    void SetExists(bool AValue) { FExist = AValue; }

    int Count() const;
    void First() { FCollectionIterator = -1; }
    virtual bool HasNextItem();
    // Moves on and answers the field there; raises EListError when there is no next field.
    virtual TDRVAbstractTagField* GetNextItem();

    // The first field in list order whose key matches AKey ignoring case; nullptr when none.
    // The cursor does not move.
    TDRVAbstractTagField* GetIteratorItemByKey(const QString& AKey) const;
    bool ItemExists(const QString& AKey) const { return GetIteratorItemByKey(AKey) != nullptr; }
    // The first field with the key (ignoring case) that is a Field. A field of that key kept in
    // another form (an ID3v2 frame left undecoded) is passed over, so that reading and changing a
    // value both reach the field readers take.
    template <typename Field> Field* GetIteratorItemOfKind(const QString& AKey) const
    {
        if (!FSourceList)
            return nullptr;
        for (TDRVAbstractTagField* field : *FSourceList)
            if (field && SameTagKey(field->Key(), AKey))
                if (auto* item = dynamic_cast<Field*>(field))
                    return item;
        return nullptr;
    }
    // The field at an index of the list; raises EListError outside it.
    TDRVAbstractTagField* GetItem(int AIndex) const;

protected:
    TagFieldList* FSourceList;

private:
    bool FExist = false;
    int FCollectionIterator = 0;
};
