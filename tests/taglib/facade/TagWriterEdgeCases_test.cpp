// The writers' rules one case at a time: what is carried over, replaced or removed, and what a
// damaged target or cache does (nothing, and an error naming the file).

#include "TagCacheTestFiles.h"
#include "TagWriterTestFiles.h"
#include "taglib/facade/CachedTagApplication.h"
#include "taglib/model/DRVAudioFileHelper.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tagwritertest;

namespace {

// Each test gets a fresh temporary folder and a one-second 440 Hz stereo WAV in it, from which
// make() encodes targets of each kind.
class TagWriterRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : { "sox", "flac", "ffmpeg", "wavpack", "/usr/bin/python3" }) {
            VLK_REQUIRE_TOOL(tool);
        }
        m_wav = m_dir.file("source.wav");
        ASSERT_TRUE(
            run("sox", { "-n", "-r", "44100", "-c", "2", "-b", "16", m_wav, "synth", "1", "sine", "440" }));
    }

    // Picks the encoder by extension and deletes any earlier target first, so repeated calls in
    // one test start from freshly encoded audio; an extension not listed leaves made false and
    // fails the expectation.
    QString make(const QString& AName)
    {
        const QString target = m_dir.file(AName);
        QFile::remove(target);
        bool made = false;
        if (AName.endsWith(".flac"))
            made = run("flac", { "-s", "-f", m_wav, "-o", target });
        else if (AName.endsWith(".m4a"))
            made = run("ffmpeg", { "-v", "error", "-y", "-i", m_wav, "-c:a", "aac", target });
        else if (AName.endsWith(".wma"))
            made = run("ffmpeg", { "-v", "error", "-y", "-i", m_wav, "-c:a", "wmav2", target });
        else if (AName.endsWith(".wv"))
            made = run("wavpack", { "-q", "-y", m_wav, "-o", target });
        else if (AName.endsWith(".wav"))
            made = QFile::copy(m_wav, target);
        EXPECT_TRUE(made) << qPrintable(AName);
        return target;
    }

    // Runs Python with `path` set, for mutagen to prepare a target or a cache.
    void python(const QString& APath, const QString& AScript)
    {
        // The prefix sets the variable path from sys.argv[1], so scripts use it without quoting
        // the path inside the script.
        const auto r = vlktest::runTool(
            "/usr/bin/python3", { "-c", "import sys\npath = sys.argv[1]\n" + AScript, APath });
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    }

    // An ID3v2 cache written by mutagen from ID3 frame constructors.
    QString cacheOf(const QString& AFrames)
    {
        // The counter gives each cache its own file name, so a cache kept after a failed save
        // never collides with the next one; frames are saved as ID3v2.3 with no padding.
        const QString path = m_dir.file(QStringLiteral("cache%1.ID32").arg(++m_caches));
        python(path,
            "from mutagen.id3 import ID3\nfrom mutagen.id3._frames import *\nt = ID3()\n" + AFrames
                + "\nt.save(path, v2_version=3, padding=lambda i: 0)\n");
        return path;
    }

    bool apply(const QString& ATarget, const QString& ACache, bool ACopy, TSaveErrorList* AErrors = nullptr)
    {
        // ACopy is the eighth argument: true keeps target values the cache does not set, false
        // replaces the mapped fields with the cache's, as the cases below show; the ID3v1 cache
        // path and the path after it are left empty.
        return TThrededTagUpdateManager::ApplyCachedTags(
            ATarget, ACache, QString(), QString(), -1, false, true, ACopy, true, AErrors);
    }

    vlktest::TempDir m_dir;
    QString m_wav;
    int m_caches = 0;
};

