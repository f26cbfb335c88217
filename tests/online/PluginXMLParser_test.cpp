/*
 * Checks that TPluginXMLParser reads the two answer layouts it accepts into artist, relation,
 * album and track items. Format one wraps name/content attribute pairs under xmldata; format two
 * starts from its root element with a framework-version child and plain text elements. Each test
 * builds a parser through the parse helper, which sets the UTF-8 repair flag and then calls
 * ProcessDocument, and checks the accessors afterwards. Further tests cover answer kinds such as
 * errors and empty answers, RepairUtf8 on its own, TAlbumItem track lookup, and
 * TSearchResultParser hit lists.
 */
#include "online/PluginXMLParserUnit.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Sets the repair flag before ProcessDocument, because the fields the flag should change are read
// during that call.
std::unique_ptr<TPluginXMLParser> parse(const QString& xml, bool forceUtf8 = false)
{
    auto parser = TPluginXMLParser::CreateWithContent(xml);
    parser->SetForceUTF8(forceUtf8);
    parser->ProcessDocument();
    return parser;
}

// A format-one document with edge cases that the first test checks one by one: a formed year that
// is not a number, items and urls without content, a .tif artist picture, tabs and line breaks in
// text, comments among relations and albums, a relation without a name, a non-numeric relation
// type, a relation placed under akas, moods with an empty entry, entities escaped twice in the
// composer, and a track without a number.
const char* kFormat1 = R"(<?xml version="1.0"?>
<xmldata>
  <artist name="The Band" is-group="1">
    <artistinfo>
      <item name="sort-name" content="Band, The"/>
      <item name="formed-year" content="nineteen"/>
      <item name="born-name"/>
      <item name="home-country" content="NZ"/>
      <item name="artist-picture-file" content="band.tif"/>
      <item name="biography">
  Line one	with tab
Line two  </item>
      <urls><url content="https://a.example"/><url/><url content="https://b.example"/></urls>
      <akas><aka content="TB"/></akas>
    </artistinfo>
    <relations>
      <relation name="Member One" type="6"/>
      <!-- a comment -->
      <relation type="7"/>
      <relation name="Supergroup" type="7"/>
      <relation name="No Code" type="x"/>
    </relations>
    <akas><relation name="Other Name" type="99"/></akas>
    <albums>
      <album name="First">
        <albuminfo>
          <item name="artist" content="The Band"/>
          <item name="release-year" content="1999"/>
          <item name="release-type" content="?"/>
          <item name="album-picture-file" content="cover.JPEG"/>
          <item name="label"/>
          <item name="moods"><m content="calm"/><m/><m content="dark"/></item>
          <item name="album-review">Good	album
really</item>
        </albuminfo>
        <tracks>
          <track number="7"><item name="title" content="Seven"/><item name="disc" content="2"/>
            <item name="composer" content="A &amp;#233; &amp;amp; B"/><item name="lyrics">  la
la </item></track>
          <track><item name="title" content="Second"/><item name="duration" content="2:00"/></track>
        </tracks>
      </album>
      <!-- not an album -->
    </albums>
  </artist>
</xmldata>)";

} // namespace

