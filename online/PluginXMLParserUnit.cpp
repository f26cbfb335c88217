/*
 * Reads a plug-in's XML answer into albums, an artist, relations, other names, lyrics or an album
 * review. A CreateWith factory loads a file or a text, and ProcessDocument, which the factories do
 * not call themselves, then picks a reader. A root named "error" only sets FErrorResult. A
 * framework-version of "2" under the root selects format 2, which reads element text through path
 * queries. Anything else is read as format 1, which uses elements carrying name and content
 * attributes under //xmldata/artist. Results build up in the parser's fields. TSearchResultParser
 * and the static helpers work on documents of their own.
 */
#include "online/PluginXMLParserUnit.h"

#include "foundation/AnsiCodePage.h"
#include "foundation/DRVXMLHelper.h"
#include "foundation/ImageFiles.h"
#include "foundation/MSXMLHelper.h"

#include <QStringDecoder>

#include <functional>

namespace {

bool isComment(const XmlNode& node)
{
    return node.nodeType() == XmlNode::Comment;
}

// The first child element of that name; null without one.
XmlNode childElement(const XmlNode& node, const QString& name)
{
    for (const XmlNode& child : node.childNodes()) {
        if (child.nodeType() == XmlNode::Element && child.nodeName() == name)
            return child;
    }
    return {};
}

// The text is trimmed before conversion, so " 12 " gives 12 while "12a" or an empty string gives
// the fallback.
int toIntOr(const QString& text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

QString crlf(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

// Long texts kept in an element's own text: trimmed, tabs out, CR LF line ends.
QString longText(const QString& text)
{
    return crlf(text.trimmed().remove(QLatin1Char('\t')));
}

// Format-1 lists (moods, styles, web addresses, other names): one entry per child that has a
// value. A child without "content" adds nothing rather than repeating its neighbour.
void readList(const XmlNode& list, QStringList& into)
{
    // Children with a value are appended in document order. Two children with content "Rock" and
    // "Pop" plus one without content add "Rock" and "Pop".
    for (const XmlNode& child : list.childNodes()) {
        const QString value = child.attribute(QStringLiteral("content"));
        if (child.hasAttribute(QStringLiteral("content")) && !value.isEmpty())
            into.append(value);
    }
}

TRelationItem readFormat1Relation(const XmlNode& node)
{
    TRelationItem item;
    // A relation without a name stays empty with type 0, and readFormat1Relations then drops it
    // through IsEmpty.
    if (node.hasAttribute(QStringLiteral("name"))) {
        item.Name = node.attribute(QStringLiteral("name"));
        item.FRelationType = quint8(toIntOr(node.attribute(QStringLiteral("type")), 0));
    }
    return item;
}

TTrackItem readFormat1Track(const XmlNode& node, int position)
{
    TTrackItem track;
    // -1 means "no disc", which GetTrack treats as fitting any disc. A "disc" pair overwrites it.
    track.CurrentCD = -1;
    // Without a number attribute the 1-based position among the tracks is used. A non-numeric
    // number gives 0.
    track.TrackNumber = node.hasAttribute(QStringLiteral("number"))
        ? toIntOr(node.attribute(QStringLiteral("number")), 0)
        : position;
    // Each name is compared with every entry in this table, so when the same name appears twice
    // the later pair wins. Years and duration fall back to -1, length to 0.
    const std::vector<std::pair<const char*, std::function<void(const QString&)>>> keys = {
        { "disc", [&](const QString& v) { track.CurrentCD = toIntOr(v, -1); } },
        { "recordingyear", [&](const QString& v) { track.RecordingYear = toIntOr(v, -1); } },
        { "duration", [&](const QString& v) { track.Duration = toIntOr(v, -1); } },
        { "length", [&](const QString& v) { track.Length = toIntOr(v, 0); } },
        { "title", [&](const QString& v) { track.Title = v; } },
        { "sort-name", [&](const QString& v) { track.TitleSort = v; } },
        { "artist", [&](const QString& v) { track.Artist = v; } },
        { "album", [&](const QString& v) { track.Album = v; } },
        { "composer", [&](const QString& v) { track.Composer = TDRVXMLHelper::UnPrepareXMLString(v); } },
        { "language", [&](const QString& v) { track.Language = v; } },
        { "genre", [&](const QString& v) { track.Genre = v; } },
        { "bpm", [&](const QString& v) { track.BPM = v; } },
        { "remix", [&](const QString& v) { track.Remix = v; } },
        { "subtitle", [&](const QString& v) { track.Subtitle = v; } },
        { "media", [&](const QString& v) { track.Media = v; } },
    };
    for (const XmlNode& pair : node.childNodes()) {
        if (!pair.hasAttribute(QStringLiteral("name")))
            continue;
        const QString key = pair.attribute(QStringLiteral("name"));
        // Lyrics and comment come from the element's own text, not from a content attribute.
        if (key == u"lyrics") {
            track.Lyrics = longText(pair.text());
        } else if (key == u"comment") {
            track.Comment = longText(pair.text());
        } else {
            for (const auto& [name, set] : keys) {
                if (key == QLatin1String(name))
                    set(pair.attribute(QStringLiteral("content")));
            }
        }
    }
    return track;
}

void readFormat1AlbumInfo(const XmlNode& info, TAlbumItem& album)
{
    const std::vector<std::pair<const char*, std::function<void(const QString&)>>> keys = {
        { "artist", [&](const QString& v) { album.Artist = v; } },
        { "cd-drive", [&](const QString& v) { album.CDDrive = v; } },
        { "sort-name", [&](const QString& v) { album.TitleSort = v; } },
        { "current-cd", [&](const QString& v) { album.CurrentCD = toIntOr(v, -1); } },
        { "total-cds", [&](const QString& v) { album.TotalCDs = toIntOr(v, -1); } },
        { "album-picture-file",
            [&](const QString& v) { album.AlbumPictureFile = imagefiles::IsImageFile(v) ? v : QString(); } },
        { "release-year", [&](const QString& v) { album.ReleaseYear = toIntOr(v, -1); } },
        { "release-date", [&](const QString& v) { album.ReleaseDate = v; } },
        { "release-type", [&](const QString& v) { album.ReleaseType = toIntOr(v, 0); } },
        { "label", [&](const QString& v) { album.Publisher = v; } },
        { "catalog-number", [&](const QString& v) { album.CatalogNumber = v; } },
        { "composer", [&](const QString& v) { album.Composer = v; } },
    };
    for (const XmlNode& pair : info.childNodes()) {
        if (isComment(pair) || !pair.hasAttribute(QStringLiteral("name")))
            continue;
        const QString key = pair.attribute(QStringLiteral("name"));
        if (key == u"album-review") {
            album.AlbumReview = longText(pair.text());
        } else if (key == u"styles") {
            readList(pair, album.Styles);
        } else if (key == u"moods") {
            readList(pair, album.Moods);
        } else {
            for (const auto& [name, set] : keys) {
                if (key == QLatin1String(name))
                    set(pair.attribute(QStringLiteral("content")));
            }
        }
    }
}

TAlbumItem readFormat1Album(const XmlNode& node)
{
    TAlbumItem album;
    // A comment node still yields an empty album, and readFormat1 appends it.
    if (isComment(node))
        return album;
    if (node.hasAttribute(QStringLiteral("name")))
        album.Title = node.attribute(QStringLiteral("name"));
    for (const XmlNode& child : node.childNodes()) {
        if (child.nodeName() == u"albuminfo") {
            readFormat1AlbumInfo(child, album);
        } else if (child.nodeName() == u"tracks") {
            // The position counts every child node, so each child of tracks, element or not, adds
            // a track and moves the count on.
            int position = 0;
            for (const XmlNode& track : child.childNodes())
                album.TrackList.push_back(readFormat1Track(track, ++position));
        }
    }
    return album;
}

// Format-2 readers: the text of the first node a path matches, empty when none does.
QString pathText(const XmlNode& node, const QString& path)
{
    return node.selectSingleNode(path).text();
}

int pathInteger(const XmlNode& node, const QString& path, int fallback)
{
    return toIntOr(pathText(node, path), fallback);
}

bool pathBoolean(const XmlNode& node, const QString& path)
{
    // The comparison ignores case: "True" and "TRUE" count as true, and anything else, including a
    // missing node, counts as false.
    return pathText(node, path).toLower() == u"true";
}

std::vector<TInvolvedPeopleItem> readPeople(const XmlNode& list)
{
    std::vector<TInvolvedPeopleItem> people;
    // Each child becomes one person, with Name and Role found anywhere beneath it.
    for (const XmlNode& child : list.childNodes())
        people.push_back(
            { pathText(child, QStringLiteral(".//Name")), pathText(child, QStringLiteral(".//Role")) });
    return people;
}

TTrackItem readFormat2Track(const XmlNode& node)
{
    const auto text = [&node](const char* path) { return pathText(node, QLatin1String(path)); };
    // Format-2 numbers fall back to -1, not 0.
    const auto integer = [&node](const char* path) { return pathInteger(node, QLatin1String(path), -1); };
    TTrackItem track;
    track.TrackNumber = integer(".//current-track");
    track.CurrentCD = integer(".//current-cd");
    track.RecordingYear = integer(".//release-year");
    track.Duration = integer(".//duration");
    track.Title = text(".//title");
    track.TitleSort = text(".//sort-title");
    track.Artist = text(".//artist");
    track.ArtistSort = text(".//sort-artist");
    track.AlbumArtist = text(".//album-artist");
    track.Album = text(".//album");
    track.Composer = text(".//composer");
    track.Language = text(".//language");
    track.Genre = text(".//genre");
    track.BPM = text(".//bpm");
    track.Remix = text(".//remix");
    track.Subtitle = text(".//subtitle");
    track.Media = text(".//media");
    track.Lyrics = text(".//lyrics");
    track.Comment = text(".//comment");
    track.MBArtistID = text(".//mb-artist-id");
    track.MBRecordingID = text(".//mb-recording-id");
    track.Custom1 = text(".//custom1");
    track.Custom2 = text(".//custom2");
    track.Custom3 = text(".//custom3");
    track.Custom4 = text(".//custom4");
    track.Custom5 = text(".//custom5");
    track.Lyricist = text(".//lyricist");
    track.Produced = text(".//produced");
    track.ISRC = text(".//isrc");
    track.Copyright = text(".//copyright");
    track.Studio = text(".//studio");
    track.AlbumSubtitle = text(".//album-subtitle");
    track.PartOfSeries = text(".//part-of-series");
    track.Musicians = readPeople(node.selectSingleNode(QStringLiteral(".//musicians")));
    track.InvolvedPersons = readPeople(node.selectSingleNode(QStringLiteral(".//involvedpersons")));
    return track;
}

TAlbumItem readFormat2Album(const XmlNode& albumElement)
{
    TAlbumItem album;
    // The album's fields sit under the album element's first child. An IsEmpty of "true" anywhere
    // in the document leaves the album empty.
    const XmlNode node = albumElement.firstChild();
    if (node.isNull() || pathBoolean(node, QStringLiteral("//IsEmpty")))
        return album;
    const auto text = [&node](const char* path) { return pathText(node, QLatin1String(path)); };
    const auto integer = [&node](const char* path) { return pathInteger(node, QLatin1String(path), -1); };
    // Paths that start with "//" search the whole document, so each field takes the first match
    // anywhere in the answer, not only the first match beneath node.
    album.Title = text("//title");
    album.TitleSort = text("//sort-title");
    album.Artist = text("//artist");
    album.ArtistSort = text("//sort-artist");
    album.AlbumArtist = text("//album-artist");
    album.AlbumPictureFile = text("//picture");
    album.ReleaseYear = integer("//release-year");
    album.ReleaseDate = text("//release-date");
    album.ReleaseType = integer("//release-type");
    album.Publisher = text("//publisher");
    album.CatalogNumber = text("//catalog-number");
    album.AlbumReview = text("//album-review");
    album.Composer = text("//composer");
    album.TotalCDs = integer("//total-cds");
    album.CDDrive = text("//cd-drive");
    album.MusicBrainzAlbumID = text("//mb-release-id");
    album.MusicBrainzArtistID = text("//mb-artist-id");
    // Involved people are read only from a direct child of the album element, unlike the
    // document-wide paths above.
    album.InvolvedPeople = readPeople(childElement(albumElement, QStringLiteral("involvedpersons")));
    // The tracks are the children of the first "tracks" element in the document.
    for (const XmlNode& track : node.selectSingleNode(QStringLiteral("//tracks")).childNodes())
        album.TrackList.push_back(readFormat2Track(track));
    return album;
}

// A format-2 answer's single text: "no data found" (or "not found") means empty.
bool isNoData(const QString& text, bool acceptNotFound)
{
    // The comparison ignores case. "not found" counts as no data only for lyrics and album-review
    // answers.
    const QString lower = text.toLower();
    return lower == u"no data found" || (acceptNotFound && lower == u"not found");
}

QString answerText(const QString& text)
{
    // Line ends are converted first, and then the &amp; and &quot; entities are turned back into
    // their characters.
    return crlf(text)
        .replace(QLatin1String("&amp;"), QLatin1String("&"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""));
}

} // namespace

QString RepairUtf8(const QString& AText)
{
    // The text is first converted to code-page bytes. If converting those bytes back does not give
    // the same text, some characters lie outside the code page, and the text is returned
    // unchanged.
    const QByteArray bytes = unicodeToAnsi(AText);
    if (ansiToUnicode(bytes) != AText)
        return AText;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    // Bytes that are not valid UTF-8 also leave the text unchanged, so the repair only ever
    // replaces a text whose bytes decode cleanly.
    return decoder.hasError() ? AText : decoded;
}

TPluginXMLParser::TPluginXMLParser() = default;
TPluginXMLParser::~TPluginXMLParser() = default;

std::unique_ptr<TPluginXMLParser> TPluginXMLParser::CreateWithFilename(const QString& AFilename)
{
    auto parser = std::make_unique<TPluginXMLParser>();
    // Only loads the file. The caller still has to call ProcessDocument to fill the fields.
    parser->LoadDocument(AFilename, true);
    return parser;
}

std::unique_ptr<TPluginXMLParser> TPluginXMLParser::CreateWithContent(const QString& AContent)
{
    auto parser = std::make_unique<TPluginXMLParser>();
    parser->LoadDocument(AContent, false);
    return parser;
}

void TPluginXMLParser::LoadDocument(const QString& ASource, bool AIsFile)
{
    // Every load starts a new document and replaces the previous one. Without a document,
    // ProcessDocument does nothing.
    FXMLDoc = TMSXMLHelper::NewXMLDoc(false);
    if (!FXMLDoc)
        return;
    // A document that does not load simply has no root element.
    if (AIsFile)
        FXMLDoc->load(ASource);
    else
        FXMLDoc->loadXML(ASource);
}

QString TPluginXMLParser::nodeText(const XmlNode& ANode, const QString& APath) const
{
    const QString text = pathText(ANode, APath);
    return FForceUTF8 ? RepairUtf8(text) : text;
}

void TPluginXMLParser::ProcessDocument()
{
    if (!FXMLDoc)
        return;
    const XmlNode root = FXMLDoc->documentElement();
    if (root.isNull())
        return;
    // The root name is compared ignoring case, so "Error" also counts as an error answer.
    if (root.nodeName().compare(QLatin1String("error"), Qt::CaseInsensitive) == 0) {
        FErrorResult = true;
        return;
    }
    // framework-version is looked for as a child of an element named like the root, anywhere in
    // the document.
    const XmlNode version = FXMLDoc->selectSingleNode(
        QStringLiteral("//") + root.nodeName() + QStringLiteral("/framework-version"));
    if (!version.isNull() && version.text() == u"2")
        readFormat2(root);
    else
        readFormat1(root);
}

// The root is unused because format 1 is read with absolute paths from the document.
void TPluginXMLParser::readFormat1(const XmlNode& /*ARoot*/)
{
    const XmlNode artist = FXMLDoc->selectSingleNode(QStringLiteral("//xmldata/artist"));
    if (!artist.isNull())
        readFormat1Artist(artist);
    // The relations list and the akas list both go through the same reader and end up in
    // FRelations.
    readFormat1Relations(FXMLDoc->selectSingleNode(QStringLiteral("//xmldata/artist/relations")));
    readFormat1Relations(FXMLDoc->selectSingleNode(QStringLiteral("//xmldata/artist/akas")));
    // Every child of albums, comment nodes included, becomes one album.
    for (const XmlNode& album :
        FXMLDoc->selectSingleNode(QStringLiteral("//xmldata/artist/albums")).childNodes())
        FAlbums.push_back(readFormat1Album(album));
}

void TPluginXMLParser::readFormat1Relations(const XmlNode& AList)
{
    for (const XmlNode& node : AList.childNodes()) {
        if (isComment(node))
            continue;
        TRelationItem item = readFormat1Relation(node);
        if (!item.IsEmpty())
            FRelations.push_back(item);
    }
}

void TPluginXMLParser::readFormat1Artist(const XmlNode& AArtist)
{
    if (AArtist.hasAttribute(QStringLiteral("name")))
        FArtist.Name = AArtist.attribute(QStringLiteral("name"));
    // Only the exact text "1" marks a group. Any other value clears IsGroup.
    if (AArtist.hasAttribute(QStringLiteral("is-group")))
        FArtist.IsGroup = AArtist.attribute(QStringLiteral("is-group")) == u"1";
    // Only the first child is checked. Exists is set, and the details read, only when that child
    // is artistinfo.
    const XmlNode info = AArtist.firstChild();
    if (info.nodeName() != u"artistinfo")
        return;
    FArtist.Exists = true;
    TArtistItem& a = FArtist;
    const std::vector<std::pair<const char*, std::function<void(const QString&)>>> keys = {
        { "sort-name", [&](const QString& v) { a.NameSort = v; } },
        { "artist-picture-file",
            [&](const QString& v) { a.ArtistPictureFile = imagefiles::IsImageFile(v) ? v : QString(); } },
        { "formed-year", [&](const QString& v) { a.FormedYear = toIntOr(v, -1); } },
        { "formed-date", [&](const QString& v) { a.FormedDate = v; } },
        { "disbanded-year", [&](const QString& v) { a.DisbandedYear = toIntOr(v, -1); } },
        { "disbanded-date", [&](const QString& v) { a.DisbandedDate = v; } },
        { "born-name", [&](const QString& v) { a.BornName = v; } },
        { "home-country", [&](const QString& v) { a.HomeCountry = v; } },
    };
    for (const XmlNode& child : info.childNodes()) {
        const QString name = child.nodeName();
        if (name == u"urls") {
            readList(child, a.URLs);
        } else if (name == u"akas") {
            readList(child, a.AKAs);
        } else if (child.hasAttribute(QStringLiteral("name"))) {
            const QString key = child.attribute(QStringLiteral("name"));
            if (key == u"biography") {
                const QString text = child.text();
                // With FForceUTF8 the biography is repaired but not trimmed. Without it, the
                // biography is trimmed. Tabs are removed and line ends become CR LF in both cases.
                a.Biography
                    = crlf((FForceUTF8 ? RepairUtf8(text) : text.trimmed()).remove(QLatin1Char('\t')));
                continue;
            }
            // A pair without "content" has an empty value, not the previous pair's.
            const QString value = child.attribute(QStringLiteral("content"));
            for (const auto& [keyName, set] : keys) {
                if (key == QLatin1String(keyName))
                    set(value);
            }
        }
    }
}

void TPluginXMLParser::readFormat2(const XmlNode& ARoot)
{
    // Both flags are reset so that an answer of another kind never reports lyrics or a review.
    FLyricsResult = false;
    FAlbumReviewResult = false;
    const QList<XmlNode> children = ARoot.childNodes();
    const QString rootName = ARoot.nodeName();
    // With fewer than two children, neither the answer text nor the no-data check applies, and the
    // root goes straight to the album or artist readers.
    if (children.size() >= 2) {
        if (rootName == u"lyrics" || rootName == u"album-review") {
            // Without a third child there is no answer to read.
            if (children.size() < 3)
                return;
            // The third child holds the answer. "no data found" and "not found" both clear the
            // text and mark the document empty.
            const QString text = children[2].text();
            const bool empty = isNoData(text, true);
            FIsEmptyDoc = empty;
            if (rootName == u"lyrics") {
                FLyricsResult = true;
                FLyrics = empty ? QString() : answerText(text);
            } else {
                FAlbumReviewResult = true;
                FAlbumReview = empty ? QString() : answerText(text);
            }
            return;
        }
        // For other roots, the second child's text "no data found" marks the document empty and
        // stops reading.
        if (isNoData(children[1].text(), false)) {
            FIsEmptyDoc = true;
            return;
        }
    }
    if (rootName == u"album") {
        FAlbums.push_back(readFormat2Album(ARoot));
    } else if (rootName == u"artist") {
        readFormat2Artist();
        readFormat2Relations();
    }
}

void TPluginXMLParser::readFormat2Artist()
{
    const XmlNode doc = FXMLDoc->documentElement();
    if (pathBoolean(doc, QStringLiteral("//IsEmpty")))
        return;
    // Fields read through repaired pass through RepairUtf8 when FForceUTF8 is set. The others are
    // taken as they stand.
    const auto repaired = [this, &doc](const char* path) { return nodeText(doc, QLatin1String(path)); };
    const auto text = [&doc](const char* path) { return pathText(doc, QLatin1String(path)); };
    const auto integer = [&doc](const char* path) { return pathInteger(doc, QLatin1String(path), -1); };
    TArtistItem& a = FArtist;
    a.Name = repaired("//name");
    a.NameSort = repaired("//sort-name");
    a.BornName = repaired("//born-name");
    a.ArtistPictureFile = repaired("//picture");
    a.FormedYear = integer("//formed-year");
    a.FormedDate = text("//formed-date");
    a.DisbandedYear = integer("//disbanded-year");
    a.DisbandedDate = text("//disbanded-date");
    a.Biography = repaired("//biography");
    a.HomeCountry = repaired("//country");
    // A born name that contains "&" also marks the artist as a group, even when is-group is not
    // "true".
    a.IsGroup = pathBoolean(doc, QStringLiteral("//is-group")) || a.BornName.contains(QLatin1Char('&'));
    a.MusicBrainzArtistID = text("//mb-artist-id");
    for (const XmlNode& url : doc.selectSingleNode(QStringLiteral("//urls")).childNodes())
        a.URLs.append(url.text());
    // Relations with type "99" are also read here as other names of the artist.
    for (const XmlNode& relation :
        doc.selectNodes(QStringLiteral("//relations/relation[RelationType = \"99\"]"))) {
        const XmlNode name = relation.selectSingleNode(QStringLiteral(".//ArtistName"));
        if (!name.isNull())
            a.AKAs.append(name.text());
    }
}

void TPluginXMLParser::readFormat2Relations()
{
    const XmlNode first = FXMLDoc->selectSingleNode(QStringLiteral("//artist/relations/relation"));
    if (first.isNull())
        return;
    // The first match and every sibling after it: the walk starts at the first "relation" child.
    bool started = false;
    for (const XmlNode& node : first.parentNode().childNodes()) {
        started = started || (node.nodeType() == XmlNode::Element && node.nodeName() == u"relation");
        if (!started)
            continue;
        TRelationItem item;
        item.Name = nodeText(node, QStringLiteral(".//ArtistName"));
        // A missing or non-numeric type gives -1, which is stored as 255. Such a relation is not
        // empty, so it is kept rather than dropped.
        item.FRelationType = quint8(pathInteger(node, QStringLiteral(".//RelationType"), -1));
        if (item.IsEmpty())
            continue;
        // Type 99 goes to FAKAs instead of FRelations, so HasGroupMembers and HasMemberOf never
        // see it.
        if (item.FRelationType == kRelationOtherName)
            FAKAs.append(item.Name);
        else
            FRelations.push_back(item);
    }
}

const TAlbumItem* TPluginXMLParser::GetAlbum(int AIndex) const
{
    return AIndex >= 0 && AIndex < AlbumCount() ? &FAlbums[size_t(AIndex)] : nullptr;
}

TAlbumItem& TPluginXMLParser::AddAlbum()
{
    // The returned reference stays valid only until FAlbums grows again.
    return FAlbums.emplace_back();
}

const TRelationItem* TPluginXMLParser::GetRelation(int AIndex) const
{
    return AIndex >= 0 && AIndex < RelationsCount() ? &FRelations[size_t(AIndex)] : nullptr;
}

bool TPluginXMLParser::HasGroupMembers() const
{
    for (const TRelationItem& r : FRelations) {
        if (r.FRelationType == kRelationMember)
            return true;
    }
    return false;
}

bool TPluginXMLParser::HasMemberOf() const
{
    for (const TRelationItem& r : FRelations) {
        if (r.FRelationType == kRelationMemberOf)
            return true;
    }
    return false;
}

bool TPluginXMLParser::ContainsArtistInformation(const QString& AXMLDoc)
{
    XmlDocument doc;
    doc.loadXML(AXMLDoc);
    // True when artistinfo has at least one child node of any kind.
    return !doc.selectSingleNode(QStringLiteral("//xmldata/artist/artistinfo")).firstChild().isNull();
}

QString TPluginXMLParser::GetRelations(const QString& AXMLDoc)
{
    XmlDocument doc;
    doc.loadXML(AXMLDoc);
    // Returns the relations element as XML text, which LoadRelations can read back.
    return doc.selectSingleNode(QStringLiteral("//xmldata/artist/relations")).xml();
}

void TPluginXMLParser::LoadRelations(const QString& ARelations)
{
    XmlDocument doc;
    doc.loadXML(ARelations);
    // The loaded text's root plays the part of the relations list, so its children are read as
    // format-1 relations.
    readFormat1Relations(doc.documentElement());
}

void TSearchResultParser::ParseResult(
    const QString& AXMLResult, std::vector<TSearchResultItem>& AResultList, int AIndex)
{
    if (AXMLResult.isEmpty())
        return;
    XmlDocument doc;
    doc.loadXML(AXMLResult);
    // Hits are the children of the root's first child. A child without a title element is skipped,
    // and a missing id, details or data gives an empty field.
    const XmlNode list = doc.documentElement().firstChild();
    for (const XmlNode& node : list.childNodes()) {
        const XmlNode title = childElement(node, QStringLiteral("title"));
        if (title.isNull())
            continue;
        TSearchResultItem hit;
        hit.Title = title.text();
        hit.ID = childElement(node, QStringLiteral("id")).text();
        hit.Details = childElement(node, QStringLiteral("details")).text();
        // The data gets CR LF line ends, and every U+FEFF character is removed from it.
        hit.Data = crlf(childElement(node, QStringLiteral("data")).text()).remove(QChar(0xFEFF));
        // Each hit records the plug-in index it came from, so a later request can go back to the
        // same plug-in.
        hit.PluginIndex = AIndex;
        AResultList.push_back(hit);
    }
}
