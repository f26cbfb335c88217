#pragma once

#include <QString>
#include <QStringList>

// Reads the text of one FreeDB (xmcd) disc record: disc id, album artist and title, year, genre
// and the track titles.
class TFreeDBParser {
public:
    // Fills the fields from the record; a second record overwrites the fields it has and appends
    // its titles after the ones already read. A text of fewer than two lines changes nothing.
    void Parse(const QString& ARawData);

    const QString& Album() const { return FAlbum; }
    void SetAlbum(const QString& AValue) { FAlbum = AValue; }
    const QString& DiscID() const { return FDiscID; }
    void SetDiscID(const QString& AValue) { FDiscID = AValue; }
    const QString& AlbumArtist() const { return FAlbumArtist; }
    void SetAlbumArtist(const QString& AValue) { FAlbumArtist = AValue; }
    // -1 when the record's year is not a number.
    int Year() const { return FYear; }
    void SetYear(int AValue) { FYear = AValue; }
    const QString& Genre() const { return FGenre; }
    void SetGenre(const QString& AValue) { FGenre = AValue; }
    // One entry per track place of each record read; a track without a title keeps its place empty.
    const QStringList& Titles() const { return FTitles; }

private:
    QString FAlbum;
    QString FDiscID;
    QString FAlbumArtist;
    int FYear = 0;
    QString FGenre;
    QStringList FTitles;
};
