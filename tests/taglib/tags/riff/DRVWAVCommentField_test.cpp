/*
 * Tests the RIFF text field and the WAV property getter. A helper saves one field and returns its
 * bytes, and several tests feed hand-built chunk bytes to LoadFromStream. Table tests then check
 * saving, loading, Exists, IsCopyNeeded and the XML line for each case. A fixture fills a
 * TDRVWavTag through SetContentByKey and reads it back through the tag's property getter, covering
 * text, track, number, date and list answers.
 */
#include "taglib/tags/riff/DRVWAVCommentField.h"
#include "taglib/tags/riff/DRVWavPropertyGetter.h"
#include "taglib/tags/riff/DRVWavTag.h"

#include "taglib/model/Stream.h"

#include <gtest/gtest.h>

namespace {

// Builds a field with the given key and text, saves it and returns the raw bytes. It also checks
// that Size() predicts the number of bytes written, because a tag sums field sizes before it
// writes them.
QByteArray saved(const QString& AKey, const QString& AText)
{
    TDRVWAVCommentField field(AKey, true);
    field.SetContent(AText);
    MemoryStream out;
    field.SaveToStream(out);
    EXPECT_EQ(out.size(), field.Size()) << "Size must be what SaveToStream writes";
    return out.bytes();
}

// The expected bytes are the key, a little-endian size that counts the text plus its zero
// terminator, the text, the terminator, and one pad byte when the size is odd. "abc" gives size 4
// and no pad, 12 bytes in all. "ab" gives size 3 plus a pad, also 12 bytes. An empty text still
// writes a size of 1.
TEST(WAVCommentField, SavesKeySizeTextTerminatorAndPad)
{
    struct Case {
        QString text;
        QByteArray bytes;
    };
    const Case cases[] = {
        { QStringLiteral("abc"), QByteArray("INAM\x04\0\0\0abc\0", 12) },
        { QStringLiteral("ab"), QByteArray("INAM\x03\0\0\0ab\0\0", 12) },
        // One character of two UTF-8 bytes: size 3, then a pad byte.
        { QString::fromUtf8("\u00e9"), QByteArray("INAM\x03\0\0\0\xc3\xa9\0\0", 12) },
        { QString(), QByteArray("INAM\x01\0\0\0\0\0", 10) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(saved(QStringLiteral("INAM"), c.text), c.bytes) << c.text.toStdString();
}

// The declared size of 9 covers " two  " and three zeros, and all of them are trimmed away. The
// pad byte 'X' at offset 17 is left unread, so the caller must skip it.
TEST(WAVCommentField, LoadTrimsBlanksAndZerosAndLeavesThePad)
{
    MemoryStream in(QByteArray("ICMT\x09\0\0\0 two  \0\0\0X", 18));
    TDRVWAVCommentField field(QString(), true);
    field.LoadFromStream(in, false);
    EXPECT_EQ(field.Key(), QStringLiteral("ICMT"));
    EXPECT_EQ(field.Content(), QStringLiteral("two"));
    EXPECT_EQ(in.position(), 17);

    // The same field is loaded again. The size 5 counts UTF-8 bytes, two for each é and one for
    // the t, and the text is decoded as UTF-8.
    MemoryStream utf8(QByteArray("INAM\x05\0\0\0\xc3\xa9t\xc3\xa9", 13));
    field.LoadFromStream(utf8, false);
    EXPECT_EQ(field.Content(), QString::fromUtf8("\u00e9t\u00e9"));
}

// A stream too short for the header keeps whatever key bytes it has and no content. A size far
// larger than the data yields just the five bytes that are present.
TEST(WAVCommentField, ShortOrLyingInputGivesWhatIsThere)
{
    TDRVWAVCommentField field(QString(), true);
    MemoryStream header(QByteArray("IN", 2));
    field.LoadFromStream(header, false);
    EXPECT_EQ(field.Key(), QStringLiteral("IN"));
    EXPECT_TRUE(field.Content().isEmpty());

    MemoryStream lying(QByteArray("INAM\xff\xff\xff\xffshort", 13));
    field.LoadFromStream(lying, false);
    EXPECT_EQ(field.Content(), QStringLiteral("short"));
}

// For numeric keys such as IRTD and TRKN, the value "0" counts as absent. For a text key, "0"
// exists and only an empty value is absent.
TEST(WAVCommentField, ExistenceOfNumericAndTextKeys)
{
    struct Case {
        const char* key;
        const char* text;
        bool exists;
    };
    const Case cases[] = {
        { "IRTD", "0", false },
        { "TRKN", "0", false },
        { "IRTD", "3", true },
        { "INAM", "0", true },
        { "INAM", "", false },
        { "ICRD", "", false },
    };
    for (const Case& c : cases) {
        TDRVWAVCommentField field(QLatin1String(c.key), true);
        field.SetContent(QLatin1String(c.text));
        EXPECT_EQ(field.Exists(), c.exists) << c.key << " '" << c.text << "'";
    }
}

// Keys outside the set the writer handles need copying. The check is case-sensitive, so "inam"
// needs a copy while "INAM" does not.
TEST(WAVCommentField, CopyIsNeededForKeysTheWriterDoesNotSet)
{
    struct Case {
        const char* key;
        bool copy;
    };
    const Case cases[] = {
        { "VCF1", true }, { "REMX", true }, { "SBTR", true }, { "sbtr", true }, { "INAM", false },
        { "ICRD", false }, { "inam", true }, // the list compares as given
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDRVWAVCommentField(QLatin1String(c.key), true).IsCopyNeeded(), c.copy) << c.key;
}

// The subtrack field drops its XML declaration, upper-cases the key in the name attribute and
// embeds the markup unescaped. An empty lyrics field gives no line at all. Otherwise CRLF becomes
// an escaped <br/> and "<" is escaped. Plain text fields escape "&".
TEST(WAVCommentField, XmlLinesOfSubtracksLyricsAndText)
{
    TDRVWAVCommentField sub(QStringLiteral("sbtr"), true);
    sub.SetContent(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Tracks><T a=\"1\"/></Tracks>"));
    EXPECT_EQ(sub.ToXML(),
        QStringLiteral(
            "  <TagField name=\"SBTR\" description=\"\"><Tracks><T a=\"1\"/></Tracks></TagField>"));

    TDRVWAVCommentField lyrics(QStringLiteral("LYRI"), true);
    EXPECT_TRUE(lyrics.ToXML().isEmpty());
    lyrics.SetContent(QStringLiteral("a<b\r\nc"));
    EXPECT_EQ(lyrics.ToXML(),
        QStringLiteral(
            "  <TagField name=\"LYRI\" language=\"\" description=\"\" content=\"a&lt;b&lt;br/&gt;c\"/>"));

    TDRVWAVCommentField title(QStringLiteral("INAM"), true);
    title.SetContent(QStringLiteral("x&y"));
    EXPECT_EQ(title.ToXML(), QStringLiteral("  <TagField name=\"INAM\" content=\"x&amp;y\"/>"));
}

// Each test gets a fresh empty tag. set() goes through SetContentByKey, so setting a key again
// replaces the old value instead of adding a second field.
class WavGetter : public ::testing::Test {
protected:
    void set(const char* key, const QString& text) { tag.SetContentByKey(QLatin1String(key), text); }
    TDRVAudioFileAbstractPropertyGetter& get() { return *tag.PropertyGetter(); }
    TDRVWavTag tag;
};

// When nothing is set, numbers answer -1, enums answer undefined, and the date is a default-built
// record.
TEST_F(WavGetter, EmptyTagAnswersNothing)
{
    EXPECT_TRUE(get().GetArtist().isEmpty());
    EXPECT_EQ(get().GetCurrentTrack(), -1);
    EXPECT_EQ(get().GetTotalCD(), -1);
    EXPECT_EQ(get().GetRating(), -1);
    EXPECT_EQ(get().GetObscure(), -1);
    EXPECT_EQ(get().GetReleaseType(), TReleaseType::rtUndefined);
    EXPECT_EQ(get().GetQuality(), TTrackQuality::tqUndefined);
    EXPECT_EQ(get().GetReleaseDate(), TDRVAudioFileDateRecord());
}

// The lowercase "inam" still answers GetTitle, so lookup ignores case. The MusicBrainz album ID
// stays empty because no key for it was set.
TEST_F(WavGetter, TextKeysAnswerTheFirstFieldIgnoringCase)
{
    set("IART", QStringLiteral("Artist"));
    set("inam", QStringLiteral("Title"));
    set("IPRD", QStringLiteral("Album"));
    set("VCF3", QStringLiteral("c3"));
    set("MART", QStringLiteral("|A|&|B|"));
    set("IMUS", QStringLiteral("Composer"));
    set("ICMS", QStringLiteral("Publisher"));
    EXPECT_EQ(get().GetArtist(), QStringLiteral("Artist"));
    EXPECT_EQ(get().GetTitle(), QStringLiteral("Title"));
    EXPECT_EQ(get().GetAlbum(), QStringLiteral("Album"));
    EXPECT_EQ(get().GetCustomTagField3(), QStringLiteral("c3"));
    EXPECT_EQ(get().GetMultipleArtists(), QStringLiteral("|A|&|B|"));
    EXPECT_EQ(get().GetComposer(), QStringLiteral("Composer"));
    EXPECT_EQ(get().GetPublisher(), QStringLiteral("Publisher"));
    EXPECT_TRUE(get().GetMusicBrainzAlbumID().isEmpty());
}

// Each part of TRKN is used unless it is 0, and then the same part of ITRK is used. "0/12" with
// "5" gives track 5 of 12. "3" with "4/9" gives track 3 of 9.
TEST_F(WavGetter, TrackFallsBackToItrkPartByPart)
{
    set("TRKN", QStringLiteral("0/12"));
    set("ITRK", QStringLiteral("5"));
    EXPECT_EQ(get().GetCurrentTrack(), 5);
    EXPECT_EQ(get().GetTotalTrack(), 12);

    set("TRKN", QStringLiteral("3"));
    set("ITRK", QStringLiteral("4/9"));
    EXPECT_EQ(get().GetCurrentTrack(), 3);
    EXPECT_EQ(get().GetTotalTrack(), 9);

    set("DISC", QStringLiteral("2/3"));
    EXPECT_EQ(get().GetCurrentCD(), 2);
    EXPECT_EQ(get().GetTotalCD(), 3);
}

// Text that is not a number gives -1 or undefined. QUAL 4 maps to tqVeryGood and OBSC is returned
// as is.
TEST_F(WavGetter, NumbersThatAreNotNumbers)
{
    set("IRTD", QStringLiteral("good"));
    set("RELT", QStringLiteral("x"));
    set("QUAL", QStringLiteral("4"));
    set("OBSC", QStringLiteral("7"));
    EXPECT_EQ(get().GetRating(), -1);
    EXPECT_EQ(get().GetReleaseType(), TReleaseType::rtUndefined);
    EXPECT_EQ(get().GetQuality(), TTrackQuality::tqVeryGood);
    EXPECT_EQ(get().GetObscure(), 7);
}

// ICRD is split into year, month and day. RECY fills the recording year. Zero characters in TIPL
// become CRLF line breaks.
TEST_F(WavGetter, DatesAndZeroSeparatedLists)
{
    set("ICRD", QStringLiteral("2009-05-03"));
    set("RECY", QStringLiteral("1999"));
    set("TIPL", QStringLiteral("producer") + QChar(0) + QStringLiteral("Bob"));
    const TDRVAudioFileDateRecord release = get().GetReleaseDate();
    EXPECT_EQ(release.Year, 2009);
    EXPECT_EQ(release.Month, 5);
    EXPECT_EQ(release.Day, 3);
    EXPECT_EQ(get().GetRecordingDate().Year, 1999);
    EXPECT_EQ(get().GetOriginalRecordingDate(), TDRVAudioFileDateRecord());
    EXPECT_EQ(get().GetTIPL(), QStringLiteral("producer\r\nBob"));
}

} // namespace
