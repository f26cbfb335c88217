/*
 * Tests ApplyID3AndLyricsTagsToMPEGFile on files assembled from an optional ID3v2 tag, MPEG
 * frames, an APEv2 block, an optional Lyrics3v2 block and an optional ID3v1 tag. A table of cases
 * sets which tags exist and which caches are named, missing or present. Each case checks whether
 * the file was patched or replaced, by comparing inodes, and which titles each tag holds
 * afterwards. The MPEGTagRewriteFile fixture covers refused caches and targets, the temporary-file
 * rebuild, read-only files and the disc space question, using hooks that TearDown resets.
 * MPEGTagRoom, run for ID3v2.3 and 2.4, checks saves into the room behind the frames and
 * cross-checks each result with mutagen. It also makes every single write or flush fail in turn.
 */
#include "taglib/facade/DRVAudioFile.h"

#include "TagCacheTestFiles.h"
#include "TagWriterTestFiles.h"
#include "support/test_support.h"
#include "taglib/VorbisTestFiles.h"
#include "taglib/model/FileErrors.h"
#include "foundation/FileRewrite.h"
#include "taglib/tags/id3v1/DRVID3v1Tag.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"
#include "taglib/tags/lyrics3/DRVLyrics3v2Tag.h"
#include "taglib/model/Stream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tagcachetest;

