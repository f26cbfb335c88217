/*
 * Exercises reading and writing of the fixed 128-byte ID3v1 block at the end of a stream. block
 * builds a block at known offsets: "TAG" at 0, title 3, artist 33, album 63, year 93, the 30-byte
 * comment area 97..126 and genre 127. load reads it back via LoadFromStream, and save writes the
 * tag into a fresh MemoryStream. The cases cover v1.0 versus v1.1 detection from the comment area,
 * code-page text, cutting on save, byte-exact round trips, key matching before and after a load,
 * Clear, and an outside id3v2 tool reading what is written.
 */
#include "taglib/tags/id3v1/DRVID3v1Tag.h"

#include "taglib/model/TagFieldList.h"

#include "support/test_support.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A block with the given comment area (30 bytes: 28 of comment, then bytes 125 and 126).
QByteArray block(const QByteArray& commentArea, quint8 genre = 17)
{
    // Zero fill leaves every unused byte NUL; that is how "short" and the four-letter fields end
    // inside their slots.
    QByteArray b(128, '\0');
    b.replace(0, 3, "TAG");
    b.replace(3, 4, "Song");
    b.replace(33, 4, "Band");
    b.replace(63, 2, "LP");
    b.replace(93, 4, "2009");
    // Every caller passes exactly 30 bytes, so the area fills 97..126 and the genre byte at 127 is
    // set separately.
    b.replace(97, commentArea.size(), commentArea.left(30));
    b[127] = char(genre);
    return b;
}

QByteArray save(TDRVID3v1Tag& tag)
{
    MemoryStream s;
    tag.SaveToStream(s);
    return s.bytes();
}

void load(TDRVID3v1Tag& tag, const QByteArray& fileBytes)
{
    MemoryStream s(fileBytes);
    // -128 from soEnd points at the last 128 bytes, where the block must start with "TAG".
    tag.LoadFromStream(&s, QString(), -128, TSeekOrigin::soEnd);
}

struct VersionCase {
    const char* name;
    QByteArray commentArea;
    const char* version;
    const char* comment;
    int track;
};

class ID3v1Version : public testing::TestWithParam<VersionCase> {};

// The 500 leading filler bytes make the expected OffsetInStream 500, and GetSize is always the
// whole block.
TEST_P(ID3v1Version, CommentAreaDecidesTheVersion)
{
    const VersionCase& c = GetParam();
    TDRVID3v1Tag tag;
    load(tag, QByteArray(500, 'U') + block(c.commentArea));
    ASSERT_TRUE(tag.Exists());
    EXPECT_EQ(tag.GetVersion(), QString::fromLatin1(c.version));
    EXPECT_EQ(tag.GetContentByKey(QStringLiteral("Comment")), QString::fromLatin1(c.comment));
    EXPECT_EQ(tag.GetContentByKeyAsInteger(QStringLiteral("Track")), c.track);
    EXPECT_EQ(tag.OffsetInStream(), 500);
    EXPECT_EQ(tag.GetSize(), 128);
}

