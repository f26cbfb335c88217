#pragma once

#include "taglib/model/AbstractTagIterator.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class TDRVAPE2ImageField;

// One entry of the system's own "V2_Rating" item: who rated, and how.
class TAPERating {
public:
    QString EMail;
    int Rating = 0;
};

// The APEv2 tag's iterator, with two side lists the tag fills while loading: its picture items
// (owned by the field list) and the ratings parsed from "V2_Rating" (owned here).
class TAPEv2TagIterator : public TAbstractTagIterator {
public:
    explicit TAPEv2TagIterator(TagFieldList* AList);
    ~TAPEv2TagIterator() override;

    void AddAPICFrame(TDRVAPE2ImageField* AFrame);
    int APICCount() const { return int(FAPICList.size()); }
    // Raises EListError for an index outside the list.
    TDRVAPE2ImageField* GetAPIC(int AIndex) const;

    void AddRating(std::unique_ptr<TAPERating> ARating);
    int RatingCount() const { return int(FRatings.size()); }
    // Raises EListError for an index outside the list.
    TAPERating* GetRating(int AIndex) const;
    // The first rating whose owner matches AName ignoring case; nullptr when none.
    TAPERating* FindRating(const QString& AName) const;

    // Empties both side lists; the facade calls it before every load.
    void ClearAll();
    // Drops the ratings; the pictures stay.
    void UpdateFieldLinks();

private:
    std::vector<std::unique_ptr<TAPERating>> FRatings;
    QList<TDRVAPE2ImageField*> FAPICList;
};
