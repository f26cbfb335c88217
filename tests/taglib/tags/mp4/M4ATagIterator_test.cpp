/*
 * Tests the tag's property getter and the iterator's picture and rating lists. Values are put into
 * a fresh TM4ATag through its Set...ByKey methods or through the iterator, then read back through
 * the getter the tag hands out. The getter tests fix which item or entry each getter reads, how
 * missing values are answered, which second key stands in for an empty one, and how a rating is
 * chosen. The iterator test checks lookups, removal by container, ClearAll and rebuilding from the
 * tag's items.
 */
#include "taglib/tags/mp4/M4ATagIterator.h"

#include "taglib/M4ATestFiles.h"
#include "taglib/tags/mp4/DRVM4ATextField.h"
#include "taglib/tags/mp4/M4ATag.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Getter = std::function<QString(TDRVAudioFileAbstractPropertyGetter&)>;

QString cc(const char* rest)
{
    // Prepends U+00A9 to three Latin-1 letters, so cc("ART") gives the four-character key ©ART.
    return QChar(0x00A9) + QLatin1String(rest);
}

TDRVAudioFileAbstractPropertyGetter& getter(TM4ATag& tag)
{
    // Dereferences the tag's getter; every test here expects it to be non-null.
    return *tag.PropertyGetter();
}

std::unique_ptr<TM4ARating> rating(const QString& mail, int value)
{
    // Builds a rating entry with only the mail and value set, ready to hand to AddRating.
    auto r = std::make_unique<TM4ARating>();
    r->EMail = mail;
    r->Rating = value;
    return r;
}

// With no items, text getters give empty strings, numeric ones give -1, the enums give their
// undefined value and dates give a default record.
TEST(M4AGetter, EmptyTagAnswersTheMissingValues)
{
    TM4ATag tag;
    auto& g = getter(tag);
    EXPECT_EQ(g.GetTitle(), QString());
    EXPECT_EQ(g.GetBPM(), QString());
    EXPECT_EQ(g.GetCurrentTrack(), -1);
    EXPECT_EQ(g.GetTotalTrack(), -1);
    EXPECT_EQ(g.GetCurrentCD(), -1);
    EXPECT_EQ(g.GetObscure(), -1);
    EXPECT_EQ(g.GetRating(), -1);
    EXPECT_EQ(g.GetQuality(), TTrackQuality::tqUndefined);
    EXPECT_EQ(g.GetReleaseType(), TReleaseType::rtUndefined);
    EXPECT_EQ(g.GetRecordingDate(), TDRVAudioFileDateRecord());
    EXPECT_EQ(g.GetTaggingTime(), TDRVAudioFileDateRecord());
    EXPECT_EQ(g.GetMusicBrainzRecordingID(), QString());
}

