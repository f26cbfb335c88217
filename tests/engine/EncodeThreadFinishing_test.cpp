#include "engine/EncodeThreadFinishing.h"

#include "foundation/UserFolders.h"
#include "support/test_support.h"
#include "taglib/facade/DRVAudioFile.h"
#include "foundation/FileRewrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace EncodeFinishing;

namespace {

// Creates the parent folders first so tests can write straight into nested paths that do not exist
// yet; returns whether the write succeeded.
bool write(const QString& APath, const QByteArray& ABytes)
{
    QDir().mkpath(QFileInfo(APath).absolutePath());
    return vlktest::writeFileBytes(APath, ABytes);
}

// Returns the st_dev of the path; info starts zeroed, so a path that stat cannot read gives device
// 0.
dev_t deviceOf(const QString& APath)
{
    struct stat info { };
    ::stat(QFile::encodeName(APath).constData(), &info);
    return info.st_dev;
}

// Three moves reuse the same job path: into missing nested folders, over an existing target, and
// into a folder that cannot be made because "plain" is a regular file.
TEST(FinishingMoves, MoveFileReplacing)
{
    vlktest::TempDir dir;
    const QString job = dir.file("job/track.tmp");

    // A missing folder is created with its parents.
    ASSERT_TRUE(write(job, "audio-1"));
    EXPECT_TRUE(MoveFileReplacing(job, dir.file("a/b/c/track.mp3")));
    EXPECT_EQ(vlktest::readFileBytes(dir.file("a/b/c/track.mp3")), "audio-1");
    EXPECT_FALSE(QFileInfo::exists(job));

    // An existing file is replaced in one step.
    ASSERT_TRUE(write(job, "audio-2"));
    EXPECT_TRUE(MoveFileReplacing(job, dir.file("a/b/c/track.mp3")));
    EXPECT_EQ(vlktest::readFileBytes(dir.file("a/b/c/track.mp3")), "audio-2");

    // A path that runs through a regular file cannot be made: the source stays and the reason is given.
    ASSERT_TRUE(write(job, "audio-3"));
    ASSERT_TRUE(write(dir.file("plain"), "i am a file"));
    QString reason;
    EXPECT_FALSE(MoveFileReplacing(job, dir.file("plain/sub/track.mp3"), &reason));
    // The failure reason names the folder that could not be created.
    EXPECT_TRUE(reason.contains("plain/sub")) << qPrintable(reason);
    EXPECT_EQ(vlktest::readFileBytes(job), "audio-3");
}

// /dev/shm is used as the job location so that the move crosses file systems; the test is skipped
// when /dev/shm is missing, not writable, or on the same device as the temp dir.
TEST(FinishingMoves, AcrossFileSystemsTheTargetIsReplacedWhole)
{
    const QString shm = QStringLiteral("/dev/shm");
    vlktest::TempDir dir;
    if (!QFileInfo(shm).isDir() || !QFileInfo(shm).isWritable() || deviceOf(shm) == deviceOf(dir.path()))
        GTEST_SKIP() << "/dev/shm is not a separate file system here";
    QTemporaryDir job(shm + QStringLiteral("/vlk-finish-XXXXXX"));
    ASSERT_TRUE(job.isValid());
    const QString source = job.filePath("track.tmp");
    const QByteArray bytes(300000, 'q');
    ASSERT_TRUE(write(source, bytes));
    const QString target = dir.file("music/track.mp3");
    ASSERT_TRUE(write(target, "old"));
    EXPECT_TRUE(MoveFileReplacing(source, target));
    EXPECT_EQ(vlktest::readFileBytes(target), bytes);
    EXPECT_FALSE(QFileInfo::exists(source));
    // After the move, nothing is left under FileRewrite's temporary name beside the target, and
    // the old content "old" is fully replaced.
    EXPECT_FALSE(QFileInfo::exists(FileRewrite::TemporaryName(target)));
}

// One row per finishing scenario. As the rows' expectations show, the first flag of Policy
// overwrites an existing final file and the second appends a number instead.
struct SplitCase {
    const char* Name;
    TExistingFilePolicy Policy;
    bool Completed;
    bool TempExists;
    bool TargetExists;
    bool TargetIsRunSource;
    // Expected: where the encoded bytes end up ("" = nowhere new), whether the job copy stays,
    // whether an error is reported, and what the old file of the final name holds afterwards.
    const char* EndsAs;
    bool TempKept;
    bool Error;
    const char* OldTargetHolds;
};

TEST(FinishingMoves, RenameSplitFilesTable)
{
    // Trace of the last row: the policy says overwrite, but the final name equals the run's
    // source, so the encoded bytes land in "song (1).mp3" and "song.mp3" still holds "old".
    const SplitCase cases[] = {
        { "new name", { true, false }, true, true, false, false, "song.mp3", false, false, "" },
        { "overwrite replaces the old file", { true, false }, true, true, true, false, "song.mp3", false,
            false, "encoded" },
        { "append number keeps the old file", { false, true }, true, true, true, false, "song (1).mp3", false,
            false, "old" },
        { "neither flag: error, the old file stays and the track is kept", { false, false }, true, true, true,
            false, "", false, true, "old" },
        { "failed track leaves the old file alone", { true, false }, false, true, true, false, "", true,
            false, "old" },
        { "missing encoded file is reported", { true, false }, true, false, true, false, "", false, true,
            "old" },
        { "the run's source is never replaced", { true, false }, true, true, true, true, "song (1).mp3",
            false, false, "old" },
    };
    // Each row gets a fresh temp dir and UserFolders, so kept files from one row cannot collide
    // with the next.
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.Name);
        UserFolders folders;
        vlktest::TempDir dir;
        TSplitTrackFiles track;
        track.Filename = dir.file("out/song.mp3");
        track.TempFilename = dir.file("job/{GUID}.mp3");
        track.Completed = c.Completed;
        if (c.TempExists) {
            ASSERT_TRUE(write(track.TempFilename, "encoded"));
        }
        if (c.TargetExists) {
            ASSERT_TRUE(write(track.Filename, "old"));
        }
        TFinishingReport report;
        // Passes the track's own final name as the run's source only for the source-protection
        // row; the other rows pass an unrelated path.
        const QStringList kept = RenameSplitFiles(
            { track }, c.Policy, c.TargetIsRunSource ? track.Filename : dir.file("source.wav"), report)
                                     .Kept;

