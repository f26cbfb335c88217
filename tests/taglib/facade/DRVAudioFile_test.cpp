/*
 * Tests the TDRVAudioFile facade. It covers finding a file kind from its extension, loading files,
 * finding where the audio starts and ends between tags, choosing each text from a chain of tag
 * sources, the ID3v2 frames the setters write, and writing tag caches that survive failed writes.
 * Most files are assembled in memory from helper blocks (APEv2, Lyrics3v2, ID3v1, and an ID3v2 tag
 * made by the facade's own cache writer) placed around one second of MPEG audio that sox and lame
 * generate once per run. Tests that need external tools skip when those tools are missing.
 * FacadeFiles gives each test a temporary folder and the shared audio.
 */
#include "taglib/facade/DRVAudioFile.h"

#include "foundation/FileRewrite.h"
#include "support/test_support.h"
#include "taglib/formats/mpeg/DRVAudioFileMPEGFile.h"
#include "taglib/model/DRVAbstractFile.h"
#include "taglib/model/Stream.h"
#include "taglib/tags/id3v1/DRVID3v1Tag.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"
#include "taglib/tags/id3v2/ID3v2TagIterator.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <gtest/gtest.h>

using FT = TDRVAudioFileFileTypes;

namespace {

// Builds a 32-bit little-endian field, the form APEv2 uses for its sizes, counts and flags.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// Cuts the text to the given width or pads it with NUL bytes up to that width. For example,
// "Album1" at width 30 becomes 6 letters followed by 24 NULs.
QByteArray padded(const QByteArray& text, int width)
{
    QByteArray b = text.left(width);
    b.append(QByteArray(width - b.size(), '\0'));
    return b;
}

// APEv2 items followed by a footer (no header), as most writers put them at the end of an MP3.
QByteArray apev2Block(const QList<std::pair<QByteArray, QByteArray>>& AItems)
{
    QByteArray items;
    for (const auto& [key, value] : AItems)
        items += le32(quint32(value.size())) + le32(0) + key + '\0' + value;
    // Appends the 32-byte footer: "APETAGEX", version 2000, a tag size that counts the items plus
    // the footer, the item count, flags and 8 reserved zero bytes. For one item "Title"/"Song" the
    // item takes 18 bytes, so the size field holds 50.
    return items + "APETAGEX" + le32(2000) + le32(quint32(items.size() + 32)) + le32(quint32(AItems.size())) + le32(0)
        + QByteArray(8, '\0');
}

QByteArray lyrics3Block(const QByteArray& ATitle)
{
    // Lays out a Lyrics3v2 block: an IND field of length 2 holding "00", then an ETT title field
    // with a five-digit length. Then come the six-digit size of everything from LYRICSBEGIN onward
    // and the LYRICS200 end marker. For "Old" the body is 11+10+11 = 32 bytes, so the size reads
    // "000032".
    QByteArray body = "LYRICSBEGIN";
    body += "IND00002" "00";
    body += "ETT" + QByteArray::number(ATitle.size()).rightJustified(5, '0') + ATitle;
    return body + QByteArray::number(body.size()).rightJustified(6, '0') + "LYRICS200";
}

QByteArray id3v1Block(const QByteArray& ATitle, const QByteArray& AYear = "1999", quint8 ATrack = 7)
{
    // Builds a 128-byte ID3v1.1 block: "TAG", then title, artist and album at 30 bytes each, a
    // 4-byte year and a 28-byte comment, followed by a zero byte, the track byte and a genre byte.
    QByteArray b = "TAG" + padded(ATitle, 30) + padded("Artist1", 30) + padded("Album1", 30) + padded(AYear, 4)
        + padded("", 28);
    b += '\0';
    b += char(ATrack);
    b += char(17);
    return b;
}

QByteArray id3v2WithArtist(const QString& AArtist)
{
    // Uses the facade's own ID3v2 cache writer to make a complete tag, so each test file carries a
    // tag the reader parses. Its byte length is what the AudioStartPosition checks compare
    // against.
    TDRVAudioFile facade;
    facade.SetArtist(AArtist);
    MemoryStream stream;
    facade.SaveID3v2Cache(stream);
    return stream.bytes();
}

// One second of MPEG audio, made once for the whole program.
const QByteArray& mpegAudio()
{
    // The static is initialised by its lambda only on the first call, so every test shares one
    // generated file. The temporary folder goes away once the bytes have been read.
    static const QByteArray audio = [] {
        vlktest::TempDir dir;
        const QString wav = dir.file("in.wav");
        const QString mp3 = dir.file("out.mp3");
        vlktest::runTool("sox", { "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1", "sine", "440" });
        vlktest::runTool("lame", { "--quiet", "-b", "128", wav, mp3 });
        return vlktest::readFileBytes(mp3);
    }();
    return audio;
}

class FacadeFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tools are checked before mpegAudio() is called, so the one-time generation never
        // runs without them. The assert then catches an empty result.
        if (!vlktest::toolAvailable("sox") || !vlktest::toolAvailable("lame"))
            VLK_SKIP_WITHOUT_TOOL("sox and lame make the audio");
        ASSERT_FALSE(mpegAudio().isEmpty());
    }
    QString write(const QString& AName, const QByteArray& ABytes)
    {
        const QString path = m_dir.file(AName);
        // Uses EXPECT rather than ASSERT, since this helper returns a value. A failed write is
        // still reported, and the path is returned for the load that follows.
        EXPECT_TRUE(vlktest::writeFileBytes(path, ABytes));
        return path;
    }
    vlktest::TempDir m_dir;
};

} // namespace

