/*
 * Resets, copies and compares the album values of TStaticAlbumData one field at a time. Each
 * Differ method is a plain inequality test of one field.
 */
#include "taglib/facade/V2DataTypes.h"

void TStaticAlbumData::Clear()
{
    // Temp is cleared here, although CopyFrom never copies it.
    Temp.clear();
    AlbumArtistSO.clear();
    AlbumSO.clear();
    Album.clear();
    AlbumSubtitle.clear();
    AlbumArtist.clear();
    Genre.clear();
    Publisher.clear();
    CatalogNumber.clear();
    // Clear sets -1 here, while the member defaults are 0. A cleared object therefore differs from
    // a newly built one in ReleaseTypeDiffer and RelYearDiffer.
    ReleaseType = -1;
    RelYear = -1;
}

void TStaticAlbumData::CopyFrom(const TStaticAlbumData& AData)
{
    Album = AData.Album;
    AlbumSubtitle = AData.AlbumSubtitle;
    AlbumArtist = AData.AlbumArtist;
    Genre = AData.Genre;
    Publisher = AData.Publisher;
    ReleaseType = AData.ReleaseType;
    CatalogNumber = AData.CatalogNumber;
    RelYear = AData.RelYear;
    // AlbumReview is copied here, although Clear leaves it as it is.
    AlbumReview = AData.AlbumReview;
    AlbumArtistSO = AData.AlbumArtistSO;
    AlbumSO = AData.AlbumSO;
}

bool TStaticAlbumData::AlbumDiffer(const TStaticAlbumData& AData) const
{
    return Album != AData.Album;
}
bool TStaticAlbumData::AlbumSubtitleDiffer(const TStaticAlbumData& AData) const
{
    return AlbumSubtitle != AData.AlbumSubtitle;
}
bool TStaticAlbumData::AlbumArtistDiffer(const TStaticAlbumData& AData) const
{
    return AlbumArtist != AData.AlbumArtist;
}
bool TStaticAlbumData::GenreDiffer(const TStaticAlbumData& AData) const
{
    return Genre != AData.Genre;
}
bool TStaticAlbumData::PublisherDiffer(const TStaticAlbumData& AData) const
{
    return Publisher != AData.Publisher;
}
bool TStaticAlbumData::ReleaseTypeDiffer(const TStaticAlbumData& AData) const
{
    // This is a plain int compare, so -1 after Clear against 0 counts as a change.
    return ReleaseType != AData.ReleaseType;
}
bool TStaticAlbumData::CatalogNumberDiffer(const TStaticAlbumData& AData) const
{
    return CatalogNumber != AData.CatalogNumber;
}
bool TStaticAlbumData::RelYearDiffer(const TStaticAlbumData& AData) const
{
    return RelYear != AData.RelYear;
}
bool TStaticAlbumData::AlbumReviewDiffer(const TStaticAlbumData& AData) const
{
    return AlbumReview != AData.AlbumReview;
}
bool TStaticAlbumData::AlbumArtistSODiffer(const TStaticAlbumData& AData) const
{
    return AlbumArtistSO != AData.AlbumArtistSO;
}
bool TStaticAlbumData::AlbumSODiffer(const TStaticAlbumData& AData) const
{
    return AlbumSO != AData.AlbumSO;
}