TEST(PluginXMLParser, ReadsAFormatOneArtistWithAlbumsAndRelations)
{
    const auto p = parse(QString::fromUtf8(kFormat1));
    const TArtistItem& a = p->Artist();
    EXPECT_EQ(a.Name, QStringLiteral("The Band"));
    EXPECT_TRUE(a.IsGroup);
    EXPECT_TRUE(a.Exists);
    EXPECT_EQ(a.NameSort, QStringLiteral("Band, The"));
    // The formed year is written as a word, so it falls back to -1 rather than 0.
    EXPECT_EQ(a.FormedYear, -1);
    EXPECT_EQ(a.BornName, QString()) << "a pair without content is empty, not the previous value";
    EXPECT_EQ(a.HomeCountry, QStringLiteral("NZ"));
    // The artist picture here names a .tif file and is dropped, while the album's .JPEG picture
    // below is kept.
    EXPECT_EQ(a.ArtistPictureFile, QString());
    // Worked example: the leading blanks and the two trailing spaces are trimmed, the tab is
    // removed with no blank in its place, and the single line feed becomes CR LF.
    EXPECT_EQ(a.Biography, QStringLiteral("Line onewith tab\r\nLine two"));
    // The url element without content is skipped, not stored as an empty entry.
    EXPECT_EQ(
        a.URLs, QStringList({ QStringLiteral("https://a.example"), QStringLiteral("https://b.example") }));
    EXPECT_EQ(a.AKAs, QStringList { QStringLiteral("TB") });

    // Five relation elements appear, four under relations and one under akas, besides the comment;
    // three survive, and the third is the one under akas, so it comes after the others.
    ASSERT_EQ(p->RelationsCount(), 3);
    EXPECT_EQ(p->GetRelation(0)->Name, QStringLiteral("Member One"));
    EXPECT_EQ(p->GetRelation(1)->FRelationType, 7);
    EXPECT_EQ(p->GetRelation(2)->Name, QStringLiteral("Other Name"));
    // Indices out of range on either side give nullptr.
    EXPECT_EQ(p->GetRelation(3), nullptr);
    EXPECT_EQ(p->GetRelation(-1), nullptr);
    // Both helpers answer true for this list, in which types 6, 7 and 99 are kept.
    EXPECT_TRUE(p->HasGroupMembers());
    EXPECT_TRUE(p->HasMemberOf());

    // The comment inside albums counts as a second, empty album, so the count is 2.
    ASSERT_EQ(p->AlbumCount(), 2);
    const TAlbumItem& album = *p->GetAlbum(0);
    EXPECT_EQ(album.Title, QStringLiteral("First"));
    EXPECT_EQ(album.Artist, QStringLiteral("The Band"));
    EXPECT_EQ(album.ReleaseYear, 1999);
    // A release type of ? becomes 0 in this format; the format-two test below expects -1 for a
    // non-numeric type.
    EXPECT_EQ(album.ReleaseType, 0);
    EXPECT_EQ(album.AlbumPictureFile, QStringLiteral("cover.JPEG"));
    // The m element without content is skipped, so only two moods remain.
    EXPECT_EQ(album.Moods, QStringList({ QStringLiteral("calm"), QStringLiteral("dark") }));
    EXPECT_EQ(album.AlbumReview, QStringLiteral("Goodalbum\r\nreally"));
    ASSERT_EQ(album.TrackCount(), 2);
    EXPECT_EQ(album.TrackList[0].TrackNumber, 7);
    EXPECT_EQ(album.TrackList[0].CurrentCD, 2);
    // The attribute is escaped twice: XML parsing leaves &#233; and &amp;, and the parser decodes
    // those again to é and &.
    EXPECT_EQ(album.TrackList[0].Composer, QStringLiteral("A é & B"));
    EXPECT_EQ(album.TrackList[0].Lyrics, QStringLiteral("la\r\nla"));
    EXPECT_EQ(album.TrackList[1].TrackNumber, 2) << "without a number: the position";
    EXPECT_EQ(album.TrackList[1].CurrentCD, -1);
    // A duration written as 2:00 is not accepted and leaves -1.
    EXPECT_EQ(album.TrackList[1].Duration, -1);
    EXPECT_EQ(p->GetAlbum(1)->Title, QString()) << "a comment gives an empty album";
    EXPECT_EQ(p->GetAlbum(2), nullptr);
}

TEST(PluginXMLParser, RelationHelpersWorkOnTheirOwnDocuments)
{
    const QString xml = QString::fromUtf8(kFormat1);
    EXPECT_TRUE(TPluginXMLParser::ContainsArtistInformation(xml));
    // An artist whose artistinfo is empty does not count as artist information.
    EXPECT_FALSE(TPluginXMLParser::ContainsArtistInformation(
        QStringLiteral("<xmldata><artist><artistinfo/></artist></xmldata>")));
    // GetRelations cuts the relations element out as text, starting at its opening tag.
    const QString relations = TPluginXMLParser::GetRelations(xml);
    EXPECT_TRUE(relations.startsWith(QStringLiteral("<relations>")));
    // A document without relations gives an empty string.
    EXPECT_EQ(TPluginXMLParser::GetRelations(QStringLiteral("<xmldata/>")), QString());
    TPluginXMLParser p;
    p.LoadRelations(relations);
    // Only 2 here, against 3 from the full parse, because the relation under akas lies outside the
    // fragment.
    EXPECT_EQ(p.RelationsCount(), 2);
}

