#pragma once

#include "taglib/model/DRVAudioFileAbstractPropertyGetter.h"

#include <QString>
#include <QStringList>

class TVorbisCommentTagIterator;

// Answers the generic properties from Vorbis comments. Each property has an ordered list of keys;
// the first key that holds a value wins. The lists also make the key definitions document.
class TDRVAudioFileVorbisCommentPropertyGetter : public TDRVAudioFileAbstractPropertyGetter {
public:
    explicit TDRVAudioFileVorbisCommentPropertyGetter(TVorbisCommentTagIterator* AIterator);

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
    int GetRating() override;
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

    // The key definitions document, one line per entry.
    void GetContentLists(QStringList& AResult) const;

    // The keys of each property, in the order they are tried.
    QStringList FArtistList;
    QStringList FTitleList;
    QStringList FISRCList;
    QStringList FAlbumList;
    QStringList FCommentList;
    QStringList FGenreList;
    QStringList FLyricsList;
    QStringList FSubtitleList;
    QStringList FAlbumArtistList;
    QStringList FRemixList;
    QStringList FAlbumSortOrderList;
    QStringList FArtistSortOrderList;
    QStringList FTitleSortOrderList;
    QStringList FBandOrchestraList;
    QStringList FBiographyList;
    QStringList FBPMList;
    QStringList FComposerList;
    QStringList FConductorList;
    QStringList FCopyrightList;
    QStringList FEncodedByList;
    QStringList FLyricistList;
    QStringList FMoodList;
    QStringList FOriginalFilenameList;
    QStringList FPreferenceList;
    QStringList FPublisherList;
    QStringList FSituationList;
    QStringList FStudioList;
    QStringList FTempoList;
    QStringList FOriginalTitleList;
    QStringList FOriginalArtistList;
    QStringList FArtistURLList;
    QStringList FAudioFileURLList;
    QStringList FOriginalLyricistList;
    QStringList FLanguageList;
    QStringList FPartOfSeriesList;
    QStringList FSubtracksList;
    QStringList FAlbumSubtitleList;
    QStringList FAlbumIDList;
    QStringList FMediaList;
    QStringList FSoftwareSettingsList;
    QStringList FAlbumArtistSortOrderList;
    QStringList FCustomtagField1List;
    QStringList FCustomtagField2List;
    QStringList FCustomtagField3List;
    QStringList FCustomtagField4List;
    QStringList FCustomtagField5List;
    QStringList FInitialKeyList;
    QStringList FPUIDList;
    QStringList FContentGroupDescriptionList;
    QStringList FCommercialURLList;
    QStringList FRadioStationURLList;
    QStringList FPublisherURLList;
    QStringList FTIPLList;
    QStringList FTMCLList;
    QStringList FOwnerList;
    QStringList FProducedNoticeList;
    QStringList FCatalogNumberList;
    QStringList FMultipleArtistListList;
    QStringList FTracknumberList;
    QStringList FCDList;
    QStringList FRatingList;
    QStringList FObscureList;
    QStringList FReleaseTypeList;
    QStringList FReleaseDateList;
    QStringList FTaggingTimeList;
    QStringList FRecordingDateList;
    QStringList FOriginalRecordingDateList;
    QStringList FQualityList;
    QStringList FMBArtistIDList;
    QStringList FMBAlbumIDList;
    QStringList FAcoustID_IDList;
    QStringList FAcoustID_Fingerprint;
    QStringList FMBRecordingIDList;
    QStringList FAccurateRipIDList;

private:
    // For each key in turn, the value of the first field with that key, until one is not empty.
    QString FirstValue(const QStringList& AKeys) const;
    // The value of the first field with AKey (possibly empty).
    QString ValueOf(const QString& AKey) const;
    int NumberOf(const QStringList& AKeys, int AFallback) const;
    // The split of the first key whose value holds a current part, else that of the last key.
    TDRVAudioFileTrackRecord SplitFirst(const QStringList& AKeys) const;

    TVorbisCommentTagIterator* FVorbisIterator;
};
