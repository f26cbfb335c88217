#pragma once

#include "taglib/model/AbstractTagIterator.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class TFLACPicture;
struct TVorbisRating;

// The Vorbis comment tag's cursor, with two side lists: the pictures of the tag (owned by the
// tag's field list) and the rating entries made from the system's rating key (owned here).
class TVorbisCommentTagIterator : public TAbstractTagIterator {
public:
    explicit TVorbisCommentTagIterator(TagFieldList* AList);
    ~TVorbisCommentTagIterator() override;

    void ClearAll();

    void AddAPICFrame(TFLACPicture* AFrame);
    int APICCount() const { return int(FAPICList.size()); }
    // The picture at AIndex, nullptr outside the list.
    TFLACPicture* GetAPIC(int AIndex) const;
    // Empties both side lists, then lists every picture of the field list in order.
    void UpdateFieldLinks();
    int FindAPICIndexForType(int AType) const;

    // Takes ownership.
    void AddRating(TVorbisRating* ARating);
    int RatingCount() const { return int(FRatings.size()); }
    // The entry at AIndex, nullptr outside the list.
    TVorbisRating* GetRating(int AIndex) const;
    TVorbisRating* FindRating(const QString& AName) const;

private:
    std::vector<std::unique_ptr<TVorbisRating>> FRatings;
    QList<TFLACPicture*> FAPICList;
};
