/*
 * Tests the identifier accessors of `TDRVAudioFile`. For MPEG files, the constructor flag decides
 * whether APEv2 or ID3v2 answers; for WAVE files, a PUID comes from the INFO list. It also checks
 * the ID3v2 frames each setter writes, which must survive a round trip through an ID3v2 cache
 * file. Further cases cover the byte range of `Obscure`, the custom-field fallback after a second
 * load, picture choice by type, and small helpers such as sort-order fallbacks, tag sizes and
 * audio bounds.
 */
#include "taglib/facade/DRVAudioFile.h"

#include "TagCacheTestFiles.h"
#include "support/test_support.h"
#include "taglib/VorbisTestFiles.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"
#include "taglib/tags/id3v2/DRVID3v2AttachedPictureField.h"
#include "taglib/tags/id3v2/DRVID3v2BaseTagField.h"
#include "taglib/tags/id3v2/ID3v2TagIterator.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tagcachetest;

namespace {

// Binds each identifier's APEv2 key to the facade's setter and getter, through member pointers
// wrapped in `std::function`.
struct IdentifierCase {
    const char* Name;
    QByteArray APEv2Key;
    std::function<void(TDRVAudioFile&, const QString&)> Set;
    std::function<QString(TDRVAudioFile&)> Get;
};

const IdentifierCase identifierCases[] = {
    { "PUID", "Musicip_Puid", &TDRVAudioFile::SetPUID, &TDRVAudioFile::PUID },
    { "MusicBrainz artist", "Musicbrainz_Artistid", &TDRVAudioFile::SetMusicBrainzArtistID,
        &TDRVAudioFile::MusicBrainzArtistID },
    { "MusicBrainz album", "Musicbrainz_Albumid", &TDRVAudioFile::SetMusicBrainzAlbumID,
        &TDRVAudioFile::MusicBrainzAlbumID },
    { "MusicBrainz recording", "Musicbrainz_Trackid", &TDRVAudioFile::SetMusicBrainzRecordingID,
        &TDRVAudioFile::MusicBrainzRecordingID },
};

TEST(FacadeIdentifiers, MPEGFileAnswersAPEv2OrID3v2ByPriority)
{
    vlktest::TempDir dir;
    for (const IdentifierCase& c : identifierCases) {
        SCOPED_TRACE(c.Name);
        // The ID3v2 tag is built by a facade that only has this identifier set.
        const QByteArray id3v2
            = id3v2Tag([&](TDRVAudioFile& AFacade) { c.Set(AFacade, QStringLiteral("from-id3v2")); });
        const QString path = dir.file("ids.mp3");
        ASSERT_TRUE(vlktest::writeFileBytes(
            path, id3v2 + mpegFrames(8192) + apev2Block({ { c.APEv2Key, " from-ape " } })));
        for (bool apeFirst : { false, true }) {
            // The constructor flag picks which tag answers. The APEv2 value " from-ape " must come
            // back as "from-ape".
            TDRVAudioFile facade(apeFirst);
            ASSERT_TRUE(facade.LoadFromFile(path));
            EXPECT_EQ(c.Get(facade), apeFirst ? "from-ape" : "from-id3v2")
                << "merged identifiers are trimmed";
        }
    }
}

TEST(FacadeIdentifiers, WAVEAnswersPUIDFromINFOButNoMusicBrainzIdentifier)
{
    // The size field holds the unpadded length, and odd data gets one zero byte so the next chunk
    // starts on an even offset: a 9-byte value is stored as 10 bytes with a size of 9.
    const auto chunk = [](const QByteArray& AId, const QByteArray& AData) {
        QByteArray data = AData;
        if (data.size() % 2)
            data += '\0';
        return AId + le32(quint32(AData.size())) + data;
    };
    const QByteArray fmt = chunk("fmt ", QByteArray::fromHex("01000200401f0000007d000004001000"));
    const QByteArray info = chunk("LIST", "INFO" + chunk("PUID", "wave-puid\0"));
    // The INFO list comes after the data chunk, so it must be found anywhere in the RIFF body.
    const QByteArray body = "WAVE" + fmt + chunk("data", QByteArray(64, '\x01')) + info;
    vlktest::TempDir dir;
    const QString path = dir.file("ids.wav");
    ASSERT_TRUE(vlktest::writeFileBytes(path, "RIFF" + le32(quint32(body.size())) + body));
    TDRVAudioFile facade;
    ASSERT_TRUE(facade.LoadFromFile(path));
    EXPECT_EQ(facade.PUID(), "wave-puid");
    EXPECT_EQ(facade.MusicBrainzAlbumID(), "");
    EXPECT_EQ(facade.AccurateRipId(), "");
}

TEST(FacadeIdentifiers, SettersWriteTheFramesOtherProgramsRead)
{
    TDRVAudioFile facade;
    // A COMM frame described "Songs-DB_Custom2" already holds "old"; `SetCustomTagField2` must
    // overwrite it and also write the TXXX frame.
    facade.AddCOMMItemToID3v2List(QStringLiteral("Songs-DB_Custom2"), QStringLiteral("old"));
    facade.SetMusicBrainzRecordingID(QStringLiteral("rec-1"));
    facade.SetCustomTagField2(QStringLiteral("custom two"));
    facade.SetAccurateRipId(QStringLiteral("ar"));
    facade.SetObscure(17);

    const TID3v2TagIterator* iterator = facade.ID3v2Tag().ID3v2Iterator();
    const TDRVID3v2UFIDField* ufid = iterator->FindUFIDFrame(QStringLiteral("http://musicbrainz.org"));
    ASSERT_NE(ufid, nullptr);
    EXPECT_EQ(ufid->Content(), "rec-1");
    ASSERT_NE(iterator->FindTXXXFrame(QStringLiteral("MusicBrainz Recording Id")), nullptr);
    EXPECT_EQ(iterator->FindTXXXFrame(QStringLiteral("#Velkin Custom Field 2"))->Content(), "custom two");
    EXPECT_EQ(iterator->FindCOMMFrame(QStringLiteral("Songs-DB_Custom2"))->Content(), "custom two");

    // Read back through a cache file, as the writers of every format do.
    vlktest::TempDir dir;
    const QString cache = dir.file("t.ID32");
    // Writes the tag to a cache file and loads it into a new facade, so the values have to survive
    // the frames themselves.
    facade.SaveID3v2CacheAsFile(cache, true);
    TDRVAudioFile reader;
    ASSERT_TRUE(reader.LoadFromFile(cache));
    EXPECT_EQ(reader.MusicBrainzRecordingID(), "rec-1");
    EXPECT_EQ(reader.CustomTagField2(), "custom two");
    EXPECT_EQ(reader.AccurateRipId(), "ar");
    EXPECT_EQ(reader.Obscure(), 17);
    // Custom field 6 was never set, so it must read back empty.
    EXPECT_EQ(reader.CustomTagField(6), "");
}

TEST(FacadeIdentifiers, ObscureOutsideAByteReadsZero)
{
    const struct {
        const char* Stored;
        int Read;
    } cases[] = { { "17", 17 }, { "255", 255 }, { "300", 0 }, { "-1", 0 }, { "x", 0 } };
    vlktest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        TDRVAudioFile writer;
        writer.AddTXXXItemToID3v2List(QStringLiteral("Obscure"), QString::fromLatin1(c.Stored));
        writer.SetTitle(QStringLiteral("t"));
        const QString cache = dir.file("o.ID32");
        writer.SaveID3v2CacheAsFile(cache, true);
        TDRVAudioFile reader;
        ASSERT_TRUE(reader.LoadFromFile(cache));
        EXPECT_EQ(reader.Obscure(), c.Read);
    }
}