TEST_F(TagWriterRules, VorbisCommentsFromTheCache)
{
    const struct {
        const char* Name;
        bool Copy;
        const char* Target; // metaflac --set-tag arguments, one per line
        const char* Cache; // mutagen frames
        // QMap::value on an absent key gives an empty list, which joins to "", so "" covers both a
        // missing key and an empty one; several values join with "|".
        QMap<QString, QString> Expected; // "" for a key that must be gone
    } cases[] = {
        { "unmapped keys, ReplayGain and repeats survive a replacing save", false,
            "PERFORMER=X\nPERFORMER=Y\nREPLAYGAIN_TRACK_GAIN=-3.5 dB\nTITLE=Old\nCOMPOSER=Old Composer",
            "t.add(TIT2(encoding=3, text='New'))",
            { { "performer", "X|Y" }, { "replaygain_track_gain", "-3.5 dB" }, { "title", "New" },
                { "composer", "" } } },
        { "a cache without a title removes it", false, "TITLE=Old", "t.add(TPE1(encoding=3, text='A'))",
            { { "title", "" }, { "artist", "A" } } },
        { "copying keeps what the cache does not set; a set key is held once", true,
            "COMPOSER=Old Composer\nTITLE=Old\nARTIST=A1\nARTIST=A2",
            "t.add(TIT2(encoding=3, text='New'))\nt.add(TPE1(encoding=3, text='B'))",
            { { "composer", "Old Composer" }, { "title", "New" }, { "artist", "B" } } },
        { "track total only where the file kept one", false, "TRACKTOTAL=99",
            "t.add(TRCK(encoding=3, text='3/12'))", { { "tracknumber", "3/12" }, { "tracktotal", "12" } } },
        { "no separate total otherwise", false, "", "t.add(TRCK(encoding=3, text='3/12'))",
            { { "tracknumber", "3/12" }, { "tracktotal", "" } } },
        { "a total without a number", false, "", "t.add(TRCK(encoding=3, text='/12'))",
            { { "tracknumber", "-1/12" } } },
        { "no disc numbers", false, "DISCNUMBER=1/2\nDISCTOTAL=2", "t.add(TIT2(encoding=3, text='T'))",
            { { "discnumber", "" }, { "disctotal", "" } } },
        { "ratings of every owner", false, "",
            "t.add(POPM(email='Default', rating=255))\nt.add(POPM(email='Player', rating=204))",
            { { "v2_rating", "Player=204;Default=255" } } },
        { "a date without a day is the year", false, "", "t.add(TDRC(encoding=3, text='2009-06'))",
            { { "date", "2009" } } },
        { "midnight drops the time", false, "", "t.add(TDRC(encoding=3, text='2009-06-14T00:30'))",
            { { "date", "2009-06-14" } } },
        { "older keys of the system go", true, "V2_OBSCURE=1\nARTISTSORTORDER=X\nALBUMARTISTSORTORDER=Y",
            "t.add(TIT2(encoding=3, text='T'))",
            { { "v2_obscure", "" }, { "artistsortorder", "" }, { "albumartistsortorder", "" } } },
    };
    // Each case rebuilds rule.flac from the WAV, so no tags carry over between cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString target = make("rule.flac");
        // --remove-all-tags first strips the encoder's own comments, so the file holds only the
        // case's keys before the save.
        QStringList args { "--remove-all-tags" };
        for (const QString& line : QString::fromUtf8(c.Target).split('\n', Qt::SkipEmptyParts))
            args << "--set-tag=" + line;
        ASSERT_TRUE(run("metaflac", args + QStringList { target }));
        // Worked cases from the table: a TRCK of "/12" is written as "-1/12", POPM owners come out
        // as "Player=204;Default=255", "2009-06" becomes "2009", and a time of 00:30 is dropped
        // from the date.
        ASSERT_TRUE(apply(target, cacheOf(QString::fromUtf8(c.Cache)), c.Copy));
        const ReadTags tags = readWithMutagen(target, "vorbis");
        ASSERT_TRUE(tags.Error.isEmpty()) << qPrintable(tags.Error);
        for (auto it = c.Expected.begin(); it != c.Expected.end(); ++it)
            EXPECT_EQ(tags.Values.value(it.key()).join('|'), it.value()) << qPrintable(it.key());
    }
}

