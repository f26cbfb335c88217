#include "app/PictureTypeList.h"

#include "app/AppTexts.h"

namespace {

const char* const kPictureTypeNames[TPictureTypeList::kCount] = {
    "Other",
    "32x32 pixels 'file icon'",
    "Other file icon",
    "Cover (front)",
    "Cover (back)",
    "Leaflet page",
    "Media (e.g. lable side of CD)",
    "Lead artist/lead performer/soloist",
    "Artist/performer",
    "Conductor",
    "Band/Orchestra",
    "Composer",
    "Lyricist/text writer",
    "Recording Location",
    "During recording",
    "During performance",
    "Movie/video screen capture",
    "A bright coloured fish",
    "Illustration",
    "Band/artist logotype",
    "Publisher/Studio logotype",
};

} // namespace

TPictureTypeList::TPictureTypeList()
{
    for (const char* name : kPictureTypeNames)
        FFieldList << QString::fromLatin1(name);
}

QString TPictureTypeList::GetFieldByID(int AIndex) const
{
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
