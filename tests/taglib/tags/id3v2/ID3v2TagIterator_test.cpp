/*
 * Exercises TID3v2TagIterator through a TDRVAudioFileID3v2TagClass loaded from an in-memory
 * version 2.3 tag. txxx and apic build frame bodies, and load wraps them in a tag header before
 * loading. Each test asks the tag for its iterator and checks lookups by description, picture type
 * and frame kind. It also checks that the iterator's side lists are refreshed only when
 * UpdateFieldLinks is called.
 */
#include "taglib/model/Stream.h"
#include "taglib/model/TagFieldList.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"
#include "taglib/tags/id3v2/ID3v2TagIterator.h"

#include "id3v2_test_util.h"

#include <gtest/gtest.h>

namespace {

QByteArray txxx(const char* description, const char* value)
{
    // The body is encoding byte 0, the description, a zero terminator and the value.
    return id3test::frame("TXXX", QByteArray(1, '\0') + description + QByteArray(1, '\0') + value);
}

QByteArray apic(quint8 type, const char* description, char fill)
{
    // The body is encoding 0, the MIME type ended by a zero, the picture type byte, the
    // description and a zero. Then come 100 bytes of fill, so each picture's data can be told
    // apart.
    return id3test::frame("APIC", QByteArray("\0image/png\0", 11) + QByteArray(1, char(type)) + description
                                      + QByteArray(1, '\0') + QByteArray(100, fill));
}

void load(TDRVAudioFileID3v2TagClass& tag, const QByteArray& body)
{
    // Zero bytes after the tag give the stream content past its end.
    MemoryStream stream(id3test::tag(3, body) + QByteArray(100, '\0'));
    tag.LoadFromStream(&stream, "test.mp3", 0, TSeekOrigin::soBeginning);
}

} // namespace

TEST(ID3v2TagIterator, FindsTheFirstFrameOfADescriptionIgnoringCase)
{
    TDRVAudioFileID3v2TagClass tag;
    load(tag, txxx("Comment", "one") + txxx("COMMENT", "two"));
    TID3v2TagIterator* iterator = tag.ID3v2Iterator();
    ASSERT_EQ(iterator->TXXXCount(), 2);
    // The lookup ignores case and returns the first match, so both spellings find the frame
    // holding one.
    EXPECT_EQ(iterator->FindTXXXFrame("comment")->Content(), "one");
    EXPECT_EQ(iterator->FindTXXXFrame("COMMENT")->Content(), "one");
    EXPECT_EQ(iterator->FindTXXXFrame("other"), nullptr);
    EXPECT_EQ(iterator->FindAPICIndexForType(3), -1);
    EXPECT_EQ(iterator->GetTXXX(5), nullptr);
}

TEST(ID3v2TagIterator, SideListsFollowTheFrameListOnRequest)
{
    TDRVAudioFileID3v2TagClass tag;
    load(tag, id3test::frame("GEOB", QByteArray(20, 'g')) + txxx("A", "1"));
    TID3v2TagIterator* iterator = tag.ID3v2Iterator();
    auto* added = new TDRVID3v2TXXXWXXXField("TXXX", true);
    added->SetDescription("New");
    added->SetContent("x");
    tag.AddTagItem(added);
    // A field added to the tag does not reach the iterator's side lists until UpdateFieldLinks
    // rebuilds them.
    EXPECT_EQ(iterator->FindTXXXFrame("New"), nullptr);
    iterator->UpdateFieldLinks();
    EXPECT_EQ(iterator->FindTXXXFrame("New"), added);
    EXPECT_EQ(iterator->GEOBCount(), 1);
    // ClearAll followed by a rebuild leaves no GEOB frame, yet both TXXX frames remain: the loaded
    // one and the added one.
    iterator->ClearAll();
    iterator->UpdateFieldLinks();
    EXPECT_EQ(iterator->GEOBCount(), 0);
    EXPECT_EQ(iterator->TXXXCount(), 2);
}

TEST(ID3v2TagIterator, PicturesByTypeAndDescription)
{
    TDRVAudioFileID3v2TagClass tag;
    load(tag, apic(4, "Back", 'b') + apic(3, "One", '1') + apic(3, "Two", '2'));
    TID3v2TagIterator* iterator = tag.ID3v2Iterator();
    // The first type-3 picture sits at index 1, and the description match ignores case.
    EXPECT_EQ(iterator->FindAPICIndexForType(3), 1);
    EXPECT_EQ(iterator->FindAPICIndexByTypeAndDescription(3, "two"), 2);
    EXPECT_EQ(iterator->FindAPICIndexByTypeAndDescription(4, "two"), -1);

    vlktest::TempDir dir;
    ASSERT_TRUE(vlktest::writeFileBytes(dir.file("new.png"), QByteArray(200, 'n')));
    // The front picture replaces the first type-3 picture in place. The count stays 3, index 1
    // takes the file's 200 bytes, and the second type-3 picture at index 2 is untouched.
    iterator->AddAPICFrontFromFile(dir.file("new.png"));
    EXPECT_EQ(iterator->APICCount(), 3);
    EXPECT_EQ(iterator->GetAPIC(1)->PictureData(), QByteArray(200, 'n'));
    EXPECT_EQ(iterator->GetAPIC(2)->PictureData(), QByteArray(100, '2'));

    // With an empty description, the artist picture is appended with type 8 and description
    // Autocreated, and the tag's field list grows to 4.
    iterator->AddAPICArtistFromFile(dir.file("new.png"), "");
    ASSERT_EQ(iterator->APICCount(), 4);
    EXPECT_EQ(iterator->GetAPIC(3)->Description(), "Autocreated");
    EXPECT_EQ(iterator->GetAPIC(3)->PictureType(), 8);
    EXPECT_EQ(tag.TagList()->count(), 4);
}

TEST(ID3v2TagIterator, CountsNativeComments)
{
    TDRVAudioFileID3v2TagClass tag;
    // Each body is encoding 0, a three-letter language, a description, a zero and the text. All
    // three frames count as COMM, but only the first, with an empty description, counts as native.
    load(tag, id3test::frame("COMM", QByteArray("\0eng\0mine", 9))
             + id3test::frame("COMM", QByteArray("\0XXXMusicMatch_Mood\0Calm", 24))
             + id3test::frame("COMM", QByteArray("\0engCatalog Number\0" "123", 22)));
    EXPECT_EQ(tag.ID3v2Iterator()->COMMCount(), 3);
    EXPECT_EQ(tag.ID3v2Iterator()->NumberOfNativeComments(), 1);
}