TEST_F(TagWriterRules, FLACLosesItsLeadingID3v2KeepsItsID3v1AndTakesTheCachePicturesInOrder)
{
    const QString target = make("framed.flac");
    const QByteArray audio = vlktest::readFileBytes(target);
    // 3 + 124 + 1 = 128 bytes, the size of an ID3v1 block, so the check below can find it at the
    // very end.
    const QByteArray id3v1 = "TAG" + QByteArray(124, 'v') + '\x0c';
    const QString leading = cacheOf("t.add(TIT2(encoding=3, text='Leading'))");
    // The FLAC stream is wrapped in a leading ID3v2 tag and a trailing ID3v1 block before the
    // save.
    ASSERT_TRUE(vlktest::writeFileBytes(target, vlktest::readFileBytes(leading) + audio + id3v1));
    const QByteArray before = audioMD5(target);
    // ffmpeg picks PNG or JPEG output from each file's extension.
    for (const char* picture : { "front.png", "back.jpg" })
        ASSERT_TRUE(run("ffmpeg",
            { "-v", "error", "-y", "-f", "lavfi", "-i", "color=blue:s=8x8", "-frames:v", "1",
                m_dir.file(picture) }));
    // Front cover (type 3, PNG) first, back cover (type 4, JPEG) second; the FLAC picture blocks
    // must keep this order.
    const QString cache = cacheOf(QStringLiteral(
        "t.add(APIC(encoding=3, mime='image/png', type=3, desc='front', data=open('%1', 'rb').read()))\n"
        "t.add(APIC(encoding=3, mime='image/jpeg', type=4, desc='back', data=open('%2', 'rb').read()))")
                                      .arg(m_dir.file("front.png"), m_dir.file("back.jpg")));
    ASSERT_TRUE(apply(target, cache, false));
    const QByteArray bytes = vlktest::readFileBytes(target);
    // A file that begins with "fLaC" again shows the leading ID3v2 tag was removed.
    EXPECT_TRUE(bytes.startsWith("fLaC"));
    EXPECT_TRUE(bytes.endsWith(id3v1));
    EXPECT_EQ(readWithMutagen(target, "vorbis").Pictures, (QStringList { "3:image/png", "4:image/jpeg" }));
    EXPECT_EQ(audioMD5(target), before);
}

TEST_F(TagWriterRules, MP4ItemsFromTheCache)
{
    const QString target = make("rule.m4a");
    // The target starts with cpil set, an album artist sort item and a freeform item the cache
    // does not touch.
    python(target,
        "from mutagen.mp4 import MP4\nt = MP4(path)\nt['cpil'] = True\nt['soaa'] = 'Old Sort'\n"
        "t['----:com.apple.iTunes:Other'] = b'kept'\nt.save()\n");
    // %1 fills ReleaseType and %2 the BPM; the first save uses "8" and "120", the second "1" and
    // "fast".
    const QString cache
        = "t.add(TXXX(encoding=3, desc='ReleaseType', text='%1'))\nt.add(TBPM(encoding=3, text='%2'))\n"
          "t.add(TXXX(encoding=3, desc='#Velkin Album Artist Sort Order', text='New Sort'))";
    // Compilation gives "cpil"; an album takes away the one the file had. A BPM that is no number is 0.
    ASSERT_TRUE(apply(target, cacheOf(cache.arg("8", "120")), false));
    // The TXXX with description "#Velkin Album Artist Sort Order" is read back as soaa.
    ReadTags tags = readWithMutagen(target, "mp4");
    EXPECT_EQ(tags.value("cpil"), "True");
    EXPECT_EQ(tags.value("tmpo"), "120");
    EXPECT_EQ(tags.value("soaa"), "New Sort") << "one item, not one more per save";
    EXPECT_EQ(tags.value("----:com.apple.iTunes:Other"), "kept");
    // Second save: ReleaseType "1" removes cpil, and the BPM "fast" is stored as 0.
    ASSERT_TRUE(apply(target, cacheOf(cache.arg("1", "fast")), false));
    tags = readWithMutagen(target, "mp4");
    EXPECT_EQ(tags.value("cpil"), "");
    EXPECT_EQ(tags.value("tmpo"), "0");
    EXPECT_EQ(tags.value("soaa"), "New Sort");
}

TEST_F(TagWriterRules, MP4SubtracksAndPictures)
{
    const QString target = make("sub.m4a");
    // The target starts with a sutr item and one JPEG cover.
    python(target,
        "from mutagen.mp4 import MP4, MP4Cover\nt = MP4(path)\nt['sutr'] = ['Old Mix']\n"
        "t['covr'] = [MP4Cover(b'\\xff\\xd8\\xff\\xe0old', imageformat=MP4Cover.FORMAT_JPEG)]\nt.save()\n");
    // Replacing: the sub-tracks item stays, the pictures are the cache's (none).
    // Our own reader: the item is written with data type 0, which mutagen passes over.
    const auto subtracks = [&target] {
        // A file the facade cannot load gives "(unreadable)", which no expectation matches.
        TDRVAudioFile facade;
        return facade.LoadFromFile(target) ? facade.Subtracks() : QStringLiteral("(unreadable)");
    };
    // A replacing save whose cache has only a title.
    ASSERT_TRUE(apply(target, cacheOf("t.add(TIT2(encoding=3, text='T'))"), false));
    EXPECT_EQ(subtracks(), "Old Mix");
    EXPECT_TRUE(readWithMutagen(target, "mp4").Pictures.isEmpty());
    // Copying: the cache's sub-tracks replace the item.
    ASSERT_TRUE(
        apply(target, cacheOf("t.add(TXXX(encoding=3, desc='#Velkin2 MixTag', text='New Mix'))"), true));
    // The TXXX with description "#Velkin2 MixTag" carries the sub-tracks value.
    EXPECT_EQ(subtracks(), "New Mix");
}