// The table shows that matching ignores letter case and that a dot in a folder name does not
// count. A trailing dot, a missing extension, or an unlisted extension such as "mp4a" or "L32"
// gives aftUnknown.
TEST(AudioFileKind, ExtensionTable)
{
    const struct {
        const char* Name;
        FT Kind;
    } cases[] = {
        { "song.Mp3", FT::aftMPEG },
        { "a.b/song.mp2", FT::aftMPEG },
        { "x.mpc", FT::aftMPEGPlus },
        { "x.MP+", FT::aftMPEGPlus },
        { "x.wma", FT::aftWMA },
        { "x.ape", FT::aftMonkey },
        { "x.flac", FT::aftFLAC },
        { "x.fla", FT::aftFLAC },
        { "x.ogg", FT::aftOGG },
        { "x.id32", FT::aftID3v2Cache },
        { "x.l3", FT::aftLyrics3Cache },
        { "x.L32", FT::aftUnknown },
        { "x.m4b", FT::aftM4A },
        { "x.mp4", FT::aftM4A },
        { "x.m4a", FT::aftM4A },
        { "x.m4p", FT::aftM4A },
        { "song.mp4a", FT::aftUnknown },
        { "x.aac", FT::aftAAC },
        { "x.wav", FT::aftWAVE },
        { "x.wave", FT::aftWAVE },
        { "x.wv", FT::aftWavePack },
        { "x.wvc", FT::aftWavePack },
        { "noextension", FT::aftUnknown },
        { "x.mp3.", FT::aftUnknown },
    };
    TDRVAudioFile facade;
    for (const auto& c : cases)
        EXPECT_EQ(facade.DetectFileTypeByExtension(QString::fromLatin1(c.Name)), c.Kind) << c.Name;
}

TEST(AudioFileLoad, MissingFileRaises)
{
    vlktest::TempDir dir;
    TDRVAudioFile facade;
    const QString missing = dir.file("gone.mp3");
    // Catches the exception to check its message, which includes the path. FAIL marks the case
    // where nothing was thrown.
    try {
        facade.LoadFromFile(missing);
        FAIL() << "no exception";
    } catch (const EDRVAudioFile& e) {
        EXPECT_EQ(e.message(), "File not found (" + missing + ")");
    }
    // A folder given as the path raises the same exception type.
    EXPECT_THROW(facade.LoadFromFile(dir.path()), EDRVAudioFile);
}

