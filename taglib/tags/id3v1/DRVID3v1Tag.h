#pragma once

#include "taglib/model/DRVAbstractTagClass.h"
#include "taglib/model/DRVAbstractTagField.h"

#include <QString>

// A text of the ID3v1 block. The tag reads and writes the block; the field only holds the value.
class TDRVID3v1TextField : public TDRVAbstractTextField {
public:
    using TDRVAbstractTextField::TDRVAbstractTextField;
    void LoadFromStream(Stream&, bool) override { }
    void SaveToStream(Stream&) override { }
};

// The year or the track; -1 (or 0) means absent.
class TDRVID3v1ValueField : public TDRVAbstractValueField {
public:
    using TDRVAbstractValueField::TDRVAbstractValueField;
    void LoadFromStream(Stream&, bool) override { }
    void SaveToStream(Stream&) override { }
};

// The genre byte and its name in the genre list, kept in step: setting either sets the other.
class TDRVID3v1GenreField : public TDRVID3v1TextField {
public:
    // No genre.
    static constexpr int NoGenre = 255;

    using TDRVID3v1TextField::TDRVID3v1TextField;

    int GenreIndex() const { return FGenreIndex; }
    // The text becomes the list's name for the index (empty beyond the list).
    void SetGenreIndex(int AValue);
    // The index becomes the list's index of the name, NoGenre when the name is not in the list.
    void SetValue(const QString& AValue) override;
    bool GetExists() const override { return FGenreIndex != NoGenre; }

private:
    int FGenreIndex = NoGenre;
};

// The 128-byte ID3v1 block at the end of a file, version 1.0 (30-byte comment) or 1.1 (28-byte
// comment, a zero byte and the track number).
class TDRVID3v1Tag : public TDRVAbstractTagClass {
public:
    static constexpr int BlockSize = 128;

    TDRVID3v1Tag();
    ~TDRVID3v1Tag() override;

    QString GetVersion() const override;
    int GetSize() const override { return Exists() ? BlockSize : 0; }
    bool GetIsEmpty() const override { return false; }
    // True when none of the seven fields holds a value.
    bool TagIsEmpty() const;

    // Always reads the last 128 bytes of the stream; the offset and origin are not used.
    void LoadFromStream(Stream* AStream, const QString& AFilename, qint64 AOffset, TSeekOrigin ASeekOrigin) override;
    // Writes one 128-byte block at the stream's position.
    void SaveToStream(Stream& AStream) override;

    // Looks only at fields in the list (that is, of a loaded block): a year or track as decimal
    // text, the genre as its name; empty when the key is not there.
    QString GetContentByKey(const QString& AKey) const override;
    int GetContentByKeyAsInteger(const QString& AKey) const override;
    // Sets a text or the genre. Before a block has been loaded the list is empty; then the exact
    // keys "Title", "Artist", "Album", "Comment" and "Genre" reach the fields directly.
    void SetContentByKey(const QString& AKey, const QString& AValue);
    // The same for "Year" and "Track".
    void SetContentByKeyAsInteger(const QString& AKey, int AValue);
    // Empties every field in the list (texts, the genre) or sets it to -1 (year, track).
    void Clear();

private:
    TDRVID3v1TextField FTitleField { QStringLiteral("Title"), false };
    TDRVID3v1TextField FArtistField { QStringLiteral("Artist"), false };
    TDRVID3v1TextField FAlbumField { QStringLiteral("Album"), false };
    TDRVID3v1ValueField FYearField { QStringLiteral("Year"), false };
    TDRVID3v1TextField FCommentField { QStringLiteral("Comment"), false };
    TDRVID3v1ValueField FTrackField { QStringLiteral("Track"), false };
    TDRVID3v1GenreField FGenreField { QStringLiteral("Genre"), false };
    int FMajVersion = 1;
    int FMinVersion = 0;
};
