/*
 * Tests the step that writes a track's cached tag files into the track: `ApplyCachedTags` gets the
 * target, the ID3v2 and ID3v1 cache paths and a few flags, writes through the writer chosen by the
 * file's extension, and removes the caches after a save. The `CachedTags` fixture creates a target
 * and its three caches on each `track` call and remembers their paths for the checks that follow.
 * A refused or failed save leaves the target's bytes and all three caches in place. It adds one
 * entry to the error list when one is passed, or writes a report file into the redirected logs
 * folder when none is. Create and open failures also set flags that only the saving thread sees.
 */
#include "taglib/facade/CachedTagApplication.h"

#include "TagCacheTestFiles.h"
#include "foundation/VLKGlobal.h"
#include "support/test_support.h"
#include "taglib/VorbisTestFiles.h"
#include "taglib/model/FileErrors.h"
#include "foundation/FileRewrite.h"
#include "taglib/tags/apev2/DRVAPEv2Tag.h"
#include "taglib/tags/id3v1/DRVID3v1Tag.h"
#include "taglib/tags/id3v2/DRVAudioFileID3v2TagClass.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <thread>

#include <sys/file.h>

using namespace tagcachetest;

namespace {

// Reports of failed saves land in the logs folder below the user's data folder.
class DataHome {
public:
    // Saves the previous `XDG_DATA_HOME` and points it at a fresh temporary folder, so every
    // report a test causes lands there and not among the user's own logs.
    DataHome()
        : m_old(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", m_dir.path().toUtf8());
    }
    // The destructor body runs before the members are destroyed, so the variable is restored while
    // the temporary folder still exists.
    ~DataHome() { qputenv("XDG_DATA_HOME", m_old); }
    // Asks for the logs folder on each call, so the lookup follows the redirected variable; only
    // files matching `tagexception*.txt` count as reports.
    QStringList reports() const
    {
        return QDir(TVLKGlobal::GetLogsFolder())
            .entryList({ QStringLiteral("tagexception*.txt") }, QDir::Files);
    }

private:
    vlktest::TempDir m_dir;
    QByteArray m_old;
};

// Each test gets its own folder and its own data home, so reports and caches from one test never
// reach another.
class CachedTags : public ::testing::Test {
protected:
    // A track with its three caches, as the grid leaves them beside the job.
    QString track(const QString& AName, const QByteArray& ABytes)
    {
        // The three cache paths are overwritten on each call, so `cachesKept` and `cachesGone`
        // always check the caches of the last track made.
        const QString path = m_dir.file(AName);
        EXPECT_TRUE(vlktest::writeFileBytes(path, ABytes));
        m_id3v2 = m_dir.file(AName + ".ID32");
        m_id3v1 = m_dir.file(AName + ".ID31");
        m_apev2 = m_dir.file(AName + ".ape2");
        // The ID3v2 cache carries the title "Cached Title", while the APEv2 cache only holds
        // "Title=x"; the checks below tell from which cache a written tag came.
        EXPECT_TRUE(vlktest::writeFileBytes(m_id3v2, id3v2WithTitle(QStringLiteral("Cached Title"))));
        EXPECT_TRUE(vlktest::writeFileBytes(m_id3v1, id3v1Block("Cached V1")));
        EXPECT_TRUE(vlktest::writeFileBytes(m_apev2, apev2Block({ { "Title", "x" } })));
        return path;
    }
    bool apply(const QString& AFilename, bool AUseAPE2AndID3v2, TSaveErrorList* AErrors)
    {
        // No APEv2 cache path is passed, yet a successful save still removes the `.ape2` file, and
        // the APEv2 tag it writes reads "Cached Title", the ID3v2 cache's value, not "x".
        return TThrededTagUpdateManager::ApplyCachedTags(
            AFilename, m_id3v2, m_id3v1, QString(), -1, AUseAPE2AndID3v2, true, false, true, AErrors);
    }
    bool cachesKept() const
    {
        return QFileInfo::exists(m_id3v2) && QFileInfo::exists(m_id3v1) && QFileInfo::exists(m_apev2);
    }
    bool cachesGone() const
    {
        return !QFileInfo::exists(m_id3v2) && !QFileInfo::exists(m_id3v1) && !QFileInfo::exists(m_apev2);
    }

