/*
 * Tests the Vorbis comment property getter, its definitions document and the comment tag iterator.
 * Parameterised tables load comment lines into a tag with loadTag and call one getter member each.
 * The text cases check key fallback and case. The number cases check track, disc, rating, obscure
 * and enum parsing, including the defaults when a key is missing. Other tests check the exported
 * XML definitions and check that the iterator's picture and rating lists follow its field list.
 */
#include "taglib/tags/vorbis/DRVAudioFileVorbisCommentPropertyGetter.h"

#include "taglib/VorbisTestFiles.h"
#include "taglib/model/TagFieldList.h"
#include "taglib/tags/vorbis/DRVVorbisCommentField.h"
#include "taglib/tags/vorbis/VorbisCommentTagIterator.h"
#include "taglib/tags/vorbis/VorbisTagFixtures.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>

using namespace vorbistest;

namespace {

// The static_cast relies on a Vorbis comment tag handing out this getter type from PropertyGetter.
TDRVAudioFileVorbisCommentPropertyGetter& getterOf(TDRVAudioFileVorbisCommentTag& tag)
{
    return *static_cast<TDRVAudioFileVorbisCommentPropertyGetter*>(tag.PropertyGetter());
}

struct TextCase {
    const char* name;
    QList<QByteArray> comments;
    std::function<QString(TDRVAudioFileVorbisCommentPropertyGetter&)> get;
    QString expected;
};

class TextProperties : public ::testing::TestWithParam<TextCase> { };

// An empty value does not stop the search, so the next key in the getter's list is tried. A key
// that belongs to a different getter, such as V2_CUSTOM_5 for custom field 4, is not used.
TEST_P(TextProperties, FirstKeyWithAValueWins)
{
    const TextCase& c = GetParam();
    auto tag = loadTag(c.comments);
    EXPECT_EQ(c.get(getterOf(*tag)), c.expected);
}

using G = TDRVAudioFileVorbisCommentPropertyGetter;

// Case names become the test names, so each must be a valid identifier and unique.
INSTANTIATE_TEST_SUITE_P(Cases, TextProperties,
    ::testing::Values(TextCase { "AlbumArtistFallsThrough", { "ALBUMARTIST=", "V2_ALBUM_ARTIST=X" },
                          &G::GetAlbumArtist, "X" },
        TextCase { "AlbumArtistFromForeignKey", { "WM/ALBUMARTIST=W" }, &G::GetAlbumArtist, "W" },
        TextCase { "CustomFiveFallsThrough", { "CUSTOM_5=", "V2_CUSTOM_5=Y" }, &G::GetCustomTagField5, "Y" },
        TextCase { "CustomFourDoesNotSeeFive", { "CUSTOM_5=", "V2_CUSTOM_5=Y" }, &G::GetCustomTagField4, "" },
        TextCase { "KeysAreFoundWithoutCase", { "title=t" }, &G::GetTitle, "t" },
        TextCase { "SubtitleSecondKey", { "SUBTITLE=s" }, &G::GetSubtitle, "s" },
        TextCase { "PuidLowerCaseKey", { "MUSICIP_PUID=p" }, &G::GetPUID, "p" },
        TextCase { "InvolvedPeopleLines", { QByteArray("INVOLVEDPEOPLES=a\0b", 19) }, &G::GetTIPL, "a\r\nb" },
        TextCase { "FeaturedArtist", { "V2_FEAT_ARTIST=feat.|F" }, &G::GetFeaturedArtist, "feat.|F" },
        TextCase { "MissingIsEmpty", {}, &G::GetGenre, "" }),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the WAV getter, missing track, disc and rating values answer 0 here, while a missing
// obscure value answers -1.
struct NumberCase {
    const char* name;
    QList<QByteArray> comments;
    std::function<int(G&)> get;
    int expected;
};

class NumberProperties : public ::testing::TestWithParam<NumberCase> { };

TEST_P(NumberProperties, Answer)
{
    const NumberCase& c = GetParam();
    auto tag = loadTag(c.comments);
    EXPECT_EQ(c.get(getterOf(*tag)), c.expected);
}

// "7/12" gives both track and total. A separate TRACKTOTAL or CDCOUNT supplies the total when the
// number has none. The rating takes the first entry of a "name=value;…" list, here 204. A release
// type that is not a number answers 0.
INSTANTIATE_TEST_SUITE_P(Cases, NumberProperties,
    ::testing::Values(NumberCase { "TrackWithTotal", { "TRACKNUMBER=7/12" }, &G::GetCurrentTrack, 7 },
        NumberCase { "TotalWithTrack", { "TRACKNUMBER=7/12" }, &G::GetTotalTrack, 12 },
        NumberCase { "TotalFromTrackTotal", { "TRACKNUMBER=7", "TRACKTOTAL=12" }, &G::GetTotalTrack, 12 },
        NumberCase { "NoTrack", {}, &G::GetCurrentTrack, 0 }, NumberCase { "NoTotal", {}, &G::GetTotalTrack, 0 },
        NumberCase { "DiscFromSecondKey", { "DISC=2/3" }, &G::GetCurrentCD, 2 },
        NumberCase { "DiscTotalFromSecondKey", { "DISC=2/3" }, &G::GetTotalCD, 3 },
        NumberCase { "DiscTotalFromCount", { "DISCNUMBER=1", "CDCOUNT=2" }, &G::GetTotalCD, 2 },
        NumberCase { "DiscFromCdNumber", { "CDNUMBER=4" }, &G::GetCurrentCD, 4 },
        NumberCase { "NoRating", {}, &G::GetRating, 0 },
        NumberCase { "FirstRatingEntry", { "V2_RATING=owner=204;another=51" }, &G::GetRating, 204 },
        NumberCase { "NoObscure", {}, &G::GetObscure, -1 }, NumberCase { "Obscure", { "V2_OBSCURE=9" }, &G::GetObscure, 9 },
        NumberCase { "ReleaseTypeNotANumber", { "RELEASE_TYPE=x" },
            [](G& g) { return int(g.GetReleaseType()); }, 0 },
        NumberCase { "Quality", { "QUALITY=4" }, [](G& g) { return int(g.GetQuality()); }, 4 }),
    [](const auto& info) { return std::string(info.param.name); });

// DATE fills the recording date and RELEASEYEAR the release date. A missing tagging time answers
// year -1.
TEST(VorbisGetter, DatesAreParsed)
{
    auto tag = loadTag({ "DATE=2009-05-12", "RELEASEYEAR=1999" });
    EXPECT_EQ(getterOf(*tag).GetRecordingDate().Year, 2009);
    EXPECT_EQ(getterOf(*tag).GetRecordingDate().Month, 5);
    EXPECT_EQ(getterOf(*tag).GetReleaseDate().Year, 1999);
    EXPECT_EQ(getterOf(*tag).GetTaggingTime().Year, -1);
}

// The document is a list of lines: a header, 74 entries holding 120 field lines in all, and a
// closing line. Some entries therefore list more than one key. The lines joined with newlines must
// be well-formed XML, which xmllint confirms when it is installed.
TEST(VorbisGetter, DefinitionsDocumentListsEveryKey)
{
    auto tag = loadTag({});
    QStringList document;
    getterOf(*tag).GetContentLists(document);
    ASSERT_GE(document.size(), 2);
    EXPECT_EQ(document.first(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><xmldata id=\"Velkin Vorbis Definitions\"><entries>");
    EXPECT_EQ(document.last(), "</entries></xmldata>");
    EXPECT_EQ(document.filter(QRegularExpression("^<entry name=")).size(), 74);
    EXPECT_EQ(document.filter(QRegularExpression("^<field name=")).size(), 120);
    EXPECT_EQ(document.filter(QRegularExpression("^</entry>$")).size(), 74);
    EXPECT_EQ(document.at(1), "<entry name=\"Artist\">");
    EXPECT_EQ(document.at(2), "<field name=\"ARTIST\"/>");
    EXPECT_TRUE(document.contains("<entry name=\"Band/orchestra\">"));
    EXPECT_TRUE(document.contains("<field name=\"musicip_puid\"/>"));

    vlktest::TempDir dir;
    ASSERT_TRUE(vlktest::writeFileBytes(dir.file("d.xml"), document.join("\n").toUtf8()));
    if (vlktest::toolAvailable("xmllint")) {
        EXPECT_EQ(vlktest::runTool("xmllint", { "--noout", dir.file("d.xml") }).exitCode, 0);
    }
}

// UpdateFieldLinks rebuilds the picture list from the field list, in list order, and it empties
// the ratings added before it. Out-of-range indices and absent picture types answer null and -1.
TEST(VorbisIterator, SideListsFollowTheFieldList)
{
    TagFieldList list;
    TVorbisCommentTagIterator iterator(&list);
    auto* front = new TFLACPicture;
    front->SetPicture(3, "image/png", "front", QByteArray(10, 'f'));
    auto* back = new TFLACPicture;
    back->SetPicture(4, "image/png", "back", QByteArray(10, 'b'));
    list.add(new TDRVVorbisCommentField("TITLE", true));
    list.add(front);
    list.add(back);
    iterator.AddRating(new TVorbisRating { "me@example.org", 204 });
    iterator.UpdateFieldLinks();
    ASSERT_EQ(iterator.APICCount(), 2);
    EXPECT_EQ(iterator.GetAPIC(0), front);
    EXPECT_EQ(iterator.FindAPICIndexForType(4), 1);
    EXPECT_EQ(iterator.FindAPICIndexForType(-1), -1);
    EXPECT_EQ(iterator.RatingCount(), 0);
    EXPECT_EQ(iterator.GetAPIC(5), nullptr);

    // After the front picture is removed, the back picture moves to index 0.
    list.removeAt(1);
    iterator.UpdateFieldLinks();
    ASSERT_EQ(iterator.APICCount(), 1);
    EXPECT_EQ(iterator.GetAPIC(0), back);

    // The lookup matches a rating key that differs only in case, so rating names compare without
    // case.
    iterator.AddRating(new TVorbisRating { "Me@Example.org", 51 });
    EXPECT_EQ(iterator.FindRating("me@example.org")->Rating, 51);
    EXPECT_EQ(iterator.FindRating("nobody"), nullptr);
}

} // namespace
