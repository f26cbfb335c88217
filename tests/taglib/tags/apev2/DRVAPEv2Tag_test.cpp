/*
 * Tests the whole APEv2 tag: finding it from the end of a stream, reading its header, footer and
 * items, writing it back, and exchanging tags with the mutagen Python library in both directions
 * when python3 and mutagen are installed. Items are built with the apetest helpers and placed
 * after filler audio, sometimes followed by an ID3v1 block, so offsets and sizes can be checked
 * against known lengths. Other tests cover damaged fixture files, rating parsing from V2_Rating,
 * the reset of items, pictures and ratings on each load, and the key lookups and setters.
 */
#include "taglib/tags/apev2/DRVAPEv2Tag.h"

#include "ApeTestBytes.h"
#include "support/test_support.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/apev2/APEv2TagIterator.h"
#include "foundation/IntegerList.h"
#include "taglib/tags/apev2/DRVAPE2TextField.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"

#include <gtest/gtest.h>

namespace {

using apetest::block;
using apetest::item;
using apetest::tag;

// 300 bytes of filler before a tag, so a tag that follows it must report OffsetInStream 300.
const QByteArray Audio(300, '\x55');
// 128 bytes, the size of an ID3v1 block, which is why tests that append it load with offset -128.
const QByteArray ID3v1 = "TAG" + QByteArray(125, ' ');

// Loads the tag that ends at the end of the bytes.
void loadFromEnd(TDRVAPEv2Tag& ATag, const QByteArray& ABytes, qint64 AOffset = 0)
{
    MemoryStream stream(ABytes);
    // The offset is counted from the end of the stream, and the tag must end exactly at that
    // point.
    ATag.LoadFromStream(&stream, QString(), AOffset, TSeekOrigin::soEnd);
}

QByteArray save(TDRVAPEv2Tag& ATag)
{
    MemoryStream out;
    ATag.SaveToStream(out);
    return out.bytes();
}

TEST(APEv2Tag, SavesOneItemAsTheFormatLaysItOut)
{
    TDRVAPEv2Tag apeTag;
    apeTag.SetContentByKey("Genre", "Rock");
    // "0" leaves ReleaseType absent, so it is not written and the item count stays 1.
    apeTag.SetContentByKey("ReleaseType", "0");
    const QByteArray bytes = save(apeTag);
    // 32 header bytes + 18 item bytes (size, flags, "Genre", terminator, "Rock") + 32 footer bytes
    // = 82. The tag-size field holds 50, which is the items plus the footer and leaves out the
    // header.
    ASSERT_EQ(bytes.size(), 82);
    const QByteArray header = "APETAGEX" + QByteArray("\xD0\x07\0\0", 4) + ByteEncode::uint32LE(50)
        + ByteEncode::uint32LE(1) + ByteEncode::uint32LE(0xA0000000) + QByteArray(8, '\0');
    // Header and footer differ only in the flags word.
    EXPECT_EQ(bytes.left(32), header);
    EXPECT_EQ(bytes.mid(32, 18), QByteArray("\x04\0\0\0\0\0\0\0Genre\0Rock", 18));
    EXPECT_EQ(bytes.right(32), block(2000, 50, 1, 0x80000000));
}

TEST(APEv2Tag, MutagenReadsWhatWeWrite)
{
    if (!QFile::exists("/usr/bin/python3"))
        VLK_SKIP_WITHOUT_TOOL("no system Python");
    vlktest::TempDir dir;
    const QString path = dir.file("tagged.mp3");
    TDRVAPEv2Tag apeTag;
    apeTag.SetContentByKey("Genre", "Rock");
    apeTag.SetContentByKey("Title", QStringLiteral("Ünïcödé"));
    apeTag.SetContentByKey("ReleaseType", "0");
    TDRVID3v2AttachedPictureField apic(QStringLiteral("APIC"), true);
    apic.SetPictureType(4);
    apic.SetDescription(QStringLiteral("back"));
    MemoryStream picture(apetest::jpeg('\xE1', 100));
    apic.LoadPictureFromStream(picture);
    apeTag.AddPictureFromAPIC(apic);
    // The ID3v2 picture becomes one APE picture item before the save.
    ASSERT_EQ(apeTag.APEv2Iterator()->APICCount(), 1);
    ASSERT_TRUE(vlktest::writeFileBytes(path, Audio + save(apeTag)));

    // The script prints every item in key order: text values as they are, binary values as their
    // length and first five bytes in hex.
    const vlktest::ToolResult r = vlktest::runTool("/usr/bin/python3",
        { "-c",
            "import sys\n"
            "from mutagen.apev2 import APEv2\n"
            "t = APEv2(sys.argv[1])\n"
            "for k in sorted(t.keys()):\n"
            "    v = t[k]\n"
            "    text = str(v) if v.kind == 0 else 'binary %d %s' % (len(v.value), v.value[:5].hex())\n"
            "    sys.stdout.buffer.write((k + '=' + text + '\\n').encode('utf-8'))\n",
            path });
    // A missing mutagen module skips the test; any other failure fails it.
    if (r.exitCode != 0 && r.err.contains("No module named"))
        VLK_SKIP_WITHOUT_TOOL("python3-mutagen missing");
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // The picture item is 105 bytes: the description "back" and its terminator, which are the five
    // bytes shown in hex, then the 100-byte JPEG. ReleaseType "0" is absent from the output.
    EXPECT_EQ(QString::fromUtf8(r.out),
        QStringLiteral("Cover Art (Back)=binary 105 6261636b00\nGenre=Rock\nTitle=Ünïcödé\n"));
}

TEST(APEv2Tag, ReadsWhatMutagenWrites)
{
    if (!QFile::exists("/usr/bin/python3"))
        VLK_SKIP_WITHOUT_TOOL("no system Python");
    vlktest::TempDir dir;
    const QString path = dir.file("mutagen.mp3");
    ASSERT_TRUE(vlktest::writeFileBytes(path, Audio));
    const vlktest::ToolResult r = vlktest::runTool("/usr/bin/python3",
        { "-c",
            "import sys\n"
            "from mutagen.apev2 import APEv2, APEValue, BINARY\n"
            "t = APEv2()\n"
            "t['Artist'] = 'Somebody'\n"
            "t['Track'] = '4/12'\n"
            "t['V2_Rating'] = 'Default=9;x=5'\n"
            "t['Cover Art (Front)'] = APEValue(b'front\\x00\\x89PNG\\r\\n\\x1a\\nrest', BINARY)\n"
            "t.save(sys.argv[1])\n",
            path });
    if (r.exitCode != 0 && r.err.contains("No module named"))
        VLK_SKIP_WITHOUT_TOOL("python3-mutagen missing");
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();

    FileStream stream(path, FileStream::Mode::Read);
    TDRVAPEv2Tag apeTag;
    // Offset 0 from the end finds the tag, because mutagen writes it directly after the audio.
    apeTag.LoadFromStream(&stream, path, 0, TSeekOrigin::soEnd);
    ASSERT_TRUE(apeTag.Exists());
    EXPECT_EQ(apeTag.Version(), "2.0");
    EXPECT_EQ(apeTag.GetContentByKey("artist"), "Somebody");
    // "4/12" under the exact key Track gives 4 as an integer and {4, 12} as a track record.
    EXPECT_EQ(apeTag.GetContentByKeyAsInteger("Track"), 4);
    EXPECT_EQ(apeTag.GetTrack(), (TDRVAudioFileTrackRecord { 4, 12 }));
    EXPECT_EQ(apeTag.OffsetInStream(), 300);
    ASSERT_EQ(apeTag.APEv2Iterator()->APICCount(), 1);
    EXPECT_EQ(apeTag.APEv2Iterator()->GetAPIC(0)->ImageDescription(), "front");
    EXPECT_EQ(apeTag.APEv2Iterator()->GetAPIC(0)->MIME(), "Image/png");
    // "Default=9;x=5" splits into two ratings, and the property getter reports 9, the value given
    // to Default.
    EXPECT_EQ(apeTag.APEv2Iterator()->RatingCount(), 2);
    EXPECT_EQ(apeTag.PropertyGetter()->GetRating(), 9);
}

TEST(APEv2Tag, RoundTripKeepsItemsAndPictures)
{
    const QByteArray items = item("Artist", "A") + item("Cover Art (Front)", "d" + QByteArray(1, '\0') + apetest::png(), 2)
        + item("Comment", QStringLiteral("né").toUtf8());
    TDRVAPEv2Tag first;
    // The -128 offset skips the ID3v1 block, so the footer is found just before it. Size is the
    // items plus 32 for the footer, and the offset is where the header starts, right after the
    // audio.
    loadFromEnd(first, Audio + tag(items, 3) + ID3v1, -128);
    ASSERT_TRUE(first.Exists());
    EXPECT_EQ(first.TagList()->count(), 3);
    EXPECT_EQ(first.Size(), items.size() + 32);
    EXPECT_EQ(first.OffsetInStream(), Audio.size());

    const QByteArray saved = save(first);
    // Saving yields exactly the helper's layout: header, the three items unchanged, footer.
    EXPECT_EQ(saved, tag(items, 3));
    TDRVAPEv2Tag second;
    loadFromEnd(second, saved);
    EXPECT_EQ(second.GetContentByKey("Comment"), QStringLiteral("né"));
    ASSERT_EQ(second.APEv2Iterator()->APICCount(), 1);
    EXPECT_EQ(second.APEv2Iterator()->GetAPIC(0)->PictureData(), apetest::png());
}

TEST(APEv2Tag, HeaderlessAndOldVersionTags)
{
    TDRVAPEv2Tag apeTag;
    // Without a header the tag still starts right after the audio, and its version reads "0.0".
    loadFromEnd(apeTag, Audio + tag(item("Title", "T"), 1, false));
    ASSERT_TRUE(apeTag.Exists());
    EXPECT_EQ(apeTag.OffsetInStream(), Audio.size());
    EXPECT_EQ(apeTag.Version(), "0.0");
    EXPECT_FALSE(apeTag.HasHeader());

    // A version-1000 tag reads as "1.0" but is saved with version 2000 and a header.
    loadFromEnd(apeTag, Audio + tag(item("Title", "T"), 1, true, 1000));
    ASSERT_TRUE(apeTag.Exists());
    EXPECT_EQ(apeTag.Version(), "1.0");
    EXPECT_EQ(apeTag.OffsetInStream(), Audio.size());
    EXPECT_EQ(save(apeTag), tag(item("Title", "T"), 1, true, 2000));
}

TEST(APEv2Tag, MissingFooterOrHeader)
{
    TDRVAPEv2Tag apeTag;
    QByteArray noFooter = Audio + tag(item("V2_Rating", "x=5"), 1);
    // Breaks the first byte of the footer's preamble, so no tag is found and none of its items are
    // kept.
    noFooter[noFooter.size() - 32] = 'X';
    loadFromEnd(apeTag, noFooter);
    EXPECT_FALSE(apeTag.Exists());
    EXPECT_FALSE(apeTag.ValidFooter());
    EXPECT_EQ(apeTag.TagList()->count(), 0);
    EXPECT_EQ(apeTag.APEv2Iterator()->RatingCount(), 0);
    EXPECT_EQ(apeTag.Size(), 0);

    QByteArray badHeader = Audio + tag(item("Title", "T"), 1);
    // Breaks the header's first byte while the footer stays valid. The tag is flagged as having a
    // bad header and keeps no items, and its offset points 32 bytes later, where the items begin.
    badHeader[Audio.size()] = 'X';
    loadFromEnd(apeTag, badHeader);
    EXPECT_FALSE(apeTag.Exists());
    EXPECT_TRUE(apeTag.BadHeader());
    EXPECT_EQ(apeTag.OffsetInStream(), Audio.size() + 32);
    EXPECT_EQ(apeTag.TagList()->count(), 0);

    // A tag with no header at all does not count as a bad header.
    loadFromEnd(apeTag, Audio + tag(item("Title", "T"), 1, false));
    EXPECT_TRUE(apeTag.Exists());
    EXPECT_FALSE(apeTag.BadHeader());

    // Streams shorter than a footer, and a null stream, yield no tag without throwing.
    for (const QByteArray& tiny : { QByteArray(), QByteArray("APETAGEX") }) {
        loadFromEnd(apeTag, tiny);
        EXPECT_FALSE(apeTag.Exists());
    }
    apeTag.LoadFromStream(nullptr, QString(), 0, TSeekOrigin::soEnd);
    EXPECT_FALSE(apeTag.Exists());
}

TEST(APEv2Tag, ItemListEndsAtAnEmptyKey)
{
    TDRVAPEv2Tag apeTag;
    // The footer claims five items but only two are present; reading stops after them and the tag
    // still exists.
    loadFromEnd(apeTag, Audio + tag(item("Artist", "A") + item("Title", "T"), 5));
    EXPECT_TRUE(apeTag.Exists());
    EXPECT_EQ(apeTag.TagList()->count(), 2);

    // The one-character key X ends the list although the count says 3, so Title after it is never
    // read.
    loadFromEnd(apeTag, Audio + tag(item("Artist", "A") + item("X", "one-character key") + item("Title", "T"), 3));
    EXPECT_EQ(apeTag.TagList()->count(), 1);
}

// Each damaged file keeps whatever it holds before the damage, and nothing is read beyond it.
TEST(APEv2Tag, DamagedTags)
{
    struct Case {
        const char* file;
        bool exists;
        QStringList keys;
    };
    // A false tag size leaves no tag. False item or picture sizes and a huge item count keep the
    // items read before the damage.
    const Case cases[] = { { "lying-tag-size.mp3", false, {} },
        { "lying-item-size.mp3", true, { "Artist", "Title" } },
        { "lying-picture-size.mp3", true, { "Artist" } },
        { "huge-item-count.mp3", true, { "Artist", "Title" } } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = vlktest::readFileBytes(vlktest::fixturePath(QStringLiteral("apev2/") + c.file));
        ASSERT_FALSE(bytes.isEmpty());
        TDRVAPEv2Tag apeTag;
        loadFromEnd(apeTag, bytes);
        EXPECT_EQ(apeTag.Exists(), c.exists);
        QStringList keys;
        for (const TDRVAbstractTagField* field : *apeTag.TagList())
            keys << field->Key();
        EXPECT_EQ(keys, c.keys);
    }
}

TEST(APEv2Tag, Ratings)
{
    struct Case {
        const char* value;
        std::vector<std::pair<const char*, int>> ratings;
    };
    // An entry without '=' is a rating for an empty name, and an empty entry between semicolons
    // gives an empty name with 0. A trailing semicolon adds nothing, a non-numeric rating gives 0,
    // and an empty value gives no ratings.
    const Case cases[] = { { "x=5;y=7", { { "x", 5 }, { "y", 7 } } }, { "3", { { "", 3 } } },
        { "x=5;;y=7", { { "x", 5 }, { "", 0 }, { "y", 7 } } }, { "x=5;", { { "x", 5 } } },
        { "a=b", { { "a", 0 } } }, { "", {} } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TDRVAPEv2Tag apeTag;
        loadFromEnd(apeTag, tag(item("V2_Rating", c.value), 1));
        TAPEv2TagIterator* it = apeTag.APEv2Iterator();
        ASSERT_EQ(it->RatingCount(), int(c.ratings.size()));
        for (int i = 0; i < it->RatingCount(); ++i) {
            EXPECT_EQ(it->GetRating(i)->EMail, QString::fromLatin1(c.ratings[size_t(i)].first));
            EXPECT_EQ(it->GetRating(i)->Rating, c.ratings[size_t(i)].second);
        }
    }

    TDRVAPEv2Tag apeTag;
    // Only the exact spelling V2_Rating is parsed, while FindRating matches names regardless of
    // case, so "default" finds Default.
    loadFromEnd(apeTag, tag(item("v2_rating", "x=5") + item("V2_Rating", "Default=2"), 2));
    EXPECT_EQ(apeTag.APEv2Iterator()->RatingCount(), 1) << "only the key in its exact spelling holds ratings";
    EXPECT_EQ(apeTag.APEv2Iterator()->FindRating("default")->Rating, 2);
    EXPECT_EQ(apeTag.APEv2Iterator()->FindRating("nobody"), nullptr);
    // Index 1 is past the single rating and the tag holds no picture, so both getters throw.
    EXPECT_THROW(apeTag.APEv2Iterator()->GetRating(1), EListError);
    EXPECT_THROW(apeTag.APEv2Iterator()->GetAPIC(0), EListError);
    apeTag.APEv2Iterator()->UpdateFieldLinks();
    EXPECT_EQ(apeTag.APEv2Iterator()->RatingCount(), 0);
}

TEST(APEv2Tag, ALoadForgetsTheFileBefore)
{
    TDRVAPEv2Tag apeTag;
    loadFromEnd(apeTag, tag(item("Cover Art (Front)", QByteArray(1, '\0') + apetest::png(), 2)
            + item("V2_Rating", "x=1"), 2));
    ASSERT_EQ(apeTag.APEv2Iterator()->APICCount(), 1);
    // Loading a second tag into the same object drops the picture and rating from the first.
    loadFromEnd(apeTag, tag(item("Title", "T"), 1));
    EXPECT_EQ(apeTag.TagList()->count(), 1);
    EXPECT_EQ(apeTag.APEv2Iterator()->APICCount(), 0);
    EXPECT_EQ(apeTag.APEv2Iterator()->RatingCount(), 0);
}

TEST(APEv2Tag, LookupsAndSetters)
{
    TDRVAPEv2Tag apeTag;
    loadFromEnd(apeTag, tag(item("Track", "4/12") + item("Disc", "4/12") + item("Year", "x")
            + item("Cover Art (Front)", QByteArray(1, '\0') + apetest::png(), 2), 4));
    // Only the exact key Track splits "n/m". Disc with the same text, lower-case track,
    // non-numeric Year and a missing key all give -1. GetCD ignores the Disc item; it is filled
    // from the CD key set below.
    EXPECT_EQ(apeTag.GetContentByKeyAsInteger("Track"), 4);
    EXPECT_EQ(apeTag.GetContentByKeyAsInteger("track"), -1) << "only the exact key splits n/m";
    EXPECT_EQ(apeTag.GetContentByKeyAsInteger("Disc"), -1);
    EXPECT_EQ(apeTag.GetContentByKeyAsInteger("Year"), -1);
    EXPECT_EQ(apeTag.GetContentByKeyAsInteger("Missing"), -1);
    EXPECT_EQ(apeTag.GetContentByKey("Missing"), "");
    EXPECT_EQ(apeTag.GetCD(), TDRVAudioFileTrackRecord {});

    // TRACK replaces the existing Track value, matched regardless of case, instead of adding an
    // item.
    apeTag.SetContentByKey("TRACK", "5");
    EXPECT_EQ(apeTag.GetTrack(), (TDRVAudioFileTrackRecord { 5, -1 }));
    // Text set on a picture key leaves the picture as it was, still 40 bytes.
    apeTag.SetContentByKey("cover art (front)", "not a picture");
    EXPECT_EQ(apeTag.APEv2Iterator()->GetAPIC(0)->PictureSize(), 40u);
    // CD is a new key, so the list grows from four items to five.
    apeTag.SetContentByKey("CD", "1/2");
    EXPECT_EQ(apeTag.GetCD(), (TDRVAudioFileTrackRecord { 1, 2 }));
    EXPECT_EQ(apeTag.TagList()->count(), 5);

    // Clear empties the text items but keeps the picture item, so the saved tag holds one item.
    // The count field sits at byte 16 of the header, after the eight-byte preamble, the version
    // and the size.
    apeTag.Clear();
    EXPECT_EQ(apeTag.GetContentByKey("Track"), "");
    EXPECT_EQ(apeTag.APEv2Iterator()->APICCount(), 1);
    const QByteArray saved = save(apeTag);
    EXPECT_EQ(ByteView(saved).uint32LE(16), 1u) << "only the picture is left to write";
}

TEST(APEv2Tag, NewKeysAreWrittenAs8BitText)
{
    TDRVAPEv2Tag apeTag;
    // The key keeps its Unicode form in memory but is written one byte per character: 4 size + 4
    // flags + 9 key + 1 terminator + 1 value = 19 bytes.
    apeTag.SetContentByKey(QStringLiteral("Schlüssel"), "v");
    EXPECT_EQ(apeTag.TagList()->at(0)->Key(), QStringLiteral("Schlüssel"));
    EXPECT_EQ(save(apeTag).mid(32, 19), item("Schl\xFCssel", "v"));
}

TEST(APEv2Tag, SavingNothingWritesAnEmptyTag)
{
    TDRVAPEv2Tag apeTag;
    // An empty value adds no item, so the tag is a bare header and footer with size 32 and count
    // 0.
    apeTag.SetContentByKey("Title", "");
    EXPECT_EQ(save(apeTag), block(2000, 32, 0, 0xA0000000) + block(2000, 32, 0, 0x80000000));
}

} // namespace
