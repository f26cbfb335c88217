/*
 * Keeps two side lists next to the APEv2 field list: raw pointers to picture items, which the tag
 * adds as it reads or creates them, and the ratings the tag builds from "V2_Rating", owned here
 * through unique_ptr. Both indexed getters go through checkIndex first, so a bad index raises
 * EListError instead of reading outside the list.
 */
#include "taglib/tags/apev2/APEv2TagIterator.h"

#include "foundation/IntegerList.h"
#include "taglib/tags/apev2/DRVAPE2TextField.h"

namespace {

void checkIndex(int AIndex, int ACount)
{
    if (AIndex < 0 || AIndex >= ACount)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
}

} // namespace

TAPEv2TagIterator::TAPEv2TagIterator(TagFieldList* AList)
    : TAbstractTagIterator(AList)
{
}

TAPEv2TagIterator::~TAPEv2TagIterator() = default;

void TAPEv2TagIterator::AddAPICFrame(TDRVAPE2ImageField* AFrame)
{
    FAPICList.append(AFrame);
}

TDRVAPE2ImageField* TAPEv2TagIterator::GetAPIC(int AIndex) const
{
    checkIndex(AIndex, APICCount());
    return FAPICList.at(AIndex);
}

void TAPEv2TagIterator::AddRating(std::unique_ptr<TAPERating> ARating)
{
    FRatings.push_back(std::move(ARating));
}

TAPERating* TAPEv2TagIterator::GetRating(int AIndex) const
{
    checkIndex(AIndex, RatingCount());
    return FRatings[size_t(AIndex)].get();
}

TAPERating* TAPEv2TagIterator::FindRating(const QString& AName) const
{
    // A linear search in insertion order, so of two entries with the same owner the earlier one
    // wins.
    for (const auto& rating : FRatings)
        if (SameTagKey(rating->EMail, AName))
            return rating.get();
    return nullptr;
}

void TAPEv2TagIterator::ClearAll()
{
    FRatings.clear();
    FAPICList.clear();
}

void TAPEv2TagIterator::UpdateFieldLinks()
{
    FRatings.clear();
}