TEST(FacadeIdentifiers, CustomFieldOfACacheFallsBackToWhatTheFacadeStillHolds)
{
    VLK_REQUIRE_TOOL(QStringLiteral("oggenc"));
    VLK_REQUIRE_TOOL(QStringLiteral("sox"));
    vlktest::TempDir dir;
    const QString ogg = dir.file("c.ogg");
    ASSERT_TRUE(
        vorbistest::makeOgg(ogg, 0.2, { QStringLiteral("-c"), QStringLiteral("CUSTOM_3=from vorbis") }));
    const QString cache = dir.file("c.ID32");
    {
        TDRVAudioFile writer;
        writer.SetTitle(QStringLiteral("no custom field here"));
        writer.SaveID3v2CacheAsFile(cache, true);
    }
    TDRVAudioFile facade;
    ASSERT_TRUE(facade.LoadFromFile(ogg));
    ASSERT_EQ(facade.CustomTagField3(), "from vorbis");
    // Loads an ID3v2 cache without CUSTOM_3 into the same facade that read the Ogg file; the value
    // from the earlier load still answers.
    ASSERT_TRUE(facade.LoadFromFile(cache));
    EXPECT_EQ(facade.CustomTagField3(), "from vorbis");
}

TEST(FacadeIdentifiers, ArtistPictureIsChosenByTypePreference)
{
    TDRVAudioFile facade;
    // With no picture at all, the answer is -1.
    EXPECT_EQ(facade.GetOptimalArtistPictureID(), -1);
    for (quint8 type : { 3, 7, 11 }) {
        auto* picture = new TDRVID3v2AttachedPictureField(QStringLiteral("APIC"), true);
        picture->SetPictureType(type);
        picture->SetDescription(QString::number(type));
        facade.ID3v2Tag().AddTagItem(picture);
    }
    // The field links are rebuilt after the three additions and before the query.
    facade.ID3v2Tag().ID3v2Iterator()->UpdateFieldLinks();
    // The pictures of types 3, 7 and 11 sit at indexes 0, 1 and 2, so the type-7 picture is the
    // one chosen.
    EXPECT_EQ(facade.GetOptimalArtistPictureID(), 1);
}