namespace {

// Built once and shared by every case. Together with apev2(), it is the exact span that must
// survive each save byte for byte.
const QByteArray& audio()
{
    static const QByteArray bytes = mpegFrames(64 * 1024);
    return bytes;
}

const QByteArray& apev2()
{
    // Holds a text item and a 300-byte binary item. The block sits directly after the audio, so a
    // save that misplaces the audio end would corrupt it.
    static const QByteArray bytes
        = apev2Block({ { "Title", "Kept APE" }, { "Cover Art (Front)", QByteArray(300, 'p') } });
    return bytes;
}


// NoName hands over an empty path, Missing a path where no file was written, and Present a path to
// a file holding the case's bytes.
enum class CacheState { NoName, Missing, Present };

struct RewriteCase {
    const char* Name;
    // The file before the save.
    bool HasID3v2;
    bool HasLyrics3;
    bool HasID3v1;
    // The caches handed over.
    CacheState ID3v2Cache;
    QByteArray ID3v2CacheBytes;
    CacheState Lyrics3Cache;
    QByteArray Lyrics3CacheBytes;
    CacheState ID3v1Cache;
    QByteArray ID3v1CacheBytes;
    // Passed as the last argument of ApplyID3AndLyricsTagsToMPEGFile. The table shows it removes
    // the ID3v1 tag only when an ID3v1 cache path is named but missing.
    bool ClearID31;
    // What the file holds afterwards.
    bool Rebuilt;
    QString ID3v2Title; // empty: no ID3v2 tag
    QString Lyrics3Title; // empty: no Lyrics3v2 tag
    QString ID3v1Title; // empty: no ID3v1 tag
};

// Lets googletest print a case as its name rather than dumping its byte arrays.
void PrintTo(const RewriteCase& ACase, std::ostream* AStream)
{
    *AStream << ACase.Name;
}

class MPEGTagRewrite : public ::testing::TestWithParam<RewriteCase> { };

// The file's own tags: an ID3v2 tag padded to the same size as the "New One" caches.
const QByteArray oldID3v2 = id3v2WithTitle(QStringLiteral("Old One"));

TEST_P(MPEGTagRewrite, WritesTheCachesAndKeepsAudioAndAPEv2)
{
    const RewriteCase& c = GetParam();
    vlktest::TempDir dir;
    const QString target = dir.file("track.mp3");
    // The parts go in the order an MPEG file keeps them: ID3v2 in front, then audio and APEv2,
    // then Lyrics3v2 and ID3v1 at the end.
    QByteArray file;
    if (c.HasID3v2)
        file += oldID3v2;
    file += audio() + apev2();
    if (c.HasLyrics3)
        file += lyrics3Block("Old Lyrics Title");
    if (c.HasID3v1)
        file += id3v1Block("Old V1");
    ASSERT_TRUE(vlktest::writeFileBytes(target, file));

    // For Missing, the path is returned but nothing is written, so the facade sees a named cache
    // that does not exist.
    const auto cacheName = [&](const char* AName, CacheState AState, const QByteArray& ABytes) {
        if (AState == CacheState::NoName)
            return QString();
        const QString path = dir.file(AName);
        if (AState == CacheState::Present) {
            EXPECT_TRUE(vlktest::writeFileBytes(path, ABytes));
        }
        return path;
    };
    const QString id3v2Cache = cacheName("track.ID32", c.ID3v2Cache, c.ID3v2CacheBytes);
    const QString lyrics3Cache = cacheName("track.L3", c.Lyrics3Cache, c.Lyrics3CacheBytes);
    const QString id3v1Cache = cacheName("track.ID31", c.ID3v1Cache, c.ID3v1CacheBytes);
    const ino_t before = vlktest::inodeOf(target);

    {
        TDRVAudioFile facade;
        ASSERT_TRUE(facade.LoadFromFile(target));
        facade.ApplyID3AndLyricsTagsToMPEGFile(target, id3v2Cache, lyrics3Cache, id3v1Cache, c.ClearID31);
    }

    EXPECT_EQ(vlktest::inodeOf(target) != before, c.Rebuilt) << "a rebuild replaces the file, a patch keeps it";
    // No temporary file may be left behind, whether the save patched or rebuilt.
    EXPECT_FALSE(QFileInfo::exists(FileRewrite::TemporaryName(target)));
    const QByteArray after = vlktest::readFileBytes(target);
    TDRVAudioFile facade;
    ASSERT_TRUE(facade.LoadFromFile(target));
    // An absent tag maps to an empty string, matching the table's convention that an empty title
    // means no tag.
    EXPECT_EQ(
        facade.ID3v2Tag().Exists() ? facade.ID3v2Tag().GetContentByKey("TIT2") : QString(), c.ID3v2Title);
    EXPECT_EQ(facade.Lyrics3Tag().Exists() ? facade.Lyrics3Tag().GetContentByKey("ETT") : QString(),
        c.Lyrics3Title);
    EXPECT_EQ(
        facade.ID3v1Tag().Exists() ? facade.ID3v1Tag().GetContentByKey("Title") : QString(), c.ID3v1Title);
    // The audio and APEv2 block must start exactly where the reloaded file says the audio starts,
    // and be unchanged.
    EXPECT_EQ(after.mid(facade.AudioStartPosition(), audio().size() + apev2().size()), audio() + apev2())
        << "audio and APEv2 tag must stay byte for byte";
    // The audio size counts only the MPEG frames, not the APEv2 block behind them.
    EXPECT_EQ(facade.AudioDataSize(), quint32(audio().size()));
}

const QByteArray newID3v2 = id3v2WithTitle(QStringLiteral("New One"));
const QByteArray largerID3v2 = id3v2WithTitle(QStringLiteral("New One"), 65);
// Frames that do not fit the room of the file's tag.
const QByteArray outgrownID3v2 = id3v2Tag([](TDRVAudioFile& AFacade) {
    AFacade.SetTitle(QStringLiteral("New One"));
    AFacade.SetComment(QString(100, QLatin1Char('c')));
});

// Each value lists its fields in RewriteCase order. In this table a missing ID3v2 cache and every
// Lyrics3v2 change force a rebuild, while ID3v1-only changes are patched.
INSTANTIATE_TEST_SUITE_P(Cases, MPEGTagRewrite,
    ::testing::Values(
        RewriteCase { "same size ID3v2 is patched in place", true, false, true, CacheState::Present, newID3v2,
            CacheState::NoName, {}, CacheState::NoName, {}, false, false, "New One", "", "Old V1" },
        RewriteCase { "one byte larger ID3v2 whose frames fit the room is patched in place", true, false, true,
            CacheState::Present, largerID3v2, CacheState::NoName, {}, CacheState::NoName, {}, false, false, "New One",
            "", "Old V1" },
        RewriteCase { "ID3v2 whose frames outgrow the room rebuilds", true, false, true, CacheState::Present,
            outgrownID3v2, CacheState::NoName, {}, CacheState::NoName, {}, false, true, "New One", "", "Old V1" },
        RewriteCase { "ID3v2 added to a file without one", false, false, false, CacheState::Present, newID3v2,
            CacheState::NoName, {}, CacheState::NoName, {}, false, true, "New One", "", "" },
        RewriteCase { "empty ID3v2 cache name keeps the own tag", true, false, false, CacheState::NoName, {},
            CacheState::NoName, {}, CacheState::NoName, {}, false, false, "Old One", "", "" },
        RewriteCase { "missing ID3v2 cache removes the tag", true, false, false, CacheState::Missing, {},
            CacheState::NoName, {}, CacheState::NoName, {}, false, true, "", "", "" },
        // Both tags change in place: the ID3v1 tag first, put back when the ID3v2 tag fails.
        RewriteCase { "ID3v1 cache beside a new ID3v2 tag is written in place", true, false, true,
            CacheState::Present, newID3v2, CacheState::NoName, {}, CacheState::Present, id3v1Block("New V1"),
            false, false, "New One", "", "New V1" },
        RewriteCase { "ID3v1 cache adds a tag in place", true, false, false, CacheState::Present, newID3v2,
            CacheState::NoName, {}, CacheState::Present, id3v1Block("New V1"), false, false, "New One", "",
            "New V1" },
        RewriteCase { "empty ID3v1 cache cuts the tag off in place", true, false, true, CacheState::Present,
            newID3v2, CacheState::NoName, {}, CacheState::Present, emptyID3v1Block(), false, false, "New One", "",
            "" },
        RewriteCase { "empty ID3v1 cache on a file without one writes nothing", true, false, false,
            CacheState::Present, newID3v2, CacheState::NoName, {}, CacheState::Present, emptyID3v1Block(),
            false, false, "New One", "", "" },
        RewriteCase { "clear flag without ID3v1 cache cuts the tag off in place", true, false, true,
            CacheState::Present, newID3v2, CacheState::NoName, {}, CacheState::Missing, {}, true, false,
            "New One", "", "" },
        RewriteCase { "without clear flag the own ID3v1 tag stays", true, false, true, CacheState::Present,
            newID3v2, CacheState::NoName, {}, CacheState::Missing, {}, false, false, "New One", "",
            "Old V1" },
        RewriteCase { "empty ID3v1 cache name keeps the own tag even with the clear flag", true, false, true,
            CacheState::Present, newID3v2, CacheState::NoName, {}, CacheState::NoName, {}, true, false,
            "New One", "", "Old V1" },
        RewriteCase { "shorter Lyrics3v2 cache rebuilds", true, true, true, CacheState::Present, newID3v2,
            CacheState::Present, lyrics3Block("Short"), CacheState::NoName, {}, false, true, "New One",
            "Short", "Old V1" },
        RewriteCase { "longer Lyrics3v2 cache over the old tags rebuilds", true, true, true, CacheState::Present,
            newID3v2, CacheState::Present, lyrics3Block("A Much Longer Lyrics Title"), CacheState::NoName, {},
            false, true, "New One", "A Much Longer Lyrics Title", "Old V1" },
        RewriteCase { "without Lyrics3v2 cache the own tag stays", true, true, false, CacheState::Present,
            outgrownID3v2, CacheState::Missing, {}, CacheState::NoName, {}, false, true, "New One",
            "Old Lyrics Title", "" }),
    [](const ::testing::TestParamInfo<RewriteCase>& AInfo) {
        // googletest accepts only alphanumerics and underscores in test names, so every other
        // character of the case name becomes '_'.
        std::string name = AInfo.param.Name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

class MPEGTagRewriteFile : public ::testing::Test {
protected:
    // Each test starts from an old ID3v2 tag, the audio, the APEv2 block and an ID3v1 tag, and
    // keeps the bytes to show a refused save left them untouched.
    void SetUp() override
    {
        m_target = m_dir.file("track.mp3");
        m_original = oldID3v2 + audio() + apev2() + id3v1Block("Old V1");
        ASSERT_TRUE(vlktest::writeFileBytes(m_target, m_original));
    }
    // The probe, the question handler and the permissions would otherwise carry over into later
    // tests. The permissions are reset even when a test fails before restoring them itself.
    void TearDown() override
    {
        TDRVAudioFileHelper::SetFreeSpaceProbe({});
        TDRVAudioFileHelper::SetUserQuestionHandler({});
        QFile::setPermissions(m_target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QString cache(const char* AName, const QByteArray& ABytes)
    {
        const QString path = m_dir.file(AName);
        EXPECT_TRUE(vlktest::writeFileBytes(path, ABytes));
        return path;
    }
    // Loads a fresh facade on each call, so every save sees the file as it is now. The clear flag
    // is always false here.
    void apply(const QString& AID3v2Cache, const QString& ALyrics3Cache, const QString& AID3v1Cache,
        bool AOverrideReadOnly = false)
    {
        TDRVAudioFile facade;
        ASSERT_TRUE(facade.LoadFromFile(m_target));
        facade.SetOverrideReadOnly(AOverrideReadOnly);
        facade.ApplyID3AndLyricsTagsToMPEGFile(m_target, AID3v2Cache, ALyrics3Cache, AID3v1Cache, false);
    }
    vlktest::TempDir m_dir;
    QString m_target;
    QByteArray m_original;
};

TEST_F(MPEGTagRewriteFile, CachesThatAreNotWhatTheyClaimAreRefusedBeforeAnythingIsWritten)
{
    // The ID3v2 header's size field occupies bytes 6 to 9. Raising its lowest byte makes the
    // header claim more than the cache holds.
    QByteArray lyingSize = newID3v2;
    lyingSize[9] = char(quint8(lyingSize[9]) + 1);
    QByteArray lyingLyrics3 = lyrics3Block("Title");
    // A Lyrics3v2 block ends with a six-digit size and a nine-byte end marker. The size written is
    // one more than the bytes in front of the size field.
    lyingLyrics3.replace(
        lyingLyrics3.size() - 15, 6, QByteArray::number(lyingLyrics3.size() - 14).rightJustified(6, '0'));
    QByteArray wrongMarker = lyrics3Block("Title");
    // Overwrites the first six bytes of the block so it no longer begins with the Lyrics3v2 begin
    // marker.
    wrongMarker.replace(0, 6, "LYRICX");
    const struct {
        const char* Name;
        const char* CacheName;
        QByteArray Bytes;
    } cases[] = {
        { "empty ID3v2 cache", "a.ID32", QByteArray() },
        { "garbage ID3v2 cache", "b.ID32", QByteArray("not a tag at all, just text") },
        { "ID3v2 size larger than the file", "c.ID32", lyingSize },
        { "ID3v2 cache cut short", "d.ID32", newID3v2.left(newID3v2.size() - 1) },
        { "ID3v1 cache of 127 bytes", "e.ID31", id3v1Block("x").left(127) },
        { "ID3v1 cache without TAG", "f.ID31", "XYZ" + id3v1Block("x").mid(3) },
        { "Lyrics3v2 cache without begin marker", "g.L3", wrongMarker },
        { "Lyrics3v2 cache with a lying size", "h.L3", lyingLyrics3 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = cache(c.CacheName, c.Bytes);
        const QString suffix = QFileInfo(path).suffix();
        // A bad ID3v1 or Lyrics3v2 cache is paired with a good ID3v2 cache, so the bad cache alone
        // can cause the refusal.
        const QString id3v2 = suffix == "ID32" ? path : cache("good.ID32", largerID3v2);
        const QString id3v1 = suffix == "ID31" ? path : QString();
        const QString lyrics3 = suffix == "L3" ? path : QString();
        EXPECT_THROW(apply(id3v2, lyrics3, id3v1), EDRVAudioFile);
        // Refusal must happen before any byte of the target changes.
        EXPECT_EQ(vlktest::readFileBytes(m_target), m_original);
    }
}

TEST_F(MPEGTagRewriteFile, TargetThatIsNotMPEGOrChangedIsRefused)
{
    const QString id3v2 = cache("t.ID32", largerID3v2);
    {
        // 50000 bytes with no MPEG frame in them: the target itself must be refused and left as it
        // was.
        const QByteArray garbage(50000, 'g');
        ASSERT_TRUE(vlktest::writeFileBytes(m_target, garbage));
        EXPECT_THROW(apply(id3v2, {}, {}), EDRVAudioFile);
        EXPECT_EQ(vlktest::readFileBytes(m_target), garbage);
    }
    {
        ASSERT_TRUE(vlktest::writeFileBytes(m_target, m_original));
        TDRVAudioFile facade;
        ASSERT_TRUE(facade.LoadFromFile(m_target));
        // Someone cut the file between load and save: its tags are no longer where they were.
        ASSERT_TRUE(vlktest::writeFileBytes(m_target, m_original.left(m_original.size() - 200)));
        EXPECT_THROW(facade.ApplyID3AndLyricsTagsToMPEGFile(m_target, id3v2, {}, {}, false), EDRVAudioFile);
        EXPECT_EQ(vlktest::readFileBytes(m_target), m_original.left(m_original.size() - 200));
    }
}

TEST_F(MPEGTagRewriteFile, TenMegabyteRebuildGoesThroughTheTemporaryName)
{
    // About ten megabytes of audio between the old tag and the APEv2 block.
    const QByteArray big = oldID3v2 + mpegFrames(10 * 1024 * 1024) + apev2();
    ASSERT_TRUE(vlktest::writeFileBytes(m_target, big));
    const QString id3v2 = cache("t.ID32", outgrownID3v2);

    // The temporary file cannot be created: the rebuild cannot start and the file stays whole.
    const QString temporary = FileRewrite::TemporaryName(m_target);
    // The hook answers whether a step may go on. It refuses only Create, so the rebuild fails
    // before the original is touched and EFCreateError escapes.
    FileRewrite::SetFailureHook([](FileRewrite::Step AStep) { return AStep != FileRewrite::Step::Create; });
    EXPECT_THROW(apply(id3v2, {}, {}), EFCreateError);
    FileRewrite::SetFailureHook({});
    EXPECT_EQ(vlktest::readFileBytes(m_target), big);

    apply(id3v2, {}, {});
    EXPECT_FALSE(QFileInfo::exists(temporary));
    const QByteArray after = vlktest::readFileBytes(m_target);
    TDRVAudioFile facade;
    ASSERT_TRUE(facade.LoadFromFile(m_target));
    const qint64 tagSize = facade.AudioStartPosition();
    // The cache's frames, then room behind them.
    EXPECT_EQ(after.mid(10, outgrownID3v2.size() - 10), outgrownID3v2.mid(10));
    // The room behind the frames is zero-filled and at least 4096 bytes long.
    EXPECT_EQ(after.mid(outgrownID3v2.size(), tagSize - outgrownID3v2.size()),
        QByteArray(tagSize - outgrownID3v2.size(), '\0'));
    EXPECT_GE(tagSize - outgrownID3v2.size(), 4096);
    // A plain boolean check, so a failure does not print ten-megabyte arrays.
    EXPECT_TRUE(after.mid(tagSize) == big.mid(oldID3v2.size()));
}

TEST_F(MPEGTagRewriteFile, ReadOnlyFileIsWritableMeanwhileAndReadOnlyAgainAfter)
{
    const QString sameSize = cache("same.ID32", newID3v2);
    const QString larger = cache("larger.ID32", outgrownID3v2);
    // The same-size cache goes through the in-place path, and the outgrown one through the
    // rebuild. Both must honour the override.
    for (const QString& id3v2 : { sameSize, larger }) {
        SCOPED_TRACE(id3v2.toStdString());
        ASSERT_TRUE(vlktest::writeFileBytes(m_target, m_original));
        // Read-only for the owner: the save must make the file writable for its duration only.
        ASSERT_TRUE(QFile::setPermissions(m_target, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        apply(id3v2, {}, {}, true);
        EXPECT_FALSE(QFileInfo(m_target).permissions() & QFileDevice::WriteOwner);
        TDRVAudioFile facade;
        ASSERT_TRUE(facade.LoadFromFile(m_target));
        EXPECT_EQ(facade.ID3v2Tag().GetContentByKey("TIT2"), "New One");
        // Makes the target writable again, so the next iteration's writeFileBytes can reset it.
        QFile::setPermissions(m_target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

TEST_F(MPEGTagRewriteFile, ReadOnlyFileWithoutOverrideIsRefused)
{
    // A process with effective user id 0 ignores permission bits, so the refusal could not happen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "running with rights that write any file";
    ASSERT_TRUE(QFile::setPermissions(m_target, QFileDevice::ReadOwner));
    EXPECT_THROW(apply(cache("t.ID32", largerID3v2), {}, {}), EFOpenError);
    EXPECT_EQ(vlktest::readFileBytes(m_target), m_original);
}

TEST_F(MPEGTagRewriteFile, AbortAndCancelAtTheDiscSpaceQuestionRaiseAndRetryAsksAgain)
{
    const QString id3v2 = cache("t.ID32", outgrownID3v2);
    qint64 freeSpace = 0;
    TDRVAudioFileHelper::SetFreeSpaceProbe([&](const QString&) { return freeSpace; });
    // With no free space reported, a rebuild must ask. Both Abort and Cancel must raise and leave
    // the file as it was.
    for (ModalResult answer : { ModalResult::Abort, ModalResult::Cancel }) {
        TDRVAudioFileHelper::SetUserQuestionHandler([&](const UserQuestion&) { return answer; });
        EXPECT_THROW(apply(id3v2, {}, {}), EDRVAudioFile);
        EXPECT_EQ(vlktest::readFileBytes(m_target), m_original);
    }
    int questions = 0;
    TDRVAudioFileHelper::SetUserQuestionHandler([&](const UserQuestion&) {
        ++questions;
        freeSpace = qint64(1) << 40; // the user made room
        return ModalResult::Retry;
    });
    // The first question gets Retry, which also makes room. The save then goes through without
    // asking a second time.
    apply(id3v2, {}, {});
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(vlktest::readFileBytes(m_target).mid(10, outgrownID3v2.size() - 10), outgrownID3v2.mid(10));
}


// A tag cache of version 2.3 or 2.4 (GetParam) with a long comment, so that the frames span sectors.
class MPEGTagRoom : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // The python3 tool is needed because seen() reads every result through mutagen. The target
        // starts without an ID3v2 tag, so the first save builds one.
        VLK_REQUIRE_TOOL("/usr/bin/python3");
        m_target = m_dir.file("track.mp3");
        ASSERT_TRUE(vlktest::writeFileBytes(m_target, m_audio + m_v1));
    }

    QByteArray cacheWithTitle(const QString& ATitle, int ACommentLength) const
    {
        TDRVAudioFile facade(false, false, GetParam());
        facade.SetTitle(ATitle);
        facade.SetArtist(QStringLiteral("Artist"));
        facade.SetComment(QString(ACommentLength, QLatin1Char('c')));
        if (!m_picture.isEmpty())
            facade.AddAPICItemToID3v2List(3, QString(), m_picture);
        MemoryStream stream;
        facade.SaveID3v2Cache(stream);
        EXPECT_EQ(stream.bytes().at(3), GetParam() ? 4 : 3) << "the version asked for";
        return stream.bytes();
    }

    // Saves the title, and the ID3v1 cache AID3v1 when given (as the split and the tag windows
    // save); answers what the save handed to the kernel to write.
    qint64 save(const QString& ATitle, int ACommentLength = 700, const QByteArray& AID3v1 = {})
    {
        // Kept so callers can measure the room as AudioStartPosition minus the cache size.
        m_cache = cacheWithTitle(ATitle, ACommentLength);
        const QString cache = m_dir.file("track.ID32");
        EXPECT_TRUE(vlktest::writeFileBytes(cache, m_cache));
        const QString id3v1Cache = AID3v1.isEmpty() ? QString() : m_dir.file("track.ID31");
        if (!AID3v1.isEmpty()) {
            EXPECT_TRUE(vlktest::writeFileBytes(id3v1Cache, AID3v1));
        }
        TDRVAudioFile facade;
        EXPECT_TRUE(facade.LoadFromFile(m_target));
        // The difference in bytes written across the save tells a patch of the tag from a rewrite
        // of the 2 MiB audio.
        const qint64 before = vlktest::bytesWritten();
        facade.ApplyID3AndLyricsTagsToMPEGFile(m_target, cache, QString(), id3v1Cache, false);
        return vlktest::bytesWritten() - before;
    }

    // The titles as the facade and mutagen find them (empty for a tag they do not find), whether
    // the audio is there byte for byte, and the bytes behind it.
    struct Seen {
        QString Title;
        QString OutsideTitle;
        QString V1Title;
        QString OutsideV1Title;
        bool AudioKept = false;
        QByteArray Tail;
    };
    Seen seen() const
    {
        Seen result;
        TDRVAudioFile facade;
        // If the file cannot be loaded, every field stays empty and AudioKept stays false, so
        // every check that follows fails visibly.
        if (!facade.LoadFromFile(m_target))
            return result;
        result.Title = facade.Title();
        result.V1Title = facade.ID3v1Tag().Exists() ? facade.ID3v1Tag().GetContentByKey("Title") : QString();
        const QByteArray bytes = vlktest::readFileBytes(m_target);
        result.AudioKept = bytes.mid(facade.AudioStartPosition(), m_audio.size()) == m_audio;
        result.Tail = bytes.mid(facade.AudioStartPosition() + m_audio.size());
        // ID3v2 and ID3v1 apart: mutagen's own reading fills the ID3v2 tag's gaps from the ID3v1 tag.
        static const char* const script = R"PY(
import json, sys
from mutagen.id3 import ID3, ID3NoHeaderError, ParseID3v1
path = sys.argv[1]
try:
    v2 = ID3(path, load_v1=False).get('TIT2')
except ID3NoHeaderError:
    v2 = None
with open(path, 'rb') as f:
    f.seek(-128, 2)
    v1 = ParseID3v1(f.read(128)) or {}
print(json.dumps({'v2': str(v2) if v2 else '', 'v1': str(v1['TIT2']) if 'TIT2' in v1 else ''}))
)PY";
        // mutagen's ID3v2 title is read with load_v1 off. The last 128 bytes are parsed as an
        // ID3v1 tag separately, so each tag is judged on its own.
        const vlktest::ToolResult outside = vlktest::runTool("/usr/bin/python3", { "-c", script, m_target });
        const QJsonObject titles = QJsonDocument::fromJson(outside.out).object();
        // On a failed run the outside title carries mutagen's error text, so the failing
        // comparison shows why.
        result.OutsideTitle = outside.exitCode == 0 ? titles.value("v2").toString()
                                                    : "mutagen failed: " + QString::fromUtf8(outside.err);
        result.OutsideV1Title = titles.value("v1").toString();
        return result;
    }

    vlktest::TempDir m_dir;
    QString m_target;
    // Two MiB of audio, so that writing it again would exceed the 1 MiB bound the tests check.
    const QByteArray m_audio = mpegFrames(2 * 1024 * 1024);
    const QByteArray m_v1 = id3v1Block("Kept V1");
    QByteArray m_cache;
    // A cover the cache carries when set.
    QString m_picture;
};

// The first save rewrites the file and leaves room behind the tag's frames; every later save whose
// frames fit that room is written in place without the audio, whether the title grows or shrinks.
TEST_P(MPEGTagRoom, SavesThatFitTheRoomTheFirstSaveLeftAreWrittenInPlace)
{
    // The file has no ID3v2 tag yet, so this save builds one and leaves room behind its frames.
    save(QStringLiteral("First"));
    TDRVAudioFile first;
    ASSERT_TRUE(first.LoadFromFile(m_target));
    EXPECT_GE(first.AudioStartPosition() - m_cache.size(), 4096) << "room behind the frames";

    // After each save, the tag area is searched for earlier titles. A title contained in the new
    // one is skipped, since finding it there would be expected.
    QList<QByteArray> earlierTitles { "First" };
    for (const char* title : { "A much longer title than the one of the first save", "Short",
             "A title that is longer still than the much longer title of the second save" }) {
        SCOPED_TRACE(title);
        const ino_t before = vlktest::inodeOf(m_target);
        const qint64 written = save(QString::fromLatin1(title));
        EXPECT_EQ(vlktest::inodeOf(m_target), before) << "written in place";
        EXPECT_LT(written, 1024 * 1024) << "the audio is not written again";
        const Seen now = seen();
        EXPECT_EQ(now.Title, QString::fromLatin1(title));
        EXPECT_EQ(now.OutsideTitle, QString::fromLatin1(title));
        EXPECT_TRUE(now.AudioKept) << "audio byte for byte";
        EXPECT_EQ(now.Tail, m_v1) << "the ID3v1 tag byte for byte";
        TDRVAudioFile facade;
        ASSERT_TRUE(facade.LoadFromFile(m_target));
        EXPECT_EQ(facade.Artist(), QStringLiteral("Artist"));
        EXPECT_EQ(facade.ID3v1Tag().GetContentByKey("Title"), QStringLiteral("Kept V1"));
        // Nothing of an earlier title stays in the room, not even behind the frames.
        const QByteArray head = vlktest::readFileBytes(m_target).left(facade.AudioStartPosition());
        for (const QByteArray& earlier : std::as_const(earlierTitles)) {
            if (!QByteArray(title).contains(earlier)) {
                EXPECT_FALSE(head.contains(earlier)) << earlier.constData();
            }
        }
        earlierTitles.append(title);
    }

    // Frames that outgrow the room are rewritten with room of their own; a tag that would leave
    // far more room than a rewrite leaves gives the bytes back.
    const auto room = [&] {
        TDRVAudioFile facade;
        return facade.LoadFromFile(m_target) ? facade.AudioStartPosition() - m_cache.size() : -1;
    };
    ino_t before = vlktest::inodeOf(m_target);
    // A 300000-character comment outgrows the room. The rebuild leaves at least 4096 bytes plus a
    // thirty-second of the new tag's size.
    save(QStringLiteral("Big"), 300000);
    EXPECT_NE(vlktest::inodeOf(m_target), before);
    EXPECT_GE(room(), 4096 + m_cache.size() / 32);
    before = vlktest::inodeOf(m_target);
    // Back to a small tag, the room would now be far larger than a fresh rebuild leaves. So the
    // file is rebuilt again, with between 4096 and 8192 bytes of room.
    save(QStringLiteral("Small again"));
    EXPECT_NE(vlktest::inodeOf(m_target), before);
    EXPECT_GE(room(), 4096);
    EXPECT_LT(room(), 8192);
    EXPECT_TRUE(seen().AudioKept);
}

// A cover many times the room behind the frames (the cache lists it after the texts) does not make
// every change of a title's length a rewrite: the rewritten tag holds its pictures in front of the
// texts, so only the texts move within the room.
TEST_P(MPEGTagRoom, ACoverLargerThanTheRoomStaysWhereItIsWhenTheTitleResizes)
{
    m_picture = m_dir.file("cover.jpg");
    // Fills the cover to 300 KiB with a varying byte pattern. Its last 64 bytes are then searched
    // for in the tag area to show the picture is still stored.
    QByteArray cover("\xFF\xD8\xFF\xE0", 4);
    for (int i = 0; cover.size() < 300 * 1024; ++i)
        cover.append(char(i * 7 + i / 13));
    ASSERT_TRUE(vlktest::writeFileBytes(m_picture, cover));
    save(QStringLiteral("First"));
    for (const char* title : { "A much longer title than the one of the first save", "Short" }) {
        SCOPED_TRACE(title);
        const ino_t before = vlktest::inodeOf(m_target);
        const qint64 written = save(QString::fromLatin1(title));
        EXPECT_EQ(vlktest::inodeOf(m_target), before) << "written in place";
        EXPECT_LT(written, 1024 * 1024) << "the audio is not written again";
        const Seen now = seen();
        EXPECT_EQ(now.Title, QString::fromLatin1(title));
        EXPECT_EQ(now.OutsideTitle, QString::fromLatin1(title));
        EXPECT_TRUE(now.AudioKept);
        EXPECT_EQ(now.Tail, m_v1);
        TDRVAudioFile facade;
        ASSERT_TRUE(facade.LoadFromFile(m_target));
        EXPECT_TRUE(facade.HasPictures());
        EXPECT_TRUE(vlktest::readFileBytes(m_target).left(facade.AudioStartPosition()).contains(cover.right(64)));
    }
}

// A save into the room that fails at any write or flush leaves the old title or the new one, to
// our reader and to mutagen alike, and the audio; the next save finds its way through whatever
// the failed one left.
TEST_P(MPEGTagRoom, ASaveThatFailsPartWayLeavesTheOldTagOrTheNewOne)
{
    // This layout is restored before every attempt, so each attempt fails at exactly one step of a
    // known starting file.
    save(QStringLiteral("The title of the first save"));
    const QByteArray laidOut = vlktest::readFileBytes(m_target);
    for (const char* title : { "A much longer title than the one of the first save", "Short" }) {
        for (const FileRewrite::Step step : { FileRewrite::Step::Write, FileRewrite::Step::Sync }) {
            // Fails the first, then the second call of the chosen step, and so on, until a save
            // gets through. The assertion stops the loop if that never happens.
            for (int failing = 1;; ++failing) {
                SCOPED_TRACE(testing::Message() << title << (step == FileRewrite::Step::Write ? ", write " : ", flush ")
                                                << failing);
                ASSERT_LT(failing, 12);
                ASSERT_TRUE(vlktest::writeFileBytes(m_target, laidOut));
                int steps = 0;
                // Thanks to short-circuit evaluation, only calls of the chosen step are counted.
                // The failing-th of them answers false and fails, and every other call goes on.
                FileRewrite::SetFailureHook([&](FileRewrite::Step AStep) { return AStep != step || ++steps != failing; });
                bool saved = true;
                try {
                    save(QString::fromLatin1(title));
                } catch (const EVLKException&) {
                    saved = false;
                }
                FileRewrite::SetFailureHook({});
                const Seen now = seen();
                EXPECT_TRUE(now.AudioKept);
                EXPECT_EQ(now.Tail, m_v1);
                // Whatever a failure left, our reader and mutagen must agree on the title.
                EXPECT_EQ(now.OutsideTitle, now.Title);
                if (saved) {
                    EXPECT_EQ(now.Title, QString::fromLatin1(title));
                    break;
                }
                EXPECT_TRUE(now.Title == QStringLiteral("The title of the first save") || now.Title == QString::fromLatin1(title))
                    << now.Title.toStdString();
                // A save after the failure must succeed from whatever layout the failure left.
                save(QStringLiteral("Mended"));
                EXPECT_EQ(seen().Title, QStringLiteral("Mended"));
            }
        }
    }
}

// The split and the tag windows hand over an ID3v1 cache beside the ID3v2 one. A save whose ID3v2
// tag fits its room writes the ID3v1 tag in place too, whether it changes, goes (an emptied ID3v1
// cache) or comes back: the same file, without the audio.
TEST_P(MPEGTagRoom, SavesWithAnID3v1CacheAreWrittenInPlaceToo)
{
    // The first save gets an ID3v1 cache too, so the file then ends with that tag behind the
    // audio.
    save(QStringLiteral("First"), 700, id3v1Block("First"));
    const struct {
        const char* Title;
        QByteArray ID3v1Cache;
        QByteArray ID3v1; // what the file ends with afterwards
        const char* V1Title;
    } saves[] = {
        { "A much longer title than the one of the first save", id3v1Block("A much longer title"),
            id3v1Block("A much longer title"), "A much longer title" },
        { "Short", emptyID3v1Block(), {}, "" },
        { "A title that comes back with its ID3v1 tag", id3v1Block("Back"), id3v1Block("Back"), "Back" },
        { "A title beside an ID3v1 tag that stays as it is", id3v1Block("Back"), id3v1Block("Back"), "Back" },
    };
    for (const auto& next : saves) {
        SCOPED_TRACE(next.Title);
        const ino_t before = vlktest::inodeOf(m_target);
        const qint64 written = save(QString::fromLatin1(next.Title), 700, next.ID3v1Cache);
        // Every save in the list, including removing and adding the ID3v1 tag, must keep the inode
        // and leave the audio unwritten.
        EXPECT_EQ(vlktest::inodeOf(m_target), before) << "written in place";
        EXPECT_LT(written, 1024 * 1024) << "the audio is not written again";
        const Seen now = seen();
        EXPECT_EQ(now.Title, QString::fromLatin1(next.Title));
        EXPECT_EQ(now.OutsideTitle, QString::fromLatin1(next.Title));
        EXPECT_EQ(now.V1Title, QString::fromLatin1(next.V1Title));
        EXPECT_EQ(now.OutsideV1Title, QString::fromLatin1(next.V1Title));
        EXPECT_TRUE(now.AudioKept);
        EXPECT_EQ(now.Tail, next.ID3v1);
    }
}

// A save of both tags that fails at any write or flush leaves both old tags or both new ones, to
// our reader and to mutagen alike: the ID3v1 tag goes first, and a failure behind it puts the old
// one back (or cuts an added one off, or puts back a removed one). The next save mends the file.
TEST_P(MPEGTagRoom, ASaveOfBothTagsThatFailsPartWayLeavesTheOldTagsOrTheNewOnes)
{
    const struct {
        const char* Name;
        QByteArray OldID3v1; // empty: the file has none
        const char* Title;
        QByteArray ID3v1Cache;
        QByteArray NewID3v1;
    } cases[] = {
        { "changed", id3v1Block("Old V1"), "A much longer title than the one of the first save",
            id3v1Block("New V1"), id3v1Block("New V1") },
        { "removed", id3v1Block("Old V1"), "Short", emptyID3v1Block(), {} },
        { "added", {}, "Short", id3v1Block("New V1"), id3v1Block("New V1") },
    };
    const QString oldTitle = QStringLiteral("The title of the first save");
    // The ID3v1 title is the 30 bytes after the three-byte "TAG" marker, with NUL padding removed.
    // An empty block means no tag and no title.
    const auto v1TitleOf = [](const QByteArray& ABlock) {
        return ABlock.isEmpty() ? QString() : QString::fromLatin1(ABlock.mid(3, 30)).remove(QChar(0));
    };
    for (const auto& c : cases) {
        // Each case starts from bare audio. Its first save lays out the old title and either the
        // old ID3v1 tag or none, using an emptied cache for none.
        ASSERT_TRUE(vlktest::writeFileBytes(m_target, m_audio));
        save(oldTitle, 700, c.OldID3v1.isEmpty() ? emptyID3v1Block() : c.OldID3v1);
        const QByteArray laidOut = vlktest::readFileBytes(m_target);
        ASSERT_EQ(seen().Tail, c.OldID3v1);
        const QString newTitle = QString::fromLatin1(c.Title);
        for (const FileRewrite::Step step : { FileRewrite::Step::Write, FileRewrite::Step::Sync }) {
            for (int failing = 1;; ++failing) {
                SCOPED_TRACE(testing::Message() << c.Name << (step == FileRewrite::Step::Write ? ", write " : ", flush ")
                                                << failing);
                ASSERT_LT(failing, 12);
                ASSERT_TRUE(vlktest::writeFileBytes(m_target, laidOut));
                const ino_t before = vlktest::inodeOf(m_target);
                int steps = 0;
                FileRewrite::SetFailureHook([&](FileRewrite::Step AStep) { return AStep != step || ++steps != failing; });
                bool saved = true;
                try {
                    save(newTitle, 700, c.ID3v1Cache);
                } catch (const EVLKException&) {
                    saved = false;
                }
                FileRewrite::SetFailureHook({});
                // Even a failed save must not have replaced the file.
                EXPECT_EQ(vlktest::inodeOf(m_target), before) << "written in place, failed or not";
                const Seen now = seen();
                EXPECT_TRUE(now.AudioKept);
                EXPECT_EQ(now.OutsideTitle, now.Title);
                EXPECT_EQ(now.OutsideV1Title, now.V1Title);
                // Title, tail bytes and ID3v1 title must all match one side. A new ID3v2 title
                // beside the old ID3v1 tag counts as neither.
                const bool isNew = now.Title == newTitle && now.Tail == c.NewID3v1 && now.V1Title == v1TitleOf(c.NewID3v1);
                const bool isOld = now.Title == oldTitle && now.Tail == c.OldID3v1 && now.V1Title == v1TitleOf(c.OldID3v1);
                if (saved) {
                    EXPECT_TRUE(isNew) << now.Title.toStdString() << " / " << now.V1Title.toStdString();
                    break;
                }
                EXPECT_TRUE(isOld || isNew) << now.Title.toStdString() << " / " << now.V1Title.toStdString();
                // The mending save writes both tags, so the ID3v1 title shows that the ID3v1 tag
                // recovered too.
                save(QStringLiteral("Mended"), 700, id3v1Block("Mended"));
                TDRVAudioFile mended;
                ASSERT_TRUE(mended.LoadFromFile(m_target));
                EXPECT_EQ(mended.Title(), QStringLiteral("Mended"));
                EXPECT_EQ(mended.ID3v1Tag().GetContentByKey("Title"), QStringLiteral("Mended"));
            }
        }
    }
}

// Runs every MPEGTagRoom test once for ID3v2.3 caches and once for ID3v2.4 caches, naming the runs
// after the version.
INSTANTIATE_TEST_SUITE_P(Versions, MPEGTagRoom, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool>& AInfo) { return std::string(AInfo.param ? "ID3v24" : "ID3v23"); });

} // namespace
