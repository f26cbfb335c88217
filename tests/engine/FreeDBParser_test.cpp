/*
 * Table-driven tests for the FreeDB record parser: each case feeds one raw record to a fresh
 * parser and checks artist, album, year, disc ID, genre and title list. The cases pin down DTITLE
 * splitting at the slash, continuation lines, title slot placement and its upper limit, year
 * parsing, and skipped lines. A second test shows that repeated Parse calls on one parser merge
 * with earlier results.
 */
#include "engine/FreeDBParser.h"

#include "tests/foundation/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

struct FreeDBCase {
    const char* name;
    const char* record;
    const char* artist;
    const char* album;
    int year;
    QStringList titles;
    // Disc ID and genre default to empty, so most cases leave them out.
    const char* discId = "";
    const char* genre = "";
};

const FreeDBCase kCases[] = {
    { "artist / album", "# xmcd\nDISCID=7a0b5c09\nDTITLE=Artist / Album\nDYEAR=1980\nDGENRE=Rock\n", "Artist",
        "Album", 1980, {}, "7a0b5c09", "Rock" },
    { "slash inside the artist", "# xmcd\nDTITLE=AC/DC / Back in Black\n", "AC/DC", "Back in Black", 0, {} },
    { "slash without blanks", "# xmcd\nDTITLE=Artist/Album\n", "Artist", "Album", 0, {} },
    { "no slash leaves the fields", "# xmcd\nDTITLE=Just a title\n", "", "", 0, {} },
    { "DTITLE over two lines", "# xmcd\r\nDTITLE=Pink Floyd / The Dark Side\r\nDTITLE= of the Moon\r\n",
        "Pink Floyd", "The Dark Side of the Moon", 0, {} },
    { "slash only on the second line", "# xmcd\nDTITLE=Some Long Artist Na\nDTITLE=me / Album\n",
        "Some Long Artist Name", "Album", 0, {} },
    { "empty title keeps its place", "# xmcd\nTTITLE0=One\nTTITLE1=\nTTITLE2=Three\n", "", "", 0,
        { "One", "", "Three" } },
    { "missing number keeps its place", "# xmcd\nTTITLE0=One\nTTITLE2=Three\n", "", "", 0,
        { "One", "", "Three" } },
    { "title continued without a blank",
        "# xmcd\nTTITLE0=One\nTTITLE1=Shine On You Cra\nttitle1=zy Diamond\n", "", "", 0,
        { "One", "Shine On You Crazy Diamond" } },
    { "numbers above 98 ignored", "# xmcd\nTTITLE0=One\nTTITLE98=Last\nTTITLE99=Over\nTTITLE500=Far over\n",
        "", "", 0,
        [] {
            // Titles 0 through 98 fill 99 slots; number 99 and higher are dropped, and unnamed
            // slots stay empty.
            QStringList places(99);
            places.first() = "One";
            places.last() = "Last";
            return places;
        }() },
    { "year that is no number", "# xmcd\nDYEAR=19x0\n", "", "", -1, {} },
    { "comment lines and lines without =",
        "# xmcd\n# DTITLE=Hidden / Comment\nDTITLE Missing / Equals\n\n  \n", "", "", 0, {} },
    { "one line only", "DTITLE=Artist / Album", "", "", 0, {} },
    { "first line is never read", "DTITLE=Artist / Album\nDYEAR=2001\n", "", "", 2001, {} },
};

TEST(FreeDBParser, ReadsEveryRecordOfTheTable)
{
    for (const FreeDBCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TFreeDBParser parser;
        parser.Parse(QString::fromUtf8(c.record));
        EXPECT_EQ(parser.AlbumArtist(), QString::fromUtf8(c.artist));
        EXPECT_EQ(parser.Album(), QString::fromUtf8(c.album));
        EXPECT_EQ(parser.Year(), c.year);
        EXPECT_EQ(parser.DiscID(), QString::fromUtf8(c.discId));
        EXPECT_EQ(parser.Genre(), QString::fromUtf8(c.genre));
        EXPECT_EQ(parser.Titles(), c.titles);
    }
}

TEST(FreeDBParser, SecondRecordAppendsTitlesAndOverwritesWhatItHas)
{
    TFreeDBParser parser;
    parser.Parse("# xmcd\nDTITLE=Artist / First\nDYEAR=1990\nTTITLE0=A\nTTITLE1=B\n");
    // The second record overwrites the album, keeps the year because it has no DYEAR, and appends
    // its titles after A and B, so TTITLE2 lands two places past C.
    parser.Parse("# xmcd\nDTITLE=Artist / Second\nTTITLE0=C\nTTITLE2=E\n");
    EXPECT_EQ(parser.Album(), "Second");
    EXPECT_EQ(parser.Year(), 1990);
    EXPECT_EQ(parser.Titles(), (QStringList { "A", "B", "C", "", "E" }));
}

} // namespace
