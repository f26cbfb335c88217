#pragma once

#include "taglib/model/DRVAudioFileAbstractPropertyGetter.h"

#include <QString>

// Answers the generic tag properties from the sub-chunks of a RIFF "INFO" list.
class TDRVWavPropertyGetter : public TDRVAudioFileAbstractPropertyGetter {
public:
    using TDRVAudioFileAbstractPropertyGetter::TDRVAudioFileAbstractPropertyGetter;

    VLK_OVERRIDE_TAG_PROPERTY_GETTERS

private:
    // The text of the first field with the key (ignoring case), "" when none.
    QString Text(const char* AKey) const;
    TDRVAudioFileTrackRecord NumberPair(const char* AKey) const;
    // The text as a decimal number; AFallback when absent or not a number.
    int Number(const char* AKey, int AFallback) const;
};
