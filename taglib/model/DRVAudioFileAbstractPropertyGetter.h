#pragma once

#include "taglib/model/DRVAudioFileTypes.h"

#include <QString>

class TAbstractTagIterator;

// The 77 generic properties in their fixed order: X(result type, getter name). The numbers are the
// positions other code refers to.
#define VLK_TAG_PROPERTY_GETTERS(X)                                                                          \
    /* 1 to 37: texts, empty when the tag holds no value. */                                                 \
    X(QString, GetArtist) /* 1 */                                                                            \
    X(QString, GetTitle) /* 2 */                                                                             \
    X(QString, GetISRC) /* 3 */                                                                              \
    X(QString, GetAlbum) /* 4 */                                                                             \
    X(QString, GetComment) /* 5 */                                                                           \
    X(QString, GetGenre) /* 6 */                                                                             \
    X(QString, GetLyrics) /* 7 */                                                                            \
    X(QString, GetFeaturedArtist) /* 8 */                                                                    \
    X(QString, GetSubtitle) /* 9 */                                                                          \
    X(QString, GetAlbumArtist) /* 10 */                                                                      \
    X(QString, GetRemix) /* 11 */                                                                            \
    X(QString, GetArtistSortOrder) /* 12 */                                                                  \
    X(QString, GetAlbumSortOrder) /* 13 */                                                                   \
    X(QString, GetTitleSortOrder) /* 14 */                                                                   \
    X(QString, GetBandOrchestra) /* 15 */                                                                    \
    X(QString, GetBiography) /* 16 */                                                                        \
    X(QString, GetBPM) /* 17 */                                                                              \
    X(QString, GetComposer) /* 18 */                                                                         \
    X(QString, GetConductor) /* 19 */                                                                        \
    X(QString, GetCopyright) /* 20 */                                                                        \
    X(QString, GetEncodedBy) /* 21 */                                                                        \
    X(QString, GetLyricist) /* 22 */                                                                         \
    X(QString, GetMood) /* 23 */                                                                             \
    X(QString, GetOriginalFilename) /* 24 */                                                                 \
    X(QString, GetPreference) /* 25 */                                                                       \
    X(QString, GetPublisher) /* 26 */                                                                        \
    X(QString, GetSituation) /* 27 */                                                                        \
    X(QString, GetStudio) /* 28 */                                                                           \
    X(QString, GetTempo) /* 29 */                                                                            \
    X(QString, GetOriginalTitle) /* 30 */                                                                    \
    X(QString, GetOriginalArtist) /* 31 */                                                                   \
    X(QString, GetArtistURL) /* 32 */                                                                        \
    X(QString, GetAudioFileURL) /* 33 */                                                                     \
    X(QString, GetOriginalLyricist) /* 34 */                                                                 \
    X(QString, GetLanguage) /* 35 */                                                                         \
    X(QString, GetPartOfSeries) /* 36 */                                                                     \
    X(QString, GetSubtracks) /* 37 */                                                                        \
    /* 38 to 43: numbers, -1 when the tag holds no value. */                                                 \
    X(int, GetCurrentTrack) /* 38 */                                                                         \
    X(int, GetTotalTrack) /* 39 */                                                                           \
    X(int, GetCurrentCD) /* 40 */                                                                            \
    X(int, GetTotalCD) /* 41 */                                                                              \
    X(int, GetRating) /* 42 */                                                                               \
    X(int, GetObscure) /* 43 */                                                                              \
    /* 44 and 45: rtUndefined / tqUndefined when the tag holds no value. */                                  \
    X(TReleaseType, GetReleaseType) /* 44 */                                                                 \
    X(TTrackQuality, GetQuality) /* 45 */                                                                    \
    /* 46 to 66: texts. */                                                                                   \
    X(QString, GetAlbumSubtitle) /* 46 */                                                                    \
    X(QString, GetAlbumID) /* 47 */                                                                          \
    X(QString, GetMedia) /* 48 */                                                                            \
    X(QString, GetSoftwareSettings) /* 49 */                                                                 \
    X(QString, GetAlbumArtistSortOrder) /* 50 */                                                             \
    X(QString, GetCustomTagField1) /* 51 */                                                                  \
    X(QString, GetCustomTagField2) /* 52 */                                                                  \
    X(QString, GetCustomTagField3) /* 53 */                                                                  \
    X(QString, GetCustomTagField4) /* 54 */                                                                  \
    X(QString, GetCustomTagField5) /* 55 */                                                                  \
    X(QString, GetInitialKey) /* 56 */                                                                       \
    X(QString, GetContentGroupDescription) /* 57 */                                                          \
    X(QString, GetCommercialURL) /* 58 */                                                                    \
    X(QString, GetRadioStationURL) /* 59 */                                                                  \
    X(QString, GetPublisherURL) /* 60 */                                                                     \
    X(QString, GetTIPL) /* 61 */                                                                             \
    X(QString, GetTMCL) /* 62 */                                                                             \
    X(QString, GetOwner) /* 63 */                                                                            \
    X(QString, GetProducedNotice) /* 64 */                                                                   \
    X(QString, GetCatalogNumber) /* 65 */                                                                    \
    X(QString, GetMultipleArtists) /* 66 */                                                                  \
    /* 67 to 70: dates, every part -1 when the tag holds no value. */                                        \
    X(TDRVAudioFileDateRecord, GetOriginalRecordingDate) /* 67 */                                            \
    X(TDRVAudioFileDateRecord, GetRecordingDate) /* 68 */                                                    \
    X(TDRVAudioFileDateRecord, GetTaggingTime) /* 69 */                                                      \
    X(TDRVAudioFileDateRecord, GetReleaseDate) /* 70 */                                                      \
    /* 71 to 77: texts. */                                                                                   \
    X(QString, GetPUID) /* 71 */                                                                             \
    X(QString, GetMusicBrainzArtistID) /* 72 */                                                              \
    X(QString, GetMusicBrainzAlbumID) /* 73 */                                                               \
    X(QString, GetMusicBrainzRecordingID) /* 74 */                                                           \
    X(QString, GetAcoustIDFingerprint) /* 75 */                                                              \
    X(QString, GetAcoustID) /* 76 */                                                                         \
    X(QString, GetAccurateRipId) /* 77 */

// Declares every getter in a format getter's class.
#define VLK_TAG_PROPERTY_OVERRIDE(TYPE, NAME) TYPE NAME() override;
#define VLK_OVERRIDE_TAG_PROPERTY_GETTERS VLK_TAG_PROPERTY_GETTERS(VLK_TAG_PROPERTY_OVERRIDE)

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
    // 1 to 37 and 46 to 66 and 71 to 77: texts, empty when the tag holds no value; 38 to 43:
    // numbers, -1 when absent; 44 and 45: rtUndefined / tqUndefined when absent; 67 to 70: dates,
    // every part -1 when absent.
#define VLK_TAG_PROPERTY_PURE(TYPE, NAME) virtual TYPE NAME() = 0;
    VLK_TAG_PROPERTY_GETTERS(VLK_TAG_PROPERTY_PURE)
#undef VLK_TAG_PROPERTY_PURE

protected:
    TAbstractTagIterator* FIterator;
};