        // An empty EndsAs skips this check, because no new file is expected under "out/".
        if (*c.EndsAs) {
            EXPECT_EQ(vlktest::readFileBytes(dir.file(QStringLiteral("out/") + c.EndsAs)), "encoded");
        }
        EXPECT_EQ(QFileInfo::exists(track.TempFilename), c.TempKept);
        EXPECT_EQ(!report.Errors().isEmpty(), c.Error);
        // When a move fails and the encoded file existed, it leaves the job folder for
        // userBase()/Kept/ under the final file's name. It is returned in Kept, and the error both
        // ends with the kept path and names the intended final file. In the table, only the
        // "neither flag" row meets this condition.
        if (c.Error && c.TempExists) {
            // Out of the job folder, which the run removes, into the user's kept folder.
            const QString keptAs = folders.userBase() + QStringLiteral("Kept/song.mp3");
            EXPECT_EQ(kept, QStringList { keptAs });
            EXPECT_EQ(vlktest::readFileBytes(keptAs), "encoded");
            EXPECT_TRUE(report.Errors()[0].Error.endsWith(QStringLiteral("is kept as \"%1\"").arg(keptAs)))
                << "the error says where the track is: " << qPrintable(report.Errors()[0].Error);
            EXPECT_EQ(report.Errors()[0].Filename, track.Filename);
        }
        if (c.TargetExists) {
            EXPECT_EQ(vlktest::readFileBytes(track.Filename), c.OldTargetHolds);
        }
    }
}

// Files listed as kept survive clearing, while the cache file "a.mp3.ID32" and the other track go.
// With no list, the folder itself is removed, including when it is given with a trailing slash.
TEST(FinishingMoves, ClearLocalFolderKeepsTheOnlyCopyOfAFailedMove)
{
    vlktest::TempDir dir;
    const QString job = dir.file("job");
    ASSERT_TRUE(write(job + "/a.mp3", "a"));
    ASSERT_TRUE(write(job + "/a.mp3.ID32", "cache"));
    ASSERT_TRUE(write(job + "/b.mp3", "b"));
    ClearLocalFolder(job, { job + "/b.mp3" });
    EXPECT_EQ(QDir(job).entryList(QDir::Files), QStringList { "b.mp3" });
    ClearLocalFolder(job + "/");
    EXPECT_FALSE(QFileInfo::exists(job));
}

