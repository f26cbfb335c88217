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

    VLK_OVERRIDE_TAG_PROPERTY_GETTERS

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