// Each text property reads its own item and no other: a typo in a key shows as a miss here.
TEST(M4AGetter, EveryTextPropertyReadsItsItem)
{
    using G = TDRVAudioFileAbstractPropertyGetter;
    // Pairs each key with its getter; the member pointer is wrapped in std::function so each
    // getter can be called on any getter object.
    const std::pair<QString, Getter> cases[] = {
        { cc("ART"), &G::GetArtist },
        { cc("nam"), &G::GetTitle },
        { "ISRC", &G::GetISRC },
        { cc("alb"), &G::GetAlbum },
        { cc("cmt"), &G::GetComment },
        { cc("gen"), &G::GetGenre },
        { cc("lyr"), &G::GetLyrics },
        { "feat", &G::GetFeaturedArtist },
        { "tit3", &G::GetSubtitle },
        { "aART", &G::GetAlbumArtist },
        { "remx", &G::GetRemix },
        { "soar", &G::GetArtistSortOrder },
        { "soal", &G::GetAlbumSortOrder },
        { "sonm", &G::GetTitleSortOrder },
        { "orch", &G::GetBandOrchestra },
        { "biog", &G::GetBiography },
        { cc("wrt"), &G::GetComposer },
        { "cond", &G::GetConductor },
        { cc("cpy"), &G::GetCopyright },
        { cc("enc"), &G::GetEncodedBy },
        { "lyrt", &G::GetLyricist },
        { "mood", &G::GetMood },
        { "orfn", &G::GetOriginalFilename },
        { "pref", &G::GetPreference },
        { "labl", &G::GetPublisher },
        { "situ", &G::GetSituation },
        { "stud", &G::GetStudio },
        { "temp", &G::GetTempo },
        { "otit", &G::GetOriginalTitle },
        { cc("ope"), &G::GetOriginalArtist },
        { "aurl", &G::GetArtistURL },
        { "surl", &G::GetAudioFileURL },
        { "olyr", &G::GetOriginalLyricist },
        { "mlng", &G::GetLanguage },
        { "pose", &G::GetPartOfSeries },
        { "sutr", &G::GetSubtracks },
        { "astt", &G::GetAlbumSubtitle },
        { "agui", &G::GetAlbumID },
        { "tmed", &G::GetMedia },
        { cc("too"), &G::GetSoftwareSettings },
        { "soaa", &G::GetAlbumArtistSortOrder },
        { "vcf1", &G::GetCustomTagField1 },
        { "vcf2", &G::GetCustomTagField2 },
        { "vcf3", &G::GetCustomTagField3 },
        { "vcf4", &G::GetCustomTagField4 },
        { "vcf5", &G::GetCustomTagField5 },
        { "tkey", &G::GetInitialKey },
        { cc("grp"), &G::GetContentGroupDescription },
        { "curl", &G::GetCommercialURL },
        { "rurl", &G::GetRadioStationURL },
        { "purl", &G::GetPublisherURL },
        { "tipl", &G::GetTIPL },
        { "tmcl", &G::GetTMCL },
        { "owne", &G::GetOwner },
        { "pron", &G::GetProducedNotice },
        { "cat#", &G::GetCatalogNumber },
        { "muar", &G::GetMultipleArtists },
        { "puid", &G::GetPUID },
    };
    for (const auto& [key, get] : cases) {
        TM4ATag tag;
        // A decoy item under a key no getter uses, so a getter that returned any item rather than
        // its own would fail.
        tag.SetContentByKey(QStringLiteral("zzzz"), QStringLiteral("other"));
        tag.SetContentByKey(key, QStringLiteral("value of ") + key);
        EXPECT_EQ(get(getter(tag)), QStringLiteral("value of ") + key) << key.toStdString();
        TM4ATag other;
        other.SetContentByKey(QStringLiteral("zzzz"), QStringLiteral("other"));
        // Without its key, the same getter must give empty text even though another item exists.
        EXPECT_EQ(get(getter(other)), QString()) << key.toStdString();
    }
}

TEST(M4AGetter, TextLookupsIgnoreCaseButFreeFormDescriptionsDoNot)
{
    TM4ATag tag;
    // The key is set in lower case yet GetISRC finds it, so text lookups ignore case.
    tag.SetContentByKey(QStringLiteral("isrc"), QStringLiteral("X"));
    // The free-form description in lower case is not found by the recording getter, which needs
    // the exact case of "MusicBrainz Track Id".
    tag.SetCustomContentByKey(QStringLiteral("musicbrainz track id"), QStringLiteral("lower"));
    tag.SetCustomContentByKey(QStringLiteral("MusicBrainz Album Id"), QStringLiteral("album"));
    tag.SetCustomContentByKey(QStringLiteral("MusicBrainz Artist Id"), QStringLiteral("artist"));
    tag.SetCustomContentByKey(QStringLiteral("Acoustid Id"), QStringLiteral("aid"));
    tag.SetCustomContentByKey(QStringLiteral("Acoustid Fingerprint"), QStringLiteral("fp"));
    auto& g = getter(tag);
    EXPECT_EQ(g.GetISRC(), QStringLiteral("X"));
    EXPECT_EQ(g.GetMusicBrainzRecordingID(), QString());
    EXPECT_EQ(g.GetMusicBrainzAlbumID(), QStringLiteral("album"));
    EXPECT_EQ(g.GetMusicBrainzArtistID(), QStringLiteral("artist"));
    EXPECT_EQ(g.GetAcoustID(), QStringLiteral("aid"));
    EXPECT_EQ(g.GetAcoustIDFingerprint(), QStringLiteral("fp"));
    EXPECT_EQ(g.GetAccurateRipId(), QString());
}