// A track that cannot reach its final name is kept under that name in the kept folder (numbered
// when an earlier one holds it), out of reach of the job folder's clean-up; where even that fails,
// the error says so and claims nothing.
TEST(FinishingMoves, ATrackThatCannotBeMovedIsKeptOutsideTheJobFolder)
{
    // "blocker" is a regular file, so "blocker/album/" can never be created and every move to the
    // final name fails.
    UserFolders folders;
    vlktest::TempDir dir;
    ASSERT_TRUE(write(dir.file("blocker"), "file"));
    auto track = [&dir](const char* AJobName) {
        TSplitTrackFiles t;
        t.Filename = dir.file("blocker/album/song.mp3");
        t.TempFilename = dir.file(QStringLiteral("job/") + AJobName);
        t.Completed = true;
        EXPECT_TRUE(write(t.TempFilename, AJobName));
        return t;
    };
    const QString keptFolder = folders.userBase() + QStringLiteral("Kept/");
    ASSERT_EQ(KeptFilesFolder(), keptFolder);
    // A file from an earlier run already holds "song.mp3" in the kept folder, so the new track
    // must be numbered "song (1).mp3" and leave it untouched.
    ASSERT_TRUE(write(keptFolder + QStringLiteral("song.mp3"), "an earlier run's"));

    TFinishingReport report;
    const QStringList kept = RenameSplitFiles({ track("{A}.mp3") }, { true, false }, QString(), report).Kept;
    // The kept file now lives outside the job folder, so clearing the job folder with that list
    // removes the folder entirely.
    ClearLocalFolder(dir.file("job"), kept);
    EXPECT_FALSE(QFileInfo::exists(dir.file("job")));
    const QString keptAs = keptFolder + QStringLiteral("song (1).mp3");
    EXPECT_EQ(kept, QStringList { keptAs });
    EXPECT_EQ(vlktest::readFileBytes(keptAs), "{A}.mp3");
    EXPECT_EQ(vlktest::readFileBytes(keptFolder + QStringLiteral("song.mp3")), "an earlier run's");
    ASSERT_EQ(report.Errors().size(), 1);
    EXPECT_TRUE(report.Errors()[0].Error.startsWith("Unable to rename file: " + dir.file("blocker/album/song.mp3")));
    EXPECT_TRUE(report.Errors()[0].Error.endsWith(QStringLiteral("The encoded track is kept as \"%1\"").arg(keptAs)))
        << qPrintable(report.Errors()[0].Error);

    // The kept folder cannot be made either.
    ASSERT_TRUE(QDir(keptFolder).removeRecursively());
    ASSERT_TRUE(write(folders.userBase() + QStringLiteral("Kept"), "a file in the way"));
    TFinishingReport second;
    const TSplitTrackFiles lost = track("{B}.mp3");
    EXPECT_TRUE(RenameSplitFiles({ lost }, { true, false }, QString(), second).Kept.isEmpty());
    ASSERT_EQ(second.Errors().size(), 1);
    EXPECT_FALSE(second.Errors()[0].Error.contains(QStringLiteral("kept as"))) << qPrintable(second.Errors()[0].Error);
    EXPECT_TRUE(second.Errors()[0].Error.contains(QStringLiteral("could not be kept either")))
        << qPrintable(second.Errors()[0].Error);
}

