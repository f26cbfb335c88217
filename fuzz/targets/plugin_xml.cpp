// A plug-in's answer document, read the ways the grid and the plug-in host read one. The first
// byte picks how: bit 0 loads the rest as a file (its own declaration names the encoding) instead
// of as UTF-8 text, bit 1 repairs double-encoded UTF-8. Every item the parser hands out is read,
// and the same text also goes through the search-hit list and the relation helpers.
#include "fuzz/FuzzSupport.h"
#include "online/PluginXMLParserUnit.h"

#include <QFile>

#include <algorithm>

namespace {

volatile qsizetype sink = 0;

void use(const QString& text)
{
    sink = sink + text.size();
}

void use(const QStringList& texts)
{
    for (const QString& text : texts)
        use(text);
}

void readTrack(const TTrackItem& track)
{
    sink = sink + track.TrackNumber + track.CurrentCD + track.RecordingYear + track.Duration + track.Length;
    use(track.Title);
    use(track.Artist);
    use(track.Album);
    use(track.Composer);
    use(track.Lyrics);
    use(track.Comment);
    use(track.MusiciansString());
    use(track.InvolvedPersonsString());
}

void readAlbum(const TAlbumItem& album)
{
    sink = sink + album.ReleaseYear + album.ReleaseType + album.TotalCDs + album.CurrentCD
        + album.TrackCount();
    use(album.Title);
    use(album.AlbumPictureFile);
    use(album.AlbumReview);
    use(album.Styles);
    use(album.Moods);
    use(album.IPLString());
    for (const TTrackItem& track : album.TrackList)
        readTrack(track);
    // Lookups by the disc and number the document itself gives; a few, as each walks the list.
    for (size_t i = 0; i < std::min<size_t>(album.TrackList.size(), 4); ++i) {
        const TTrackItem& track = album.TrackList[i];
        if (const TTrackItem* found = album.GetTrack(track.CurrentCD, track.TrackNumber))
            use(found->Title);
        sink = sink + album.TotalTracks(track.CurrentCD);
    }
}

void readParser(TPluginXMLParser& parser)
{
    parser.ProcessDocument();
    const TArtistItem& artist = parser.Artist();
    use(artist.Name);
    use(artist.Biography);
    use(artist.ArtistPictureFile);
    use(artist.URLs);
    use(artist.AKAs);
    sink = sink + artist.FormedYear + artist.DisbandedYear;
    use(parser.AKAs());
    use(parser.Lyrics());
    use(parser.AlbumReview());
    sink = sink + int(parser.ErrorResult()) + int(parser.IsEmptyDoc()) + int(parser.HasGroupMembers())
        + int(parser.HasMemberOf());
    for (int i = 0; i <= parser.AlbumCount(); ++i) {
        if (const TAlbumItem* album = parser.GetAlbum(i))
            readAlbum(*album);
    }
    for (int i = 0; i <= parser.RelationsCount(); ++i) {
        if (const TRelationItem* relation = parser.GetRelation(i))
            use(relation->Name);
    }
}

} // namespace

int fuzz::testOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool asFile = (data[0] & 1) != 0;
    const bool forceUTF8 = (data[0] & 2) != 0;
    const QByteArray bytes = fuzz::bytesOf(data + 1, size - 1);
    const QString text = QString::fromUtf8(bytes);

    std::unique_ptr<TPluginXMLParser> parser;
    if (asFile) {
        const QString path = fuzz::scratchPath(QStringLiteral("answer.xml"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 0;
        file.close();
        parser = TPluginXMLParser::CreateWithFilename(path);
    } else {
        parser = TPluginXMLParser::CreateWithContent(text);
    }
    parser->SetForceUTF8(forceUTF8);
    fuzz::tolerate([&] { readParser(*parser); });

    fuzz::tolerate([&] {
        sink = sink + int(TPluginXMLParser::ContainsArtistInformation(text));
        const QString relations = TPluginXMLParser::GetRelations(text);
        TPluginXMLParser other;
        other.LoadRelations(relations);
        other.LoadRelations(text);
        sink = sink + other.RelationsCount();
        std::vector<TSearchResultItem> hits;
        TSearchResultParser::ParseResult(text, hits, 3);
        for (const TSearchResultItem& hit : hits) {
            use(hit.Title);
            use(hit.Data);
        }
        use(RepairUtf8(text));
    });
    fuzz::emptyScratchFolder();
    return 0;
}
