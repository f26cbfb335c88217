/*
 * Holds the two side lists of the Vorbis comment tag's iterator. Pictures are non-owning pointers
 * gathered from the source field list, and rating entries are owned through unique_ptr.
 * UpdateFieldLinks rebuilds the pictures, but it also clears the ratings, so ratings must be added
 * after it.
 */
#include "taglib/tags/vorbis/VorbisCommentTagIterator.h"

#include "taglib/model/TagFieldList.h"
#include "taglib/tags/vorbis/DRVVorbisCommentField.h"

TVorbisCommentTagIterator::TVorbisCommentTagIterator(TagFieldList* AList)
    : TAbstractTagIterator(AList)
{
}

TVorbisCommentTagIterator::~TVorbisCommentTagIterator() = default;

void TVorbisCommentTagIterator::ClearAll()
{
    FAPICList.clear();
    FRatings.clear();
}

void TVorbisCommentTagIterator::AddAPICFrame(TFLACPicture* AFrame)
{
    FAPICList.append(AFrame);
}

TFLACPicture* TVorbisCommentTagIterator::GetAPIC(int AIndex) const
{
    return AIndex >= 0 && AIndex < FAPICList.size() ? FAPICList.at(AIndex) : nullptr;
}

void TVorbisCommentTagIterator::UpdateFieldLinks()
{
    // ClearAll also destroys the owned ratings, so rating pointers handed out before this call
    // dangle.
    ClearAll();
    if (!FSourceList)
        return;
    for (TDRVAbstractTagField* field : *FSourceList)
        if (auto* picture = dynamic_cast<TFLACPicture*>(field))
            FAPICList.append(picture);
}

int TVorbisCommentTagIterator::FindAPICIndexForType(int AType) const
{
    if (AType < 0)
        return -1;
    // The first picture with a matching type wins. Negative types return early, so the quint32
    // cast never turns them into large type numbers.
    for (int i = 0; i < FAPICList.size(); ++i)
        if (FAPICList.at(i)->PictureType() == quint32(AType))
            return i;
    return -1;
}

void TVorbisCommentTagIterator::AddRating(TVorbisRating* ARating)
{
    FRatings.emplace_back(ARating);
}

TVorbisRating* TVorbisCommentTagIterator::GetRating(int AIndex) const
{
    return AIndex >= 0 && AIndex < int(FRatings.size()) ? FRatings[size_t(AIndex)].get() : nullptr;
}

TVorbisRating* TVorbisCommentTagIterator::FindRating(const QString& AName) const
{
    // E-mail names match without regard to case, and the first match is returned.
    for (const auto& rating : FRatings)
        if (rating->EMail.compare(AName, Qt::CaseInsensitive) == 0)
            return rating.get();
    return nullptr;
}
