#pragma once

#include "foundation/AudioFileFileTypes.h"
#include "foundation/VLKException.h"

// The words the tag library and its callers share about files and tags.
//
// The enumerations are scoped because their value names (rtUndefined...) would otherwise collide
// with other enumerations of the program; their ordinals are fixed because tags and settings
// store them as numbers.

// Release kinds; tags store the ordinal as decimal text, so the numbers never change.
enum class TReleaseType : int {
    rtUndefined = 0,
    rtMaxi = 1,
    rtAlbum = 2,
    rtAnthology = 3,
    rtBootleg = 4,
    rtSampler = 5,
    rtSoundtrack = 6,
    rtLivePerformance = 7,
    rtCompilation = 8,
    rtAudioBook = 9,
    rtSoundEffects = 10,
    rtVideo = 11,
    rtDVD = 12,
    rtDigital = 13,
    rtEP = 14
};

// Quality grades; stored as their ordinal like the release kinds.
enum class TTrackQuality : int {
    tqUndefined = 0,
    tqPoor = 1,
    tqFair = 2,
    tqGood = 3,
    tqVeryGood = 4,
    tqExcellent = 5
};

// A track or disc number "Current/Total"; -1 marks a part that is not set (the default).
struct TDRVAudioFileTrackRecord {
    int Current = -1;
    int Total = -1;

    bool operator==(const TDRVAudioFileTrackRecord&) const = default;
};

// A tag date split into its parts; -1 marks a part that is not set (the default). A date with
// none of Year, Month and Day above 0 counts as empty.
struct TDRVAudioFileDateRecord {
    int Year = -1;
    int Month = -1;
    int Day = -1;
    int Hours = -1;
    int Minutes = -1;
    int Seconds = -1;

    bool operator==(const TDRVAudioFileDateRecord&) const = default;
};

// Which tag kinds a loaded file holds.
struct TContainedTags {
    bool ID3v2 = false;
    bool ID3v1 = false;
    bool VorbisComments = false;
    bool APEv2 = false;
    bool Lyrics3v2 = false;
    bool WMA = false;
    bool M4A = false;
    bool WAV = false;

    bool operator==(const TContainedTags&) const = default;
};

// The exception class of the tag library ("File not found (%s)", an undecodable ID3v2 tag...).
class EDRVAudioFile : public EVLKException {
public:
    using EVLKException::EVLKException;
    const char* className() const noexcept override { return "EDRVAudioFile"; }
};
