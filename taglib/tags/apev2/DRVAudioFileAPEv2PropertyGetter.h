#pragma once

#include "taglib/model/DRVAudioFileAbstractPropertyGetter.h"

#include <QString>
#include <QStringList>

class TAPEv2TagIterator;

// Answers the 77 generic properties from the items of an APEv2 tag: the item keys the system
// writes (its own begin with "V2_") and those other programs write. Lookups take the first item
// whose key matches ignoring case; "A, else B" falls back to B while A is empty.
class TDRVAudioFileAPEv2PropertyGetter : public TDRVAudioFileAbstractPropertyGetter {
public:
    // CreateWithIterator; the iterator stays the tag's.
    explicit TDRVAudioFileAPEv2PropertyGetter(TAPEv2TagIterator* AIterator);
    VLK_OVERRIDE_TAG_PROPERTY_GETTERS

private:
    QString Value(const QString& AKey) const;
    QString FirstValue(const QStringList& AKeys) const;
    // Decimal text; 0 when absent or not a number.
    int IntegerValue(const QString& AKey) const;
    // AKey's number, or AFallback's when AKey's is 0.
    int IntegerValueOrFallback(const QString& AKey, const QString& AFallback) const;

    TAPEv2TagIterator* FAPEv2Iterator;
};
