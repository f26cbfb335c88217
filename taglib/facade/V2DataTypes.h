#pragma once

#include <QList>
#include <QString>

// One failed tag save, as the run reports it.
class TSaveErrorItem {
public:
    QString ExceptionMessage;
    QString ExceptionClass;
    QString ExceptionFile;
    QString CallStack;
    bool IsWMAError = false;
    bool IsFLACError = false;
    bool IsUnableToDelete = false;
};

// Error lists own their items.
using TSaveErrorList = QList<TSaveErrorItem>;

// Which value a deferred tag job changes.
enum TTagChangeType {
    tctUndefined,
    tctGenre,
    tctArtist,
    tctAlbum,
    tctYear,
    tctRating,
    tctReleaseType,
    tctFrontPicture,
    tctMood,
    tctQuality,
    tctTitle,
    tctComment,
    tctRelYear,
    tctRecYear,
    tctTrack,
    tctChangeTrack,
    tctCD,
    tctPublisher,
    tctArtistSortorder,
    tctTitleSortOrder,
    tctAlbumSortorder,
    tctObscure,
    tctPlayCounter,
    tctArtistPicture
};

// Album-level values shared by the tracks of one album, with the comparisons that tell which of
// them an edit changed.
class TStaticAlbumData {
public:
    QString Album;
    QString AlbumSubtitle;
    QString AlbumArtist;
    QString Genre;
    QString Publisher;
    int ReleaseType = 0;
    QString CatalogNumber;
    int RelYear = 0;
    QString AlbumReview;
    QString AlbumArtistSO;
    QString AlbumSO;
    QString AlbumPicture;
    bool IsOneAlbumArtist = false;
    bool IsOneReleaseYear = false;
    QString Temp;

    // Leaves AlbumReview, AlbumPicture and the two flags as they are.
    void Clear();
    // Every value but AlbumPicture, Temp and the two flags.
    void CopyFrom(const TStaticAlbumData& AData);

    // True when the field differs from that of AData; texts compare case-sensitively.
    bool AlbumDiffer(const TStaticAlbumData& AData) const;
    bool AlbumSubtitleDiffer(const TStaticAlbumData& AData) const;
    bool AlbumArtistDiffer(const TStaticAlbumData& AData) const;
    bool GenreDiffer(const TStaticAlbumData& AData) const;
    bool PublisherDiffer(const TStaticAlbumData& AData) const;
    bool ReleaseTypeDiffer(const TStaticAlbumData& AData) const;
    bool CatalogNumberDiffer(const TStaticAlbumData& AData) const;
    bool RelYearDiffer(const TStaticAlbumData& AData) const;
    bool AlbumReviewDiffer(const TStaticAlbumData& AData) const;
    bool AlbumArtistSODiffer(const TStaticAlbumData& AData) const;
    bool AlbumSODiffer(const TStaticAlbumData& AData) const;
};
