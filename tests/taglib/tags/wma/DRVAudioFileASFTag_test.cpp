/*
 * Tests how TDRVAudioFileASFTag sorts an ASF file's attributes into its field list, its picture
 * and user-text iterator, and its property getter. Real files are loaded with LoadFromStream from
 * copies of sample files, some of them first changed through AsfAttributeFile. The WMAGetter
 * fixture instead fills TagList by hand, so each getter can be checked against chosen attribute
 * names and values. Each load replaces everything the tag held before, which several tests check
 * by loading twice.
 */
#include "taglib/tags/wma/DRVAudioFileASFTag.h"

#include "taglib/WmaTestFiles.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"
#include "taglib/tags/id3v2/DRVID3v2BaseTagField.h"
#include "taglib/tags/wma/ASFAttributeFile.h"
#include "taglib/tags/wma/DRVASFTextField.h"
#include "taglib/tags/wma/WMATagIterator.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using wmatest::copyFixture;

// Writes each text field as Key=Content and each value field as Key#number, in TagList order. One
// comparison then checks names, kinds, values, order and duplicates. Fields of any other class are
// left out.
QStringList fields(const TDRVAudioFileASFTag& ATag)
{
    QStringList list;
    for (const TDRVAbstractTagField* field : *ATag.TagList()) {
        if (const auto* text = dynamic_cast<const TDRVASFTextField*>(field))
            list << text->Key() + QLatin1Char('=') + text->Content();
        else if (const auto* value = dynamic_cast<const TDRVASFValueField*>(field))
            list << value->Key() + QLatin1Char('#') + QString::number(value->Content());
    }
    return list;
}

// Reads the whole file, appends the given attributes after those already there, and writes it back
// in place, so later loads see the additions last.
void addAttributes(const QString& APath, const QList<AsfAttribute>& AAttributes)
{
    AsfAttributeFile file;
    file.read(APath);
    for (const AsfAttribute& attribute : AAttributes)
        file.addAttribute(attribute);
    file.write(APath);
}

TEST(WMATag, LoadSortsAttributesIntoFieldsPicturesAndTexts)
{
    vlktest::TempDir dir;
    TDRVAudioFileASFTag tag;
    tag.LoadFromStream(
        nullptr, copyFixture(dir, QStringLiteral("attributes-everywhere.wma")), 0, TSeekOrigin::soCurrent);
    EXPECT_TRUE(tag.Exists());
    EXPECT_FALSE(tag.IsProtected());
    // Author appears twice, once for each attribute in the file. Pictures and the Mood text are
    // missing here because they go to the iterator. The listing shows Duration as -2010967296
    // where the manager test reads the 64-bit value 2284000000; 2284000000 - 4294967296 =
    // -2010967296.
    EXPECT_EQ(fields(tag),
        QStringList({ QStringLiteral("Duration#-2010967296"), QStringLiteral("Bitrate#128000"),
            QStringLiteral("Title=Title"), QStringLiteral("Author=A"), QStringLiteral("Copyright=(c)"),
            QStringLiteral("WMFSDKVersion=12.0.7601.17514"), QStringLiteral("IsVBR#1"),
            QStringLiteral("WM/TrackNumber=7"), QStringLiteral("WM/SharedUserRating#99"),
            QStringLiteral("Is_Protected#0"), QStringLiteral("Author=B"), QStringLiteral("WM/Year#1999") }));
    TWMATagIterator& iterator = *tag.WMAIterator();
    ASSERT_EQ(iterator.APICCount(), 2);
    EXPECT_EQ(iterator.GetAPIC(0)->Description(), QStringLiteral("front"));
    // Pictures are indexed in load order, so the picture of type 4 is the second one. A type with
    // no picture gives -1, and an index past the end gives nullptr.
    EXPECT_EQ(iterator.FindAPICIndexForType(4), 1);
    EXPECT_EQ(iterator.FindAPICIndexForType(0), -1);
    EXPECT_EQ(iterator.GetAPIC(2), nullptr);
    ASSERT_EQ(iterator.TXXXCount(), 1);
    ASSERT_NE(iterator.FindTXXXFrame(QStringLiteral("MOOD")), nullptr);
    // User-text lookup ignores case: both MOOD and mood find the frame whose description is Mood.
    EXPECT_EQ(iterator.FindTXXXFrame(QStringLiteral("mood"))->Content(), QStringLiteral("calm"));
    EXPECT_EQ(iterator.FindTXXXFrame(QStringLiteral("other")), nullptr);

    TDRVAudioFileAbstractPropertyGetter& get = *tag.PropertyGetter();
    // The two Author values are joined with ' & ' for the artist, while the multiple-artists form
    // wraps each one in bars around an ampersand.
    EXPECT_EQ(get.GetArtist(), QStringLiteral("A & B"));
    EXPECT_EQ(get.GetMultipleArtists(), QStringLiteral("|A|&|B|"));
    EXPECT_EQ(get.GetCurrentTrack(), 7);
    // Only a track number was stored, so the total is -1, the value the getter uses for absent.
    EXPECT_EQ(get.GetTotalTrack(), -1);
    // WM/SharedUserRating 99 maps to the top rating 255; the rating cases below trace the other
    // values.
    EXPECT_EQ(get.GetRating(), 255);
    EXPECT_EQ(get.GetReleaseDate().Year, 1999);

    // The picture list is rebuilt from the field list, which never holds pictures.
    iterator.UpdateFieldLinks();
    EXPECT_EQ(iterator.APICCount(), 0);

    // Loading another file keeps nothing of the first.
    tag.LoadFromStream(
        nullptr, copyFixture(dir, QStringLiteral("two-minutes-forty-eight.wma")), 0, TSeekOrigin::soCurrent);
    EXPECT_EQ(fields(tag),
        QStringList({ QStringLiteral("Duration#-2010967296"), QStringLiteral("Bitrate#128000") }));
    EXPECT_EQ(tag.WMAIterator()->APICCount(), 0);
    EXPECT_EQ(tag.WMAIterator()->TXXXCount(), 0);
    EXPECT_TRUE(tag.PropertyGetter()->GetArtist().isEmpty());
}

