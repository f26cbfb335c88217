#pragma once

#include "taglib/model/DRVAudioFileAbstractPropertyGetter.h"

class TID3v2TagIterator;

// The generic properties answered from an ID3v2 tag: for each, the frame, TXXX description, comment
// description or UFID owner that holds it, and the order in which several sources are tried. Reads
// the tag's current frames on every call; never raises for a missing value.
class TDRVAudioFileID3v2PropertyGetter : public TDRVAudioFileAbstractPropertyGetter {
public:
    // CreateWithIterator: the iterator stays the tag's.
    explicit TDRVAudioFileID3v2PropertyGetter(TID3v2TagIterator* AIterator);

    VLK_OVERRIDE_TAG_PROPERTY_GETTERS

protected:
    TID3v2TagIterator* FID3v2Iterator;

private:
    QString Text(const char* AKey) const;
    QString URL(const char* AKey) const;
    QString TXXX(const char* ADescription) const;
    QString COMM(const char* ADescription) const;
    QString CustomField(int ANumber) const;
    TDRVAudioFileTrackRecord Track(const char* AKey) const;
};
