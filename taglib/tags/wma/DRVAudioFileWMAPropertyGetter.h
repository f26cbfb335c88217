#pragma once

#include "taglib/model/DRVAudioFileAbstractPropertyGetter.h"

#include <QString>
#include <QStringList>

// Answers the generic tag properties from the attributes of a WMA file: the Windows Media names
// ("WM/...") and the system's own ("V2/...").
class TDRVAudioFileWMAPropertyGetter : public TDRVAudioFileAbstractPropertyGetter {
public:
    using TDRVAudioFileAbstractPropertyGetter::TDRVAudioFileAbstractPropertyGetter;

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

private:
    // The first field of the name (ignoring case) when it is a text field, else "".
    QString Text(const QString& AName) const;
    // The first field of the name when it is a value field, else -1.
    int Number(const QString& AName) const;
    TDRVAudioFileTrackRecord NumberPair(const QString& AName) const;
    // Every text field of the name, in order.
    QStringList Texts(const QString& AName) const;
    QString TextElse(const QString& AFirst, const QString& ASecond) const;
    // The text as a decimal number, 0 when absent or not a number.
    int TextNumber(const QString& AName) const;
};
