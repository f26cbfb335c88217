#pragma once

#include <QString>

// Album-level values that apply to every track of a job; -1 in ReleaseType and RelYear means none.
struct TStaticAlbumData {
    QString Album;
    QString AlbumSubtitle;
    QString AlbumArtist;
    QString Genre;
    QString Publisher;
    int ReleaseType = -1;
    QString CatalogNumber;
    int RelYear = -1;
    QString AlbumReview;
    QString AlbumArtistSO;
    QString AlbumSO;
    QString AlbumPicture;
    bool IsOneAlbumArtist = false;
    bool IsOneReleaseYear = false;
    QString Temp;
};