// A final name too long for any folder (one made by another program, or before names were fitted):
// the move fails, and the encoded file is still kept, under the name shortened to fit.
TEST(FinishingMoves, ATrackWhoseNameIsTooLongIsKeptUnderAShortenedName)
{
    UserFolders folders;
    vlktest::TempDir dir;
    // Three hundred copies of U+0416, which takes two bytes in UTF-8, give a 600-byte title.
    const QString title = QString(300, QChar(0x0416));
    TSplitTrackFiles track;
    track.Filename = dir.file("out/05 - Art - " + title + ".flac");
    track.TempFilename = dir.file("job/{A}.flac");
    track.Completed = true;
    ASSERT_TRUE(write(track.TempFilename, "encoded"));

    TFinishingReport report;
    const QStringList kept = RenameSplitFiles({ track }, { true, false }, QString(), report).Kept;
    // Byte count of the kept name: "05 - Art - " is 11 bytes, 119 two-byte characters are 238, and
    // ".flac" is 5, totalling 254; one more character would make 256.
    const QString keptAs = KeptFilesFolder() + "05 - Art - " + title.left(119) + ".flac"; // 254 bytes
    EXPECT_EQ(kept, QStringList { keptAs });
    EXPECT_EQ(vlktest::readFileBytes(keptAs), "encoded");
    ASSERT_EQ(report.Errors().size(), 1);
    EXPECT_TRUE(report.Errors()[0].Error.endsWith(QStringLiteral("The encoded track is kept as \"%1\"").arg(keptAs)))
        << qPrintable(report.Errors()[0].Error);
}

