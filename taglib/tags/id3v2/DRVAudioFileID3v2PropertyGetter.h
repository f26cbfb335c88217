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

    QString GetArtist() override;
    QString GetTitle() override;
    QString GetISRC() override;
    QString GetAlbum() override;
    QString GetComment() override;
    QString GetGenre() override;
    QString GetLyrics() override;
    QString GetFeaturedArtist() override;
    QString GetSubtitle() override;
    QString GetAlbumArtist() override;
    QString GetRemix() override;
    QString GetArtistSortOrder() override;
    QString GetAlbumSortOrder() override;
    QString GetTitleSortOrder() override;
    QString GetBandOrchestra() override;
    QString GetBiography() override;
    QString GetBPM() override;
    QString GetComposer() override;
    QString GetConductor() override;
    QString GetCopyright() override;
    QString GetEncodedBy() override;
    QString GetLyricist() override;
    QString GetMood() override;
    QString GetOriginalFilename() override;
    QString GetPreference() override;
    QString GetPublisher() override;
    QString GetSituation() override;
    QString GetStudio() override;
    QString GetTempo() override;
    QString GetOriginalTitle() override;
    QString GetOriginalArtist() override;
    QString GetArtistURL() override;
    QString GetAudioFileURL() override;
    QString GetOriginalLyricist() override;
    QString GetLanguage() override;
    QString GetPartOfSeries() override;
    QString GetSubtracks() override;
    int GetCurrentTrack() override;
    int GetTotalTrack() override;
    int GetCurrentCD() override;
    int GetTotalCD() override;
    // The rating byte of the first POPM frame, 0 without one.
    int GetRating() override;
    // 0 when absent or not a number.
    int GetObscure() override;
    TReleaseType GetReleaseType() override;
    TTrackQuality GetQuality() override;
    QString GetAlbumSubtitle() override;
    QString GetAlbumID() override;
    QString GetMedia() override;
    QString GetSoftwareSettings() override;
    QString GetAlbumArtistSortOrder() override;
    QString GetCustomTagField1() override;
    QString GetCustomTagField2() override;
    QString GetCustomTagField3() override;
    QString GetCustomTagField4() override;
    QString GetCustomTagField5() override;
    QString GetInitialKey() override;
    QString GetContentGroupDescription() override;
    QString GetCommercialURL() override;
    QString GetRadioStationURL() override;
    QString GetPublisherURL() override;
    QString GetTIPL() override;
    QString GetTMCL() override;
    QString GetOwner() override;
    QString GetProducedNotice() override;
    QString GetCatalogNumber() override;
    QString GetMultipleArtists() override;
    TDRVAudioFileDateRecord GetOriginalRecordingDate() override;
    TDRVAudioFileDateRecord GetRecordingDate() override;
    TDRVAudioFileDateRecord GetTaggingTime() override;
    TDRVAudioFileDateRecord GetReleaseDate() override;
    QString GetPUID() override;
    QString GetMusicBrainzArtistID() override;
    QString GetMusicBrainzAlbumID() override;
    QString GetMusicBrainzRecordingID() override;
    QString GetAcoustIDFingerprint() override;
    QString GetAcoustID() override;
    QString GetAccurateRipId() override;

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
