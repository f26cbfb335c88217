#pragma once

#include <QString>
#include <QStringList>

// The numbered genre names of the ID3v1 genre byte, extensions 80 to 147 included.
class TGenreObject {
public:
    TGenreObject();

    quint8 GetMax() const;
    // Empty beyond the last index.
    QString GetGenre(quint8 b) const;
    // Names for 1-based numbers as MP4 files store them: 0 counts as 1, anything past the end as the last.
    QString GetGenreiTunes(quint8 b) const;
    // 255 for an empty or unknown name; compared ignoring case.
    quint8 GetIndex(const QString& s) const;
    void GetStrings(QStringList& slst) const;

    QStringList GenreList;
    int mGenres = 0;
};

// The media types of the TMED frame: short references ("CD/A") beside their long descriptions.
class TMediaObject {
public:
    TMediaObject();

    QString GetMedia(quint8 b) const;
    quint8 GetIndex(const QString& s) const;
    // "(CD/A)" gives the long description of "CD/A"; text without the opening parenthesis or an unknown
    // reference gives an empty text.
    QString GetFullMedia(const QString& s) const;
    // Empty for a description that is not in the list.
    QString GetShortMedia(const QString& s) const;
    void GetStringsShort(QStringList& slst) const;
    void GetStringsLong(QStringList& slst) const;

    QStringList MListLong;
    QStringList MediaList;
    int mMedia = 0;
};