// Rows cover: the source's path with its extension swapped; a custom folder, with or without a
// trailing slash, that keeps only the source's base name; '&' replaced by '_' when ReplaceWS is
// set; and "a.wav.wav" losing just one ".wav".
TEST(FinishingMoves, EncodedFileDestinations)
{
    const struct {
        const char* Name;
        const char* Encoded;
        const char* Source;
        const char* CustomFolder;
        bool ReplaceWS;
        const char* CurrentSource;
        const char* Expected;
    } cases[] = {
        { "beside the source", "/work/{G}.mp3", "/music/a/song.wav", "", false, "", "/music/a/song.mp3" },
        { "custom folder drops the source extension", "/work/{G}.mp3", "/music/a/song.wav", "/out/", false,
            "/tmp/{copy}.wav", "/out/song.mp3" },
        { "custom folder without trailing slash", "/work/{G}.ogg", "/music/a/song.flac", "/out", false, "",
            "/out/song.ogg" },
        { "ampersands replaced", "/work/{G}.mp3", "/music/R&B.wav", "/out/", true, "", "/out/R_B.mp3" },
        { "only the first occurrence goes", "/work/{G}.mp3", "/m/a.wav.wav", "/out/", false, "",
            "/out/a.wav.mp3" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TEncodedFile item { QString::fromLatin1(c.Encoded), QString::fromLatin1(c.Source) };
        EXPECT_EQ(EncodedFileDestination(item, QString::fromLatin1(c.CustomFolder), c.ReplaceWS,
                      QString::fromLatin1(c.CurrentSource)),
            QString::fromLatin1(c.Expected));
    }
}

// Runs the same items twice. The first call uses a custom folder that cannot be made; the second
// starts from where the first left the files and uses no custom folder.
TEST(FinishingMoves, MoveEncodedFilesNeverReplacesTheSource)
{
    UserFolders folders;
    vlktest::TempDir dir;
    const QString work = dir.file("work");
    QList<TEncodedFile> items {
        { work + "/{1}.mp3", dir.file("music/one.mp3") }, // same extension: the destination is the source
        { work + "/{2}.mp3", dir.file("music/two.wav") },
        { work + "/{3}.mp3", dir.file("plain/three.wav") }, // its folder runs through a regular file
    };
    ASSERT_TRUE(write(items[0].OldFilename, "enc1"));
    ASSERT_TRUE(write(items[1].OldFilename, "enc2"));
    ASSERT_TRUE(write(items[2].OldFilename, "enc3"));
    ASSERT_TRUE(write(dir.file("music/one.mp3"), "original"));
    ASSERT_TRUE(write(dir.file("plain"), "file"));
    TFinishingReport report;
    const QStringList kept
        = MoveEncodedFiles(items, work, dir.file("plain/sub"), false, QString(), { true, false }, report)
              .Kept;
    // With a custom folder that cannot be made, every move fails; every encoded file is kept, out of
    // the work folder, and the list says where.
    const QString keptFolder = folders.userBase() + QStringLiteral("Kept/");
    const QStringList keptNames = { keptFolder + "one.mp3", keptFolder + "two.mp3", keptFolder + "three.mp3" };
    EXPECT_EQ(kept, keptNames);
    EXPECT_EQ(report.Errors().size(), 3);
    for (int i = 0; i < 3; ++i) {
        // MoveEncodedFiles rewrites each item's OldFilename in place to its kept path, so the
        // second call below moves the files from the kept folder.
        EXPECT_EQ(items[i].OldFilename, keptNames[i]);
        EXPECT_EQ(vlktest::readFileBytes(keptNames[i]), QByteArray("enc") + QByteArray::number(i + 1));
    }
    EXPECT_FALSE(QFileInfo::exists(work));

    TFinishingReport second;
    MoveEncodedFiles(items, work, QString(), false, QString(), { true, false }, second);
    ASSERT_EQ(second.Errors().size(), 1);
    // Only the third item fails again, because its destination folder runs through the regular
    // file "plain"; the error is filed under its source name.
    EXPECT_EQ(second.Errors()[0].Filename, dir.file("plain/three.wav"));
    EXPECT_EQ(vlktest::readFileBytes(dir.file("music/one.mp3")), "original");
    // Even under the overwrite policy, a destination equal to the item's source is not replaced,
    // so the encoded file takes the numbered name.
    EXPECT_EQ(items[0].OldFilename, dir.file("music/one (1).mp3"));
    EXPECT_EQ(vlktest::readFileBytes(items[0].OldFilename), "enc1");
    EXPECT_EQ(items[1].OldFilename, dir.file("music/two.mp3"));
    EXPECT_TRUE(second.Log().contains("File renamed to: " + dir.file("music/two.mp3")));
    EXPECT_EQ(vlktest::readFileBytes(items[2].OldFilename), "enc3") << "still kept, under a free name";
}


// An unreadable source gives one error naming the source and leaves the encoded file's bytes as
// they were. The call with a missing encoded file adds no error, so the total stays at one.
TEST(FinishingSteps, TranscodeTagsReportsASourceItCannotReadAndKeepsTheEncodedFile)
{
    vlktest::TempDir dir;
    ASSERT_TRUE(write(dir.file("s.flac"), "not audio"));
    ASSERT_TRUE(write(dir.file("e.mp3"), "encoded"));
    TFinishingReport report;
    TranscodeTagsOfFile({ dir.file("e.mp3"), dir.file("s.flac") }, report);
    TranscodeTagsOfFile({ dir.file("gone.mp3"), dir.file("s.flac") }, report);
    ASSERT_EQ(report.Errors().size(), 1);
    EXPECT_EQ(report.Errors()[0].Filename, dir.file("s.flac"));
    EXPECT_TRUE(report.Errors()[0].Error.contains(dir.file("s.flac"))) << qPrintable(report.Errors()[0].Error);
    EXPECT_EQ(vlktest::readFileBytes(dir.file("e.mp3")), "encoded");
    QString cache = "x";
    // With no transcoded file found, TranscodedFileExists returns false and empties the cache
    // string it was given.
    EXPECT_FALSE(TTranscodeLookupUnit::TranscodedFileExists(5, 2, 128, 1, cache));
    EXPECT_EQ(cache, "");
}

// The MP3 album row shows that album mode ignores the given order and list. It runs once with
// every file in the folder whose extension matches mp3 case-insensitively, sorted, so "c.MP3" is
// included.
TEST(ReplayGainTools, CommandLines)
{
    vlktest::TempDir dir;
    for (const char* name : { "b.mp3", "a.mp3", "c.MP3", "x.ogg", "y.flac" })
        ASSERT_TRUE(write(dir.file(name), "x"));
    const QStringList encoded { dir.file("b.mp3"), dir.file("a.mp3") };
    const struct {
        const char* Name;
        TReplayGainSettings Settings;
        QStringList Files;
        QList<QStringList> Arguments;
    } cases[] = {
        { "MP3 track", { TReplayGainFormat::MP3, "", true }, encoded,
            { { "-r", "-c", dir.file("b.mp3") }, { "-r", "-c", dir.file("a.mp3") } } },
        { "MP3 album takes the folder's mask, sorted", { TReplayGainFormat::MP3, "", false }, encoded,
            { { "-a", "-c", dir.file("a.mp3"), dir.file("b.mp3"), dir.file("c.MP3") } } },
        { "FLAC is always per track", { TReplayGainFormat::FLAC, "", false }, { dir.file("y.flac") },
            { { "--add-replay-gain", dir.file("y.flac") } } },
        { "Ogg track", { TReplayGainFormat::Ogg, "", true }, { dir.file("x.ogg") },
            { { dir.file("x.ogg") } } },
        { "Ogg album", { TReplayGainFormat::Ogg, "", false }, { dir.file("x.ogg") },
            { { "-a", dir.file("x.ogg") } } },
        { "WavPack album without a match runs nothing", { TReplayGainFormat::WavPack, "", false },
            { dir.file("x.ogg") }, {} },
        { "no files, no run", { TReplayGainFormat::MP3, "", true }, {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every run uses the tool path passed in unchanged, while the format decides the
        // arguments.
        const QList<TToolRun> runs = ReplayGainRuns(c.Settings, "tool", c.Files);
        QList<QStringList> arguments;
        for (const TToolRun& run : runs) {
            EXPECT_EQ(run.Program, "tool");
            arguments.append(run.Arguments);
        }
        EXPECT_EQ(arguments, c.Arguments);
    }
}

// Three short encoded files of one format, made by that format's encoder.
QStringList encodeThree(const QString& AFolder, const QString& AExtension)
{
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        const QString wav = AFolder + QStringLiteral("/src%1.wav").arg(i);
        const QString out = AFolder + QStringLiteral("/t%1.").arg(i) + AExtension;
        // Makes one second of 44.1 kHz 16-bit stereo sine; file i uses 300+200i Hz at volume
        // 0.2+0.3i, so the three files are 300, 500 and 700 Hz at 0.2, 0.5 and 0.8.
        vlktest::runTool("sox",
            { "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1", "sine",
                QString::number(300 + 200 * i), "vol", QString::number(0.2 + 0.3 * i) });
        // Any extension other than mp3, ogg or flac is encoded with wavpack.
        if (AExtension == "mp3")
            vlktest::runTool("lame", { "--quiet", "-b", "128", wav, out });
        else if (AExtension == "ogg")
            vlktest::runTool("oggenc", { "-Q", "-o", out, wav });
        else if (AExtension == "flac")
            vlktest::runTool("flac", { "-s", "-f", "-o", out, wav });
        else
            vlktest::runTool("wavpack", { "-q", "-y", wav, "-o", out });
        // Only the encoded outputs are returned; the source WAVs are deleted so they do not share
        // the folder.
        QFile::remove(wav);
        files.append(out);
    }
    return files;
}

// REPLAYGAIN_TRACK_GAIN as mutagen reads it: APEv2 for MP3 and WavPack, Vorbis comments otherwise.
QString mutagenTrackGain(const QString& APath)
{
    // APEv2 keys are matched case-insensitively; both branches print an empty line when the tag is
    // absent.
    const char* script = R"(
import sys
path = sys.argv[1]
if path.endswith('.mp3') or path.endswith('.wv'):
    from mutagen.apev2 import APEv2
    tag = APEv2(path)
    key = [k for k in tag.keys() if k.upper() == 'REPLAYGAIN_TRACK_GAIN']
    print(str(tag[key[0]]) if key else '')
else:
    import mutagen
    f = mutagen.File(path)
    v = f.tags.get('REPLAYGAIN_TRACK_GAIN') if f.tags else None
    print(v[0] if v else '')
)";
    const auto result = vlktest::runTool("/usr/bin/python3", { "-c", script, APath });
    return QString::fromUtf8(result.out).trimmed();
}

// Ties a ReplayGain tool to the file extension it handles and the format passed to
// ApplyReplayGain.
struct GainCase {
    const char* Tool;
    const char* Extension;
    TReplayGainFormat Format;
};

class ReplayGainRun : public ::testing::TestWithParam<GainCase> { };

// For each tool, runs track mode and album mode on three fresh files. Each stored track gain must
// be present, non-zero, and equal to what the facade reads within 1e-9.
TEST_P(ReplayGainRun, TrackAndAlbumGainAreReadBackByMutagenAndTheFacade)
{
    const GainCase& c = GetParam();
    VLK_REQUIRE_TOOL(QString::fromLatin1(c.Tool));
    VLK_REQUIRE_TOOL(QStringLiteral("sox"));
    VLK_REQUIRE_TOOL(QStringLiteral("/usr/bin/python3"));
    for (bool trackGain : { true, false }) {
        SCOPED_TRACE(trackGain ? "track gain" : "album gain");
        vlktest::TempDir dir;
        const QStringList files = encodeThree(dir.path(), QString::fromLatin1(c.Extension));
        TFinishingReport report;
        QList<int> percents;
        ApplyReplayGain(
            { c.Format, QString(), trackGain }, files, [&](int APercent, int) { percents.append(APercent); },
            report);
        EXPECT_TRUE(report.Errors().isEmpty()) << qPrintable(report.Errors().value(0).Error);
        // The progress callback's last report must be 100 percent.
        EXPECT_EQ(percents.last(), 100);
        for (const QString& file : files) {
            SCOPED_TRACE(file.toStdString());
            const QString stored = mutagenTrackGain(file);
            ASSERT_FALSE(stored.isEmpty()) << "the tool wrote no track gain";
            TDRVAudioFile facade;
            ASSERT_TRUE(facade.LoadFromFile(file));
            EXPECT_NEAR(facade.ReplayTrackGain(), TDRVAudioFile::ParseReplayGainText(stored, true), 1e-9);
            EXPECT_NE(facade.ReplayTrackGain(), 0) << qPrintable(stored);
        }
    }
}

// Names each instance after its tool, for example "Tools/ReplayGainRun.mp3gain".
INSTANTIATE_TEST_SUITE_P(Tools, ReplayGainRun,
    ::testing::Values(GainCase { "mp3gain", "mp3", TReplayGainFormat::MP3 },
        GainCase { "vorbisgain", "ogg", TReplayGainFormat::Ogg },
        GainCase { "metaflac", "flac", TReplayGainFormat::FLAC },
        GainCase { "wvgain", "wv", TReplayGainFormat::WavPack }),
    [](const ::testing::TestParamInfo<GainCase>& AInfo) { return std::string(AInfo.param.Tool); });

// A tool path that does not exist gives one error per file, in file order, naming mp3gain, in both
// track and album mode; the files keep their bytes.
TEST(ReplayGainTools, MissingToolIsAnErrorForEachFile)
{
    vlktest::TempDir dir;
    const QStringList files { dir.file("a.mp3"), dir.file("b.mp3") };
    for (const QString& file : files)
        ASSERT_TRUE(write(file, "x"));
    for (bool trackGain : { true, false }) {
        TFinishingReport report;
        ApplyReplayGain(
            { TReplayGainFormat::MP3, dir.file("no-such-mp3gain"), trackGain }, files, {}, report);
        ASSERT_EQ(report.Errors().size(), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(report.Errors()[i].Filename, files[i]);
            EXPECT_TRUE(report.Errors()[i].Error.contains("mp3gain")) << qPrintable(report.Errors()[i].Error);
        }
        EXPECT_EQ(vlktest::readFileBytes(files[0]), "x");
    }
}

TEST(ReplayGainTools, FailingToolIsAnErrorWithItsOutput)
{
    vlktest::TempDir dir;
    const QString fake = dir.file("fakegain");
    ASSERT_TRUE(write(fake, "#!/bin/sh\necho 'cannot read the file' >&2\nexit 3\n"));
    // Makes the script executable by its owner so it can be run as the tool.
    QFile::setPermissions(fake, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(write(dir.file("a.ogg"), "x"));
    TFinishingReport report;
    ApplyReplayGain({ TReplayGainFormat::Ogg, fake, true }, { dir.file("a.ogg") }, {}, report);
    ASSERT_EQ(report.Errors().size(), 1);
    // The message names the tool by format, not by the script's path, and carries the exit code
    // and the text the script wrote to stderr.
    EXPECT_TRUE(report.Errors()[0].Error.contains("vorbisgain failed (exit code 3): cannot read the file"))
        << qPrintable(report.Errors()[0].Error);
}

} // namespace
