#pragma once

#include "taglib/model/AbstractTagIterator.h"
#include "taglib/model/DRVAudioFileAbstractPropertyGetter.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class TDRVAbstractTagField;
class TPictureDataAtom;

// One rating pair of the "v2ra" item: who rated and how.
class TM4ARating {
public:
    QString EMail;
    int Rating = 0;
};

// The iterator over the MP4 items. Beside the item list it keeps the tag's pictures (owned by
// their "covr" items) and the ratings parsed from "v2ra" (owned here).
class TM4ATagIterator : public TAbstractTagIterator {
public:
    explicit TM4ATagIterator(TagFieldList* AList);
    ~TM4ATagIterator() override;

    // Empties the picture list and frees every rating.
    void ClearAll();

    void AddAPICFrame(TPictureDataAtom* AFrame);
    int APICCount() const { return int(FPictures.size()); }
    // nullptr outside the list.
    TPictureDataAtom* GetAPIC(int Index) const;
    // Forgets the pictures of an item that is about to be freed.
    void RemovePicturesOf(const TDRVAbstractTagField* AItem);

    // The list takes ownership.
    void AddRating(std::unique_ptr<TM4ARating> ARating);
    int RatingCount() const { return int(FRatings.size()); }
    TM4ARating* GetRating(int Index) const;
    // The first rating whose e-mail matches ignoring case; nullptr when none.
    TM4ARating* FindRating(const QString& AName) const;

    // Empties both lists and lists again every item of the source list that is itself a
    // picture data atom.
    void UpdateFieldLinks();

private:
    QList<TPictureDataAtom*> FPictures;
    std::vector<std::unique_ptr<TM4ARating>> FRatings;
};

// Answers the 77 generic properties from the MP4 items.
class TDRVAudioFileM4APropertyGetter : public TDRVAudioFileAbstractPropertyGetter {
public:
    explicit TDRVAudioFileM4APropertyGetter(TM4ATagIterator* AIterator);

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
    QString Text(const QString& AName) const;
    // The first text, or the second when the first is empty.
    QString Text(const QString& AName, const QString& AFallback) const;
    int Integer(const QString& AName) const;
    bool Flag(const QString& AName) const;
    int PairPart(const QString& AName, bool ATotal) const;
    // The content of the first "----" item whose description matches exactly.
    QString FreeForm(const QString& ADescription);

    TM4ATagIterator* FM4AIterator;
};