TEST_F(TagWriterRules, WMAAttributesFromTheCache)
{
    const QString target = make("rule.wma");
    // Author is held twice, and MM/BPM, V2/Rating, MusicIP/PUID and WM/AlbumTitle are set; the
    // cache below sets only an artist and a BPM.
    python(target,
        "from mutagen.asf import ASF\nt = ASF(path)\nt['Author'] = ['A', 'B']\nt['MM/BPM'] = '99'\n"
        "t['V2/Rating'] = '5'\nt['MusicIP/PUID'] = 'p-1'\nt['WM/AlbumTitle'] = 'Old'\nt.save()\n");
    // Twice: a name held several times ends as one attribute and stays one.
    for (int save = 0; save < 2; ++save)
        ASSERT_TRUE(apply(target,
            cacheOf("t.add(TPE1(encoding=3, text='Solo'))\nt.add(TBPM(encoding=3, text='120'))"), false));
    // After the two replacing saves WM/AlbumTitle is gone because the cache has no album.
    ReadTags tags = readWithMutagen(target, "asf");
    EXPECT_EQ(tags.value("author"), "Solo");
    EXPECT_EQ(tags.value("mm/bpm"), "120");
    EXPECT_EQ(tags.value("wm/bpm"), "") << "a BPM attribute the file did not have is not added";
    EXPECT_FALSE(tags.Values.contains("v2/rating")) << "rating 0 removes the attribute";
    EXPECT_EQ(tags.value("musicip/puid"), "p-1") << "a cache without a PUID leaves the file's";
    EXPECT_EQ(tags.value("wm/albumtitle"), "");
    // A rating goes over as the merged rating of the cache.
    const QString rated = cacheOf("t.add(POPM(email='Default', rating=7))");
    // The cache file is loaded as a facade to learn the rating it merges POPM 7 into, so the test
    // does not hard-code that scale.
    TDRVAudioFile cache;
    ASSERT_TRUE(cache.LoadFromFile(rated));
    const int rating = cache.Rating();
    // A positive rating keeps this check apart from the rule that a rating of 0 removes the
    // attribute.
    ASSERT_GT(rating, 0);
    ASSERT_TRUE(apply(target, rated, false));
    EXPECT_EQ(readWithMutagen(target, "asf").value("v2/rating"), QString::number(rating));
}

TEST_F(TagWriterRules, APEv2ItemsAndTheBytesBeforeTheTag)
{
    const QString target = make("rule.wv");
    const QByteArray audio = vlktest::readFileBytes(target);
    // Before the save the tag holds three items the cache does not map, a title, a BPM and a
    // 4096-byte comment, so the tag is large.
    python(target,
        "from mutagen.apev2 import APEv2\nt = APEv2()\nt['MP3GAIN_ALBUM_MINMAX'] = '1,2'\n"
        "t['REPLAYGAIN_TRACK_GAIN'] = '-1 dB'\nt['Private Key'] = 'mine'\nt['Title'] = 'Old'\n"
        "t['MM/BPM'] = '99'\nt['Comment'] = 'x' * 4096\nt.save(path)\n");
    // Size with the big tag; the comment is gone after the save, so the new tag is smaller.
    const qint64 bigger = QFileInfo(target).size();
    ASSERT_TRUE(apply(
        target, cacheOf("t.add(TIT2(encoding=3, text='New'))\nt.add(TBPM(encoding=3, text='120'))"), false));
    const ReadTags tags = readWithMutagen(target, "ape");
    EXPECT_EQ(tags.value("mp3gain_album_minmax"), "1,2");
    EXPECT_EQ(tags.value("replaygain_track_gain"), "-1 dB");
    EXPECT_EQ(tags.value("private key"), "mine");
    EXPECT_EQ(tags.value("title"), "New");
    EXPECT_EQ(tags.value("mm/bpm"), "120");
    EXPECT_EQ(tags.value("comment"), "");
    // The tag shrank: the file is cut behind the new tag, the audio before it untouched.
    EXPECT_LT(QFileInfo(target).size(), bigger);
    // The bytes up to the end of the encoded audio, read before any tag was added, must be
    // unchanged.
    EXPECT_EQ(vlktest::readFileBytes(target).left(audio.size()), audio);
    // wvunpack -v checks the stream; exit code 0 means it still verifies.
    EXPECT_EQ(vlktest::runTool("wvunpack", { "-q", "-v", target }).exitCode, 0);
}

