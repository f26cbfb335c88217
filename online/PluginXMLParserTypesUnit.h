#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The items a plug-in's answer is read into. Plain values: the parser fills them, the caller
// reads them; every field starts empty, 0 or false.

struct TInvolvedPeopleItem {
    QString Name;
    QString Role;
};

// Role, CR LF, Name, CR LF for each person, in order.
QString PeopleString(const std::vector<TInvolvedPeopleItem>& APeople);

struct TTrackItem {
    int TrackNumber = 0;
    int CurrentCD = 0;
    int RecordingYear = 0;
    int Duration = 0;
    int Length = 0;
    int TotalCDs = 0;
    QString Title;
    QString TitleSort;
    QString Artist;
    QString ArtistSort;
    QString AlbumArtist;
    QString Album;
    QString Composer;
    QString Language;
    QString Genre;
    QString BPM;
    QString Remix;
    QString Subtitle;
    QString Media;
    QString Lyrics;
    QString Comment;
    QString MBArtistID;
    QString MBRecordingID;
    QString Custom1;
    QString Custom2;
    QString Custom3;
    QString Custom4;
    QString Custom5;
    QString Lyricist;
    QString Produced;
    QString ISRC;
    QString Copyright;
    QString Studio;
    QString AlbumSubtitle;
    QString PartOfSeries;
    QString CatalogNumber;
    QString FormattedMCL;
    QString FormattedIPL;
    std::vector<TInvolvedPeopleItem> Musicians;
    std::vector<TInvolvedPeopleItem> InvolvedPersons;

    int MusiciansCount() const { return int(Musicians.size()); }
    int InvolvedPersonsCount() const { return int(InvolvedPersons.size()); }
    QString MusiciansString() const { return PeopleString(Musicians); }
    QString InvolvedPersonsString() const { return PeopleString(InvolvedPersons); }
};

struct TAlbumItem {
    QString Title;
    QString TitleSort;
    QString Artist;
    QString ArtistSort;
    QString AlbumArtist;
    QString AlbumPictureFile;
    int ReleaseYear = 0;
    QString ReleaseDate;
    int ReleaseType = 0;
    QString Publisher;
    QString CatalogNumber;
    QString AlbumReview;
    QString Composer;
    int TotalCDs = 0;
    int CurrentCD = 0;
    QString CDDrive;
    QString MusicBrainzAlbumID;
    QString MusicBrainzArtistID;
    QString FormattedIPL;
    QStringList Moods;
    QStringList Styles;
    std::vector<TTrackItem> TrackList;
    std::vector<TInvolvedPeopleItem> InvolvedPeople;

    int TrackCount() const { return int(TrackList.size()); }
    int InvolvedPeopleCount() const { return int(InvolvedPeople.size()); }
    QString IPLString() const { return PeopleString(InvolvedPeople); }
    // The track numbered ATrack on disc ACD (a track without a disc, -1, fits any disc); failing
    // that, the one at position ATrack within its run of tracks of one disc; null when none.
    const TTrackItem* GetTrack(int ACD, int ATrack) const;
    // Tracks whose disc is ACD.
    int TotalTracks(int ACD) const;
};

struct TArtistItem {
    QString Name;
    bool IsGroup = false;
    bool Exists = false;
    QString NameSort;
    QString BornName;
    QString ArtistPictureFile;
    int FormedYear = 0;
    QString FormedDate;
    int DisbandedYear = 0;
    QString DisbandedDate;
    QString Biography;
    QString HomeCountry;
    QString MusicBrainzArtistID;
    QStringList URLs;
    QStringList AKAs;
};

// Codes of a relation between artists.
enum : quint8 {
    kRelationMember = 6,
    kRelationMemberOf = 7,
    kRelationOtherName = 99,
};

struct TRelationItem {
    QString Name;
    quint8 FRelationType = 0;

    bool IsEmpty() const { return Name.isEmpty() || FRelationType == 0; }
};

struct TSearchResultItem {
    QString Title;
    QString Details;
    QString ID;
    QString Data;
    int PluginIndex = 0;

    // Everything but Details.
    void Clone(TSearchResultItem& AItem) const;
};
