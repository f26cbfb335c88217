#pragma once

#include "online/PluginXMLParserTypesUnit.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class XmlDocument;
class XmlNode;

// Reads one plug-in answer (artist, albums, relations, lyrics or a review) into items. Two
// layouts exist: format 1 keeps values in "content" attributes of name/content pairs below an
// "xmldata" root; format 2 (a "framework-version" child holding "2") keeps them as element
// texts below a root named after the kind of answer. A document that does not parse reads as
// nothing.
class TPluginXMLParser {
public:
    TPluginXMLParser();
    ~TPluginXMLParser();
    TPluginXMLParser(const TPluginXMLParser&) = delete;
    TPluginXMLParser& operator=(const TPluginXMLParser&) = delete;

    // Both load at once; ProcessDocument reads.
    static std::unique_ptr<TPluginXMLParser> CreateWithFilename(const QString& AFilename);
    static std::unique_ptr<TPluginXMLParser> CreateWithContent(const QString& AContent);

    void ProcessDocument();

    bool ForceUTF8() const { return FForceUTF8; }
    void SetForceUTF8(bool AValue) { FForceUTF8 = AValue; }
    bool ErrorResult() const { return FErrorResult; }
    void SetErrorResult(bool AValue) { FErrorResult = AValue; }
    bool IsEmptyDoc() const { return FIsEmptyDoc; }
    bool LyricsResult() const { return FLyricsResult; }
    const QString& Lyrics() const { return FLyrics; }
    bool AlbumReviewResult() const { return FAlbumReviewResult; }
    const QString& AlbumReview() const { return FAlbumReview; }
    const TArtistItem& Artist() const { return FArtist; }
    const QStringList& AKAs() const { return FAKAs; }
    int AlbumCount() const { return int(FAlbums.size()); }
    int RelationsCount() const { return int(FRelations.size()); }
    int StoredCDIndex() const { return FStoredCDIndex; }
    void SetStoredCDIndex(int AValue) { FStoredCDIndex = AValue; }

    // Null outside 0 .. count - 1.
    const TAlbumItem* GetAlbum(int AIndex) const;
    TAlbumItem& AddAlbum();
    const TRelationItem* GetRelation(int AIndex) const;
    bool HasGroupMembers() const;
    bool HasMemberOf() const;

    static bool ContainsArtistInformation(const QString& AXMLDoc);
    // The "relations" element of a format-1 artist as XML text; empty without one.
    static QString GetRelations(const QString& AXMLDoc);
    // Appends the relations of a "relations" element given as text.
    void LoadRelations(const QString& ARelations);

private:
    void LoadDocument(const QString& ASource, bool AIsFile);
    void readFormat1(const XmlNode& ARoot);
    void readFormat1Artist(const XmlNode& AArtist);
    void readFormat1Relations(const XmlNode& AList);
    void readFormat2(const XmlNode& ARoot);
    void readFormat2Artist();
    void readFormat2Relations();
    QString nodeText(const XmlNode& ANode, const QString& APath) const;

    std::unique_ptr<XmlDocument> FXMLDoc;
    TArtistItem FArtist;
    std::vector<TAlbumItem> FAlbums;
    std::vector<TRelationItem> FRelations;
    QStringList FAKAs;
    bool FForceUTF8 = false;
    bool FErrorResult = false;
    bool FIsEmptyDoc = false;
    bool FLyricsResult = false;
    bool FAlbumReviewResult = false;
    QString FLyrics;
    QString FAlbumReview;
    int FStoredCDIndex = -1;
};

// Reads a list of search hits.
class TSearchResultParser {
public:
    // Appends each hit of the document to AResultList, marked with AIndex.
    static void ParseResult(
        const QString& AXMLResult, std::vector<TSearchResultItem>& AResultList, int AIndex);
};

// Text that was UTF-8 read as single-byte characters, made right again ("BjÃ¶rk" to "Björk").
// Only when the repair loses nothing: the text must survive the trip to the single-byte code page
// unchanged and its bytes must be valid UTF-8; otherwise it stays as it is.
QString RepairUtf8(const QString& AText);
