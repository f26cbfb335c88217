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
    QString GetArtist() override; // 1
    QString GetTitle() override; // 2
    QString GetISRC() override; // 3
    QString GetAlbum() override; // 4
    QString GetComment() override; // 5
    QString GetGenre() override; // 6
    QString GetLyrics() override; // 7
    QString GetFeaturedArtist() override; // 8
    QString GetSubtitle() override; // 9
    QString GetAlbumArtist() override; // 10
    QString GetRemix() override; // 11
    QString GetArtistSortOrder() override; // 12
    QString GetAlbumSortOrder() override; // 13
    QString GetTitleSortOrder() override; // 14
    QString GetBandOrchestra() override; // 15
    QString GetBiography() override; // 16
    QString GetBPM() override; // 17
    QString GetComposer() override; // 18
    QString GetConductor() override; // 19
    QString GetCopyright() override; // 20
    QString GetEncodedBy() override; // 21
    QString GetLyricist() override; // 22
    QString GetMood() override; // 23
    QString GetOriginalFilename() override; // 24
    QString GetPreference() override; // 25
    QString GetPublisher() override; // 26
    QString GetSituation() override; // 27
    QString GetStudio() override; // 28
    QString GetTempo() override; // 29
    QString GetOriginalTitle() override; // 30
    QString GetOriginalArtist() override; // 31
    QString GetArtistURL() override; // 32
    QString GetAudioFileURL() override; // 33
    QString GetOriginalLyricist() override; // 34
    QString GetLanguage() override; // 35
    QString GetPartOfSeries() override; // 36
    QString GetSubtracks() override; // 37
    int GetCurrentTrack() override; // 38
    int GetTotalTrack() override; // 39
    int GetCurrentCD() override; // 40
    int GetTotalCD() override; // 41
    int GetRating() override; // 42
    int GetObscure() override; // 43
    TReleaseType GetReleaseType() override; // 44
    TTrackQuality GetQuality() override; // 45
    QString GetAlbumSubtitle() override; // 46
    QString GetAlbumID() override; // 47
    QString GetMedia() override; // 48
    QString GetSoftwareSettings() override; // 49
    QString GetAlbumArtistSortOrder() override; // 50
    QString GetCustomTagField1() override; // 51
    QString GetCustomTagField2() override; // 52
    QString GetCustomTagField3() override; // 53
    QString GetCustomTagField4() override; // 54
    QString GetCustomTagField5() override; // 55
    QString GetInitialKey() override; // 56
    QString GetContentGroupDescription() override; // 57
    QString GetCommercialURL() override; // 58
    QString GetRadioStationURL() override; // 59
    QString GetPublisherURL() override; // 60
    QString GetTIPL() override; // 61
    QString GetTMCL() override; // 62
    QString GetOwner() override; // 63
    QString GetProducedNotice() override; // 64
    QString GetCatalogNumber() override; // 65
    QString GetMultipleArtists() override; // 66
    TDRVAudioFileDateRecord GetOriginalRecordingDate() override; // 67
    TDRVAudioFileDateRecord GetRecordingDate() override; // 68
    TDRVAudioFileDateRecord GetTaggingTime() override; // 69
    TDRVAudioFileDateRecord GetReleaseDate() override; // 70
    QString GetPUID() override; // 71
    QString GetMusicBrainzArtistID() override; // 72
    QString GetMusicBrainzAlbumID() override; // 73
    QString GetMusicBrainzRecordingID() override; // 74
    QString GetAcoustIDFingerprint() override; // 75
    QString GetAcoustID() override; // 76
    QString GetAccurateRipId() override; // 77

private:
    QString Value(const QString& AKey) const;
    QString FirstValue(const QStringList& AKeys) const;
    // Decimal text; 0 when absent or not a number.
    int IntegerValue(const QString& AKey) const;
    // AKey's number, or AFallback's when AKey's is 0.
    int IntegerValueOrFallback(const QString& AKey, const QString& AFallback) const;

    TAPEv2TagIterator* FAPEv2Iterator;
};
