#pragma once

#include "taglib/model/DRVAbstractTagClass.h"
#include "taglib/model/DRVAbstractTagField.h"

#include <QList>
#include <QString>

// One image link of the IMG field: a file name with an optional description and time stamp.
struct TInternalLyrics3ImageItem {
    QString Filename;
    QString Description;
    QString TimeStamp;
};

// A field with a three-letter key ("LYR", "ETT"...) and its text. The tag reads and writes the
// bytes; the field only holds the value.
class TDRVLyrics3v2TextField : public TDRVAbstractTextField {
public:
    using TDRVAbstractTextField::TDRVAbstractTextField;
    void LoadFromStream(Stream&, bool) override { }
    void SaveToStream(Stream&) override { }
    // The lyrics keep their line breaks and carry the language and description attributes of a
    // lyrics frame (both empty); other fields give the plain line.
    QString ToXML() const override;
};

// The IMG field: a list of links to picture files. Its Content is write-only: writing it parses
// the lines of the field; reading it answers the empty text (EncodedLinks gives the field's text).
class TDRVLyrics3v2ImageField : public TDRVAbstractTagField {
public:
    explicit TDRVLyrics3v2ImageField(const QString& AKey = QStringLiteral("IMG"), bool AExists = false);

    int Count() const { return int(FLinkedImageList.size()); }
    const QList<TInternalLyrics3ImageItem>& Links() const { return FLinkedImageList; }
    QString Content() const { return {}; }
    // One link per line; within a line "||" separates file name, description and time stamp.
    void SetContent(const QString& AValue);
    // The field's text as written: one line per link that has a file name, CR LF between lines.
    QString EncodedLinks() const;

    bool GetExists() const override { return Count() > 0; }
    void LoadFromStream(Stream&, bool) override { }
    void SaveToStream(Stream&) override { }
    // "Key: %s, #Images: %d, Class: %s, Exists: %s".
    QString ToString() const override;
    // Links are not exported.
    QString ToXML() const override { return {}; }

private:
    QList<TInternalLyrics3ImageItem> FLinkedImageList;
};

// The Lyrics3 v2.00 tag: "LYRICSBEGIN", fields of a three-letter id, a five-digit size and UTF-8
// content, then a six-digit size and "LYRICS200". It sits before the ID3v1 block of MPEG files and
// forms the Lyrics3 cache files.
class TDRVLyrics3v2Tag : public TDRVAbstractTagClass {
public:
    TDRVLyrics3v2Tag();

    QString GetVersion() const override { return QStringLiteral("2.0"); }
    // From "LYRICSBEGIN" to the end of "LYRICS200"; 0 when the trailer gave no size.
    int GetSize() const override { return int(FTagSize); }
    bool GetIsEmpty() const override { return false; }

    // Looks for the trailer just before AOffset from ASeekOrigin (the caller passes the end of
    // the file, or the start of an ID3v1 block after the tag). The trailer's size must lead back
    // to "LYRICSBEGIN" inside the stream, or there is no tag; a field whose size runs past the
    // trailer ends the walk.
    void LoadFromStream(Stream* AStream, const QString& AFilename, qint64 AOffset, TSeekOrigin ASeekOrigin) override;
    void SaveToStream(Stream& AStream) override;

    // The text of the first field with that key; empty for the IMG image field or no field.
    QString GetContentByKey(const QString& AKey) const override;
    int GetContentByKeyAsInteger(const QString&) const override { return -1; }
    // Sets an existing text field's text or appends a new text field; an IMG image field is left
    // as it is.
    void SetContentByKey(const QString& AKey, const QString& AValue);
    void Clear();

private:
    QByteArray Render() const;

    quint32 FTagSize = 0;
};
