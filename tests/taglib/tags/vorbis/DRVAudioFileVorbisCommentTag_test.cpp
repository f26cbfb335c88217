/*
 * Exercises the Vorbis comment tag end to end: comment blocks built by the fixtures are loaded
 * through LoadFromStream, then inspected through TagList, GetContentByKey, the property getter and
 * the iterator, then saved with SaveToStream and reloaded to compare. Loading a stream merges
 * repeated and case-variant keys, renames old keys and derives rating and multiple-artist values.
 * The Ogg file tests read and rewrite real files made by command line tools, and skip when those
 * tools are absent. Pictures enter either as FLAC picture blocks at given offsets or from an ID3v2
 * picture frame.
 */
#include "taglib/tags/vorbis/DRVAudioFileVorbisCommentTag.h"

#include "foundation/IntegerList.h"
#include "taglib/VorbisTestFiles.h"
#include "taglib/model/TagFieldList.h"
#include "taglib/tags/vorbis/DRVAudioFileVorbisCommentPropertyGetter.h"
#include "taglib/tags/vorbis/DRVVorbisCommentField.h"
#include "taglib/tags/vorbis/VorbisCommentTagIterator.h"
#include "taglib/tags/vorbis/VorbisTagFixtures.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace vorbistest;

namespace {

// Lists each comment field as KEY=content in list order; the dynamic_cast skips any TagList entry
// that is not a comment field, such as a picture, so the result can be shorter than
// TagList()->count().
QStringList fieldsOf(const TDRVAudioFileVorbisCommentTag& tag)
{
    QStringList list;
    for (TDRVAbstractTagField* field : *tag.TagList())
        if (auto* comment = dynamic_cast<TDRVVorbisCommentField*>(field))
            list << comment->Key() + "=" + comment->Content();
    return list;
}

TEST(VorbisTagReading, RepeatedArtistsAreJoinedAndListed)
{
    auto tag = loadTag({ "ARTIST=A", "TITLE=T", "ARTIST=B" });
    // Both ARTIST values end up in one field joined by ";", and a V2_MULTIPLE_ARTISTS field is
    // appended after the others, each artist wrapped in bars and separated by commas.
    EXPECT_EQ(fieldsOf(*tag), QStringList({ "ARTIST=A;B", "TITLE=T", "V2_MULTIPLE_ARTISTS=|A|,|B|" }));
    EXPECT_EQ(tag->PropertyGetter()->GetMultipleArtists(), "|A|,|B|");

    // Three spellings of the key still count as one artist key; the empty middle value is kept as
    // an empty "||" entry, giving "|A|,||,|C|".
    auto three = loadTag({ "ARTIST=A", "artist=", "Artist=C" });
    EXPECT_EQ(three->GetContentByKey("V2_MULTIPLE_ARTISTS"), "|A|,||,|C|");
    // An existing multiple-artists value is kept.
    auto kept = loadTag({ "V2_MULTIPLE_ARTISTS=|X|", "ARTIST=A", "ARTIST=B" });
    EXPECT_EQ(kept->GetContentByKey("V2_MULTIPLE_ARTISTS"), "|X|");
}

TEST(VorbisTagReading, KeysDifferingInCaseAreMerged)
{
    auto tag = loadTag({ "Title=x", "TITLE=y" });
    // The merged field takes the upper-case key, while the values keep their load order, "x"
    // before "y".
    EXPECT_EQ(fieldsOf(*tag), QStringList({ "TITLE=x;y" }));
}

TEST(VorbisTagReading, OldKeysAreRenamed)
{
    // Both description spellings map to the current key and merge into "a;b", V2_ISRC becomes ISRC
    // and V2_CD becomes DISCNUMBER.
    auto tag = loadTag({ "V2_CONTENTGROUPDESCRIPTION=a", "CONTENCTGROUPDESCRIPTION=b", "V2_ISRC=I", "V2_CD=2/3" });
    EXPECT_EQ(fieldsOf(*tag), QStringList({ "CONTENTGROUPDESCRIPTION=a;b", "ISRC=I", "DISCNUMBER=2/3" }));
}

TEST(VorbisTagReading, RatingsFollowEachOther)
{
    auto three = loadTag({ "RATING=3" });
    // A RATING of 3 produces a V2_RATING of 3 × 51 = 153, while RATING itself stays 3.
    EXPECT_EQ(three->GetContentByKey("V2_RATING"), "153");
    EXPECT_EQ(three->GetContentByKey("RATING"), "3");
    EXPECT_EQ(three->PropertyGetter()->GetRating(), 153);

    auto zero = loadTag({ "RATING=0" });
    // A zero rating yields empty values for both keys, and the save below must write neither key.
    EXPECT_EQ(zero->GetContentByKey("V2_RATING"), "");
    EXPECT_EQ(zero->GetContentByKey("RATING"), "");
    MemoryStream written;
    zero->SetIsFLAC(true);
    zero->SaveToStream(written);
    EXPECT_FALSE(written.bytes().contains("RATING"));

    // V2_RATING can hold several ratings separated by ";", each optionally prefixed by an owner
    // and "="; the entry without an owner gets an empty EMail.
    auto entries = loadTag({ "V2_RATING=owner=204;255" });
    TVorbisCommentTagIterator* iterator = entries->VorbisIterator();
    ASSERT_EQ(iterator->RatingCount(), 2);
    EXPECT_EQ(iterator->GetRating(0)->EMail, "owner");
    EXPECT_EQ(iterator->GetRating(0)->Rating, 204);
    EXPECT_EQ(iterator->GetRating(1)->EMail, "");
    EXPECT_EQ(iterator->GetRating(1)->Rating, 255);
}

TEST(VorbisTagReading, RejectedBlocksLeaveTheTagEmpty)
{
    // 10001 comments, one past ten thousand, must be rejected as a whole.
    QList<QByteArray> many;
    for (int i = 0; i < 10001; ++i)
        many << "A=b";
    const QByteArray blocks[] = {
        commentBlock("vendor", many),
        commentBlock(QByteArray("ven\0dor", 7), { "TITLE=T" }),
        // A vendor length that runs past the end.
        ByteEncode::uint32LE(1000) + "short",
        QByteArray("\x01\x00", 2),
    };
    // Each block must leave the tag flagged as an error file with no fields, rather than with a
    // partly loaded list.
    for (const QByteArray& block : blocks) {
        TDRVAudioFileVorbisCommentTag tag;
        MemoryStream stream(block);
        tag.LoadFromStream(&stream, QString(), 0, TSeekOrigin::soBeginning);
        EXPECT_TRUE(tag.IsErrorFile());
        EXPECT_EQ(tag.TagList()->count(), 0);
    }
}

TEST(VorbisTagReading, UnreadableCommentsAreDropped)
{
    // Three comments: one good, one without "=", one claiming more bytes than follow.
    QByteArray block = ByteEncode::uint32LE(1) + "v" + ByteEncode::uint32LE(3);
    // Each comment is its 32-bit little-endian length followed by that many bytes; the vendor "v"
    // has length 1, and the count claims 3 comments.
    block += ByteEncode::uint32LE(7) + "TITLE=T";
    block += ByteEncode::uint32LE(9) + "no equals";
    block += ByteEncode::uint32LE(5000) + "ALBUM=x";
    TDRVAudioFileVorbisCommentTag tag;
    MemoryStream stream(block);
    tag.LoadFromStream(&stream, QString(), 0, TSeekOrigin::soBeginning);
    // Only the one well-formed comment survives, yet the tag is not flagged as an error, unlike
    // the rejected blocks above.
    EXPECT_FALSE(tag.IsErrorFile());
    EXPECT_EQ(fieldsOf(tag), QStringList({ "TITLE=T" }));
}

TEST(VorbisTagWriting, FlacBlockSizeMatchesWhatIsWritten)
{
    // Non-ASCII characters check that sizes are counted in UTF-8 bytes rather than in characters.
    auto tag = loadTag({ "TITLE=\u00c4pfel", "ARTIST=\u20ac" });
    tag->SetIsFLAC(true);
    // Until SetVendorName is called, a loaded FLAC tag reports this vendor string.
    EXPECT_EQ(tag->VendorName(), "reference libFLAC 1.1.0 20030126");
    tag->SetVendorName(QString::fromLatin1("vendor \xe9"));
    tag->SetContentByKey("ALBUM", "");
    MemoryStream stream;
    tag->SaveToStream(stream);
    // GetSize must match exactly the number of bytes SaveToStream produced.
    EXPECT_EQ(stream.size(), tag->GetSize());

    TDRVAudioFileVorbisCommentTag back;
    stream.setPosition(0);
    back.LoadFromStream(&stream, QString(), 0, TSeekOrigin::soBeginning);
    EXPECT_EQ(back.VendorName(), QString::fromLatin1("vendor \xe9"));
    // The empty album stays in the list but is neither counted nor written.
    EXPECT_EQ(fieldsOf(back), QStringList({ "TITLE=\u00c4pfel", "ARTIST=\u20ac" }));
    // Reading stops exactly at the end of what was written, so nothing trailing was produced.
    EXPECT_EQ(back.EndPosition(), stream.size());
    EXPECT_EQ(tag->FindField("ALBUM") != nullptr, true);
}

TEST(VorbisTagWriting, OggModeWritesThePacketHeaderAndLibVorbisVendor)
{
    auto tag = loadTag({ "TITLE=T" });
    MemoryStream stream;
    tag->SaveToStream(stream);
    // Without SetIsFLAC the tag is written in Ogg form: the packet type and "vorbis" marker first,
    // then the block with the libVorbis vendor in place of the libFLAC one, and nothing after it.
    const QByteArray expected = QByteArray("\x03vorbis", 7) + commentBlock("Xiph.Org libVorbis I 20020717", { "TITLE=T" });
    EXPECT_EQ(stream.bytes(), expected);
}

TEST(VorbisTagEditing, SetAndClear)
{
    auto tag = loadTag({ "TITLE=T", "REPLAYGAIN_TRACK_GAIN=-3 dB", "FOREIGN=x", "ARTIST=A", "TITLE=U" });
    // Key lookup ignores case, and the two TITLE values read back joined by ";".
    EXPECT_EQ(tag->GetContentByKey("title"), "T;U");
    tag->SetContentByKey("genre", "Rock");
    EXPECT_EQ(tag->GetContentByKey("GENRE"), "Rock");
    tag->SetContentByKey("V2_RATING", "204");
    // Setting V2_RATING to 204 updates RATING to 204 / 51 = 4, the reverse of the scaling on load.
    EXPECT_EQ(tag->GetContentByKey("RATING"), "4");
    EXPECT_EQ(tag->GetContentByKeyAsInteger("RATING"), -1);

    // With ClearVorbisTag(true), replay gain and unknown keys keep their values, while known
    // fields such as TITLE, GENRE and ARTIST are removed.
    tag->ClearVorbisTag(true);
    EXPECT_EQ(fieldsOf(*tag), QStringList({ "REPLAYGAIN_TRACK_GAIN=-3 dB", "FOREIGN=x" }));

    tag->Clear();
    // Clear keeps the remaining fields in the list but empties their content.
    EXPECT_EQ(fieldsOf(*tag), QStringList({ "REPLAYGAIN_TRACK_GAIN=", "FOREIGN=" }));
}

TEST(VorbisTagPictures, LoadedAtTheGivenPositionsAndWrittenAsBlocks)
{
    TFLACPicture front;
    front.SetPicture(3, "image/jpeg", "front", QByteArray(200, 'f'));
    TFLACPicture back;
    back.SetPicture(4, "image/png", "back", QByteArray(300, 'b'));
    MemoryStream blocks;
    front.SaveToStream(blocks);
    // The second picture block starts here; each offset passed to LoadPictures adds 4 to skip the
    // block header.
    const qint64 second = blocks.size();
    back.SaveToStream(blocks);

    TDRVAudioFileVorbisCommentTag tag;
    TIntegerList offsets;
    offsets.Add(4);
    offsets.Add(int(second + 4));
    tag.LoadPictures(blocks, offsets);
    ASSERT_TRUE(tag.HasPictures());
    ASSERT_EQ(tag.VorbisIterator()->APICCount(), 2);
    EXPECT_EQ(tag.VorbisIterator()->GetAPIC(1)->Description(), "back");

    MemoryStream again;
    tag.SavePicturesToStream(again);
    // Saving the loaded pictures reproduces the original blocks byte for byte and in order.
    EXPECT_EQ(again.bytes(), blocks.bytes());

    TIntegerList bad;
    // Ten bytes before the end leave no room for a picture, so LoadPictures throws EDRVAudioFile.
    bad.Add(int(blocks.size() - 10));
    TDRVAudioFileVorbisCommentTag broken;
    EXPECT_THROW(broken.LoadPictures(blocks, bad), EDRVAudioFile);
}

class VorbisTagOggFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveTools({ "sox", "oggenc", "vorbiscomment", "ogginfo" }))
            VLK_SKIP_WITHOUT_TOOL("sox or vorbis-tools missing");
        file = dir.file("tone.ogg");
        ASSERT_TRUE(makeOgg(file, 2, { "-c", "TITLE=\u00c4rger", "-c", "v2_isrc=X", "-c", "ARTIST=A", "-c", "ARTIST=B" }));
    }
    vlktest::TempDir dir;
    QString file;
};