TEST_F(TagWriterRules, APEv2TagLandsBehindAudioPast4GiB)
{
    // A sparse file: the audio's end lies past what 32 bits count, without using the disc space.
    const QString target = make("big.wv");
    const QByteArray head = vlktest::readFileBytes(target);
    // 2^32 + 1000 = 4294968296 bytes; QFile::resize fills the added part with zeros.
    const qint64 size = (qint64(1) << 32) + 1000;
    ASSERT_TRUE(QFile::resize(target, size));
    // The probe reports 2^40 free bytes so the disc-space check passes without the real space; it
    // is reset before the ASSERT so a failure cannot leave it set for later tests.
    TDRVAudioFileHelper::SetFreeSpaceProbe([](const QString&) { return qint64(1) << 40; });
    const bool written = apply(target, cacheOf("t.add(TIT2(encoding=3, text='Far'))"), false);
    TDRVAudioFileHelper::SetFreeSpaceProbe({});
    ASSERT_TRUE(written);
    EXPECT_GT(QFileInfo(target).size(), size);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(head.size()), head);
    // Reading from size - 8 gets the last 8 zero bytes of the old end, then "APETAGEX" starting
    // exactly at offset size.
    ASSERT_TRUE(file.seek(size - 8));
    EXPECT_EQ(file.read(16), QByteArray(8, '\0') + "APETAGEX") << "the tag begins where the audio ended";
    file.close();
    EXPECT_EQ(readWithMutagen(target, "ape").value("title"), "Far");
}

TEST_F(TagWriterRules, INFOFieldsFromTheCache)
{
    const QString target = make("rule.wav");
    // A private field survives a replacing save; the track number also goes into ITRK.
    ASSERT_TRUE(apply(
        target, cacheOf("t.add(TRCK(encoding=3, text='7'))\nt.add(TCOM(encoding=3, text='C'))"), false));
    TDRVAudioFile facade;
    ASSERT_TRUE(facade.LoadFromFile(target));
    // The composer arrives as the "imus" field and the track number as "track".
    ReadTags tags = readWithFFprobe(target);
    EXPECT_EQ(tags.value("track"), "7");
    EXPECT_EQ(tags.value("imus"), "C");
    // Copying: what the cache does not set keeps the file's value, with or without a cache.
    ASSERT_TRUE(apply(target, cacheOf("t.add(TIT2(encoding=3, text='T'))"), true));
    // Copying with a title-only cache keeps the composer from the earlier save.
    tags = readWithFFprobe(target);
    EXPECT_EQ(tags.value("imus"), "C");
    EXPECT_EQ(tags.value("title"), "T");
    // An empty cache path while copying leaves every field as it was.
    ASSERT_TRUE(apply(target, QString(), true));
    EXPECT_EQ(readWithFFprobe(target).value("title"), "T");
    // Replacing with no cache at all empties every mapped field.
    ASSERT_TRUE(apply(target, QString(), false));
    // A replacing save with no cache empties the title set two saves earlier.
    EXPECT_EQ(readWithFFprobe(target).value("title"), "");
}

