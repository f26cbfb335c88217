/*
 * Tests the ID3v2 property getter against tags built from raw frames. text, txxx and comm wrap
 * values in frames that start with encoding byte 0, which is ISO-8859-1 in ID3v2; COMM also
 * carries the language "eng" and a description. Loaded puts the body in a version-3 tag followed
 * by 64 NUL bytes and sets tmNoFrameConversion before loading from offset 0, so frames reach the
 * getter as stored. Each case then reads one property from the getter the tag returns.
 */
#include "taglib/model/Stream.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2PropertyGetter.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"

#include "id3v2_test_util.h"

#include <gtest/gtest.h>

namespace {

QByteArray text(const char* key, const QByteArray& value)
{
    return id3test::frame(key, QByteArray(1, '\0') + value);
}

QByteArray txxx(const char* description, const char* value)
{
    return id3test::frame("TXXX", QByteArray(1, '\0') + description + QByteArray(1, '\0') + value);
}

QByteArray comm(const char* description, const char* value)
{
    return id3test::frame("COMM", QByteArray("\0eng", 4) + description + QByteArray(1, '\0') + value);
}

// Couples a loaded tag with its getter; the getter pointer comes from the tag member, so it is
// used only while the Loaded object lives.
struct Loaded {
    TDRVAudioFileID3v2TagClass tag;
    TDRVAudioFileAbstractPropertyGetter* getter;

    explicit Loaded(const QByteArray& body)
    {
        MemoryStream stream(id3test::tag(3, body) + QByteArray(64, '\0'));
        // Set before LoadFromStream so the mode applies while the frames are read.
        tag.SetID3v2TagModes({ tmNoFrameConversion });
        tag.LoadFromStream(&stream, "test.mp3", 0, TSeekOrigin::soBeginning);
        getter = tag.PropertyGetter();
    }
};

} // namespace

// A TXXX "Comment" is matched without regard to case, as is one described "#Velkin Comment", and
// it wins over COMM. Only a COMM with an empty description counts; "iTunNORM" and "Something" are
// skipped, and with nothing else left the answer is "".
TEST(ID3v2PropertyGetter, CommentComesFromTheUserTextThenFromAStandardComment)
{
    EXPECT_EQ(Loaded(txxx("Comment", "mine") + comm("", "theirs")).getter->GetComment(), "mine");
    EXPECT_EQ(Loaded(txxx("comment", "lower")).getter->GetComment(), "lower");
    EXPECT_EQ(Loaded(txxx("#Velkin Comment", "own")).getter->GetComment(), "own");
    // Files of other programs hold only the standard comment.
    EXPECT_EQ(Loaded(comm("iTunNORM", "00000") + comm("", "theirs")).getter->GetComment(), "theirs");
    EXPECT_EQ(Loaded(comm("Something", "x")).getter->GetComment(), "");
}

// TPOS "2" has no total, so GetTotalCD is -1. Of the two POPM frames the answer 0x99 comes from
// owner a's frame. Obscure "x" is not a number and reads as 0.
TEST(ID3v2PropertyGetter, TrackDiscAndRatingNumbers)
{
    Loaded numbers(text("TRCK", "5/12") + text("TPOS", "2") + id3test::frame("POPM", QByteArray("a\0\x99", 3))
                   + id3test::frame("POPM", QByteArray("b\0\x33", 3)) + txxx("Obscure", "x"));
    EXPECT_EQ(numbers.getter->GetCurrentTrack(), 5);
    EXPECT_EQ(numbers.getter->GetTotalTrack(), 12);
    EXPECT_EQ(numbers.getter->GetCurrentCD(), 2);
    EXPECT_EQ(numbers.getter->GetTotalCD(), -1);
    EXPECT_EQ(numbers.getter->GetRating(), 0x99);
    EXPECT_EQ(numbers.getter->GetObscure(), 0);

    Loaded none(text("TIT2", "t"));
    EXPECT_EQ(none.getter->GetCurrentTrack(), -1);
    EXPECT_EQ(none.getter->GetTotalTrack(), -1);
    EXPECT_EQ(none.getter->GetRating(), 0);
}

// ReleaseType "2" gives rtAlbum, while "x" and the out-of-range "15" give rtUndefined;
// "V2_RELEASE_TYPE" 14 gives rtEP. The quality text must match exactly: "good copy" in lower case
// is not tqGood.
TEST(ID3v2PropertyGetter, ReleaseTypeQualityAndPreference)
{
    EXPECT_EQ(Loaded(txxx("ReleaseType", "2")).getter->GetReleaseType(), TReleaseType::rtAlbum);
    EXPECT_EQ(Loaded(txxx("ReleaseType", "x")).getter->GetReleaseType(), TReleaseType::rtUndefined);
    EXPECT_EQ(Loaded(txxx("ReleaseType", "15")).getter->GetReleaseType(), TReleaseType::rtUndefined);
    EXPECT_EQ(Loaded(txxx("V2_RELEASE_TYPE", "14")).getter->GetReleaseType(), TReleaseType::rtEP);
    EXPECT_EQ(Loaded(comm("Songs-DB_Preference", "Good copy")).getter->GetQuality(), TTrackQuality::tqGood);
    EXPECT_EQ(Loaded(comm("Songs-DB_Preference", "good copy")).getter->GetQuality(), TTrackQuality::tqUndefined);
    // A present user text wins over the older comment even when empty.
    EXPECT_EQ(Loaded(id3test::frame("TXXX", QByteArray("\0PREFERENCE\0", 12)) + comm("MusicMatch_Preference", "Good"))
                  .getter->GetPreference(),
              "");
    EXPECT_EQ(Loaded(comm("MusicMatch_Preference", "Good")).getter->GetPreference(), "Good");
}

// TCON "(17)(18)" expands numeric references into "Rock, Techno", and TMED "(CD/A)" expands
// through the media table. UFID is read past its owner string to "rec-1". TYER fills only the
// year, and the absent release date and album give defaults.
TEST(ID3v2PropertyGetter, TextsDatesAndTranslations)
{
    Loaded loaded(text("TIT2", "Song") + text("TPE1", "Band") + text("TCON", "(17)(18)") + text("TMED", "(CD/A)")
                  + text("TYER", "1999") + id3test::frame("WOAR", "http://band.example")
                  + id3test::frame("UFID", QByteArray("http://musicbrainz.org\0rec-1", 28))
                  + id3test::frame("USLT", QByteArray("\0eng\0la la", 10)) + txxx("Album Artist", "Various"));
    TDRVAudioFileAbstractPropertyGetter* getter = loaded.getter;
    EXPECT_EQ(getter->GetTitle(), "Song");
    EXPECT_EQ(getter->GetArtist(), "Band");
    EXPECT_EQ(getter->GetGenre(), "Rock, Techno");
    EXPECT_EQ(getter->GetMedia(), "CD (Analogue transfer from media)");
    EXPECT_EQ(getter->GetArtistURL(), "http://band.example");
    EXPECT_EQ(getter->GetMusicBrainzRecordingID(), "rec-1");
    EXPECT_EQ(getter->GetLyrics(), "la la");
    EXPECT_EQ(getter->GetAlbumArtist(), "Various");
    EXPECT_EQ(getter->GetRecordingDate(), (TDRVAudioFileDateRecord { 1999, -1, -1, -1, -1, -1 }));
    EXPECT_EQ(getter->GetReleaseDate(), TDRVAudioFileDateRecord());
    EXPECT_EQ(getter->GetAlbum(), "");
}