TEST(FacadeIdentifiers, SmallHelpers)
{
    TDRVAudioFile facade;
    // Zero gives an empty text, not "0".
    EXPECT_EQ(TDRVAudioFile::GetOptimalDigitText(0), "");
    EXPECT_EQ(TDRVAudioFile::GetOptimalDigitText(7), "7");
    facade.AddCOMMItemToID3v2List(QString(), QStringLiteral("line one\r\nline two"));
    // The CR LF pair in the comment becomes a single space.
    EXPECT_EQ(facade.GetFirstNativeComment(), "line one line two");
    EXPECT_EQ(facade.ExtractOptimalFrontPicture(), "");

    facade.SetAcoustID_ID(QStringLiteral("acoustid"));
    facade.AddTXXXItemToID3v2List(QStringLiteral("MUSICMAGIC FINGERPRINT"), QStringLiteral("mm"));
    // The AcoustID TXXX frame stays but is emptied, while the MUSICMAGIC FINGERPRINT frame is
    // removed outright.
    facade.ClearExternalIDTags();
    const TID3v2TagIterator* iterator = facade.ID3v2Tag().ID3v2Iterator();
    EXPECT_EQ(iterator->FindTXXXFrame(QStringLiteral("Acoustid Id"))->Content(), "");
    EXPECT_EQ(iterator->FindTXXXFrame(QStringLiteral("MUSICMAGIC FINGERPRINT")), nullptr);

    vlktest::TempDir dir;
    const QString path = dir.file("s.mp3");
    const QByteArray id3v2 = id3v2Tag([](TDRVAudioFile& AFacade) {
        AFacade.SetArtist(QStringLiteral("Artist"));
        AFacade.SetAlbum(QStringLiteral("Album"));
        AFacade.SetArtistSortOrder(QStringLiteral("Artist, The"));
        AFacade.SetOriginalArtist(QStringLiteral("Someone Else"));
    });
    ASSERT_TRUE(vlktest::writeFileBytes(path, id3v2 + mpegFrames(8192) + id3v1Block("v1")));
    TDRVAudioFile loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path));
    // No album sort order and no album artist were set, so these fall back to the album and the
    // artist.
    EXPECT_EQ(loaded.OptimalArtistSortOrder(), "Artist, The");
    EXPECT_EQ(loaded.OptimalAlbumSortOrder(), "Album");
    EXPECT_EQ(loaded.OptimalAlbumArtist(), "Artist");
    EXPECT_TRUE(loaded.IsCover());
    EXPECT_EQ(loaded.ID3v2Size(), id3v2.size());
    // The ID3v1 tag is always a fixed 128 bytes.
    EXPECT_EQ(loaded.ID3v1Size(), 128);
    EXPECT_EQ(loaded.APEv2Size(), 0);
    EXPECT_EQ(loaded.ID3v2TagVersion(), "3.0");
    qint64 start = 0;
    qint64 end = 0;
    // The audio starts right after the ID3v2 tag and ends before the trailing ID3v1 tag.
    TDRVAudioFile::GetAudioStartAndEndPositionFromFile(path, start, end);
    EXPECT_EQ(start, id3v2.size());
    EXPECT_EQ(end, id3v2.size() + mpegFrames(8192).size());
}

} // namespace