TEST_F(VorbisTagOggFiles, RereadKeepsNamesAndCharactersAsWritten)
{
    TDRVAudioFileVorbisCommentTag tag;
    tag.LoadVorbisTagsFromOggFile(file);
    // Names keep their case and repeats stay apart on this road.
    EXPECT_EQ(fieldsOf(tag), QStringList({ "TITLE=\u00c4rger", "v2_isrc=X", "ARTIST=A", "ARTIST=B" }));

    TDRVAudioFileVorbisCommentTag missing;
    // A missing file and a file that is not Ogg both leave the list empty without throwing.
    missing.LoadVorbisTagsFromOggFile(dir.file("missing.ogg"));
    EXPECT_EQ(missing.TagList()->count(), 0);
    ASSERT_TRUE(vlktest::writeFileBytes(dir.file("junk.ogg"), "not an ogg file"));
    missing.LoadVorbisTagsFromOggFile(dir.file("junk.ogg"));
    EXPECT_EQ(missing.TagList()->count(), 0);
}

TEST_F(VorbisTagOggFiles, PlaceholderRewriteLeavesOneComment)
{
    const QByteArray audioBefore = audioPacketsMd5(file);
    TDRVAudioFileVorbisCommentTag tag;
    // Replaces all comments with one placeholder; the checks then require a valid stream,
    // unchanged audio packets and no leftover "~" file.
    tag.DeleteOggVorbisTags(file);
    EXPECT_EQ(vorbisCommentList(file), QStringList({ "TITLE=Dummy" }));
    EXPECT_EQ(ogginfoProblems(file), QString());
    EXPECT_EQ(audioPacketsMd5(file), audioBefore);
    EXPECT_FALSE(QFile::exists(file + "~"));
}