TEST(WMATag, ProtectedFilesStillReadAndLowerCasePictureNamesAreNoPictures)
{
    vlktest::TempDir dir;
    const QString path = copyFixture(dir, QStringLiteral("two-minutes-forty-eight.wma"));
    AsfAttribute isProtected;
    isProtected.name = QStringLiteral("is_protected");
    isProtected.type = AsfDataType::Bool;
    isProtected.number = 1;
    AsfPicture picture;
    picture.mimeType = QStringLiteral("image/png");
    picture.data = QByteArray(100, 'p');
    addAttributes(path,
        { isProtected, AsfAttribute::fromString(QStringLiteral("Title"), QStringLiteral("T")),
            AsfAttribute::fromBinary(QStringLiteral("wm/picture"), picture.encode()) });
    TDRVAudioFileASFTag tag;
    tag.LoadFromStream(nullptr, path, 0, TSeekOrigin::soCurrent);
    // The lower-case name is_protected still marks the tag protected, and protection does not stop
    // the title from being read.
    EXPECT_TRUE(tag.IsProtected());
    EXPECT_EQ(tag.PropertyGetter()->GetTitle(), QStringLiteral("T"));
    // A binary attribute named wm/picture is not taken as a picture, so here only the exact-case
    // name counts.
    EXPECT_EQ(tag.WMAIterator()->APICCount(), 0);
}

TEST(WMATag, UnreadableFileLeavesTheTagEmpty)
{
    vlktest::TempDir dir;
    TDRVAudioFileASFTag tag;
    // A full load comes first, so the checks below show that a failed load clears earlier state
    // rather than just finding nothing.
    tag.LoadFromStream(
        nullptr, copyFixture(dir, QStringLiteral("attributes-everywhere.wma")), 0, TSeekOrigin::soCurrent);
    const QString path = dir.file(QStringLiteral("n.wma"));
    vlktest::writeFileBytes(path, "not asf");
    tag.LoadFromStream(nullptr, path, 0, TSeekOrigin::soCurrent);
    EXPECT_FALSE(tag.Exists());
    EXPECT_EQ(tag.TagList()->count(), 0);
    EXPECT_EQ(tag.WMAIterator()->APICCount(), 0);
    // A failed load reports N/A as its version and -1 as its size.
    EXPECT_EQ(tag.Version(), QStringLiteral("N/A"));
    EXPECT_EQ(tag.Size(), -1);
}

