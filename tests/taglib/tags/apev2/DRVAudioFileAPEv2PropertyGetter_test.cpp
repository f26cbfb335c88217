/*
 * Checks how the APEv2 property getter answers each property from tag items. Most tests build a
 * tag in memory through tagWith and then ask its PropertyGetter for one value. The rating test
 * instead loads a serialized tag from a MemoryStream, so the raw item value reaches the getter.
 * The cases fix which key spelling is read, how a "V2_" key or a second key is used when the first
 * is missing, empty, zero or not a number, and the -1, 0 or undefined answers for a tag with no
 * items.
 */
#include "taglib/tags/apev2/DRVAudioFileAPEv2PropertyGetter.h"

#include "ApeTestBytes.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/apev2/DRVAPEv2Tag.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Items = std::vector<std::pair<QString, QString>>;

// Returns a fresh tag with every pair stored through SetContentByKey, in list order; an empty list
// gives a tag with no items.
std::unique_ptr<TDRVAPEv2Tag> tagWith(const Items& AItems)
{
    auto apeTag = std::make_unique<TDRVAPEv2Tag>();
    for (const auto& [key, value] : AItems)
        apeTag->SetContentByKey(key, value);
    return apeTag;
}

// One table row: name becomes the gtest suffix, items seed the tag, get holds a getter
// member-function pointer wrapped in std::function, and expected is the exact QString answer.
struct TextCase {
    const char* name;
    Items items;
    std::function<QString(TDRVAudioFileAbstractPropertyGetter&)> get;
    QString expected;
};

class APEv2TextProperties : public testing::TestWithParam<TextCase> { };

TEST_P(APEv2TextProperties, Answer)
{
    const TextCase& c = GetParam();
    auto apeTag = tagWith(c.items);
    // c.get invokes the row's member function on the tag's getter, so each row tests exactly one
    // getter method.
    EXPECT_EQ(c.get(*apeTag->PropertyGetter()), c.expected);
}

using G = TDRVAudioFileAbstractPropertyGetter;
// A one-character string holding U+0000, used to build values with embedded separators.
const QString Nul(QChar(0));

