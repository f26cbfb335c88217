#pragma once

#include "taglib/model/DRVAudioFileTypes.h"

#include <QString>

class TAbstractTagIterator;

// Maps the library's 77 generic properties onto the keys of one tag format, reading through the
// tag's iterator. The order below is fixed and every format getter overrides all 77: the facade
// asks the getter of the same position of every tag kind and merges the answers, and other code
// refers to a getter by its position (the numbers in the comments).
//
// No getter raises for a missing value: texts answer "", numbers -1, the two enumerations their
// Undefined value and dates a record of -1 parts.
class TDRVAudioFileAbstractPropertyGetter {
public:
    // CreateWithIterator: the iterator stays the tag's.
    explicit TDRVAudioFileAbstractPropertyGetter(TAbstractTagIterator* AIterator)
        : FIterator(AIterator)
    {
    }
    virtual ~TDRVAudioFileAbstractPropertyGetter() = default;
    TDRVAudioFileAbstractPropertyGetter(const TDRVAudioFileAbstractPropertyGetter&) = delete;
    TDRVAudioFileAbstractPropertyGetter& operator=(const TDRVAudioFileAbstractPropertyGetter&) = delete;

    // Getters are not const: format getters may rebuild their iterator's side lists on request.
    // 1 to 37: texts, empty when the tag holds no value.
    virtual QString GetArtist() = 0; // 1
    virtual QString GetTitle() = 0; // 2
    virtual QString GetISRC() = 0; // 3
    virtual QString GetAlbum() = 0; // 4
    virtual QString GetComment() = 0; // 5
    virtual QString GetGenre() = 0; // 6
    virtual QString GetLyrics() = 0; // 7
    virtual QString GetFeaturedArtist() = 0; // 8
    virtual QString GetSubtitle() = 0; // 9
    virtual QString GetAlbumArtist() = 0; // 10
    virtual QString GetRemix() = 0; // 11
    virtual QString GetArtistSortOrder() = 0; // 12
    virtual QString GetAlbumSortOrder() = 0; // 13
    virtual QString GetTitleSortOrder() = 0; // 14
    virtual QString GetBandOrchestra() = 0; // 15
    virtual QString GetBiography() = 0; // 16
    virtual QString GetBPM() = 0; // 17
    virtual QString GetComposer() = 0; // 18
    virtual QString GetConductor() = 0; // 19
    virtual QString GetCopyright() = 0; // 20
    virtual QString GetEncodedBy() = 0; // 21
    virtual QString GetLyricist() = 0; // 22
    virtual QString GetMood() = 0; // 23
    virtual QString GetOriginalFilename() = 0; // 24
    virtual QString GetPreference() = 0; // 25
    virtual QString GetPublisher() = 0; // 26
    virtual QString GetSituation() = 0; // 27
    virtual QString GetStudio() = 0; // 28
    virtual QString GetTempo() = 0; // 29
    virtual QString GetOriginalTitle() = 0; // 30
    virtual QString GetOriginalArtist() = 0; // 31
    virtual QString GetArtistURL() = 0; // 32
    virtual QString GetAudioFileURL() = 0; // 33
    virtual QString GetOriginalLyricist() = 0; // 34
    virtual QString GetLanguage() = 0; // 35
    virtual QString GetPartOfSeries() = 0; // 36
    virtual QString GetSubtracks() = 0; // 37
    // 38 to 43: numbers, -1 when the tag holds no value.
    virtual int GetCurrentTrack() = 0; // 38
    virtual int GetTotalTrack() = 0; // 39
    virtual int GetCurrentCD() = 0; // 40
    virtual int GetTotalCD() = 0; // 41
    virtual int GetRating() = 0; // 42
    virtual int GetObscure() = 0; // 43
    // 44 and 45: rtUndefined / tqUndefined when the tag holds no value.
    virtual TReleaseType GetReleaseType() = 0; // 44
    virtual TTrackQuality GetQuality() = 0; // 45
    // 46 to 66: texts.
    virtual QString GetAlbumSubtitle() = 0; // 46
    virtual QString GetAlbumID() = 0; // 47
    virtual QString GetMedia() = 0; // 48
    virtual QString GetSoftwareSettings() = 0; // 49
    virtual QString GetAlbumArtistSortOrder() = 0; // 50
    virtual QString GetCustomTagField1() = 0; // 51
    virtual QString GetCustomTagField2() = 0; // 52
    virtual QString GetCustomTagField3() = 0; // 53
    virtual QString GetCustomTagField4() = 0; // 54
    virtual QString GetCustomTagField5() = 0; // 55
    virtual QString GetInitialKey() = 0; // 56
    virtual QString GetContentGroupDescription() = 0; // 57
    virtual QString GetCommercialURL() = 0; // 58
    virtual QString GetRadioStationURL() = 0; // 59
    virtual QString GetPublisherURL() = 0; // 60
    virtual QString GetTIPL() = 0; // 61
    virtual QString GetTMCL() = 0; // 62
    virtual QString GetOwner() = 0; // 63
    virtual QString GetProducedNotice() = 0; // 64
    virtual QString GetCatalogNumber() = 0; // 65
    virtual QString GetMultipleArtists() = 0; // 66
    // 67 to 70: dates, every part -1 when the tag holds no value.
    virtual TDRVAudioFileDateRecord GetOriginalRecordingDate() = 0; // 67
    virtual TDRVAudioFileDateRecord GetRecordingDate() = 0; // 68
    virtual TDRVAudioFileDateRecord GetTaggingTime() = 0; // 69
    virtual TDRVAudioFileDateRecord GetReleaseDate() = 0; // 70
    // 71 to 77: texts.
    virtual QString GetPUID() = 0; // 71
    virtual QString GetMusicBrainzArtistID() = 0; // 72
    virtual QString GetMusicBrainzAlbumID() = 0; // 73
    virtual QString GetMusicBrainzRecordingID() = 0; // 74
    virtual QString GetAcoustIDFingerprint() = 0; // 75
    virtual QString GetAcoustID() = 0; // 76
    virtual QString GetAccurateRipId() = 0; // 77

protected:
    TAbstractTagIterator* FIterator;
};
