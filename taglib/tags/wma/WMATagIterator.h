#pragma once

#include "taglib/model/AbstractTagIterator.h"

#include <QList>
#include <QString>

class TDRVID3v2AttachedPictureField;
class TDRVID3v2TXXXWXXXField;

// The iterator of a WMA tag: the text and value attributes are the field list; pictures and user
// texts, held as ID3v2 frames, are kept in two side lists that do not own them.
class TWMATagIterator : public TAbstractTagIterator {
public:
    using TAbstractTagIterator::TAbstractTagIterator;

    void AddAPICFrame(TDRVID3v2AttachedPictureField* AFrame) { FAPICList.append(AFrame); }
    void AddTXXXFrame(TDRVID3v2TXXXWXXXField* AFrame) { FTXXXList.append(AFrame); }
    int APICCount() const { return int(FAPICList.size()); }
    int TXXXCount() const { return int(FTXXXList.size()); }
    // nullptr outside the list.
    TDRVID3v2AttachedPictureField* GetAPIC(int AIndex) const { return FAPICList.value(AIndex); }
    TDRVID3v2TXXXWXXXField* GetTXXX(int AIndex) const { return FTXXXList.value(AIndex); }
    // The first picture of the picture type; -1 when none.
    int FindAPICIndexForType(int AType) const;
    // The first user text whose description matches ignoring case; nullptr when none.
    TDRVID3v2TXXXWXXXField* FindTXXXFrame(const QString& ADescription) const;
    void ClearAll();
    // Rebuilds the picture list from the picture frames in the field list.
    void UpdateFieldLinks();

private:
    QList<TDRVID3v2AttachedPictureField*> FAPICList;
    QList<TDRVID3v2TXXXWXXXField*> FTXXXList;
};