TEST(WMATag, AuthorWrittenTwiceByFfmpegReadsOnce)
{
    vlktest::TempDir dir;
    // makeWma returns an empty path when the encoder is not available, and the test is then
    // skipped.
    const QString path = wmatest::makeWma(dir, QStringLiteral("f.wma"), { QStringLiteral("artist=Solo") });
    if (path.isEmpty())
        VLK_SKIP_WITHOUT_TOOL("ffmpeg with the wmav2 encoder is needed");
    TDRVAudioFileASFTag tag;
    tag.LoadFromStream(nullptr, path, 0, TSeekOrigin::soCurrent);
    // The same artist stored twice by the encoder comes back once, and with a single artist there
    // is no multiple-artists text.
    EXPECT_EQ(tag.PropertyGetter()->GetArtist(), QStringLiteral("Solo"));
    EXPECT_TRUE(tag.PropertyGetter()->GetMultipleArtists().isEmpty());
}

class WMAGetter : public ::testing::Test {
public:
    void text(const char* AName, const QString& AText)
    {
        // The field goes under the exact name given, and its pointer is handed to TagList rather
        // than deleted here.
        auto* field = new TDRVASFTextField(QLatin1String(AName), true);
        field->SetContent(AText);
        tag.TagList()->add(field);
    }
    void number(const char* AName, int AValue)
    {
        auto* field = new TDRVASFValueField(QLatin1String(AName), true);
        field->SetContent(AValue);
        tag.TagList()->add(field);
    }
    TDRVAudioFileAbstractPropertyGetter& get() { return *tag.PropertyGetter(); }

protected:
    TDRVAudioFileASFTag tag;
};

TEST_F(WMAGetter, NothingGivesEmptyValues)
{
    EXPECT_TRUE(get().GetTitle().isEmpty());
    EXPECT_EQ(get().GetCurrentTrack(), -1);
    EXPECT_EQ(get().GetTotalCD(), -1);
    // With an empty list, track and CD getters answer -1, while rating and obscure answer 0 and
    // the enum getters answer their undefined members.
    EXPECT_EQ(get().GetRating(), 0);
    EXPECT_EQ(get().GetObscure(), 0);
    EXPECT_EQ(get().GetReleaseType(), TReleaseType::rtUndefined);
    EXPECT_EQ(get().GetQuality(), TTrackQuality::tqUndefined);
    EXPECT_EQ(get().GetReleaseDate(), TDRVAudioFileDateRecord());
    EXPECT_TRUE(get().GetBPM().isEmpty());
}

TEST_F(WMAGetter, TrackNumbersFromNumbersAndTexts)
{
    number("WM/TrackNumber", 5);
    // The WM/PartOfSet text 5/12 gives both current CD 5 and total CD 12, while a plain track
    // number leaves the total track at -1.
    text("WM/PartOfSet", QStringLiteral("5/12"));
    EXPECT_EQ(get().GetCurrentTrack(), 5);
    EXPECT_EQ(get().GetTotalTrack(), -1);
    EXPECT_EQ(get().GetCurrentCD(), 5);
    EXPECT_EQ(get().GetTotalCD(), 12);
}

TEST_F(WMAGetter, RatingFromOwnTextOrSharedUserRating)
{
    struct Case {
        QString own;
        int shared;
        int rating;
    };
    // A V2/Rating text wins when it parses to a nonzero value such as 204, and an own text of 0
    // falls back to the shared value. Shared values 1, 25, 50, 75 and 99 map to 51, 102, 153, 204
    // and 255, while 60 maps to 0, and with no usable source the result is 0.
    const Case cases[] = {
        { QString(), 99, 255 },
        { QStringLiteral("0"), 50, 153 },
        { QStringLiteral("204"), 1, 204 },
        { QString(), 1, 51 },
        { QString(), 25, 102 },
        { QString(), 75, 204 },
        { QString(), 60, 0 },
        { QStringLiteral("x"), -2, 0 },
    };
    for (const Case& c : cases) {
        // The list is cleared between cases, so each case sees only its own fields.
        tag.TagList()->clear();
        if (!c.own.isEmpty())
            text("V2/Rating", c.own);
        // A negative shared value in the table means no WM/SharedUserRating field is added.
        if (c.shared >= 0)
            number("WM/SharedUserRating", c.shared);
        EXPECT_EQ(get().GetRating(), c.rating) << c.own.toStdString() << " " << c.shared;
    }
}