// A damaged target or cache: an error naming the file, the file byte for byte as it was, the
// caches kept.
TEST_F(TagWriterRules, DamagedInputIsRefusedUntouched)
{
    // ABytes is taken by value, so each case damages its own copy of the base file.
    const auto damage = [](QByteArray ABytes, qint64 AAt, const QByteArray& AWith) {
        return ABytes.replace(AAt, AWith.size(), AWith);
    };
    const QByteArray flac = vlktest::readFileBytes(make("base.flac"));
    const QByteArray m4a = vlktest::readFileBytes(make("base.m4a"));
    const QByteArray wma = vlktest::readFileBytes(make("base.wma"));
    const QByteArray wav = vlktest::readFileBytes(m_wav);
    const QByteArray wv = vlktest::readFileBytes(make("base.wv"));
    // An APEv2 footer of version 2000 that claims a 5000-byte tag with one item; the case below
    // puts it behind "APETAGEX" and 100 filler bytes.
    const QByteArray apeFooter = "APETAGEX" + ByteEncode::uint32LE(2000) + ByteEncode::uint32LE(5000)
        + ByteEncode::uint32LE(1) + ByteEncode::uint32LE(0x80000000) + QByteArray(8, '\0');
    // An MP4 atom's 4-byte size precedes its name, so moov is the movie atom's size field and moov
    // + 4 is where its name starts.
    const qint64 moov = m4a.indexOf("moov") - 4;
    const QString fastName = m_dir.file("fast.m4a");
    // +faststart moves the movie atom ahead of the media data, so the trak and stco damage below
    // lies in what the writer walks before the audio.
    ASSERT_TRUE(run(
        "ffmpeg", { "-v", "error", "-y", "-i", m_wav, "-c:a", "aac", "-movflags", "+faststart", fastName }));
    const QByteArray fast = vlktest::readFileBytes(fastName);
    // Offsets: 42 = 4 bytes of "fLaC" + 4-byte block header + 34-byte STREAMINFO, the header of
    // the next block; the ASF size field follows the 16-byte header GUID; stco + 12 skips name,
    // version and flags, and entry count to the first chunk offset.
    const struct {
        const char* Name;
        const char* Extension;
        QByteArray Target;
    } cases[] = {
        // The block after STREAMINFO claims more bytes than the file holds.
        { "broken FLAC block chain", "flac", damage(flac, 42, "\x04\xff\xff\xff") },
        { "MP4 movie atom larger than the file", "m4a", damage(m4a, moov, "\x7f\xff\xff\xff") },
        { "MP4 without a movie atom", "m4a", damage(m4a, moov + 4, "xxxx") },
        // The walk stops inside the movie: a track it never reached would keep stale chunk offsets.
        { "MP4 track atom of a lying size", "m4a",
            damage(fast, fast.indexOf("trak") - 4, QByteArray("\0\0\0\x10", 4)) },
        // Moving the media data behind the grown tag would carry this entry past what 32 bits hold.
        { "MP4 chunk offset near 4 GiB", "m4a", damage(fast, fast.indexOf("stco") + 12, "\xff\xff\xff\xf0") },
        { "ASF header object of a lying size", "wma", damage(wma, 16, QByteArray(8, '\xff')) },
        { "RIFF data chunk past the end", "wav", damage(wav, 40, "\xff\xff\xff\x7f") },
        // A footer whose tag would begin before the file does.
        { "corrupt APEv2 tag", "wv", wv + "APETAGEX" + QByteArray(100, 'x') + apeFooter },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString target = m_dir.file(QStringLiteral("damaged.") + c.Extension);
        ASSERT_TRUE(vlktest::writeFileBytes(target, c.Target));
        const QString cache = cacheOf("t.add(TIT2(encoding=3, text='T'))");
        TSaveErrorList errors;
        // Each damaged target must make the save fail with exactly one error that names the
        // target.
        EXPECT_FALSE(apply(target, cache, false, &errors));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].ExceptionMessage.contains(target)) << qPrintable(errors[0].ExceptionMessage);
        EXPECT_EQ(vlktest::readFileBytes(target), c.Target);
        // A failed save keeps the cache and leaves no file named like the target with a trailing
        // "~".
        EXPECT_TRUE(QFileInfo::exists(cache));
        EXPECT_FALSE(QFileInfo::exists(target + "~"));
    }

    // A cache that holds no ID3v2 tag is refused before any kind of file is touched.
    for (const char* extension : { "flac", "m4a", "wma", "wav", "wv" }) {
        // 300 bytes of "x" do not start with "ID3", so the cache cannot be read as an ID3v2 tag
        // and the error names the cache, not the target.
        SCOPED_TRACE(extension);
        const QString target = make(QStringLiteral("good.") + extension);
        const QByteArray before = vlktest::readFileBytes(target);
        const QString cache = m_dir.file("garbage.ID32");
        ASSERT_TRUE(vlktest::writeFileBytes(cache, QByteArray(300, 'x')));
        TSaveErrorList errors;
        EXPECT_FALSE(apply(target, cache, false, &errors));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].ExceptionMessage.contains(cache)) << qPrintable(errors[0].ExceptionMessage);
        EXPECT_EQ(vlktest::readFileBytes(target), before);
        EXPECT_TRUE(QFileInfo::exists(cache));
    }
}