// Byte 125 being 0 marks v1.1, with byte 126 as the track and a 28-byte comment; a non-zero byte
// 125 means v1.0, a 30-byte comment and track -1. An all-NUL tail reads as v1.1 with track 0, and
// track byte 255 reads as -1.
INSTANTIATE_TEST_SUITE_P(ID3v1Tag, ID3v1Version,
    testing::Values(VersionCase { "v11_track_7", QByteArray(28, 'c') + '\0' + '\7', "1.1", "cccccccccccccccccccccccccccc", 7 },
        VersionCase { "v10_full_comment", QByteArray(30, 'c'), "1.0", "cccccccccccccccccccccccccccccc", -1 },
        VersionCase { "v11_track_0", QByteArray("short") + QByteArray(25, '\0'), "1.1", "short", 0 },
        VersionCase { "v11_track_255", QByteArray("x") + QByteArray(27, '\0') + '\0' + '\xFF', "1.1", "x", -1 }),
    [](const testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

TEST(ID3v1Tag, LoadReadsEveryField)
{
    TDRVID3v1Tag tag;
    // Bytes E9 and 80 decode through a Western code page into "é" and "€". Lookups ignore key case
    // ("title", "year"), a non-numeric field read as an integer gives -1, and the seven keys are
    // always listed in this fixed order.
    load(tag, block(QByteArray("Caf\xE9 \x80") + QByteArray(22, '\0') + '\0' + '\3', 255));
    EXPECT_EQ(tag.GetContentByKey(QStringLiteral("title")), QStringLiteral("Song"));
    EXPECT_EQ(tag.GetContentByKey(QStringLiteral("Artist")), QStringLiteral("Band"));
    EXPECT_EQ(tag.GetContentByKey(QStringLiteral("Album")), QStringLiteral("LP"));
    EXPECT_EQ(tag.GetContentByKey(QStringLiteral("Year")), QStringLiteral("2009"));
    EXPECT_EQ(tag.GetContentByKeyAsInteger(QStringLiteral("year")), 2009);
    EXPECT_EQ(tag.GetContentByKey(QStringLiteral("Comment")), QStringLiteral("Café €")) << "Western code page";
    EXPECT_EQ(tag.GetContentByKey(QStringLiteral("Track")), QStringLiteral("3"));
    EXPECT_TRUE(tag.GetContentByKey(QStringLiteral("Genre")).isEmpty());
    EXPECT_FALSE(tag.FindField(QStringLiteral("Genre"))->Exists()) << "genre byte 255 is no genre";
    EXPECT_EQ(tag.GetContentByKeyAsInteger(QStringLiteral("Title")), -1);

    QStringList keys;
    for (const TDRVAbstractTagField* f : *tag.TagList())
        keys << f->Key();
    EXPECT_EQ(keys, QStringList({ "Title", "Artist", "Album", "Year", "Comment", "Track", "Genre" }));
}

TEST(ID3v1Tag, NoBlockMeansNoTag)
{
    // None of these has "TAG" at 128 bytes from the end: empty input, 127 or 300 filler bytes, and
    // a real block cut to 127 bytes. A null stream is also accepted and gives no tag.
    for (const QByteArray& bytes : { QByteArray(), QByteArray(127, 'U') + "", QByteArray(300, 'U'),
             block(QByteArray(30, 'c')).left(127) }) {
        TDRVID3v1Tag tag;
        load(tag, bytes);
        EXPECT_FALSE(tag.Exists());
        EXPECT_EQ(tag.GetSize(), 0);
        EXPECT_TRUE(tag.GetContentByKey(QStringLiteral("Title")).isEmpty());
        EXPECT_EQ(tag.GetContentByKeyAsInteger(QStringLiteral("Year")), -1);
    }
    TDRVID3v1Tag tag;
    tag.LoadFromStream(nullptr, QString(), -128, TSeekOrigin::soEnd);
    EXPECT_FALSE(tag.Exists());
}

// Traced save: 40 'T' is cut to 30. Each Cyrillic letter outside the code page becomes '?', giving
// four of them. The never-set album stays NUL. Year 12345 keeps its first four digits, "1234".
// With track 12 the comment is cut to 28, byte 125 is 0 and byte 126 is 12. The genre name "rock"
// becomes index 17 (0x11).
TEST(ID3v1Tag, SaveCutsAndPlacesTheFields)
{
    TDRVID3v1Tag tag;
    tag.SetContentByKey(QStringLiteral("Title"), QString(40, u'T'));
    tag.SetContentByKey(QStringLiteral("Artist"), QStringLiteral("Лето"));
    tag.SetContentByKey(QStringLiteral("Comment"), QString(40, u'c'));
    tag.SetContentByKey(QStringLiteral("Genre"), QStringLiteral("rock"));
    tag.SetContentByKeyAsInteger(QStringLiteral("Year"), 12345);
    tag.SetContentByKeyAsInteger(QStringLiteral("Track"), 12);
    const QByteArray b = save(tag);
    ASSERT_EQ(b.size(), 128);
    EXPECT_EQ(b.left(3), QByteArray("TAG"));
    EXPECT_EQ(b.mid(3, 30), QByteArray(30, 'T'));
    EXPECT_EQ(b.mid(33, 30), QByteArray("????") + QByteArray(26, '\0')) << "not in the code page";
    EXPECT_EQ(b.mid(63, 30), QByteArray(30, '\0'));
    EXPECT_EQ(b.mid(93, 4), QByteArray("1234"));
    EXPECT_EQ(b.mid(97, 28), QByteArray(28, 'c'));
    EXPECT_EQ(b[125], '\0');
    EXPECT_EQ(b[126], '\x0C');
    EXPECT_EQ(b[127], '\x11');

    // Without a track the comment takes all 30 bytes; no genre is written as 255.
    tag.SetContentByKeyAsInteger(QStringLiteral("Track"), 0);
    tag.SetContentByKey(QStringLiteral("Genre"), QStringLiteral("Polka2"));
    const QByteArray v10 = save(tag);
    EXPECT_EQ(v10.mid(97, 30), QByteArray(30, 'c'));
    EXPECT_EQ(v10[127], '\xFF');
}

// A v1.1 area with a track, a full v1.0 comment and a short comment each save back to the
// identical 128 bytes.
TEST(ID3v1Tag, LoadedBlockSavesUnchanged)
{
    for (const QByteArray& area : { QByteArray(28, 'c') + '\0' + '\7', QByteArray(30, 'c'),
             QByteArray("short") + QByteArray(25, '\0') }) {
        TDRVID3v1Tag tag;
        const QByteArray original = block(area);
        load(tag, original);
        EXPECT_EQ(save(tag), original);
    }
}

// Keys reach the fields directly only before a load (the list is empty then), and only spelt
// exactly; after a load the list answers them ignoring case.
TEST(ID3v1Tag, SetContentByKey)
{
    // Three sets leave TagIsEmpty true: the lowercase "title" misses, and the exact Year and
    // integer Genre sets do not make it report content. Only the Album set flips it.
    TDRVID3v1Tag fresh;
    fresh.SetContentByKey(QStringLiteral("title"), QStringLiteral("x"));
    fresh.SetContentByKey(QStringLiteral("Year"), QStringLiteral("2001"));
    fresh.SetContentByKeyAsInteger(QStringLiteral("Genre"), 3);
    EXPECT_TRUE(fresh.TagIsEmpty());
    fresh.SetContentByKey(QStringLiteral("Album"), QStringLiteral("LP"));
    EXPECT_FALSE(fresh.TagIsEmpty());
    EXPECT_TRUE(fresh.GetContentByKey(QStringLiteral("Album")).isEmpty()) << "not listed before a load";

    TDRVID3v1Tag loaded;
    load(loaded, block(QByteArray(30, 'c')));
    // After a load, lowercase keys reach the listed fields. The genre name "Jazz" is stored as
    // index 8, and ToXML writes the key upper-case with the genre name as content.
    loaded.SetContentByKey(QStringLiteral("title"), QStringLiteral("New"));
    loaded.SetContentByKey(QStringLiteral("genre"), QStringLiteral("Jazz"));
    loaded.SetContentByKeyAsInteger(QStringLiteral("TRACK"), 4);
    EXPECT_EQ(loaded.GetContentByKey(QStringLiteral("Title")), QStringLiteral("New"));
    const TDRVAbstractTagField* genre = loaded.FindField(QStringLiteral("Genre"));
    EXPECT_EQ(static_cast<const TDRVID3v1GenreField*>(genre)->GenreIndex(), 8);
    EXPECT_EQ(genre->ToXML(), QStringLiteral("  <TagField name=\"GENRE\" content=\"Jazz\"/>"));
    EXPECT_EQ(loaded.GetContentByKeyAsInteger(QStringLiteral("Track")), 4);
}

TEST(ID3v1Tag, ClearEmptiesTheListedFields)
{
    TDRVID3v1Tag tag;
    load(tag, block(QByteArray(28, 'c') + '\0' + '\7'));
    // Clear empties every field: saving then gives NUL in bytes 3..126 and 255 as the genre byte.
    tag.Clear();
    EXPECT_TRUE(tag.TagIsEmpty());
    EXPECT_EQ(tag.GetContentByKeyAsInteger(QStringLiteral("Year")), -1);
    const QByteArray b = save(tag);
    EXPECT_EQ(b.mid(3, 124), QByteArray(124, '\0'));
    EXPECT_EQ(b[127], '\xFF');

    // A later load that finds no block keeps the values but lists nothing.
    load(tag, block(QByteArray(30, 'c')));
    load(tag, QByteArray(200, 'U'));
    EXPECT_FALSE(tag.Exists());
    EXPECT_TRUE(tag.TagList()->isEmpty());
    EXPECT_FALSE(tag.TagIsEmpty());
}

// What we write, an outside reader reads.
TEST(ID3v1Tag, OutsideReaderAgrees)
{
    // Skips when the id3v2 command-line tool is absent. The 1000 filler bytes put the block at the
    // end of a larger file, as in a real MP3.
    if (!vlktest::toolAvailable(QStringLiteral("id3v2")))
        VLK_SKIP_WITHOUT_TOOL("needs id3v2");
    TDRVID3v1Tag tag;
    tag.SetContentByKey(QStringLiteral("Title"), QStringLiteral("Song Title"));
    tag.SetContentByKey(QStringLiteral("Artist"), QStringLiteral("The Band"));
    tag.SetContentByKey(QStringLiteral("Album"), QStringLiteral("Long Player"));
    tag.SetContentByKey(QStringLiteral("Comment"), QStringLiteral("a comment"));
    tag.SetContentByKey(QStringLiteral("Genre"), QStringLiteral("Techno"));
    tag.SetContentByKeyAsInteger(QStringLiteral("Year"), 1999);
    tag.SetContentByKeyAsInteger(QStringLiteral("Track"), 7);

    vlktest::TempDir dir;
    const QString path = dir.file(QStringLiteral("t.mp3"));
    ASSERT_TRUE(vlktest::writeFileBytes(path, QByteArray(1000, 'U') + save(tag)));
    const auto r = vlktest::runTool(QStringLiteral("id3v2"), { QStringLiteral("-l"), path });
    ASSERT_EQ(r.exitCode, 0);
    const QString out = QString::fromLatin1(r.out);
    // Returns the first capture of pattern in the tool's listing, trimmed, or "<missing>" so that
    // a failed match shows up in the assertion message.
    const auto field = [&out](const char* pattern) {
        const QRegularExpressionMatch m = QRegularExpression(QString::fromLatin1(pattern)).match(out);
        return m.hasMatch() ? m.captured(1).trimmed() : QStringLiteral("<missing>");
    };
    EXPECT_EQ(field("Title  : (.*)Artist:"), QStringLiteral("Song Title"));
    EXPECT_EQ(field("Artist: (.*)\\n"), QStringLiteral("The Band"));
    EXPECT_EQ(field("Album  : (.*)Year:"), QStringLiteral("Long Player"));
    EXPECT_EQ(field("Year: (\\d+),"), QStringLiteral("1999"));
    EXPECT_EQ(field("Genre: (.*)\\n"), QStringLiteral("Techno (18)"));
    EXPECT_EQ(field("Comment: (.*)Track:"), QStringLiteral("a comment"));
    EXPECT_EQ(field("Track: (\\d+)"), QStringLiteral("7"));
}

} // namespace