    vlktest::TempDir m_dir;
    DataHome m_home;
    QString m_id3v2;
    QString m_id3v1;
    QString m_apev2;
};

// 32 KiB of MPEG frames followed by an ID3v1 tag titled "Old V1"; refused saves must leave exactly
// these bytes.
QByteArray mpegFile()
{
    return mpegFrames(32 * 1024) + id3v1Block("Old V1");
}

TEST_F(CachedTags, EachExtensionGoesToItsWriterOrIsRefusedWithAReason)
{
    // The target holds MPEG audio under every name. A writer writes only where the reader of the
    // file's kind found its audio: the MPEG and AAC readers do here, the Musepack, WavPack and
    // Monkey's Audio readers do not, and every other writer refuses a file that is not of its kind.
    const struct {
        const char* Name;
        bool UseAPE2AndID3v2;
        bool Result;
        const char* Message; // empty for a success
    } cases[] = {
        { "track.cda", false, true, "" },
        { "track.mp3", false, true, "" },
        { "track.MP2", false, true, "" },
        { "track.mp3", true, true, "" },
        { "track.MP+", false, false, "its audio stream is not recognised" },
        { "track.mpc", false, false, "its audio stream is not recognised" },
        { "track.WVC", false, false, "its audio stream is not recognised" },
        { "track.wv", false, false, "its audio stream is not recognised" },
        { "track.aac", false, true, "" },
        { "track.ape", false, false, "its audio stream is not recognised" },
        { "track.M4B", false, false, "holds no movie atom" },
        { "track.m4a", false, false, "holds no movie atom" },
        { "track.ogg", false, false, "does not contain a valid Ogg Vorbis stream" },
        { "track.flac", false, false, "does not contain a valid FLAC header" },
        { "track.wav", false, false, "is not a valid WAV file" },
        { "track.wma", false, false, "is not a valid WMA file" },
        { "track.xyz", false, false, "the kind of file is not known" },
    };
    // Every case reuses one folder; `track` rewrites both the target and its caches before each
    // apply.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = track(QString::fromLatin1(c.Name), mpegFile());
        TSaveErrorList errors;
        EXPECT_EQ(apply(file, c.UseAPE2AndID3v2, &errors), c.Result);
        // The `.cda` test is case-sensitive, while the MPEG test lowercases the name, so
        // "track.MP2" is handled as a plain MPEG rewrite.
        const bool cda = QString::fromLatin1(c.Name).endsWith(".cda");
        const QString name = QString::fromLatin1(c.Name).toLower();
        const bool mpegRewrite = (name.endsWith(".mp3") || name.endsWith(".mp2")) && !c.UseAPE2AndID3v2;
        // This branch covers ".aac" and ".mp3" with `UseAPE2AndID3v2` set: they expect an APEv2
        // and an ID3v1 tag, with no ID3v2 tag.
        if (c.Result && !cda && !mpegRewrite) {
            EXPECT_TRUE(cachesGone());
            EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.value(0).ExceptionMessage);
            TDRVAudioFile facade;
            ASSERT_TRUE(facade.LoadFromFile(file));
            EXPECT_EQ(facade.APEv2Tag().GetContentByKey("Title"), "Cached Title");
            EXPECT_EQ(facade.ID3v1Tag().GetContentByKey("Title"), "Cached V1");
            // The file still starts with the untouched 32 KiB of frames, so nothing was put in
            // front of the audio.
            EXPECT_EQ(vlktest::readFileBytes(file).left(mpegFrames(32 * 1024).size()), mpegFrames(32 * 1024));
            continue;
        }
        // Plain ".mp3", ".mp2" and ".MP2" saves are expected to put the cached title into an ID3v2
        // TIT2 frame instead.
        if (c.Result && !cda) {
            EXPECT_TRUE(cachesGone());
            EXPECT_TRUE(errors.isEmpty());
            TDRVAudioFile facade;
            ASSERT_TRUE(facade.LoadFromFile(file));
            EXPECT_EQ(facade.ID3v2Tag().GetContentByKey("TIT2"), "Cached Title");
            EXPECT_EQ(facade.ID3v1Tag().GetContentByKey("Title"), "Cached V1");
            continue;
        }
        // An audio-CD reference is left alone; a refused file keeps its bytes and its caches.
        EXPECT_TRUE(cachesKept());
        EXPECT_EQ(vlktest::readFileBytes(file), mpegFile());
        if (cda) {
            EXPECT_TRUE(errors.isEmpty());
            continue;
        }
        // A refusal gives exactly one entry: its reason, the target's path, a call stack, and a
        // cleared unable-to-delete flag.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].ExceptionMessage.contains(QString::fromLatin1(c.Message)))
            << qPrintable(errors[0].ExceptionMessage);
        EXPECT_EQ(errors[0].ExceptionFile, file);
        EXPECT_TRUE(errors[0].CallStack.contains("<callstack-items>"));
        EXPECT_FALSE(errors[0].IsUnableToDelete);
        EXPECT_TRUE(m_home.reports().isEmpty()) << "with an error list no report file is written";
    }
}