TEST(PluginXMLParser, ReadsAFormatTwoAlbumWithMusicians)
{
    // Format two is chosen by the framework-version child; fields are plain child elements, and
    // people are Name/Role pairs.
    const auto p = parse(QStringLiteral(R"(<album><framework-version>2</framework-version>
        <title>Live</title><artist>Solo</artist><release-year>2001</release-year><release-type>x</release-type>
        <picture>cover.tif</picture>
        <involvedpersons><person><Name>Ann</Name><Role>Producer</Role></person></involvedpersons>
        <tracks>
          <track><current-track>1</current-track><title>Intro</title>
            <musicians><m><Name>Bob</Name><Role>Drums</Role></m><m><Name>Cy</Name><Role>Bass</Role></m></musicians></track>
          <track><title>No Number</title></track>
        </tracks></album>)"));
    ASSERT_EQ(p->AlbumCount(), 1);
    const TAlbumItem& album = *p->GetAlbum(0);
    EXPECT_EQ(album.Title, QStringLiteral("Live"));
    EXPECT_EQ(album.ReleaseYear, 2001);
    // Here a non-numeric release type gives -1, and a missing disc count stays -1.
    EXPECT_EQ(album.ReleaseType, -1);
    EXPECT_EQ(album.TotalCDs, -1);
    EXPECT_EQ(album.AlbumPictureFile, QStringLiteral("cover.tif"));
    // IPLString writes each person's role and then the name, each followed by CR LF.
    EXPECT_EQ(album.IPLString(), QStringLiteral("Producer\r\nAnn\r\n"));
    ASSERT_EQ(album.TrackCount(), 2);
    EXPECT_EQ(album.TrackList[0].TrackNumber, 1);
    // Musicians keep document order: Drums/Bob comes before Bass/Cy.
    EXPECT_EQ(album.TrackList[0].MusiciansString(), QStringLiteral("Drums\r\nBob\r\nBass\r\nCy\r\n"));
    // Unlike format one, a track without current-track keeps -1 instead of its position.
    EXPECT_EQ(album.TrackList[1].TrackNumber, -1);
    EXPECT_EQ(album.TrackList[1].CurrentCD, -1);
    EXPECT_EQ(album.TrackList[1].Genre, QString());
    EXPECT_EQ(album.TrackList[1].MusiciansCount(), 0);
}

TEST(PluginXMLParser, ReadsAFormatTwoArtistWithRelations)
{
    const auto p = parse(QStringLiteral(R"(<artist><framework-version>2</framework-version>
        <name>Duo</name><born-name>A &amp; B</born-name><formed-year>1990</formed-year>
        <urls><url>https://duo.example</url></urls>
        <relations>
          <relation><ArtistName>Also Duo</ArtistName><RelationType>99</RelationType></relation>
          <relation><ArtistName>Member A</ArtistName><RelationType>6</RelationType></relation>
          <relation><ArtistName>Untyped</ArtistName></relation>
          <relation><RelationType>6</RelationType></relation>
        </relations></artist>)"));
    const TArtistItem& a = p->Artist();
    EXPECT_EQ(a.Name, QStringLiteral("Duo"));
    EXPECT_TRUE(a.IsGroup) << "a born name with & marks a group";
    EXPECT_EQ(a.FormedYear, 1990);
    EXPECT_EQ(a.DisbandedYear, -1);
    EXPECT_EQ(a.URLs, QStringList { QStringLiteral("https://duo.example") });
    // The relation of type 99 is moved to the AKAs list and left out of the relations; the
    // parser's own AKAs() gives the same list.
    EXPECT_EQ(a.AKAs, QStringList { QStringLiteral("Also Duo") });
    EXPECT_EQ(p->AKAs(), QStringList { QStringLiteral("Also Duo") });
    // Of four relations, the type-99 one goes to AKAs and the one without a name is dropped,
    // leaving two.
    ASSERT_EQ(p->RelationsCount(), 2);
    EXPECT_EQ(p->GetRelation(0)->Name, QStringLiteral("Member A"));
    EXPECT_EQ(p->GetRelation(1)->Name, QStringLiteral("Untyped"));
    // A relation without a RelationType element gets 255.
    EXPECT_EQ(p->GetRelation(1)->FRelationType, 255);
}

TEST(PluginXMLParser, AnswerKindsAndEmptyAnswers)
{
    // Rows: an ERROR root sets only the error flag; Not Found and No Data Found texts mark the
    // answer empty while it still counts as a lyrics or review result; entities in lyrics are
    // decoded twice and line feeds become CR LF; a lyrics answer without text is no lyrics result;
    // a lower-case no data found status empties an album answer; truncated XML sets nothing.
    const struct {
        const char* xml;
        bool error, empty, lyricsResult;
        const char* lyrics;
        bool reviewResult;
        const char* review;
    } cases[] = {
        { "<ERROR><message>x</message></ERROR>", true, false, false, "", false, "" },
        { "<lyrics><framework-version>2</framework-version><x/><text>Not Found</text></lyrics>", false, true,
            true, "", false, "" },
        { "<lyrics><framework-version>2</framework-version><x/><text>a\nb &amp;amp; "
          "&amp;quot;c&amp;quot;</text></lyrics>",
            false, false, true, "a\r\nb & \"c\"", false, "" },
        { "<lyrics><framework-version>2</framework-version><x/></lyrics>", false, false, false, "", false,
            "" },
        { "<album-review><framework-version>2</framework-version><x/><t>No Data Found</t></album-review>",
            false, true, false, "", true, "" },
        { "<album-review><framework-version>2</framework-version><x/><t>Fine.</t></album-review>", false,
            false, false, "", true, "Fine." },
        { "<album><framework-version>2</framework-version><status>no data found</status></album>", false,
            true, false, "", false, "" },
        { "<lyrics><framework-version>2</framework-version", false, false, false, "", false, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        const auto p = parse(QString::fromUtf8(c.xml));
        EXPECT_EQ(p->ErrorResult(), c.error);
        EXPECT_EQ(p->IsEmptyDoc(), c.empty);
        EXPECT_EQ(p->LyricsResult(), c.lyricsResult);
        EXPECT_EQ(p->Lyrics(), QString::fromUtf8(c.lyrics));
        EXPECT_EQ(p->AlbumReviewResult(), c.reviewResult);
        EXPECT_EQ(p->AlbumReview(), QString::fromUtf8(c.review));
        // None of these answers yields an album, including the album answer marked empty.
        EXPECT_EQ(p->AlbumCount(), 0);
    }
}

TEST(PluginXMLParser, Utf8RepairOnlyWhenNothingIsLost)
{
    // Each row pairs an input with what RepairUtf8 should return. The first row is UTF-8 whose
    // bytes were read as single characters, and it is repaired. Correct accented, Cyrillic, CJK,
    // emoji and plain texts pass unchanged. A lone Ã stays, because reading it as UTF-8 would lose
    // it.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        { "BjÃ¶rk", "Björk" },
        { "Björk", "Björk" },
        { "Кино", "Кино" },
        { "坂本龍一", "坂本龍一" },
        { "Emoji 🎸", "Emoji 🎸" },
        { "Plain", "Plain" },
        { "Ã", "Ã" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RepairUtf8(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
        // The same text goes into the name, the biography and a relation name with the repair flag
        // set, so all three fields must show the repaired result.
        const auto p
            = parse(QStringLiteral("<artist><framework-version>2</framework-version><name>%1</name>"
                                   "<biography>%1</biography><relations><relation><ArtistName>%1</ArtistName>"
                                   "<RelationType>6</RelationType></relation></relations></artist>")
                        .arg(QString::fromUtf8(c.in)),
                true);
        EXPECT_EQ(p->Artist().Name, QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(p->Artist().Biography, QString::fromUtf8(c.out)) << c.in;
        ASSERT_EQ(p->RelationsCount(), 1);
        EXPECT_EQ(p->GetRelation(0)->Name, QString::fromUtf8(c.out)) << c.in;
    }
    // The format-one item here is named i rather than item, and the biography is still read, so
    // the name attribute alone picks the field.
    const auto format1 = parse(QStringLiteral("<xmldata><artist><artistinfo><i name=\"biography\">BjÃ¶rk</i>"
                                              "</artistinfo></artist></xmldata>"),
        true);
    EXPECT_EQ(format1->Artist().Biography, QStringLiteral("Björk"));
}

TEST(TAlbumItem, GetTrackByNumberThenByPositionWithinItsDisc)
{
    TAlbumItem album;
    // Four unnumbered tracks, two on disc 1 and two on disc 2, titled 1 to 4 by their list
    // position.
    for (int disc : { 1, 1, 2, 2 }) {
        TTrackItem t;
        t.TrackNumber = -1;
        t.CurrentCD = disc;
        t.Title = QString::number(album.TrackCount() + 1);
        album.TrackList.push_back(t);
    }
    // GetTrack takes the disc first and the track second; with no numbers it counts positions
    // within that disc, so disc 2, track 1 is the third entry.
    ASSERT_NE(album.GetTrack(2, 1), nullptr);
    EXPECT_EQ(album.GetTrack(2, 1)->Title, QStringLiteral("3"));
    EXPECT_EQ(album.GetTrack(1, 2)->Title, QStringLiteral("2"));
    // Disc 3 has no tracks, so the lookup gives nullptr.
    EXPECT_EQ(album.GetTrack(3, 1), nullptr);
    EXPECT_EQ(album.TotalTracks(2), 2);
    // Giving the fourth entry number 1 makes it win over the first position on disc 2.
    album.TrackList[3].TrackNumber = 1;
    EXPECT_EQ(album.GetTrack(2, 1)->Title, QStringLiteral("4")) << "a number match comes first";
    EXPECT_EQ(TAlbumItem().GetTrack(1, 1), nullptr);
}

TEST(TSearchResultParser, HitsKeepTheirFieldsWithoutByteOrderMarks)
{
    std::vector<TSearchResultItem> hits;
    // Hits come as hit elements under results/list, and the last argument is copied into each
    // hit's PluginIndex; the literal is split after \xFEFF so that the following a is not read as
    // one more hex digit of the escape.
    TSearchResultParser::ParseResult(QStringLiteral("<results><list>"
                                                    "<hit><title>One</title><id>1</id><details>d</details>"
                                                    "<data>\xFEFF"
                                                    "a\nb</data></hit>"
                                                    "<hit><id>no title</id></hit>"
                                                    "<hit><title>Two</title></hit>"
                                                    "</list></results>"),
        hits, 3);
    // The hit without a title is dropped; the one without an id is kept with an empty ID.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].Title, QStringLiteral("One"));
    EXPECT_EQ(hits[0].ID, QStringLiteral("1"));
    EXPECT_EQ(hits[0].Details, QStringLiteral("d"));
    // The byte order mark is removed and the line feed becomes CR LF.
    EXPECT_EQ(hits[0].Data, QStringLiteral("a\r\nb"));
    EXPECT_EQ(hits[0].PluginIndex, 3);
    EXPECT_EQ(hits[1].ID, QString());
    TSearchResultItem copy;
    // Clone copies Data but leaves Details out.
    hits[0].Clone(copy);
    EXPECT_EQ(copy.Details, QString());
    EXPECT_EQ(copy.Data, hits[0].Data);

    // Empty text, an empty results element, an empty list and an unterminated list all give no
    // hits.
    for (const char* nothing : { "", "<results/>", "<results><list/></results>", "<results><list>" }) {
        std::vector<TSearchResultItem> none;
        TSearchResultParser::ParseResult(QString::fromUtf8(nothing), none, 0);
        EXPECT_TRUE(none.empty()) << nothing;
    }
}