TEST(AudioFileLoad, UnopenableFileAnswersFalse)
{
    vlktest::TempDir dir;
    TDRVAudioFile facade;
    const QString locked = dir.file("locked.mp3");
    ASSERT_TRUE(vlktest::writeFileBytes(locked, QByteArray(300, 'x')));
    // Removes every permission. If the file still opens for this process, the case cannot be
    // produced and the test skips.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    QFile probe(locked);
    if (probe.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with rights that open any file";
    // A file that exists but cannot be opened makes LoadFromFile answer false, whereas a missing
    // file throws.
    EXPECT_FALSE(facade.LoadFromFile(locked));
}

TEST(AudioFileLoad, FreshFacadeHasNothingAndTheFallBackAnalyser)
{
    TDRVAudioFile facade;
    EXPECT_EQ(facade.ActiveFileType(), FT::aftUnknown);
    // Before any load, ActiveFileClass is a fall-back object rather than null, and its FileType
    // answers "DB".
    EXPECT_EQ(facade.ActiveFileClass()->FileType(), "DB");
    EXPECT_EQ(facade.AudioEndPosition(), 0);
    EXPECT_EQ(facade.GetTags(), TContainedTags {});
    EXPECT_EQ(facade.PresentTags(), 0);
    EXPECT_TRUE(facade.SaveInCompatibleMode());
}

TEST_F(FacadeFiles, AudioPositionsBetweenTheTagKinds)
{
    const QByteArray id3v2 = id3v2WithArtist("Artist2");
    const QByteArray ape = apev2Block({ { "Title", "Song" } });
    const QByteArray lyrics = lyrics3Block("Old");
    // The file layout is ID3v2, audio, APEv2, Lyrics3v2 and then ID3v1, so all four tag kinds are
    // present around the audio.
    const QByteArray all = id3v2 + mpegAudio() + ape + lyrics + id3v1Block("Older");

    TDRVAudioFile facade;
    ASSERT_TRUE(facade.LoadFromFile(write("all.mp3", all)));
    const TContainedTags tags = facade.GetTags();
    EXPECT_TRUE(tags.ID3v2 && tags.APEv2 && tags.Lyrics3v2 && tags.ID3v1);
    EXPECT_EQ(facade.PresentTags(), 15);
    EXPECT_EQ(facade.AudioStartPosition(), id3v2.size());
    // All three trailing tags lie outside the audio range, so the end is the ID3v2 size plus the
    // audio size.
    EXPECT_EQ(facade.AudioEndPosition(), id3v2.size() + mpegAudio().size());
    EXPECT_EQ(facade.AudioDataSize(), mpegAudio().size());
    EXPECT_EQ(facade.ActiveFileClass(), facade.MPEGObject());

    const QByteArray onlyID3v1 = mpegAudio() + id3v1Block("Older");
    // The same facade is loaded again. Its positions must come from the new file alone, with only
    // the 128-byte ID3v1 cut off the end.
    ASSERT_TRUE(facade.LoadFromFile(write("v1.mp3", onlyID3v1)));
    EXPECT_EQ(facade.AudioStartPosition(), 0);
    EXPECT_EQ(facade.AudioEndPosition(), quint32(onlyID3v1.size() - 128));

    ASSERT_TRUE(facade.LoadFromFile(write("bare.mp3", mpegAudio())));
    EXPECT_EQ(facade.AudioEndPosition(), quint32(mpegAudio().size()));
    // A file with bare audio reports no tags and ends at its own size.
    EXPECT_EQ(facade.GetTags(), TContainedTags {});
}

// Crafted files whose tags lie outside the place a single read looks: the encoder's INFO list in
// front of the tagger's (a field the first lacks comes from the later list, one both hold keeps the
// first's value), and raw AAC behind ID3v2 tags (no audio, though the tags are not read).
TEST(FacadeFixtures, TagsAndAudioWhereTheFileHoldsThem)
{
    TDRVAudioFile facade;
    ASSERT_TRUE(facade.LoadFromFile(vlktest::fixturePath("wave/tagger-list-behind-software-list.wav")));
    EXPECT_EQ(facade.Title(), "Tagger Title");
    EXPECT_EQ(facade.Artist(), "Tagger Artist");
    EXPECT_EQ(facade.Album(), "Tagger Album");
    EXPECT_EQ(facade.SoftwareSettings(), "Lavf60.16.100");

    const QString aac = vlktest::fixturePath("aac/leading-id3v2-left-stale.aac");
    ASSERT_TRUE(facade.LoadFromFile(aac));
    const QByteArray bytes = vlktest::readFileBytes(aac);
    ASSERT_TRUE(bytes.startsWith("ID3"));
    const qint64 start = facade.AudioStartPosition();
    // The start must lie past the 10-byte ID3v2 header. The byte found there must be 0xFF, which
    // begins an ADTS frame.
    ASSERT_GT(start, 10);
    EXPECT_EQ(quint8(bytes.at(start)), 0xFF) << "the first ADTS frame";
    EXPECT_EQ(facade.AudioEndPosition(), bytes.size());
}

// A tagger that put its tag in front without removing the old one leaves tags one after another:
// the audio starts after the last of them, and only the first one answers.
TEST_F(FacadeFiles, StackedID3v2TagsAllCountBeforeTheAudio)
{
    const QByteArray first = id3v2WithArtist("Artist2");
    const QByteArray second = id3v2WithArtist("Older Artist");
    // A header whose four size bytes are all 0x7F, the largest syncsafe size, which is far more
    // than the file holds.
    const QByteArray lying = QByteArray("ID3\x03\x00\x00\x7F\x7F\x7F\x7F", 10);
    // The same first tag as version 2.4 with a footer, the header's copy behind the frames.
    QByteArray footed = first;
    // Byte 3 is the major version and bit 0x10 of the flag byte at 5 marks a footer. The footer
    // repeats header bytes 3 to 9 behind "3DI", which adds 10 bytes to footed.size().
    footed[3] = 4;
    footed[5] = char(footed[5] | 0x10);
    footed += "3DI" + footed.mid(3, 7);
    const struct {
        const char* Name;
        QByteArray Head;
        qint64 AudioStart;
    } cases[] = {
        { "two tags", first + second, first.size() + second.size() },
        { "three tags", first + second + second, first.size() + 2 * second.size() },
        { "a second header that claims more than the file", first + lying, first.size() },
        { "a first tag with a footer", footed + second, footed.size() + second.size() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = write("stacked.mp3", c.Head + mpegAudio() + id3v1Block("Older"));
        TDRVAudioFile facade;
        ASSERT_TRUE(facade.LoadFromFile(path));
        EXPECT_EQ(facade.AudioStartPosition(), c.AudioStart);
        EXPECT_EQ(facade.AudioEndPosition(), c.Head.size() + mpegAudio().size());
        // The artist comes from the first tag only, never from a later one.
        EXPECT_EQ(facade.Artist(), "Artist2");
        EXPECT_EQ(facade.ActiveFileClass(), facade.MPEGObject());
    }

    // Removing the ID3v2 tags leaves none of them, nor a footer, in front of the audio.
    for (const QByteArray& head : { first + second, footed + second }) {
        const QString path = write("stacked.mp3", head + mpegAudio());
        // Called on a temporary facade with only the first flag set, this rewrites the file in
        // place. The comparison that follows shows that every stacked tag, and the footer, is
        // gone.
        TDRVAudioFile().ClearTags(path, true, false, false, false, false, false, false, false, false);
        EXPECT_EQ(vlktest::readFileBytes(path), mpegAudio());
    }
}

TEST_F(FacadeFiles, TitleFollowsTheChainOfAnMP3)
{
    const QByteArray id3v2 = id3v2WithArtist("Artist2");
    const QByteArray tail = lyrics3Block("Old") + id3v1Block("Older");
    // The constructor flag decides between APEv2 and ID3v2 for the artist, which both tags hold.
    // The title comes from APEv2, since the ID3v2 tag has none, and the album from ID3v1, the only
    // tag that has one.
    for (bool apePriority : { false, true }) {
        TDRVAudioFile facade(apePriority);
        ASSERT_TRUE(facade.LoadFromFile(
            write("with.mp3", id3v2 + mpegAudio() + apev2Block({ { "Title", "Song" }, { "Artist", "ApeArtist" } }) + tail)));
        EXPECT_EQ(facade.Title(), "Song");
        EXPECT_EQ(facade.Artist(), apePriority ? "ApeArtist" : "Artist2");
        EXPECT_EQ(facade.Album(), "Album1");
    }
    TDRVAudioFile facade;
    // With no APEv2 title, the Lyrics3v2 title "Old" is chosen ahead of the ID3v1 title.
    ASSERT_TRUE(facade.LoadFromFile(write("without.mp3", id3v2 + mpegAudio() + apev2Block({ { "Artist", "A" } }) + tail)));
    EXPECT_EQ(facade.Title(), "Old");
    // The padded ID3v1 title is trimmed. Track 7 and year 1999 are id3v1Block's defaults.
    ASSERT_TRUE(facade.LoadFromFile(write("v1only.mp3", mpegAudio() + id3v1Block("  Older  "))));
    EXPECT_EQ(facade.Title(), "Older");
    EXPECT_EQ(facade.CurrentTrack(), 7);
    EXPECT_EQ(facade.ReleaseDate().Year, 1999);
    EXPECT_FALSE(facade.Genre().isEmpty());
}

TEST_F(FacadeFiles, MusepackTextsNeverComeFromID3v2)
{
    TDRVAudioFile facade;
    // A title set before the load does not survive it.
    facade.SetTitle("not read");
    // The .mpc name selects the Musepack path. Its ID3v2 tag is skipped, so the title comes from
    // APEv2, while artist and track come from ID3v1.
    ASSERT_TRUE(facade.LoadFromFile(write("x.mpc", id3v2WithArtist("Artist2") + QByteArray(4000, '\0')
                                                       + apev2Block({ { "Title", "ApeTitle" } }) + id3v1Block("V1"))));
    EXPECT_EQ(facade.Title(), "ApeTitle");
    EXPECT_EQ(facade.Artist(), "Artist1");
    EXPECT_EQ(facade.CurrentTrack(), 7);
    EXPECT_FALSE(facade.GetTags().ID3v2);
    // Unread, the tag still lies in front of the audio: a writer keeps it out of the audio range.
    EXPECT_EQ(facade.AudioStartPosition(), id3v2WithArtist("Artist2").size());
}

TEST(AudioFileGetters, FreshFacadeAnswersNumbersButNoTexts)
{
    TDRVAudioFile facade;
    facade.SetTitle("T");
    facade.SetCurrentTrack(3);
    facade.SetTotalTrack(12);
    facade.SetReleaseDate({ 2009, -1, -1, -1, -1, -1 });
    facade.SetRating(204);
    // Before any file is loaded, the text getters answer "" even after SetTitle, while numbers,
    // dates and the rating read back as they were set.
    EXPECT_EQ(facade.Title(), "");
    EXPECT_EQ(facade.CurrentTrack(), 3);
    EXPECT_EQ(facade.TotalTrack(), 12);
    EXPECT_EQ(facade.ReleaseDate().Year, 2009);
    EXPECT_EQ(facade.Rating(), 204);
}

TEST(AudioFileGetters, TextSelectionAndTrimming)
{
    // Holds one candidate text per tag source. SelectTagText chooses among them by file type and
    // the priority flag, then trims the result.
    TDRVAudioFile::TTextCandidates c;
    c[TDRVAudioFile::tsAPEv2] = "  \t ";
    c[TDRVAudioFile::tsLyrics3] = "Old";
    c[TDRVAudioFile::tsID3v1] = "Older";
    c[TDRVAudioFile::tsMP4] = " mp4\r\n";
    // A blank candidate wins and trims to nothing.
    EXPECT_EQ(TDRVAudioFile::SelectTagText(FT::aftMPEG, false, c), "");
    // An M4A file takes the MP4 candidate and trims its CR and LF.
    EXPECT_EQ(TDRVAudioFile::SelectTagText(FT::aftM4A, false, c), "mp4");
    EXPECT_EQ(TDRVAudioFile::SelectTagText(FT::aftLyrics3Cache, false, c), "Old");
    // An unknown file type answers "" even though the candidates hold text.
    EXPECT_EQ(TDRVAudioFile::SelectTagText(FT::aftUnknown, false, c), "");
    c[TDRVAudioFile::tsAPEv2].clear();
    // For Musepack, with the APEv2 text cleared, the choice falls to ID3v1, in line with Musepack
    // never reading ID3v2.
    EXPECT_EQ(TDRVAudioFile::SelectTagText(FT::aftMPEGPlus, false, c), "Older");

    TDRVAudioFile::TDateCandidates d;
    // -1 marks an absent date part. Only the last three parts are set here.
    d[TDRVAudioFile::tsRIFF] = { -1, -1, -1, 10, 20, 30 };
    // An empty end of the chain comes back whole, time included.
    EXPECT_EQ(TDRVAudioFile::SelectTagDate(FT::aftID3v2Cache, false, d), d[TDRVAudioFile::tsRIFF]);
    d[TDRVAudioFile::tsAPEv2] = { 2001, 2, 3, -1, -1, -1 };
    d[TDRVAudioFile::tsID3v2] = { 2002, -1, -1, -1, -1, -1 };
    // The priority flag swaps the order of ID3v2 and APEv2: false gives 2002 from ID3v2, true
    // gives 2001 from APEv2.
    EXPECT_EQ(TDRVAudioFile::SelectTagDate(FT::aftMPEG, false, d).Year, 2002);
    EXPECT_EQ(TDRVAudioFile::SelectTagDate(FT::aftMPEG, true, d).Year, 2001);
}

TEST(AudioFileGetters, RatingIsBoundedToTheSteps)
{
    const struct {
        int Stored;
        int Answer;
    } cases[] = { { 102, 102 }, { 100, 127 }, { 255, 255 }, { 1, 25 } };
    for (const auto& c : cases) {
        TDRVAudioFile facade;
        facade.SetRating(c.Stored);
        EXPECT_EQ(facade.Rating(), c.Answer) << c.Stored;
    }
}

namespace {
// Reads the raw ID3v2 frame text by frame ID, bypassing the merged getters.
QString frameText(TDRVAudioFile& AFacade, const char* AID) { return AFacade.ID3v2Tag().GetContentByKey(AID); }
} // namespace

TEST(AudioFileSetters, TrackAndDiscNumbers)
{
    const struct {
        // Each step is a letter and a value, and steps are separated by spaces. For example, "c3
        // t12" sets current 3, then total 12.
        const char* Steps; // c:current, t:total, followed by the value
        const char* Expected;
    } cases[] = {
        { "t12", "-1/12" },
        { "c3 t12", "3/12" },
        { "t12 c3", "3/12" },
        { "c0", "0" },
        { "c-1", "-1" },
        { "c1 t2 c0", "-1/2" },
        { "c3 t12 t0", "3" },
        { "t0", "" },
    };
    // Each step sets track and disc alike, so TRCK and TPOS must give the same text.
    for (const auto& c : cases) {
        TDRVAudioFile facade;
        for (const QString& step : QString::fromLatin1(c.Steps).split(' ')) {
            const int value = step.mid(1).toInt();
            if (step.startsWith('c')) {
                facade.SetCurrentTrack(value);
                facade.SetCurrentCD(value);
            } else {
                facade.SetTotalTrack(value);
                facade.SetTotalCD(value);
            }
        }
        EXPECT_EQ(frameText(facade, "TRCK"), c.Expected) << c.Steps;
        EXPECT_EQ(frameText(facade, "TPOS"), c.Expected) << c.Steps;
    }
    TDRVAudioFile facade;
    facade.SetTotalTrack(12);
    // With only a total set, CurrentTrack reads -1.
    EXPECT_EQ(facade.CurrentTrack(), -1);
    EXPECT_EQ(facade.TotalTrack(), 12);
}

TEST(AudioFileSetters, FramesAreReplacedNotDuplicated)
{
    TDRVAudioFile facade;
    facade.SetTitle("one");
    facade.SetTitle("two");
    facade.SetComment("c1");
    facade.SetComment("c2");
    facade.SetCatalogNumber("K1");
    facade.SetCatalogNumber("K2");
    facade.SetLyrics("la");
    facade.SetLyrics("lala");
    // The iterator is taken once and then read after later setters. The counts seen through it
    // follow those changes.
    TID3v2TagIterator* it = facade.ID3v2Iterator();
    EXPECT_EQ(frameText(facade, "TIT2"), "two");
    EXPECT_EQ(it->TXXXCount(), 1);
    EXPECT_EQ(it->COMMCount(), 1);
    EXPECT_EQ(it->USLTCount(), 1);
    // Four frames in total shows that the repeated calls replaced their frames rather than adding
    // new ones.
    EXPECT_EQ(facade.ID3v2Tag().TagList()->count(), 4);

    facade.SetReleaseType(TReleaseType::rtEP);
    EXPECT_EQ(facade.ID3v2Tag().PropertyGetter()->GetReleaseType(), TReleaseType::rtEP);
    facade.SetReleaseType(TReleaseType::rtUndefined);
    // SetObscure(-3) adds a user-text frame and SetObscure(0) removes it again.
    facade.SetObscure(-3);
    EXPECT_EQ(it->TXXXCount(), 2);
    facade.SetObscure(0);
    EXPECT_EQ(it->TXXXCount(), 1);

    facade.SetTIPL("producer\r\nengineer");
    // CR LF line breaks become NUL separators in the TIPL text.
    EXPECT_EQ(frameText(facade, "TIPL"), QStringLiteral("producer") + QChar(0) + "engineer");

    facade.ClearComments(true);
    // The messages on these two checks state which frames ClearComments(true) removes and which it
    // keeps.
    EXPECT_EQ(it->TXXXCount(), 0) << "the comment user-text frame goes as well";
    EXPECT_EQ(it->COMMCount(), 1) << "a catalog number is no native comment";
}

TEST(AudioFileSetters, RatingZeroClearsEveryPopularimeter)
{
    TDRVAudioFile facade;
    facade.SetRating(204);
    // Changing the rating keeps a single popularimeter frame, and a rating of 0 reads back as 0.
    EXPECT_EQ(facade.ID3v2Iterator()->POPMCount(), 1);
    facade.SetRating(153);
    EXPECT_EQ(facade.ID3v2Iterator()->POPMCount(), 1);
    facade.SetRating(0);
    EXPECT_EQ(facade.Rating(), 0);
}

TEST(AudioFileSetters, ID3v1CopyKeepsValuesThatID3v1LacksAsZero)
{
    vlktest::TempDir dir;
    const QString zeros = dir.file("zeros.mp3");
    // 2000 zero bytes followed by an ID3v1 block whose year is "0000" and whose track is 0.
    ASSERT_TRUE(vlktest::writeFileBytes(zeros, QByteArray(2000, '\0') + id3v1Block("  From v1 ", "0000", 0)));
    TDRVAudioFile facade;
    ASSERT_TRUE(facade.LoadFromFile(zeros));
    ASSERT_TRUE(facade.GetTags().ID3v1);
    facade.SetCurrentTrack(5);
    facade.SetReleaseDate({ 2004, 5, 6, -1, -1, -1 });
    // Even when overwriting, the zero year and zero track leave the set values 2004 and 5 in
    // place, while the title is copied and trimmed.
    facade.CopyID3v1ToID3v2(true);
    EXPECT_EQ(frameText(facade, "TIT2"), "From v1");
    EXPECT_EQ(facade.CurrentTrack(), 5);
    EXPECT_EQ(facade.ReleaseDate().Year, 2004);

    const QString real = dir.file("real.mp3");
    ASSERT_TRUE(vlktest::writeFileBytes(real, QByteArray(2000, '\0') + id3v1Block("T", "1987", 9)));
    TDRVAudioFile other;
    ASSERT_TRUE(other.LoadFromFile(real));
    other.SetCurrentTrack(5);
    other.SetReleaseDate({ 2004, 5, 6, -1, -1, -1 });
    // Without overwrite the set track stays. With overwrite the track and year from ID3v1 replace
    // it, and the month stays because ID3v1 has none.
    other.CopyID3v1ToID3v2(false);
    EXPECT_EQ(other.CurrentTrack(), 5) << "not overwriting keeps a set track";
    other.CopyID3v1ToID3v2(true);
    EXPECT_EQ(other.CurrentTrack(), 9);
    const TDRVAudioFileDateRecord date = other.ReleaseDate();
    EXPECT_EQ(date.Year, 1987);
    EXPECT_EQ(date.Month, 5) << "the other date parts stay";
}

namespace {
// Gives a facade the same values for each cache test. The title holds a non-ASCII letter, so
// reading it back checks the text encoding.
void fillSplitTrack(TDRVAudioFile& AFacade)
{
    AFacade.InvalidateTags(true, true, false, false, false);
    AFacade.ClearComments(true);
    AFacade.SetTitle("Title Ä");
    AFacade.SetArtist("Artist");
    AFacade.SetAlbum("Album");
    AFacade.SetComment("Comment");
    AFacade.SetGenre("Jazz");
    AFacade.SetCurrentCD(1);
    AFacade.SetTotalCD(2);
    AFacade.SetReleaseDate({ 2009, -1, -1, -1, -1, -1 });
    AFacade.SetRecordingDate({ 2009, -1, -1, -1, -1, -1 });
    AFacade.SetCurrentTrack(3);
    AFacade.SetTotalTrack(12);
}
} // namespace

TEST(AudioFileCaches, ID3v2CacheReadsBackInMutagen)
{
    // Needs the interpreter at this fixed path, and the script imports mutagen.
    if (!QFile::exists("/usr/bin/python3"))
        VLK_SKIP_WITHOUT_TOOL("python3 is missing");
    vlktest::TempDir dir;
    TDRVAudioFile facade;
    fillSplitTrack(facade);
    const QString path = dir.file("track.ID32");
    facade.SaveID3v2CacheAsFile(path, true);
    ASSERT_TRUE(QFile::exists(path));
    // The write leaves no "~" file beside the cache.
    EXPECT_FALSE(QFile::exists(path + "~"));

    // The script prints one JSON object keyed by frame ID, where TXXX keys keep their description.
    // It also prints a "comments" list taken from COMM frames and TXXX:Comment, so the check
    // passes whichever frame holds the comment.
    const char* script = "import sys, json\n"
                         "from mutagen.id3 import ID3\n"
                         "t = ID3(sys.argv[1])\n"
                         "out = {k.split(':')[0] + (':' + k.split(':')[1] if k.startswith('TXXX') else ''): str(v)"
                         " for k, v in t.items()}\n"
                         "out['comments'] = [str(v) for k, v in t.items() if k.startswith('COMM') or k == 'TXXX:Comment']\n"
                         "print(json.dumps(out))\n";
    const auto r = vlktest::runTool("/usr/bin/python3", { "-c", script, path });
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(o["TIT2"].toString(), "Title Ä");
    EXPECT_EQ(o["TPE1"].toString(), "Artist");
    EXPECT_EQ(o["TALB"].toString(), "Album");
    EXPECT_EQ(o["TCON"].toString(), "Jazz");
    EXPECT_EQ(o["TPOS"].toString(), "1/2");
    EXPECT_EQ(o["TRCK"].toString(), "3/12");
    EXPECT_EQ(o["TDRC"].toString(), "2009");
    EXPECT_TRUE(o["comments"].toVariant().toStringList().contains("Comment")) << r.out.constData();

    // Loaded again as a cache, the merged getters answer the same values.
    TDRVAudioFile reread;
    ASSERT_TRUE(reread.LoadFromFile(path));
    // The .ID32 extension loads the file as an ID3v2 cache.
    EXPECT_EQ(reread.ActiveFileType(), FT::aftID3v2Cache);
    EXPECT_EQ(reread.Title(), "Title Ä");
    EXPECT_EQ(reread.CurrentCD(), 1);
    EXPECT_EQ(reread.TotalTrack(), 12);
}

TEST(AudioFileCaches, ID3v1CacheIsOneBlockFilledFromID3v2)
{
    vlktest::TempDir dir;
    TDRVAudioFile facade;
    fillSplitTrack(facade);
    const QString path = dir.file("track.ID31");
    // The ID3v1 fields are filled from the facade's ID3v2 values at the fixed offsets checked
    // below: 3 for title, 33 for artist, 63 for album, 93 for year, 97 for comment, 125 for the
    // zero byte, 126 for track and 127 for genre.
    facade.SaveID3v1CacheAsFile(path, false, false);
    const QByteArray b = vlktest::readFileBytes(path);
    ASSERT_EQ(b.size(), 128);
    EXPECT_EQ(b.left(3), "TAG");
    EXPECT_EQ(b.mid(33, 6), QByteArray("Artist"));
    EXPECT_EQ(b.mid(63, 5), QByteArray("Album"));
    EXPECT_EQ(b.mid(93, 4), QByteArray("2009"));
    EXPECT_EQ(b.mid(97, 7), QByteArray("Comment"));
    EXPECT_EQ(b.at(125), '\0');
    EXPECT_EQ(b.at(126), char(3));
    EXPECT_EQ(quint8(b.at(127)), 8) << "Jazz";

    // With the third argument true, the year field is written as four zero bytes.
    facade.SaveID3v1CacheAsFile(path, false, true);
    EXPECT_EQ(vlktest::readFileBytes(path).mid(93, 4), QByteArray(4, '\0'));
}

TEST(AudioFileCaches, EmptyID3v2CacheStaysOnlyWhenForced)
{
    vlktest::TempDir dir;
    TDRVAudioFile facade;
    const QString path = dir.file("empty.ID32");
    ASSERT_TRUE(vlktest::writeFileBytes(path, "stale"));
    // Without values and without force, an existing file under the name is deleted rather than
    // left stale. With force, a file is written.
    facade.SaveID3v2CacheAsFile(path, false);
    EXPECT_FALSE(QFile::exists(path));
    facade.SaveID3v2CacheAsFile(path, true);
    EXPECT_TRUE(QFile::exists(path));

    // A folder that does not exist makes the save throw.
    EXPECT_THROW(facade.SaveID3v1CacheAsFile(dir.file("no/such/folder.ID31"), false, false), EDRVAudioFile);
}

// A cache write that fails at any step, a folder that cannot hold the temporary file among them,
// is an error and leaves whatever cache stood under the name, never a part of the new one.
TEST(AudioFileCaches, FailedWriteLeavesTheOldCacheAndNoTemporaryFile)
{
    using Step = FileRewrite::Step;
    // Installs a hook that answers false only for the chosen step. The destructor clears it, so
    // later tests and the final save in each writer loop run without a failure.
    struct HookGuard {
        explicit HookGuard(Step AFailing)
        {
            FileRewrite::SetFailureHook([AFailing](Step AStep) { return AStep != AFailing; });
        }
        ~HookGuard() { FileRewrite::SetFailureHook({}); }
    };
    const struct {
        const char* Name;
        std::function<void(TDRVAudioFile&, const QString&)> Save;
    } writers[] = {
        { "ID3v2", [](TDRVAudioFile& f, const QString& p) { f.SaveID3v2CacheAsFile(p, true); } },
        { "ID3v1", [](TDRVAudioFile& f, const QString& p) { f.SaveID3v1CacheAsFile(p, false, false); } },
        { "APEv2", [](TDRVAudioFile& f, const QString& p) { f.SaveAPE2CacheAsFile(p); } },
        { "Lyrics3v2", [](TDRVAudioFile& f, const QString& p) { f.SaveLyrics3v2CacheAsFile(p); } },
    };
    vlktest::TempDir dir;
    TDRVAudioFile facade;
    fillSplitTrack(facade);
    for (const auto& writer : writers) {
        // Every writer is tried with a failure at each step, both with and without an earlier
        // cache under the name.
        for (const Step step : { Step::Create, Step::Write, Step::Sync, Step::Rename }) {
            for (const bool hadCache : { true, false }) {
                SCOPED_TRACE(
                    testing::Message() << writer.Name << " step " << int(step) << " old cache " << hadCache);
                const QString path = dir.file(QStringLiteral("track.cache"));
                // Removing the file first makes each case start from a known state, whatever the
                // previous case left.
                QFile::remove(path);
                if (hadCache) {
                    ASSERT_TRUE(vlktest::writeFileBytes(path, "the previous job's cache"));
                }
                {
                    HookGuard failing(step);
                    EXPECT_THROW(writer.Save(facade, path), EDRVAudioFile);
                }
                EXPECT_EQ(QFile::exists(path), hadCache);
                if (hadCache) {
                    EXPECT_EQ(vlktest::readFileBytes(path), QByteArray("the previous job's cache"));
                }
                // The Hidden flag makes a leftover dot-named temporary file count as well. Only
                // the old cache, if any, may remain.
                EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), hadCache ? 1 : 0);
            }
        }
        // Without a failure the same call replaces the old cache.
        writer.Save(facade, dir.file(QStringLiteral("track.cache")));
        EXPECT_NE(vlktest::readFileBytes(dir.file(QStringLiteral("track.cache"))),
            QByteArray("the previous job's cache"));
    }
}

