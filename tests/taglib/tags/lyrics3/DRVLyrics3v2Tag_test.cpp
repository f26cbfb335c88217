/*
 * Tests TDRVLyrics3v2Tag by building, saving and reloading it, reading it from the end of a stream
 * in front of a 128-byte ID3v1 block, and feeding it malformed sizes. A saved tag is LYRICSBEGIN,
 * then fields of a three-letter id, a five-digit size and content, then a six-digit size of
 * everything from LYRICSBEGIN on, then the LYRICS200 trailer. tagAround builds such bytes by hand,
 * save captures SaveToStream output, and loadBeforeID3v1 loads from 128 bytes before the end. Two
 * parameterised suites cover the IND flags and hostile inputs.
 */
#include "taglib/tags/lyrics3/DRVLyrics3v2Tag.h"

#include "taglib/model/TagFieldList.h"

#include <gtest/gtest.h>

namespace {

const QByteArray Audio(300, 'U');
// TAG plus 125 bytes makes the 128-byte block that the tag is loaded in front of.
const QByteArray ID3v1Block = QByteArray("TAG") + QByteArray(125, 'x');

// A tag around hand-written field bytes, its size counted as a correct writer counts it.
QByteArray tagAround(const QByteArray& fields)
{
    const QByteArray body = "LYRICSBEGIN" + fields;
    // The size counts LYRICSBEGIN and the fields, zero-padded to six digits, with the trailer
    // after it.
    return body + QByteArray::number(body.size()).rightJustified(6, '0') + "LYRICS200";
}

QByteArray save(TDRVLyrics3v2Tag& tag)
{
    MemoryStream s;
    tag.SaveToStream(s);
    return s.bytes();
}

// Loads the tag that ends where an ID3v1 block begins, as the facade asks for it.
void loadBeforeID3v1(TDRVLyrics3v2Tag& tag, const QByteArray& fileBytes)
{
    MemoryStream s(fileBytes);
    tag.LoadFromStream(&s, QString(), -128, TSeekOrigin::soEnd);
}

QStringList keysOf(const TDRVLyrics3v2Tag& tag)
{
    QStringList keys;
    for (const TDRVAbstractTagField* f : *tag.TagList())
        keys << f->Key();
    return keys;
}

TEST(Lyrics3v2Tag, EmptyTagWithTitleSavesExactly)
{
    TDRVLyrics3v2Tag tag;
    tag.SetContentByKey(QStringLiteral("ETT"), QStringLiteral("Song"));
    // The IND field is saved first. LYRICSBEGIN (11 bytes), IND00003000 (11) and ETT00004Song (12)
    // make 34, hence 000034.
    EXPECT_EQ(save(tag), QByteArray("LYRICSBEGININD00003000ETT00004Song000034LYRICS200"));
}

struct IndicatorCase {
    const char* name;
    const char* lyrics; // nullptr: no LYR field
    const char* flags;
};

class Lyrics3Indicator : public testing::TestWithParam<IndicatorCase> {};

TEST_P(Lyrics3Indicator, FlagsFollowTheLyrics)
{
    TDRVLyrics3v2Tag tag;
    if (GetParam().lyrics)
        tag.SetContentByKey(QStringLiteral("LYR"), QString::fromUtf8(GetParam().lyrics));
    // Bytes 11 to 21 are the IND field right after LYRICSBEGIN. Non-empty lyrics set the first
    // flag, and time stamps set the second, while a lone bracket does not.
    EXPECT_EQ(save(tag).mid(11, 11), QByteArray("IND00003") + GetParam().flags);
}

INSTANTIATE_TEST_SUITE_P(Lyrics3v2Tag, Lyrics3Indicator,
    testing::Values(IndicatorCase { "no_lyrics", nullptr, "000" }, IndicatorCase { "empty_lyrics", "", "000" },
        IndicatorCase { "plain_line", "la la", "100" },
        IndicatorCase { "time_stamped", "[00:12]first\r\nsecond", "110" },
        IndicatorCase { "one_bracket_only", "a [b\r\nc", "100" }),
    [](const testing::TestParamInfo<IndicatorCase>& info) { return std::string(info.param.name); });

TEST(Lyrics3v2Tag, RoundTripBeforeAnID3v1Block)
{
    TDRVLyrics3v2Tag written;
    const QString title = QStringLiteral("Café Лето");
    written.SetContentByKey(QStringLiteral("ETT"), title);
    written.SetContentByKey(QStringLiteral("EAR"), QStringLiteral("Band"));
    written.SetContentByKey(QStringLiteral("LYR"), QStringLiteral("one\r\ntwo"));
    const QByteArray tagBytes = save(written);
    // The title has 9 characters but 14 UTF-8 bytes, since é and each Cyrillic letter take two.
    EXPECT_TRUE(tagBytes.contains("ETT00014" + title.toUtf8())) << "the size counts UTF-8 bytes";

    TDRVLyrics3v2Tag read;
    loadBeforeID3v1(read, Audio + tagBytes + ID3v1Block);
    ASSERT_TRUE(read.Exists());
    // GetSize covers the whole saved tag, trailer included, and the offset is where the tag
    // begins, right after the audio.
    EXPECT_EQ(read.GetSize(), tagBytes.size());
    EXPECT_EQ(read.OffsetInStream(), Audio.size());
    // IND is read back as a field and listed first, and key lookup ignores case.
    EXPECT_EQ(keysOf(read), QStringList({ "IND", "ETT", "EAR", "LYR" }));
    EXPECT_EQ(read.GetContentByKey(QStringLiteral("ett")), title);
    EXPECT_EQ(read.GetContentByKey(QStringLiteral("LYR")), QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(read.GetContentByKey(QStringLiteral("IND")), QStringLiteral("100"));
    // Content that is not a number gives -1 as an integer.
    EXPECT_EQ(read.GetContentByKeyAsInteger(QStringLiteral("ETT")), -1);
    EXPECT_EQ(read.GetVersion(), QStringLiteral("2.0"));

    // Saved again, the loaded IND is replaced by a fresh one rather than written twice.
    EXPECT_EQ(save(read), tagBytes);
}

TEST(Lyrics3v2Tag, LongTextIsCutToFiveDigitsAtACharacterBoundary)
{
    TDRVLyrics3v2Tag tag;
    tag.SetContentByKey(QStringLiteral("LYR"), QString(100000, u'a'));
    // Five digits allow at most 99999 bytes, so 100000 ASCII letters are cut to 99999.
    EXPECT_TRUE(save(tag).contains("LYR99999aaa"));

    // 50000 two-byte characters: cut to 99998 bytes, so the field is still valid UTF-8.
    TDRVLyrics3v2Tag wide;
    wide.SetContentByKey(QStringLiteral("LYR"), QString(50000, u'é'));
    TDRVLyrics3v2Tag read;
    loadBeforeID3v1(read, save(wide) + ID3v1Block);
    // 99999 bytes would split the last é, so the cut falls back to 99998 bytes, which is 49999
    // characters.
    EXPECT_EQ(read.GetContentByKey(QStringLiteral("LYR")), QString(49999, u'é'));
}

TEST(Lyrics3v2Tag, UnknownIdsArePassedOverThreeBytesAtATime)
{
    TDRVLyrics3v2Tag tag;
    // After IND, the unknown XYZ and ABC are each passed over three bytes at a time, which lands
    // on ETT.
    loadBeforeID3v1(tag, Audio + tagAround("IND00003000XYZABCETT00004SongEAR00004Band") + ID3v1Block);
    ASSERT_TRUE(tag.Exists());
    EXPECT_EQ(keysOf(tag), QStringList({ "IND", "ETT", "EAR" }));
    EXPECT_EQ(tag.GetContentByKey(QStringLiteral("EAR")), QStringLiteral("Band"));

    // A known id whose size is not five digits is passed over the same way.
    loadBeforeID3v1(tag, tagAround("ETT0x004XYZEAR00004Band") + ID3v1Block);
    EXPECT_EQ(keysOf(tag), QStringList({ "EAR" }));
}

TEST(Lyrics3v2Tag, FieldsThatAreNotUtf8ReadAsLatin1)
{
    TDRVLyrics3v2Tag tag;
    loadBeforeID3v1(tag, tagAround("ETT00004Caf\xE9") + ID3v1Block);
    // A lone 0xE9 byte is not valid UTF-8, so the field falls back to Latin-1 and reads as é.
    EXPECT_EQ(tag.GetContentByKey(QStringLiteral("ETT")), QStringLiteral("Café"));
}

TEST(Lyrics3v2Tag, TrailerWithoutANumberIsATagOfSizeZero)
{
    TDRVLyrics3v2Tag tag;
    // 12x456 is not a number, so a tag is found but has size 0 and no fields.
    const QByteArray file = Audio + "LYRICSBEGINETT00004Song" + "12x456LYRICS200" + ID3v1Block;
    loadBeforeID3v1(tag, file);
    EXPECT_TRUE(tag.Exists());
    EXPECT_EQ(tag.GetSize(), 0);
    EXPECT_TRUE(tag.TagList()->isEmpty());
}

// Sizes are checked against the stream before anything is read through them.
struct HostileCase {
    const char* name;
    QByteArray file;
    bool exists;
    QStringList keys;
};

class Lyrics3Hostile : public testing::TestWithParam<HostileCase> {};

TEST_P(Lyrics3Hostile, LoadsWhatIsSoundAndNothingElse)
{
    // A tag found earlier must leave nothing behind.
    TDRVLyrics3v2Tag tag;
    // A sound tag loaded first lets each later failed load show that size, offset and fields are
    // reset.
    loadBeforeID3v1(tag, Audio + tagAround("ETT00005stale") + ID3v1Block);
    ASSERT_EQ(tag.OffsetInStream(), Audio.size());
    loadBeforeID3v1(tag, GetParam().file);
    EXPECT_EQ(tag.Exists(), GetParam().exists);
    EXPECT_EQ(keysOf(tag), GetParam().keys);
    if (!GetParam().exists) {
        EXPECT_EQ(tag.GetSize(), 0);
        EXPECT_EQ(tag.OffsetInStream(), 0);
    }
}

// Cases: a file shorter than trailer plus ID3v1 block, no room for the block, a size reaching
// before the start, a size not landing on LYRICSBEGIN, and a size smaller than the marker. Then a
// field running past the trailer, which is dropped while earlier fields stay, a signed size, an id
// cut by the trailer, and a trailer not directly before the block.
INSTANTIATE_TEST_SUITE_P(Lyrics3v2Tag, Lyrics3Hostile,
    testing::Values(
        HostileCase { "shorter_than_the_trailer", QByteArray("0LYRICS200"), false, {} },
        HostileCase { "no_id3v1_room", QByteArray("000011LYRICS200"), false, {} },
        HostileCase { "size_beyond_the_start", QByteArray("ETT00004Song999999LYRICS200") + ID3v1Block, false, {} },
        HostileCase { "size_misses_the_begin_marker",
            Audio + "LYRICSBEGINETT00004Song000030LYRICS200" + ID3v1Block, false, {} },
        HostileCase { "size_shorter_than_the_marker", Audio + "000005LYRICS200" + ID3v1Block, false, {} },
        HostileCase { "field_runs_into_the_trailer",
            Audio + tagAround("EAR00004BandETT00099Song") + ID3v1Block, true, { "EAR" } },
        HostileCase { "size_with_a_sign", Audio + tagAround("ETT-0004XYZEAR00004Band") + ID3v1Block, true,
            { "EAR" } },
        HostileCase { "id_cut_by_the_trailer", Audio + tagAround("EAR00004BandET") + ID3v1Block, true,
            { "EAR" } },
        HostileCase { "trailer_elsewhere", Audio + "LYRICS200" + QByteArray(6, '0') + ID3v1Block, false, {} }),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST(Lyrics3v2Tag, OffsetsOutsideTheStreamFindNothing)
{
    const QByteArray file = tagAround("ETT00004Song");
    TDRVLyrics3v2Tag tag;
    MemoryStream s(file);
    // Offsets past the end or before the start, and a null stream, find nothing. Offset 0 from the
    // end finds the tag when no ID3v1 block follows.
    tag.LoadFromStream(&s, QString(), 10, TSeekOrigin::soEnd);
    EXPECT_FALSE(tag.Exists());
    tag.LoadFromStream(&s, QString(), -100000, TSeekOrigin::soEnd);
    EXPECT_FALSE(tag.Exists());
    tag.LoadFromStream(nullptr, QString(), 0, TSeekOrigin::soEnd);
    EXPECT_FALSE(tag.Exists());
    tag.LoadFromStream(&s, QString(), 0, TSeekOrigin::soEnd);
    EXPECT_TRUE(tag.Exists());
}

TEST(Lyrics3v2Tag, ImageLinks)
{
    const QByteArray content = "file.jpg||Cover||[00:00]\r\nb.png||Back||[01:02]\r\n||orphan\r\n";
    TDRVLyrics3v2Tag tag;
    // The content is 58 bytes, so 000 plus its length gives the five-digit size.
    loadBeforeID3v1(tag, tagAround("IMG000" + QByteArray::number(content.size()) + content) + ID3v1Block);
    const auto* image = dynamic_cast<const TDRVLyrics3v2ImageField*>(tag.FindField(QStringLiteral("IMG")));
    ASSERT_NE(image, nullptr);
    // Three links are read, one of them without a file name. The field's text content stays empty,
    // and so does the tag's content for IMG.
    ASSERT_EQ(image->Count(), 3);
    EXPECT_EQ(image->Links()[0].TimeStamp, QStringLiteral("[00:00]")) << "kept on load";
    EXPECT_EQ(image->Links()[1].Description, QStringLiteral("Back"));
    EXPECT_TRUE(image->Content().isEmpty());
    EXPECT_TRUE(tag.GetContentByKey(QStringLiteral("IMG")).isEmpty());
    EXPECT_EQ(image->ToString(),
        QStringLiteral("Key: IMG, #Images: 3, Class: TDRVLyrics3v2ImageField, Exists: -1"));

    // On save, the first link loses its [00:00] stamp, [01:02] is kept, the link without a file
    // name is left out, and no line break trails.
    const QByteArray links = "file.jpg||Cover\r\nb.png||Back||[01:02]";
    EXPECT_TRUE(save(tag).contains("IMG" + QByteArray::number(links.size()).rightJustified(5, '0') + links));

    // Text given for an existing image field does not replace its links.
    tag.SetContentByKey(QStringLiteral("IMG"), QStringLiteral("other.jpg"));
    EXPECT_EQ(image->Count(), 3);

    // An IMG field of blanks only is not kept.
    loadBeforeID3v1(tag, tagAround("IMG00003 \r\n") + ID3v1Block);
    EXPECT_TRUE(tag.TagList()->isEmpty());
}

TEST(Lyrics3v2Tag, SetContentByKeyChangesOrAppends)
{
    TDRVLyrics3v2Tag tag;
    tag.SetContentByKey(QStringLiteral("EAL"), QStringLiteral("One"));
    // Keys match ignoring case, so the second call changes the EAL field instead of adding eal.
    tag.SetContentByKey(QStringLiteral("eal"), QStringLiteral("Two"));
    EXPECT_EQ(keysOf(tag), QStringList({ "EAL" }));
    EXPECT_EQ(tag.GetContentByKey(QStringLiteral("EAL")), QStringLiteral("Two"));
    tag.Clear();
    EXPECT_TRUE(tag.TagList()->isEmpty());
    EXPECT_TRUE(tag.GetContentByKey(QStringLiteral("EAL")).isEmpty());
}

TEST(Lyrics3v2Tag, XMLLines)
{
    TDRVLyrics3v2TextField lyrics(QStringLiteral("LYR"), true);
    lyrics.SetContent(QStringLiteral("a<b\r\nc"));
    // In the XML line < is escaped, and the CRLF becomes an escaped <br/>. LYR also carries empty
    // language and description attributes, while ETT has only name and content, and an image field
    // gives no line.
    EXPECT_EQ(lyrics.ToXML(),
        QStringLiteral("  <TagField name=\"LYR\" language=\"\" description=\"\" content=\"a&lt;b&lt;br/&gt;c\"/>"));
    TDRVLyrics3v2TextField title(QStringLiteral("ETT"), true);
    title.SetContent(QStringLiteral("Song"));
    EXPECT_EQ(title.ToXML(), QStringLiteral("  <TagField name=\"ETT\" content=\"Song\"/>"));
    TDRVLyrics3v2ImageField image;
    image.SetContent(QStringLiteral("a.jpg"));
    EXPECT_TRUE(image.ToXML().isEmpty());
}

} // namespace