// Each case writes a valid target with a bad cache, or a bad target with a valid cache. Each must
// fail with one `EDRVAudioFile` entry and leave both the target and its caches as they were.
TEST_F(CachedTags, BadInputIsRecordedAndLeavesTargetAndCaches)
{
    const struct {
        const char* Name;
        QByteArray Target;
        QByteArray ID3v2Cache;
        const char* Class;
    } cases[] = {
        { "empty ID3v2 cache", mpegFile(), QByteArray(), "EDRVAudioFile" },
        { "garbage ID3v2 cache", mpegFile(), QByteArray(300, 'x'), "EDRVAudioFile" },
        { "empty target", QByteArray(), id3v2WithTitle("T"), "EDRVAudioFile" },
        { "target that is not MPEG", QByteArray(40000, 'z'), id3v2WithTitle("T"), "EDRVAudioFile" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = track(QStringLiteral("bad.mp3"), c.Target);
        // Replaces the ID3v2 cache that `track` just wrote with the case's own bytes, which may be
        // empty.
        ASSERT_TRUE(vlktest::writeFileBytes(m_id3v2, c.ID3v2Cache));
        TSaveErrorList errors;
        EXPECT_FALSE(apply(file, false, &errors));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0].ExceptionClass, c.Class);
        EXPECT_EQ(vlktest::readFileBytes(file), c.Target);
        EXPECT_TRUE(cachesKept());
    }

    // A target that vanished before its save.
    const QString gone = track(QStringLiteral("gone.mp3"), mpegFile());
    // The caches exist but the target does not; the save must fail without creating the target
    // again.
    QFile::remove(gone);
    TSaveErrorList errors;
    EXPECT_FALSE(apply(gone, false, &errors));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(cachesKept());
    EXPECT_FALSE(QFileInfo::exists(gone));
}

// A cache named for the save that is not there (or is no file) is a failed save: no writer gets
// to take it for "nothing set" and empty the file's tags, and it is not queued to be tried again.
TEST_F(CachedTags, ANamedCacheThatCannotBeReadWritesNothing)
{
    // The target starts with an ID3v2 tag titled "Old Title", so a writer that wrongly emptied the
    // tags would change these bytes.
    const QByteArray tagged = id3v2WithTitle(QStringLiteral("Old Title")) + mpegFile();
    for (const char* name : { "track.mp3", "track.aac" }) {
        for (const bool folder : { false, true }) {
            SCOPED_TRACE(testing::Message() << name << (folder ? ", a folder by the cache's name" : ", no cache"));
            const QString file = track(QString::fromLatin1(name), tagged);
            // With the ID3v2 cache deleted (or a folder put in its place), the save must fail. Its
            // message must name the cache path, and the save must not count as an open error. The
            // ID3v1 cache must stay where it is.
            ASSERT_TRUE(QFile::remove(m_id3v2));
            if (folder) {
                ASSERT_TRUE(QDir().mkdir(m_id3v2));
            }
            TSaveErrorList errors;
            EXPECT_FALSE(apply(file, false, &errors));
            EXPECT_EQ(vlktest::readFileBytes(file), tagged);
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].ExceptionMessage.contains(m_id3v2)) << qPrintable(errors[0].ExceptionMessage);
            EXPECT_FALSE(TThrededTagUpdateManager::LastSaveWasOpenError());
            EXPECT_TRUE(QFileInfo::exists(m_id3v1));
            if (folder) {
                // Removes the folder so the next iteration's `track` can write the cache file
                // again.
                ASSERT_TRUE(QDir().rmdir(m_id3v2));
            }
        }
    }
}

TEST_F(CachedTags, CreateErrorIsRecordedWithItsFlag)
{
    // The rebuild cannot create its file beside the track (a name in the way is passed over).
    const QString file = track(QStringLiteral("blocked.mp3"), mpegFile());
    TSaveErrorList errors;
    // The hook answers false only for the `Create` step. The expectations below show that step
    // failing while the target stays unchanged.
    FileRewrite::SetFailureHook([](FileRewrite::Step AStep) { return AStep != FileRewrite::Step::Create; });
    const bool applied = apply(file, false, &errors);
    // Cleared before any assertion, so that an early return cannot leave the hook in place for
    // later tests.
    FileRewrite::SetFailureHook({});
    EXPECT_FALSE(applied);
    EXPECT_TRUE(TThrededTagUpdateManager::LastSaveWasCreateError());
    EXPECT_FALSE(TThrededTagUpdateManager::LastSaveWasOpenError());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].ExceptionClass, "EFCreateError");
    EXPECT_EQ(vlktest::readFileBytes(file), mpegFile());

    // The flags belong to the thread that saved: another thread's save does not see them.
    bool otherThreadFlag = true;
    // A new thread reads false even right after this thread's create error, which shows the flag
    // is kept per thread.
    std::thread([&] { otherThreadFlag = TThrededTagUpdateManager::LastSaveWasCreateError(); }).join();
    EXPECT_FALSE(otherThreadFlag);

    // A later success clears them.
    EXPECT_TRUE(apply(file, false, &errors));
    // The same target, saved again without the hook, succeeds and resets the flag.
    EXPECT_FALSE(TThrededTagUpdateManager::LastSaveWasCreateError());
}