TEST(M4AGetter, SecondNamesStandInForEmptyFirstNames)
{
    TM4ATag tag;
    // aART exists but is empty, so alba's X is used. arso and also answer for sort orders whose
    // own items are absent. sonm is present, so tiso is ignored.
    tag.SetContentByKey(QStringLiteral("aART"), QString());
    tag.SetContentByKey(QStringLiteral("alba"), QStringLiteral("X"));
    tag.SetContentByKey(QStringLiteral("arso"), QStringLiteral("A"));
    tag.SetContentByKey(QStringLiteral("also"), QStringLiteral("L"));
    tag.SetContentByKey(QStringLiteral("tiso"), QStringLiteral("T"));
    tag.SetContentByKey(QStringLiteral("sonm"), QStringLiteral("S"));
    auto& g = getter(tag);
    EXPECT_EQ(g.GetAlbumArtist(), QStringLiteral("X"));
    EXPECT_EQ(g.GetArtistSortOrder(), QStringLiteral("A"));
    EXPECT_EQ(g.GetAlbumSortOrder(), QStringLiteral("L"));
    EXPECT_EQ(g.GetTitleSortOrder(), QStringLiteral("S"));
}

TEST(M4AGetter, NumbersFlagsAndDates)
{
    TM4ATag tag;
    tag.SetTrackContentByKey(QStringLiteral("trkn"), { 0, 12 });
    tag.SetTrackContentByKey(QStringLiteral("disk"), { 2, -1 });
    tag.SetIntegerContentByKey(QStringLiteral("tmpo"), 0);
    tag.SetIntegerContentByKey(QStringLiteral("obsc"), 1);
    tag.SetIntegerContentByKey(QStringLiteral("qual"), 4);
    tag.SetIntegerContentByKey(QStringLiteral("rtyp"), 0);
    tag.SetBooleanByKey(QStringLiteral("cpil"), true);
    tag.SetContentByKey(cc("day"), QStringLiteral("2009-05-03"));
    tag.SetContentByKey(QStringLiteral("rely"), QStringLiteral("2010"));
    tag.SetContentByKey(QStringLiteral("oyer"), QStringLiteral("1971-02"));
    tag.SetContentByKey(QStringLiteral("tipl"), QStringLiteral("producer") + QChar(0) + QStringLiteral("Joe"));
    auto& g = getter(tag);
    // A current track of 0 is reported as 0, not as missing, and a stored total of -1 stays -1.
    EXPECT_EQ(g.GetCurrentTrack(), 0);
    EXPECT_EQ(g.GetTotalTrack(), 12);
    EXPECT_EQ(g.GetCurrentCD(), 2);
    EXPECT_EQ(g.GetTotalCD(), -1);
    // A tempo of 0 counts as a value and comes back as the text "0".
    EXPECT_EQ(g.GetBPM(), QStringLiteral("0"));
    EXPECT_EQ(g.GetObscure(), 1);
    EXPECT_EQ(g.GetQuality(), TTrackQuality::tqVeryGood);
    // rtyp 0 with the compilation flag gives a compilation; below, rtyp 2 wins over the same flag.
    EXPECT_EQ(g.GetReleaseType(), TReleaseType::rtCompilation);
    // Dates are parsed from full, year-only and year-month texts.
    EXPECT_EQ(g.GetRecordingDate().Year, 2009);
    EXPECT_EQ(g.GetRecordingDate().Day, 3);
    EXPECT_EQ(g.GetReleaseDate().Year, 2010);
    EXPECT_EQ(g.GetOriginalRecordingDate().Month, 2);
    // The NUL separator in the involved-people text comes back as CR LF.
    EXPECT_EQ(g.GetTIPL(), QStringLiteral("producer\r\nJoe"));

    TM4ATag typed;
    typed.SetIntegerContentByKey(QStringLiteral("rtyp"), 2);
    typed.SetBooleanByKey(QStringLiteral("cpil"), true);
    EXPECT_EQ(getter(typed).GetReleaseType(), TReleaseType::rtAlbum);
}