TEST_F(VorbisTagOggFiles, PlaceholderRewriteOfANonOggFileRaisesAndLeavesIt)
{
    const QString junk = dir.file("junk.ogg");
    ASSERT_TRUE(vlktest::writeFileBytes(junk, "not an ogg file"));
    TDRVAudioFileVorbisCommentTag tag;
    try {
        tag.DeleteOggVorbisTags(junk);
        FAIL() << "no exception";
    } catch (const EVLKException& e) {
        // The message must start with the path that could not be opened.
        EXPECT_TRUE(e.message().startsWith("Cannot open " + junk + ": ")) << e.message().toStdString();
    }
    EXPECT_EQ(vlktest::readFileBytes(junk), QByteArray("not an ogg file"));
    EXPECT_FALSE(QFile::exists(junk + "~"));
}

} // namespace

#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"

namespace {

TEST(VorbisTagPictures, PictureFromID3v2JoinsBothLists)
{
    TDRVID3v2AttachedPictureField frame(QStringLiteral("APIC"), true);
    frame.SetMIMEType(QStringLiteral("image/png"));
    frame.SetPictureType(4);
    MemoryStream bytes(QByteArray(80, 'b'));
    frame.LoadPictureFromStream(bytes);
    auto tag = loadTag({ "TITLE=T" });
    // The picture joins both the iterator's picture list and TagList, so the field list grows to
    // two entries while fieldsOf would still show only TITLE.
    tag->AddPictureFromAPIC(frame);
    ASSERT_EQ(tag->VorbisIterator()->APICCount(), 1);
    EXPECT_EQ(tag->VorbisIterator()->GetAPIC(0)->PictureType(), 4u);
    EXPECT_EQ(tag->TagList()->count(), 2);
    EXPECT_TRUE(tag->HasPictures());
}

} // namespace
