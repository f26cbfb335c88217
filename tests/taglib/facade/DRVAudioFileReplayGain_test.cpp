/*
 * Tests how the facade reads ReplayGain texts, copies or converts them into ID3v2 frames and
 * builds the iTunNORM comment text. The UnderLocales fixture runs three tests twice, once under
 * the C locale and once under de_DE, and it switches both Qt's default locale and the C library's
 * locale, so any parse or format that follows the current locale fails one of the two runs. MP3
 * files are put together from byte blocks (an ID3v2 tag, MPEG frames and an APEv2 trailer) and
 * loaded with LoadFromFile before the getters and converters are checked. The Ogg test needs
 * oggenc and sox.
 */
#include "taglib/facade/DRVAudioFile.h"

#include "TagCacheTestFiles.h"
#include "support/test_support.h"
#include "taglib/VorbisTestFiles.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"
#include "taglib/tags/id3v2/DRVID3v2BaseTagField.h"
#include "taglib/tags/id3v2/ID3v2TagIterator.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>

using namespace tagcachetest;

namespace {

// Runs the body under the C locale and again under a German one (decimal comma), both for Qt's
// default locale and for the C library's.
class UnderLocales : public ::testing::TestWithParam<const char*> {
protected:
    // Saves both current locales before switching, so TearDown can restore them and later tests
    // run under the locale the program started with.
    void SetUp() override
    {
        m_qtLocale = QLocale();
        // With a null name, setlocale only queries the locale. Its result goes into a std::string
        // because the buffer it points to may be overwritten by the next setlocale call.
        m_cLocale = std::setlocale(LC_ALL, nullptr);
        const QString name = QString::fromLatin1(GetParam());
        QLocale::setDefault(QLocale(name));
        // Asks for "C.UTF-8" or "de_DE.UTF-8". If that locale is not installed, setlocale leaves
        // the C locale as it was and only Qt's default changes.
        std::setlocale(LC_ALL, (name + ".UTF-8").toLatin1().constData());
    }
    void TearDown() override
    {
        QLocale::setDefault(m_qtLocale);
        std::setlocale(LC_ALL, m_cLocale.c_str());
    }

private:
    QLocale m_qtLocale;
    std::string m_cLocale;
};

// Gains accept a point or a decimal comma, an optional "dB" in any case and surrounding spaces.
// Texts that are empty, are not numbers or are "nan" read as 0. As a gain, "250" reads as 0 and
// "100" is kept, while peaks (IsGain false) take the plain number, so "250" stays 250.
TEST_P(UnderLocales, StoredTextsReadAsNumbers)
{
    const struct {
        const char* Text;
        bool IsGain;
        double Value;
    } cases[] = {
        { "-6.20 dB", true, -6.2 },
        { "-6,20 dB", true, -6.2 },
        { "+0.240000 dB", true, 0.24 },
        { "1.5dB", true, 1.5 },
        { " -3.1 DB ", true, -3.1 },
        { "", true, 0 },
        { "abc", true, 0 },
        { "250", true, 0 },
        { "100", true, 100 },
        { "nan", true, 0 },
        { "250", false, 250 },
        { "0.988", false, 0.988 },
        { "abc", false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_DOUBLE_EQ(TDRVAudioFile::ParseReplayGainText(QString::fromLatin1(c.Text), c.IsGain), c.Value);
    }
}

TEST_P(UnderLocales, ITunNORMText)
{
    // The expected texts are fixed strings: the test compares the whole text for -6.2 and only the
    // first four fields (36 characters) for -30 and 0.
    EXPECT_EQ(TDRVAudioFile::GetITunNORMText(-6.2),
        " 00001049 00001049 000028B6 000028B6 00024CA8 00024CA8 00007FFF 00007FFF 00024CA8 00024CA8");
    EXPECT_EQ(TDRVAudioFile::GetITunNORMText(-30).left(36), " 0000FFFE 0000FFFE 0000FFFE 0000FFFE");
    EXPECT_EQ(TDRVAudioFile::GetITunNORMText(0).left(36), " 000003E8 000003E8 000009C4 000009C4");
}

TEST_P(UnderLocales, ConversionFromAPEv2WritesNumbersWithAPoint)
{
    vlktest::TempDir dir;
    const QString path = dir.file("rg.mp3");
    // A file with ID3v2, audio and an APEv2 trailer whose album gain uses a decimal comma, so
    // reading must accept the comma whatever the locale.
    ASSERT_TRUE(vlktest::writeFileBytes(path,
        id3v2WithTitle("t") + mpegFrames(8192)
            + apev2Block({ { "REPLAYGAIN_TRACK_GAIN", "-6.20 dB" }, { "REPLAYGAIN_TRACK_PEAK", "0.5" },
                { "REPLAYGAIN_ALBUM_GAIN", "-5,5 dB" }, { "REPLAYGAIN_ALBUM_PEAK", "0.75" } })));
    TDRVAudioFile facade;
    ASSERT_TRUE(facade.LoadFromFile(path));
    EXPECT_DOUBLE_EQ(facade.ReplayTrackGain(), -6.2);
    EXPECT_DOUBLE_EQ(facade.ReplayAlbumGain(), -5.5);
    EXPECT_DOUBLE_EQ(facade.ReplayTrackPeak(), 0.5);
    EXPECT_DOUBLE_EQ(facade.ReplayAlbumPeak(), 0.75);
    EXPECT_FALSE(facade.ID3v2TrackGain());

    // The TXXX contents checked below use a point and drop trailing zeros ("-6.20 dB" becomes
    // "-6.2"), even in the de_DE run.
    ASSERT_TRUE(facade.ConvertReplayGainToID3v2(true));
    const TID3v2TagIterator* iterator = facade.ID3v2Tag().ID3v2Iterator();
    EXPECT_EQ(iterator->FindTXXXFrame("replaygain_track_gain")->Content(), "-6.2");
    EXPECT_EQ(iterator->FindTXXXFrame("replaygain_track_peak")->Content(), "0.5");
    EXPECT_EQ(iterator->FindTXXXFrame("replaygain_album_gain")->Content(), "-5.5");
    EXPECT_EQ(iterator->FindTXXXFrame("replaygain_album_peak")->Content(), "0.75");
    // Track and album both converted: the album figure wins.
    EXPECT_EQ(iterator->FindCOMMFrame("iTunNORM")->Content(), TDRVAudioFile::GetITunNORMText(-5.5));
    EXPECT_EQ(iterator->FindCOMMFrame("iTunNORM")->Language(), "ENG");
    // ID3v2TrackGain turns true only after the conversion, and a second conversion answers false
    // because every value is already present.
    EXPECT_TRUE(facade.ID3v2TrackGain());
    EXPECT_FALSE(facade.ConvertReplayGainToID3v2(true)) << "what ID3v2 already holds is not added again";
}

// Runs each UnderLocales test under "C" and under "de_DE".
INSTANTIATE_TEST_SUITE_P(Locales, UnderLocales, ::testing::Values("C", "de_DE"));

// MapReplayGain copies the APEv2 texts into TXXX frames under the same upper-case keys, without
// parsing or reformatting them, and creates no frame for a key the APEv2 tag lacks.
TEST(ReplayGain, MapCopiesAPEv2TextsUnchanged)
{
    vlktest::TempDir dir;
    const QString path = dir.file("map.mp3");
    ASSERT_TRUE(vlktest::writeFileBytes(path,
        mpegFrames(8192)
            + apev2Block(
                { { "REPLAYGAIN_TRACK_GAIN", "+0.240000 dB" }, { "REPLAYGAIN_ALBUM_PEAK", "1.02" } })));
    TDRVAudioFile facade;
    ASSERT_TRUE(facade.LoadFromFile(path));
    facade.MapReplayGain();
    const TID3v2TagIterator* iterator = facade.ID3v2Tag().ID3v2Iterator();
    EXPECT_EQ(iterator->FindTXXXFrame("REPLAYGAIN_TRACK_GAIN")->Content(), "+0.240000 dB");
    EXPECT_EQ(iterator->FindTXXXFrame("REPLAYGAIN_ALBUM_PEAK")->Content(), "1.02");
    EXPECT_EQ(iterator->FindTXXXFrame("REPLAYGAIN_ALBUM_GAIN"), nullptr);
}

// The three cases are no ReplayGain at all, a gain of zero without a peak, and an unparsable gain.
// Each reads as zero gain and peak, with ReplayGain() answering 1.0.
TEST(ReplayGain, AbsentAndZeroValuesAreNotConverted)
{
    vlktest::TempDir dir;
    const struct {
        const char* Name;
        QByteArray Trailer;
    } cases[] = {
        { "no ReplayGain at all", QByteArray() },
        { "zero gain, no peak", apev2Block({ { "REPLAYGAIN_TRACK_GAIN", "0.00 dB" } }) },
        { "gain no tool wrote", apev2Block({ { "REPLAYGAIN_TRACK_GAIN", "abc" } }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = dir.file("none.mp3");
        ASSERT_TRUE(vlktest::writeFileBytes(path, id3v2WithTitle("t") + mpegFrames(8192) + c.Trailer));
        TDRVAudioFile facade;
        ASSERT_TRUE(facade.LoadFromFile(path));
        EXPECT_EQ(facade.ReplayTrackGain(), 0);
        EXPECT_EQ(facade.ReplayAlbumPeak(), 0);
        EXPECT_EQ(facade.ReplayGain(), 1.0);
        // The TXXX count is taken before converting, so the check below proves the conversion
        // added no frame at all.
        const int frames = facade.ID3v2Tag().ID3v2Iterator()->TXXXCount();
        EXPECT_FALSE(facade.ConvertReplayGainToID3v2(true));
        EXPECT_EQ(facade.ID3v2Tag().ID3v2Iterator()->TXXXCount(), frames);
        EXPECT_EQ(facade.ID3v2Tag().ID3v2Iterator()->FindCOMMFrame("iTunNORM"), nullptr);
    }
}

TEST(ReplayGain, VorbisCommentReadsUnderAGermanLocale)
{
    VLK_REQUIRE_TOOL(QStringLiteral("oggenc"));
    VLK_REQUIRE_TOOL(QStringLiteral("sox"));
    vlktest::TempDir dir;
    const QString ogg = dir.file("rg.ogg");
    ASSERT_TRUE(vorbistest::makeOgg(ogg, 0.2,
        { QStringLiteral("-c"), QStringLiteral("REPLAYGAIN_TRACK_GAIN=-6.20 dB"), QStringLiteral("-c"),
            QStringLiteral("REPLAYGAIN_TRACK_PEAK=0.25") }));
    // Only Qt's default locale is switched here, by hand rather than through the fixture, and it
    // is restored at the end of the test.
    const QLocale old;
    QLocale::setDefault(QLocale(QLocale::German));
    TDRVAudioFile facade;
    ASSERT_TRUE(facade.LoadFromFile(ogg));
    EXPECT_DOUBLE_EQ(facade.ReplayTrackGain(), -6.2);
    EXPECT_DOUBLE_EQ(facade.ReplayTrackPeak(), 0.25);
    // MapReplayGain keeps the Vorbis comment text exactly as it was stored, "-6.20 dB", with its
    // unit and trailing zero.
    facade.MapReplayGain();
    EXPECT_EQ(
        facade.ID3v2Tag().ID3v2Iterator()->FindTXXXFrame("REPLAYGAIN_TRACK_GAIN")->Content(), "-6.20 dB");
    QLocale::setDefault(old);
}

} // namespace
