/*
 * Holds the tag library's display names of the picture types, indexed by type number, and looks
 * them up both ways. Any number outside 0 to kCount-1 gets the translated numbered fallback name.
 */
#include "app/PictureTypeList.h"

#include "app/AppTexts.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"


TPictureTypeList::TPictureTypeList()
{
    // The names are the tag library's, so the grid, the dialogs and the tags never disagree.
    for (int type = 0; type < kCount; ++type)
        FFieldList << TDRVID3v2AttachedPictureField::GetPictureTypeDisplay(quint8(type));
}

QString TPictureTypeList::GetFieldByID(int AIndex) const
{
    // A number out of range, such as 200 read from a tag or -1, gets the fallback name carrying
    // that number.
    if (AIndex >= 0 && AIndex < FFieldList.size())
        return FFieldList.at(AIndex);
    return FallbackName(AIndex);
}

int TPictureTypeList::GetIndex(const QString& AString) const
{
    for (int i = 0; i < FFieldList.size(); ++i)
        if (FFieldList.at(i).compare(AString, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TPictureTypeList::GetFields()
{
    return TPictureTypeList().FFieldList.join(QLatin1Char('\n'));
}

QString TPictureTypeList::FallbackName(int AType)
{
    return vlk::app::MiscFormat(1401, "Unknown (%d)", { AType });
}