TEST_F(TagWriterRules, ClearTagsRemovesWhatItsFlagsName)
{
    // MPEG: the ID3v2 and ID3v1 tags go, the APEv2 tag and the audio stay byte for byte.
    const QString mp3 = m_dir.file("clear.mp3");
    const QByteArray audio = tagcachetest::mpegFrames(20000);
    const QByteArray ape = tagcachetest::apev2Block({ { "Title", "Kept" } });
    const QByteArray id3v2 = vlktest::readFileBytes(cacheOf("t.add(TIT2(encoding=3, text='Gone'))"));
    ASSERT_TRUE(vlktest::writeFileBytes(mp3, id3v2 + audio + ape + tagcachetest::id3v1Block("Gone")));
    // Only the first two flags are set; the APEv2 tag must stay exactly in place, with nothing
    // after it.
    TDRVAudioFile().ClearTags(mp3, true, true, false, false, false, false, false, false, false);
    EXPECT_EQ(vlktest::readFileBytes(mp3), audio + ape);

    // FLAC: every comment and picture goes; ReplayGain only stays when asked to.
    for (const bool preserve : { true, false }) {
        SCOPED_TRACE(preserve ? "preserving ReplayGain" : "not preserving ReplayGain");
        const QString flac = make("clear.flac");
        ASSERT_TRUE(run("ffmpeg",
            { "-v", "error", "-y", "-f", "lavfi", "-i", "color=red:s=8x8", "-frames:v", "1",
                m_dir.file("c.png") }));
        // The FLAC gets a mapped title, a private key, a ReplayGain value and a picture block.
        ASSERT_TRUE(run("metaflac",
            { "--set-tag=TITLE=T", "--set-tag=PRIVATE=P", "--set-tag=REPLAYGAIN_TRACK_GAIN=-2 dB",
                "--import-picture-from=" + m_dir.file("c.png"), flac }));
        // Here the fifth flag is set and the last one passes preserve.
        TDRVAudioFile().ClearTags(flac, false, false, false, false, true, false, false, false, preserve);
        const ReadTags tags = readWithMutagen(flac, "vorbis");
        // When preserving, the ReplayGain key is the only one left; otherwise no key is left at
        // all.
        EXPECT_EQ(tags.Values.keys(), preserve ? QStringList { "replaygain_track_gain" } : QStringList());
        EXPECT_TRUE(tags.Pictures.isEmpty());
    }
}

TEST_F(TagWriterRules, APEv2CachesAndTheID3v1Cache)
{
    const QString target = make("caches.wv");
    const QByteArray before = vlktest::readFileBytes(target);
    // The ID3v1 cache path is the third argument of ApplyCachedTags; in these calls the fourth is
    // empty.
    const QString id3v1 = m_dir.file("track.ID31");
    const auto applyWith = [&](const QString& AID3v2Cache, TSaveErrorList* AErrors) {
        return TThrededTagUpdateManager::ApplyCachedTags(
            target, AID3v2Cache, id3v1, QString(), -1, false, true, false, true, AErrors);
    };
    // An ID3v1 cache is 128 bytes beginning with "TAG", or the save is refused.
    ASSERT_TRUE(vlktest::writeFileBytes(id3v1, "TAG" + QByteArray(100, 'x')));
    // The broken cache holds 103 bytes, not 128, so the save is refused, the error names the ID3v1
    // cache and the target stays as it was.
    TSaveErrorList errors;
    EXPECT_FALSE(applyWith(cacheOf("t.add(TIT2(encoding=3, text='T'))"), &errors));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].ExceptionMessage.contains(id3v1));
    EXPECT_EQ(vlktest::readFileBytes(target), before);

    // A good one goes behind the APEv2 tag byte for byte; without an ID3v2 cache name the APEv2
    // cache is made in the temporary folder, not in the working folder, and removed.
    const QByteArray block = "TAG" + QByteArray(30, 't').leftJustified(124, '\0') + '\x0c';
    // 3 + 124 + 1 = 128 bytes: 30 't's padded with zeros, then 0x0c in the last byte.
    ASSERT_TRUE(vlktest::writeFileBytes(id3v1, block));
    // Snapshot of the temporary folder's .ape2 files, compared after the save to show the one made
    // for it was removed.
    const QStringList inTemp = QDir(TDRVAudioFileHelper::GetTempPath()).entryList({ "*.ape2" });
    ASSERT_TRUE(applyWith(QString(), nullptr));
    EXPECT_TRUE(vlktest::readFileBytes(target).endsWith(block));
    EXPECT_TRUE(QDir(m_dir.path()).entryList({ "*.ape2" }).isEmpty());
    // Both a bare ".ape2" and any "*.ape2" are checked in the working folder.
    EXPECT_TRUE(QDir::current().entryList({ ".ape2", "*.ape2" }).isEmpty());
    EXPECT_EQ(QDir(TDRVAudioFileHelper::GetTempPath()).entryList({ "*.ape2" }), inTemp);
}

} // namespace