// Traced answers: an empty "AlbumArtist" counts as absent, so "V2_AlbumArtist" is used; the
// lowercase "v2_albumartist" is still found. BPM is cut to its whole part, so 128.00 gives 128 and
// 120.5 gives 120, not 121. In Subtracks a U+0000 before "\n" becomes "\r\n" and a lone one stays.
// In TIPL the inner U+0000 becomes "\r\n" and the trailing one is dropped.
INSTANTIATE_TEST_SUITE_P(Keys, APEv2TextProperties,
    testing::Values(TextCase { "artist", { { "ARTIST", "A" } }, &G::GetArtist, "A" },
        TextCase { "albumArtistFirst", { { "AlbumArtist", "first" }, { "V2_AlbumArtist", "second" } },
            &G::GetAlbumArtist, "first" },
        TextCase { "albumArtistFallback", { { "v2_albumartist", "second" } }, &G::GetAlbumArtist, "second" },
        TextCase { "albumArtistEmptyFirst", { { "AlbumArtist", "" }, { "V2_AlbumArtist", "second" } },
            &G::GetAlbumArtist, "second" },
        TextCase { "bpmCut", { { "BPM", "128.00" } }, &G::GetBPM, "128" },
        TextCase { "bpmOwnKeyEmpty", { { "V2_BPM", "" }, { "BPM", "90" } }, &G::GetBPM, "90" },
        TextCase { "bpmWindowsKey", { { "WM/BPM", "120.5" } }, &G::GetBPM, "120" },
        TextCase { "studio", { { "Record Location", "Abbey Road" } }, &G::GetStudio, "Abbey Road" },
        TextCase { "biography", { { "Bibliography", "b" } }, &G::GetBiography, "b" },
        TextCase { "subtracks", { { "V2_Subtracks", "a" + Nul + "\nb" + Nul + "c" } }, &G::GetSubtracks,
            "a\r\nb" + Nul + "c" },
        TextCase { "tipl", { { "V2_TIPL", "producer" + Nul + "X" + Nul } }, &G::GetTIPL, "producer\r\nX" },
        TextCase { "owner", { { "V2_FileOwner", "me" } }, &G::GetOwner, "me" },
        TextCase { "albumArtistSort", { { "V2_AlbumArtistSO", "s" } }, &G::GetAlbumArtistSortOrder, "s" },
        TextCase { "musicBrainz", { { "MUSICBRAINZ_TRACKID", "id" } }, &G::GetMusicBrainzRecordingID, "id" },
        TextCase { "accurateRip", { { "AccurateRipDiscID", "r" } }, &G::GetAccurateRipId, "r" },
        TextCase { "missing", {}, &G::GetTitle, "" }),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// "3/12" splits into current 3 and total 12. For the CD, "CD" holds 0/3: the current 0 falls
// through to "V2_CD" and gives 2, while the total 3 still comes from "CD".
TEST(APEv2NumberProperties, TrackAndDisc)
{
    auto none = tagWith({});
    EXPECT_EQ(none->PropertyGetter()->GetCurrentTrack(), -1);
    EXPECT_EQ(none->PropertyGetter()->GetTotalTrack(), -1);
    EXPECT_EQ(none->PropertyGetter()->GetCurrentCD(), -1);

    auto track = tagWith({ { "Track", "3/12" } });
    EXPECT_EQ(track->PropertyGetter()->GetCurrentTrack(), 3);
    EXPECT_EQ(track->PropertyGetter()->GetTotalTrack(), 12);

    auto cd = tagWith({ { "CD", "0/3" }, { "V2_CD", "2/4" } });
    EXPECT_EQ(cd->PropertyGetter()->GetCurrentCD(), 2);
    EXPECT_EQ(cd->PropertyGetter()->GetTotalCD(), 3);
}

// "x" is not a number, so ReleaseType falls back to "V2_ReleaseType" 2, which gives rtAlbum.
// Obscure 0 falls back to 7. Quality 4 is non-zero, so it beats "V2_Quality" 1 and gives
// tqVeryGood.
TEST(APEv2NumberProperties, ZeroFallsBackToTheSystemsOwnKey)
{
    auto apeTag = tagWith({ { "ReleaseType", "x" }, { "V2_ReleaseType", "2" }, { "Obscure", "0" },
        { "V2_Obscure", "7" }, { "Quality", "4" }, { "V2_Quality", "1" } });
    EXPECT_EQ(apeTag->PropertyGetter()->GetReleaseType(), TReleaseType::rtAlbum);
    EXPECT_EQ(apeTag->PropertyGetter()->GetObscure(), 7);
    EXPECT_EQ(apeTag->PropertyGetter()->GetQuality(), TTrackQuality::tqVeryGood);

    auto none = tagWith({});
    EXPECT_EQ(none->PropertyGetter()->GetReleaseType(), TReleaseType::rtUndefined);
    EXPECT_EQ(none->PropertyGetter()->GetQuality(), TTrackQuality::tqUndefined);
    EXPECT_EQ(none->PropertyGetter()->GetObscure(), 0);
    EXPECT_EQ(none->PropertyGetter()->GetRating(), 0);
}

// V2_Rating holds owner=value pairs separated by ';'. An owner named Default, in any case, wins;
// otherwise the first pair's value is used, as "x=5;y=7" giving 5 shows.
TEST(APEv2NumberProperties, RatingPrefersTheDefaultOwner)
{
    const std::pair<const char*, int> cases[] = { { "x=5;Default=9", 9 }, { "x=5;y=7", 5 }, { "DEFAULT=3", 3 } };
    for (const auto& [value, expected] : cases) {
        TDRVAPEv2Tag apeTag;
        MemoryStream stream(apetest::tag(apetest::item("V2_Rating", value), 1));
        // Offset 0 with soEnd locates the tag relative to the end of the stream.
        apeTag.LoadFromStream(&stream, QString(), 0, TSeekOrigin::soEnd);
        EXPECT_EQ(apeTag.PropertyGetter()->GetRating(), expected) << value;
    }
}

// A non-empty Year wins outright: Record Date's month is not merged in, so Month stays -1. Once
// Year is empty, "2001-05-01" supplies year, month and day. A "T"-separated release value fills
// all six parts, and an empty tag gives a default-constructed date record.
TEST(APEv2DateProperties, YearBeforeRecordDate)
{
    auto both = tagWith({ { "Year", "2004" }, { "Record Date", "2001-05-01" } });
    EXPECT_EQ(both->PropertyGetter()->GetRecordingDate().Year, 2004);
    EXPECT_EQ(both->PropertyGetter()->GetRecordingDate().Month, -1);

    auto recordDate = tagWith({ { "Year", "" }, { "Record Date", "2001-05-01" } });
    const TDRVAudioFileDateRecord date = recordDate->PropertyGetter()->GetRecordingDate();
    EXPECT_EQ(date.Year, 2001);
    EXPECT_EQ(date.Month, 5);
    EXPECT_EQ(date.Day, 1);

    auto released = tagWith({ { "V2_ReleaseYear", "1999-12-31T23:59:58" } });
    const TDRVAudioFileDateRecord release = released->PropertyGetter()->GetReleaseDate();
    EXPECT_EQ(release, (TDRVAudioFileDateRecord { 1999, 12, 31, 23, 59, 58 }));

    EXPECT_EQ(tagWith({})->PropertyGetter()->GetTaggingTime(), TDRVAudioFileDateRecord {});
}

} // namespace
