// Copies between the ID3v1 and ID3v2 tags of a loaded MPEG file, and rating items of the other
// tag kinds becoming POPM frames.

#include "TagCacheTestFiles.h"
#include "support/test_support.h"
#include "taglib/facade/DRVAudioFile.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/apev2/APEv2TagIterator.h"
#include "taglib/tags/id3v2/DRVID3v2BaseTagField.h"
#include "taglib/tags/id3v2/ID3v2TagIterator.h"
#include "taglib/tags/mp4/M4ATagIterator.h"
#include "taglib/tags/vorbis/DRVVorbisCommentField.h"
#include "taglib/tags/vorbis/VorbisCommentTagIterator.h"

#include <gtest/gtest.h>

using namespace tagcachetest;

namespace {

// An MP3 whose ID3v2 tag holds the merged values and whose ID3v1 tag holds "Old" ones.
QString writeTaggedMP3(const vlktest::TempDir& ADir)
{
    // The ID3v2 tag comes from the facade's own cache writer with 64 bytes of padding, so the
    // loaded file reads back exactly these merged values, while the ID3v1 block behind the audio
    // holds Old Title, Artist1, Album1, 1999 and track 7 with an empty comment.
    const QByteArray id3v2 = id3v2Tag([](TDRVAudioFile& f) {
        f.SetTitle(QStringLiteral("New Title"));
        f.SetArtist(QStringLiteral("New Artist"));
        f.SetAlbum(QStringLiteral("New Album"));
        f.SetComment(QStringLiteral("New Comment"));
        f.SetGenre(QStringLiteral("Jazz"));
        f.SetCurrentTrack(3);
        TDRVAudioFileDateRecord date;
        date.Year = 2009;
        f.SetReleaseDate(date);
    });
    const QString path = ADir.file("t.mp3");
    // Layout: the ID3v2 tag, then whole 417-byte frames until at least 20000 bytes (48 frames,
    // 20016 bytes), then the 128-byte ID3v1 block as the last 128 bytes of the file.
    EXPECT_TRUE(vlktest::writeFileBytes(path, id3v2 + mpegFrames(20000) + id3v1Block("Old Title")));
    return path;
}

// Serialises the facade's current ID3v1 state into memory, so the test sees what a save would
// write without touching the file.
QByteArray id3v1BytesOf(TDRVAudioFile& AFacade)
{
    MemoryStream stream;
    AFacade.SaveID3v1Cache(stream);
    return stream.bytes();
}

TEST(CopyID3v2ToID3v1, OverwriteDecidesWhetherSetFieldsStay)
{
    // With Overwrite every field takes the ID3v2 value; without it only fields the old ID3v1 block
    // left empty are filled, which here is just the comment, so the comment check holds in both
    // cases.
    const struct {
        bool Overwrite;
        QByteArray Title, Artist, Album, Year;
        char Track;
    } cases[] = {
        { true, "New Title", "New Artist", "New Album", "2009", 3 },
        // The old block holds title, artist, album, year and track 7, but no comment.
        { false, "Old Title", "Artist1", "Album1", "1999", 7 },
    };
    for (const auto& c : cases) {
        vlktest::TempDir dir;
        TDRVAudioFile facade;
        ASSERT_TRUE(facade.LoadFromFile(writeTaggedMP3(dir)));
        facade.CopyID3v2ToID3v1(c.Overwrite);
        const QByteArray block = id3v1BytesOf(facade);
        // Offsets follow the ID3v1.1 layout: title at 3, artist at 33, album at 63, year at 93, a
        // 28-byte comment at 97, a zero byte at 125, then the track byte at 126.
        ASSERT_EQ(block.size(), 128);
        EXPECT_EQ(block.left(3), "TAG");
        EXPECT_EQ(block.mid(3, 30), padded(c.Title, 30)) << c.Overwrite;
        EXPECT_EQ(block.mid(33, 30), padded(c.Artist, 30)) << c.Overwrite;
        EXPECT_EQ(block.mid(63, 30), padded(c.Album, 30)) << c.Overwrite;
        EXPECT_EQ(block.mid(93, 4), c.Year) << c.Overwrite;
        EXPECT_EQ(block.mid(97, 28), padded("New Comment", 28)) << c.Overwrite;
        EXPECT_EQ(block.at(125), '\0');
        EXPECT_EQ(block.at(126), c.Track) << c.Overwrite;

        // An outside reader takes the block as it stands, on a file without ID3v2.
        VLK_REQUIRE_TOOL("/usr/bin/python3");
        // The block goes behind bare audio so mutagen has no ID3v2 tag to prefer and must read
        // these 128 bytes.
        const QString plain = dir.file("plain.mp3");
        ASSERT_TRUE(vlktest::writeFileBytes(plain, mpegFrames(20000) + block));
        // mutagen presents ID3v1 fields under ID3v2 frame names, so the script prints title and
        // track as, for example, "New Title|3".
        const auto r = vlktest::runTool("/usr/bin/python3",
            { "-c", "import sys\nfrom mutagen.id3 import ID3\nt = ID3(sys.argv[1])\n"
                    "print(t['TIT2'].text[0], t['TRCK'].text[0], sep='|')",
                plain });
        EXPECT_EQ(r.out.trimmed(), c.Title + "|" + QByteArray::number(int(c.Track))) << r.err.constData();
    }
}

TEST(CopyID3v1ToID3v2, AnID3v2TitleThatIsSetStaysWithoutOverwrite)
{
    vlktest::TempDir dir;
    TDRVAudioFile facade;
    ASSERT_TRUE(facade.LoadFromFile(writeTaggedMP3(dir)));
    // Without overwrite an ID3v2 field that already has a value is left alone, so the ID3v1 title
    // does not arrive.
    facade.CopyID3v1ToID3v2(false);
    EXPECT_EQ(facade.Title(), "New Title");
    facade.CopyID3v1ToID3v2(true);
    EXPECT_EQ(facade.Title(), "Old Title");
    EXPECT_EQ(facade.CurrentTrack(), 7);
    EXPECT_EQ(facade.Comment(), "New Comment") << "an empty ID3v1 comment keeps the ID3v2 one";
}

// Each kind's rating items go over under their owner ("Default" without one); an owner that has
// a POPM frame already keeps its rating.
TEST(RatingRemaps, EveryOwnerOnceAndExistingFramesUntouched)
{
    // Each case adds the same two ratings, 10 without an owner and 50 for "a@x", through that
    // kind's iterator, and names the facade member that remaps them.
    const struct {
        const char* Name;
        std::function<void(TDRVAudioFile&)> AddRatings;
        void (TDRVAudioFile::*Remap)();
    } cases[] = {
        { "Vorbis",
            [](TDRVAudioFile& f) {
                for (const auto& [mail, value] : { std::pair { "", 10 }, std::pair { "a@x", 50 } }) {
                    // The Vorbis iterator's AddRating takes a raw pointer, while the APEv2 and MP4
                    // ones below take a std::unique_ptr.
                    auto* r = new TVorbisRating;
                    r->EMail = QString::fromLatin1(mail);
                    r->Rating = value;
                    f.VorbisCommentIterator()->AddRating(r);
                }
            },
            &TDRVAudioFile::RemapVorbisRatingsToID3v2 },
        { "APEv2",
            [](TDRVAudioFile& f) {
                for (const auto& [mail, value] : { std::pair { "", 10 }, std::pair { "a@x", 50 } }) {
                    auto r = std::make_unique<TAPERating>();
                    r->EMail = QString::fromLatin1(mail);
                    r->Rating = value;
                    f.APEv2Iterator()->AddRating(std::move(r));
                }
            },
            &TDRVAudioFile::RemapAPERatingsToID3v2 },
        { "MP4",
            [](TDRVAudioFile& f) {
                for (const auto& [mail, value] : { std::pair { "", 10 }, std::pair { "a@x", 50 } }) {
                    auto r = std::make_unique<TM4ARating>();
                    r->EMail = QString::fromLatin1(mail);
                    r->Rating = value;
                    f.M4AIterator()->AddRating(std::move(r));
                }
            },
            &TDRVAudioFile::RemapM4ARatingsToID3v2 },
    };
    for (const auto& c : cases) {
        TDRVAudioFile facade;
        // The facade rating of 200 is expected to stand as the "Default" POPM frame, so the
        // ownerless item with 10 must not replace it.
        facade.SetRating(200);
        // After the ratings are added the remap runs twice; exactly two POPM frames afterwards
        // show the second run adds no duplicate for either owner.
        c.AddRatings(facade);
        (facade.*c.Remap)();
        (facade.*c.Remap)();
        const TID3v2TagIterator* frames = facade.ID3v2Iterator();
        ASSERT_EQ(frames->POPMCount(), 2) << c.Name;
        EXPECT_EQ(frames->FindPOPMFrame("Default")->Rating(), 200) << c.Name;
        ASSERT_TRUE(frames->FindPOPMFrame("a@x")) << c.Name;
        EXPECT_EQ(frames->FindPOPMFrame("a@x")->Rating(), 50) << c.Name;
    }
}

} // namespace