TEST_F(WMAGetter, BeatsPerMinuteFromItsThreeNames)
{
    struct Case {
        std::function<void(WMAGetter&)> set;
        const char* bpm;
    };
    // Text values are cut, not rounded: 120.4 gives 120 and 77.9 gives 77. A numeric
    // WM/BeatsPerMinute of 0 is passed over in favour of MM/BPM, and WM/BPM is the third name
    // read.
    const Case cases[] = {
        { [](WMAGetter& g) { g.text("WM/BeatsPerMinute", QStringLiteral("120.4")); }, "120" },
        { [](WMAGetter& g) { g.number("WM/BeatsPerMinute", 98); }, "98" },
        { [](WMAGetter& g) {
             g.number("WM/BeatsPerMinute", 0);
             g.text("MM/BPM", QStringLiteral("77.9"));
         },
            "77" },
        { [](WMAGetter& g) { g.text("WM/BPM", QStringLiteral("66")); }, "66" },
    };
    for (const Case& c : cases) {
        tag.TagList()->clear();
        c.set(*this);
        EXPECT_EQ(get().GetBPM(), QLatin1String(c.bpm));
    }
}

TEST_F(WMAGetter, ReleaseDateFallsBackThroughTheYearAttributes)
{
    struct Case {
        const char* ownYear;
        const char* textYear;
        int numberYear; // -1: none
        int year;
    };
    // Preference runs from the V2/ReleaseYear text, to WM/Year as text, to WM/Year as a number.
    // Only the year 2001 of the full date is checked, and a numeric year of 0 counts as no year,
    // giving -1.
    const Case cases[] = {
        { "2001-02-03", "1990", 1980, 2001 },
        { "", "1990", 1980, 1990 },
        { "", "", 1980, 1980 },
        { "", "", 0, -1 },
        { "", "", -1, -1 },
    };
    for (const Case& c : cases) {
        tag.TagList()->clear();
        if (*c.ownYear)
            text("V2/ReleaseYear", QLatin1String(c.ownYear));
        // WM/Year is added either as text or as a number, never both, so the numeric year is only
        // tried when the text year is empty.
        if (*c.textYear)
            text("WM/Year", QLatin1String(c.textYear));
        else if (c.numberYear >= 0)
            number("WM/Year", c.numberYear);
        EXPECT_EQ(get().GetReleaseDate().Year, c.year)
            << c.ownYear << "/" << c.textYear << "/" << c.numberYear;
    }
}

TEST_F(WMAGetter, TextsOfTheVocabulary)
{
    // The empty WM/AlbumArtist is passed over for V2/AlbumArtist.
    text("WM/AlbumArtist", QString());
    text("V2/AlbumArtist", QStringLiteral("Band"));
    text("V2/MultipleArtists", QStringLiteral("|X|&|Y|"));
    text("Author", QStringLiteral("A"));
    text("Author", QStringLiteral("B"));
    // The NUL between role and name comes back from GetTIPL as CR LF.
    text("V2/IPL", QStringLiteral("mix") + QChar(0) + QStringLiteral("Bob"));
    text("V2/ReleaseType", QStringLiteral("2"));
    // A non-numeric quality text gives tqUndefined, while the release type text 2 gives rtAlbum.
    text("V2/Quality", QStringLiteral("good"));
    text("MusicBrainz/Album Id", QStringLiteral("mb"));
    number("Description", 5); // a number where a text is expected
    EXPECT_EQ(get().GetAlbumArtist(), QStringLiteral("Band"));
    EXPECT_EQ(get().GetMultipleArtists(), QStringLiteral("|X|&|Y|"));
    EXPECT_EQ(get().GetArtist(), QStringLiteral("A & B"));
    EXPECT_EQ(get().GetTIPL(), QStringLiteral("mix\r\nBob"));
    EXPECT_EQ(get().GetReleaseType(), TReleaseType::rtAlbum);
    EXPECT_EQ(get().GetQuality(), TTrackQuality::tqUndefined);
    EXPECT_EQ(get().GetMusicBrainzAlbumID(), QStringLiteral("mb"));
    // Description is stored as a number, so the comment getter, which expects text, returns empty.
    EXPECT_TRUE(get().GetComment().isEmpty());
}

} // namespace