TEST(M4AGetter, RatingPrefersTheDefaultEntryThenTheFirstThenTheItem)
{
    TM4ATag tag;
    tag.M4AIterator()->AddRating(rating(QStringLiteral("someone@x"), 255));
    tag.M4AIterator()->AddRating(rating(QStringLiteral("default"), 204));
    // The entry whose mail is "default" wins even though it was added second.
    EXPECT_EQ(getter(tag).GetRating(), 204);

    TM4ATag first;
    first.M4AIterator()->AddRating(rating(QStringLiteral("someone@x"), 255));
    first.M4AIterator()->AddRating(rating(QStringLiteral("other@x"), 51));
    // Without a default entry, the first entry added wins over later ones.
    EXPECT_EQ(getter(first).GetRating(), 255);

    // With no entries the rati item is used: 4 comes back as 204, while 200 and 0 pass unchanged.
    for (const auto& [value, expected] : { std::pair { 4, 204 }, std::pair { 200, 200 }, std::pair { 0, 0 } }) {
        TM4ATag item;
        item.SetIntegerContentByKey(QStringLiteral("rati"), qint16(value));
        EXPECT_EQ(getter(item).GetRating(), expected) << value;
    }
}

TEST(M4AIterator, PicturesAndRatings)
{
    TM4ATag tag;
    TM4ATagIterator* it = tag.M4AIterator();
    auto covr = std::make_unique<TDRVM4APictureContainerAtom>(QStringLiteral("covr"), true);
    // covr owns the pictures; the iterator is handed plain pointers to them.
    covr->AddPicture(std::make_unique<TPictureDataAtom>());
    covr->AddPicture(std::make_unique<TPictureDataAtom>());
    it->AddAPICFrame(covr->GetPicture(0));
    it->AddAPICFrame(covr->GetPicture(1));
    EXPECT_EQ(it->APICCount(), 2);
    EXPECT_EQ(it->GetAPIC(1), covr->GetPicture(1));
    EXPECT_EQ(it->GetAPIC(2), nullptr);
    // RemovePicturesOf drops every picture belonging to that one container.
    it->RemovePicturesOf(covr.get());
    EXPECT_EQ(it->APICCount(), 0);

    it->AddRating(rating(QStringLiteral("A@B"), 1));
    // FindRating matches the mail without regard to case.
    EXPECT_EQ(it->FindRating(QStringLiteral("a@b"))->Rating, 1);
    EXPECT_EQ(it->FindRating(QStringLiteral("none")), nullptr);
    // Only one rating exists, so index 1 is out of range.
    EXPECT_EQ(it->GetRating(1), nullptr);

    it->AddAPICFrame(covr->GetPicture(0));
    // ClearAll empties the picture and rating lists together.
    it->ClearAll();
    EXPECT_EQ(it->APICCount(), 0);
    EXPECT_EQ(it->RatingCount(), 0);

    // The tag's items are containers, never pictures themselves: the rebuilt list stays empty.
    tag.TagList()->add(covr.release());
    // UpdateFieldLinks rebuilds the picture list from the tag's items; covr was released into the
    // tag's list just above.
    it->UpdateFieldLinks();
    EXPECT_EQ(it->APICCount(), 0);
}

} // namespace