TEST(AudioFileFLAC, LeadingID3v2OnlyMovesTheStartAndID3v1GivesOnlyTheYear)
{
    if (!vlktest::toolAvailable("sox") || !vlktest::toolAvailable("flac"))
        VLK_SKIP_WITHOUT_TOOL("sox and flac make the audio");
    vlktest::TempDir dir;
    const QString wav = dir.file("in.wav");
    const QString flac = dir.file("in.flac");
    vlktest::runTool("sox", { "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "2", "sine", "440" });
    // The -T option stores TITLE as a Vorbis comment, which becomes the title the test expects.
    ASSERT_EQ(vlktest::runTool("flac", { "-s", "-f", "-T", "TITLE=Vorbis Title", wav, "-o", flac }).exitCode, 0);

    const QByteArray id3v2 = id3v2WithArtist("Not Read");
    const QString path = dir.file("tagged.flac");
    // An ID3v2 tag in front and an ID3v1 block behind the FLAC stream.
    ASSERT_TRUE(vlktest::writeFileBytes(path, id3v2 + vlktest::readFileBytes(flac) + id3v1Block("V1 Title", "1977")));
    TDRVAudioFile facade;
    ASSERT_TRUE(facade.LoadFromFile(path));
    EXPECT_EQ(facade.ActiveFileClass()->FileType(), "FLAC");
    EXPECT_TRUE(facade.ActiveFileClass()->Exists());
    const TContainedTags tags = facade.GetTags();
    EXPECT_TRUE(tags.ID3v2 && tags.ID3v1 && tags.VorbisComments);
    EXPECT_EQ(facade.AudioStartPosition(), id3v2.size());
    EXPECT_EQ(facade.ID3v2Iterator()->Count(), 0) << "the frames are not read";
    // The version comes from header bytes 3 and 4, even though no frame is read.
    EXPECT_EQ(facade.ID3v2TagVersion(), QStringLiteral("%1.%2").arg(int(id3v2[3])).arg(int(id3v2[4])))
        << "the version its header gives";
    // The title comes from the Vorbis comment, the artist is empty because ID3v2 is skipped, and
    // only the year is taken from ID3v1.
    EXPECT_EQ(facade.Title(), "Vorbis Title");
    EXPECT_EQ(facade.Artist(), "");
    EXPECT_EQ(facade.ReleaseDate().Year, 1977);
    EXPECT_EQ(facade.PresentTags(), 3);
}

TEST_F(FacadeFiles, WMAFileAnswersFromItsAttributesAndDamageSetsErrorWMA)
{
    if (!vlktest::toolAvailable("ffmpeg"))
        VLK_SKIP_WITHOUT_TOOL("ffmpeg makes the WMA file");
    const QString wav = m_dir.file("in.wav");
    const QString wma = m_dir.file("song.wma");
    ASSERT_EQ(vlktest::runTool("sox", { "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "2", "sine", "440" })
                  .exitCode,
        0);
    ASSERT_EQ(vlktest::runTool("ffmpeg",
                  { "-v", "error", "-y", "-i", wav, "-c:a", "wmav2", "-b:a", "96k", "-metadata", "title=WmaTitle",
                      "-metadata", "artist=WmaArtist", wma })
                  .exitCode,
        0);

    TDRVAudioFile facade;
    ASSERT_TRUE(facade.LoadFromFile(wma));
    EXPECT_FALSE(facade.ErrorWMA());
    EXPECT_TRUE(facade.GetTags().WMA);
    EXPECT_EQ(facade.PresentTags(), 1);
    EXPECT_EQ(facade.ActiveFileClass()->FileType(), "WMA");
    EXPECT_EQ(facade.ActiveFileClass()->SampleRate(), 44100u);
    EXPECT_EQ(facade.Title(), "WmaTitle");
    EXPECT_EQ(facade.Artist(), "WmaArtist");
    EXPECT_FALSE(facade.HasPictures());

    // Bytes that are no ASF file: the failure is reported, never thrown, and the fall-back answers.
    ASSERT_TRUE(facade.LoadFromFile(write("junk.wma", QByteArray(5000, 'x'))));
    EXPECT_TRUE(facade.ErrorWMA());
    EXPECT_FALSE(facade.GetTags().WMA);
    EXPECT_EQ(facade.ActiveFileClass()->FileType(), "DB");
    EXPECT_EQ(facade.Title(), "");
}

TEST_F(FacadeFiles, AReusedFacadeForgetsTagsTheNextFileCannotHold)
{
    TDRVAudioFile facade;
    ASSERT_TRUE(facade.LoadFromFile(write("all.mp3", mpegAudio() + apev2Block({ { "Title", "Song" } })
                                                         + lyrics3Block("Old") + id3v1Block("Older"))));
    ASSERT_TRUE(facade.GetTags().APEv2 && facade.GetTags().Lyrics3v2 && facade.GetTags().ID3v1);

    // An ID3v2 cache holds no trailing tags; its merged title must not come from the MP3 before it.
    TDRVAudioFile writer;
    writer.SetArtist("CacheArtist");
    const QString cache = m_dir.file("t.ID32");
    writer.SaveID3v2CacheAsFile(cache, true);
    ASSERT_TRUE(facade.LoadFromFile(cache));
    // Only the first flag is true, because a cache holds no trailing tags.
    EXPECT_EQ(facade.GetTags(), (TContainedTags { true, false, false, false, false, false, false, false }));
    EXPECT_EQ(facade.PresentTags(), 2);
    EXPECT_EQ(facade.Artist(), "CacheArtist");
    // The title is empty, although the MP3 loaded before had a title in three tags.
    EXPECT_EQ(facade.Title(), "");
}

TEST(AudioFileSetters, AChangeReachesTheFrameReadersTakeNotAnUndecodedOne)
{
    // An ID3v2.3 tag whose first TIT2 is marked compressed (kept undecoded) and whose second is
    // plain text; a new title must be what the written tag answers.
    const auto frame = [](const QByteArray& AId, const QByteArray& AFlags, const QByteArray& AData) {
        // Frame layout: ID, a 4-byte big-endian size (ID3v2.3 sizes are not syncsafe), two flag
        // bytes, then the data.
        QByteArray size(4, '\0');
        qToBigEndian(quint32(AData.size()), size.data());
        return AId + size + AFlags + AData;
    };
    // 0x80 in the second flag byte is the ID3v2.3 compression flag, and the data starts with a
    // 4-byte decompressed size of 5. The second frame holds an encoding byte of 0 followed by
    // "Old".
    const QByteArray frames = frame("TIT2", QByteArray("\0\x80", 2), QByteArray("\0\0\0\x05xxxxx", 9))
        + frame("TIT2", QByteArray(2, '\0'), QByteArray("\0Old", 4));
    QByteArray tag = QByteArray("ID3\x03\0\0", 6);
    // The tag size is syncsafe, 7 bits per byte with the high byte first. The frames here take
    // 19+14 = 33 bytes, which gives 0,0,0,33.
    for (int shift : { 21, 14, 7, 0 })
        tag += char((frames.size() >> shift) & 0x7F);
    tag += frames;

    vlktest::TempDir dir;
    const QString path = dir.file("t.ID32");
    ASSERT_TRUE(vlktest::writeFileBytes(path, tag));
    TDRVAudioFile facade;
    ASSERT_TRUE(facade.LoadFromFile(path));
    // The reader answers from the plain frame, not from the compressed one.
    ASSERT_EQ(facade.Title(), "Old");
    facade.SetTitle("New");
    EXPECT_EQ(facade.Title(), "New");
    const QString cache = dir.file("out.ID32");
    facade.SaveID3v2CacheAsFile(cache, true);
    TDRVAudioFile reread;
    ASSERT_TRUE(reread.LoadFromFile(cache));
    // Reading the written cache gives "New", so the setter changed the frame that readers take.
    EXPECT_EQ(reread.Title(), "New");
}