TEST_F(CachedTags, MP4FileInUseIsRecordedAsAnOpenError)
{
    // The target is 64 bytes with no movie atom, yet the expected error is "in use" and not the
    // missing-atom message, since another handle holds an exclusive lock on it.
    const QString file = track(QStringLiteral("held.m4b"), QByteArray(64, 'm'));
    QFile holder(file);
    ASSERT_TRUE(holder.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(holder.handle(), LOCK_EX | LOCK_NB), 0);
    TSaveErrorList errors;
    EXPECT_FALSE(apply(file, false, &errors));
    EXPECT_TRUE(TThrededTagUpdateManager::LastSaveWasOpenError());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].ExceptionClass, "EFOpenError");
    EXPECT_TRUE(errors[0].ExceptionMessage.contains("in use")) << qPrintable(errors[0].ExceptionMessage);
    EXPECT_TRUE(cachesKept());
}

// Without an error list, each failure writes its own report file. Two failures within the same
// second must still give two files, and no file name may contain ':' or '/'.
TEST_F(CachedTags, WithoutErrorListEachFailureWritesItsOwnReport)
{
    const QString file = track(QStringLiteral("report.ogg"), mpegFile());
    EXPECT_FALSE(apply(file, false, nullptr));
    EXPECT_FALSE(apply(file, false, nullptr));
    const QStringList reports = m_home.reports();
    ASSERT_EQ(reports.size(), 2) << "two failures in the same second keep two reports";
    for (const QString& name : reports) {
        EXPECT_FALSE(name.contains(':') || name.contains('/'));
        const QString text = QString::fromUtf8(vlktest::readFileBytes(TVLKGlobal::GetLogsFolder() + name));
        EXPECT_TRUE(
            text.startsWith("Exception whilst saving file: " + file + "\nException: File " + file
                + " does not contain a valid Ogg Vorbis stream"));
        EXPECT_TRUE(text.contains("\nException-class: EDRVAudioFile\n<callstack-items>\n"));
        EXPECT_TRUE(text.endsWith("</callstack-items>"));
    }
}

// Checks the report layout: three header lines and an opening tag, then items of six lines each,
// each naming its module, with a line number of 0, then the closing tag.
TEST(DumpCallstack, ItemsNameTheirModuleAndAreEscaped)
{
    const EDRVAudioFile error(QStringLiteral("broken <tag> & more"));
    const QString report
        = TThrededTagUpdateManager::DumpCallstack(QStringLiteral("/music/a.mp3"), error, false);
    const QStringList lines = report.split('\n');
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], "Exception whilst saving file: /music/a.mp3");
    EXPECT_EQ(lines[1], "Exception: broken <tag> & more");
    EXPECT_EQ(lines[2], "Exception-class: EDRVAudioFile");
    EXPECT_EQ(lines[3], "<callstack-items>");
    EXPECT_EQ(lines.last(), "</callstack-items>");
    const int items = int(lines.count("<item>"));
    EXPECT_GT(items, 0);
    // Starts at index 4, just past the header, and steps by six. The `i + 1 < size` test stops
    // before the final closing line.
    for (qsizetype i = 4; i + 1 < lines.size(); i += 6) {
        ASSERT_EQ(lines[i], "<item>");
        EXPECT_TRUE(lines[i + 1].startsWith("<unitname>") && lines[i + 1] != "<unitname></unitname>");
        EXPECT_TRUE(lines[i + 2].startsWith("<class>"));
        const QString& procedure = lines[i + 3];
        ASSERT_TRUE(procedure.startsWith("<procedure>") && procedure.endsWith("</procedure>"));
        // "<procedure>" is 11 characters and "</procedure>" is 12, so `mid(11, size - 23)` is the
        // bare name, which must hold no '<'.
        EXPECT_FALSE(procedure.mid(11, procedure.size() - 23).contains('<')) << "names are escaped";
        EXPECT_EQ(lines[i + 4], "<line>0</line>");
        EXPECT_EQ(lines[i + 5], "</item>");
    }
}

} // namespace
