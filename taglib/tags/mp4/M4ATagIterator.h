#pragma once

#include "taglib/model/AbstractTagIterator.h"
#include "taglib/model/DRVAudioFileAbstractPropertyGetter.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class TDRVAbstractTagField;
class TPictureDataAtom;

// One rating pair of the "v2ra" item: who rated and how.
class TM4ARating {
public:
    QString EMail;
    int Rating = 0;
};

// The iterator over the MP4 items. Beside the item list it keeps the tag's pictures (owned by
// their "covr" items) and the ratings parsed from "v2ra" (owned here).
class TM4ATagIterator : public TAbstractTagIterator {
public:
    explicit TM4ATagIterator(TagFieldList* AList);
    ~TM4ATagIterator() override;

    // Empties the picture list and frees every rating.
    void ClearAll();

    void AddAPICFrame(TPictureDataAtom* AFrame);
    int APICCount() const { return int(FPictures.size()); }
    // nullptr outside the list.
    TPictureDataAtom* GetAPIC(int Index) const;
    // Forgets the pictures of an item that is about to be freed.
    void RemovePicturesOf(const TDRVAbstractTagField* AItem);

    // The list takes ownership.
    void AddRating(std::unique_ptr<TM4ARating> ARating);
    int RatingCount() const { return int(FRatings.size()); }
    TM4ARating* GetRating(int Index) const;
    // The first rating whose e-mail matches ignoring case; nullptr when none.
    TM4ARating* FindRating(const QString& AName) const;

    // Empties both lists and lists again every item of the source list that is itself a
    // picture data atom.
    void UpdateFieldLinks();

private:
    QList<TPictureDataAtom*> FPictures;
    std::vector<std::unique_ptr<TM4ARating>> FRatings;
};

// Answers the 77 generic properties from the MP4 items.
class TDRVAudioFileM4APropertyGetter : public TDRVAudioFileAbstractPropertyGetter {
public:
    explicit TDRVAudioFileM4APropertyGetter(TM4ATagIterator* AIterator);

    VLK_OVERRIDE_TAG_PROPERTY_GETTERS

private:
    QString Text(const QString& AName) const;
    // The first text, or the second when the first is empty.
    QString Text(const QString& AName, const QString& AFallback) const;
    int Integer(const QString& AName) const;
    bool Flag(const QString& AName) const;
    int PairPart(const QString& AName, bool ATotal) const;
    // The content of the first "----" item whose description matches exactly.
    QString FreeForm(const QString& ADescription);

    TM4ATagIterator* FM4AIterator;
};