namespace {

// The questions a save asks before it writes: free disc space and a read-only file.
class TagWriterQuestions : public TagWriterRules {
protected:
    // Both hooks are set through static calls, so each test resets them; otherwise a handler
    // capturing this fixture would outlive it.
    void TearDown() override
    {
        TDRVAudioFileHelper::SetUserQuestionHandler({});
        TDRVAudioFileHelper::SetFreeSpaceProbe({});
    }

    // Answers the questions in turn and counts them.
    void answer(QList<ModalResult> AAnswers)
    {
        m_asked = 0;
        // QList::value returns the default Ok past the end of the list, so {Retry, Ok} answers
        // Retry, then Ok, and Ok to any further question; an empty list answers Ok every time.
        TDRVAudioFileHelper::SetUserQuestionHandler(
            [this, AAnswers](const UserQuestion&) { return AAnswers.value(m_asked++, ModalResult::Ok); });
    }

    bool applyTo(const QString& ATarget, const QString& ACache)
    {
        return TThrededTagUpdateManager::ApplyCachedTags(
            ATarget, ACache, QString(), QString(), -1, false, true, false, true, &m_errors);
    }

    int m_asked = 0;
    TSaveErrorList m_errors;
};

TEST_F(TagWriterQuestions, AnswersToTheDiscSpaceQuestion)
{
    const struct {
        const char* Name;
        QList<ModalResult> Answers;
        bool Written;
        int Asked;
    } cases[] = {
        { "abort", { ModalResult::Abort }, false, 1 },
        { "cancel", { ModalResult::Cancel }, false, 1 },
        { "retry, then go on", { ModalResult::Retry, ModalResult::Ok }, true, 2 },
    };
    // With only 1024 free bytes reported, every save in this test meets the disc-space question.
    TDRVAudioFileHelper::SetFreeSpaceProbe([](const QString&) { return qint64(1024); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString target = make("space.wv");
        const QByteArray before = vlktest::readFileBytes(target);
        const QString cache = cacheOf("t.add(TIT2(encoding=3, text='T'))");
        answer(c.Answers);
        // Errors from the previous case are cleared so the count of one holds per case.
        m_errors.clear();
        EXPECT_EQ(applyTo(target, cache), c.Written);
        EXPECT_EQ(m_asked, c.Asked);
        // The ID3v2 cache is removed after a successful save and kept when the save is refused.
        EXPECT_EQ(QFileInfo::exists(cache), !c.Written);
        if (c.Written) {
            EXPECT_EQ(readWithMutagen(target, "ape").value("title"), "T");
        } else {
            EXPECT_EQ(vlktest::readFileBytes(target), before);
            ASSERT_EQ(m_errors.size(), 1);
            EXPECT_TRUE(m_errors[0].ExceptionMessage.contains("disc space"));
        }
        EXPECT_TRUE(QDir(m_dir.path()).entryList({ "*.ape2" }).isEmpty())
            << "the APEv2 cache is gone either way";
    }
}

TEST_F(TagWriterQuestions, ReadOnlyFileIsLentWritePermissionAndGetsItsModeBack)
{
    const QString target = make("locked.wv");
    // Only read bits are left, so the save has to add write permission for the owner.
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    answer({});
    ASSERT_TRUE(applyTo(target, cacheOf("t.add(TIT2(encoding=3, text='T'))")));
    EXPECT_EQ(readWithMutagen(target, "ape").value("title"), "T");
    // After the save the owner's write bit is cleared again.
    EXPECT_EQ(QFileInfo(target).permissions() & QFileDevice::WriteOwner, 0);
}

TEST_F(TagWriterQuestions, ReadOnlyFileThatCannotBeMadeWritableIsNotSaved)
{
    const QString target = make("immutable.wv");
    const QByteArray before = vlktest::readFileBytes(target);
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner));
    // Even the super-user cannot change the mode of an immutable file.
    if (!vlktest::toolAvailable("chattr") || vlktest::runTool("chattr", { "+i", target }).exitCode != 0)
        GTEST_SKIP() << "no immutable files here";
    answer({});
    const QString cache = cacheOf("t.add(TIT2(encoding=3, text='T'))");
    const bool written = applyTo(target, cache);
    // The immutable flag comes off before any expectation so the temporary folder can still be
    // deleted.
    vlktest::runTool("chattr", { "-i", target });
    EXPECT_FALSE(written);
    EXPECT_EQ(m_asked, 1) << "the user is told the file is write-protected";
    EXPECT_EQ(vlktest::readFileBytes(target), before);
    EXPECT_TRUE(QFileInfo::exists(cache));
}

} // namespace
