#pragma once

#include <QByteArray>
#include <QString>

// Strips every comment from an Ogg Vorbis file, keeping its vendor text. It reads nine common
// fields on the way.
class TRemoveOggVorbisTagsHelper {
public:
    // Reads the file and rewrites it without comments; true when the file was rewritten.
    static bool DeleteOggVorbisTags(const QString& AFilename);

    // False when the file is not an Ogg Vorbis file (a leading ID3v2 tag is skipped).
    bool ReadFromFile(const QString& FileName);
    // Empties the fields and rewrites the comment packet with the vendor alone; false when nothing
    // was written (a second page whose checksum fails is left as it is).
    bool ClearTag(const QString& FileName);

    qint64 FileSize() const { return FFileSize; }
    const QString& Title() const { return FTitle; }
    const QString& Artist() const { return FArtist; }
    const QString& Album() const { return FAlbum; }
    quint16 Track() const { return FTrack; }
    const QString& Date() const { return FDate; }
    const QString& Genre() const { return FGenre; }
    const QString& Comment() const { return FComment; }
    const QString& Vendor() const { return FVendor; }

private:
    qint64 FFileSize = 0;
    QString FTitle;
    QString FArtist;
    QString FAlbum;
    quint16 FTrack = 0;
    QString FDate;
    QString FGenre;
    QString FComment;
    QString FVendor;
};
