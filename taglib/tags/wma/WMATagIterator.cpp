/*
 * Keeps side lists of a WMA tag's picture and user-text frames next to the field list it iterates.
 * Lookups scan these lists in order, ClearAll drops the pointers without deleting anything, and
 * UpdateFieldLinks rebuilds the picture list from the source list.
 */
#include "taglib/tags/wma/WMATagIterator.h"

#include "taglib/model/TagFieldList.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"
#include "taglib/tags/id3v2/DRVID3v2BaseTagField.h"

int TWMATagIterator::FindAPICIndexForType(int AType) const
{
    // The first picture of the type wins; -1 means none.
    for (int i = 0; i < FAPICList.size(); ++i) {
        if (FAPICList[i]->PictureType() == AType)
            return i;
    }
    return -1;
}

TDRVID3v2TXXXWXXXField* TWMATagIterator::FindTXXXFrame(const QString& ADescription) const
{
    for (TDRVID3v2TXXXWXXXField* frame : FTXXXList) {
        if (frame->Description().compare(ADescription, Qt::CaseInsensitive) == 0)
            return frame;
    }
    return nullptr;
}

void TWMATagIterator::ClearAll()
{
    FAPICList.clear();
    FTXXXList.clear();
}

void TWMATagIterator::UpdateFieldLinks()
{
    // Only the picture list is rebuilt; the TXXX list is left as it was.
    FAPICList.clear();
    if (!FSourceList)
        return;
    for (TDRVAbstractTagField* field : *FSourceList) {
        if (auto* picture = dynamic_cast<TDRVID3v2AttachedPictureField*>(field))
            FAPICList.append(picture);
    }
}
