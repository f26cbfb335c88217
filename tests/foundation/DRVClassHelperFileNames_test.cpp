/*
 * Tests the file-name helpers of TDRVClassHelper: classification by extension, unique-name
 * generation against a list or on disk, path splitting, UNC checks, and reducing folder lists to
 * leaves or roots. Disk tests each use a fresh vlktest::TempDir and create files with touch, so
 * each answer depends on what exists in that folder at call time.
 */
#include "foundation/DRVClassHelper.h"
#include "taglib/model/DRVAudioFileTypes.h"

#include "support/test_support.h"
#include "tests/foundation/QtPrinters.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE in a void helper returns only from the helper, so a failed write lets the calling
// test carry on to its own checks.
void touch(const QString& path, const QByteArray& contents = "x")
{
    ASSERT_TRUE(vlktest::writeFileBytes(path, contents));
}

TEST(ClassHelperFileNames, KindsByExtension)
{
    // Extensions match case-insensitively ("a.PLS"), but only exactly: "m3u8" is not taken for
    // "m3u".
    EXPECT_TRUE(TDRVClassHelper::IsPlaylist("a.m3u"));
    EXPECT_TRUE(TDRVClassHelper::IsPlaylist("a.PLS"));
    EXPECT_FALSE(TDRVClassHelper::IsPlaylist("a.m3u8"));
    for (const char* name : { "a.flac", "a.ape", "a.wv", "a.wav" })
        EXPECT_TRUE(TDRVClassHelper::IsLosslessFile(name)) << name;
    EXPECT_FALSE(TDRVClassHelper::IsLosslessFile("a.mp3"));
    for (const char* name : { "a.flac", "a.ape", "a.mp3", "a.mpc" })
        EXPECT_TRUE(TDRVClassHelper::SupportsID3v1(name)) << name;
    EXPECT_FALSE(TDRVClassHelper::SupportsID3v1("a.ogg"));
    EXPECT_TRUE(TDRVClassHelper::SupportsID3v2("a.MP3"));
    EXPECT_FALSE(TDRVClassHelper::SupportsID3v2("a.mp2"));
    for (const char* name : { "a.JPG", "a.jpeg", "a.bmp", "a.gif", "a.png" })
        EXPECT_TRUE(TDRVClassHelper::ValidPictureFile(name)) << name;
    EXPECT_FALSE(TDRVClassHelper::ValidPictureFile("a.tiff"));
    EXPECT_TRUE(TDRVClassHelper::CurrentFileIsCDAFile("Track01.CDA"));
    // The scheme match ignores case, and https is not counted as a stream while http and mms are.
    EXPECT_TRUE(TDRVClassHelper::IsStream("HTTP://radio.example/x"));
    EXPECT_TRUE(TDRVClassHelper::IsStream("mms://radio.example/x"));
    EXPECT_FALSE(TDRVClassHelper::IsStream("https://radio.example/x"));

    // Unlike the other lookups, this one takes the extension with its dot and is case-sensitive:
    // ".mp3" gives 0 but ".MP3" gives 255, the same value as ".ape" and the empty extension.
    const struct {
        const char* ext;
        int type;
    } types[] = { { ".mp3", 0 }, { ".MP3", 255 }, { ".fla", 1 }, { ".flac", 1 }, { ".wma", 2 }, { ".wav", 3 },
        { ".wv", 4 }, { ".wvc", 4 }, { ".mp4", 5 }, { ".m4a", 5 }, { ".m4b", 5 }, { ".mpc", 6 },
        { ".ogg", 7 }, { ".ape", 255 }, { "", 255 } };
    for (const auto& t : types)
        EXPECT_EQ(TDRVClassHelper::GetFileTypeFromExt(t.ext), t.type) << t.ext;

    // This lookup takes a whole name and ignores case ("a.MP+"); an unlisted or missing extension
    // gives an empty string.
    const struct {
        const char* name;
        const char* format;
    } formats[] = { { "a.mp2", "MPEG Audio" }, { "a.MP+", "MPEG Plus" }, { "a.ape", "Monkey Audio" },
        { "a.wma", "Windows Media Audio" }, { "a.aac", "AAC" }, { "a.fla", "Flac" }, { "a.ogg", "Vorbis" },
        { "a.mp4", "AAC Audio File" }, { "a.m4b", "AAC Audio Book File" },
        { "a.m4p", "Protected AAC Audio File" }, { "a.cda", "CD-Audio" }, { "a.wave", "WAVE File" },
        { "a.wvc", "WavePack" }, { "a.txt", "" }, { "noext", "" } };
    for (const auto& f : formats)
        EXPECT_EQ(TDRVClassHelper::GetFileFormatStringByExtension(f.name), f.format) << f.name;
}

TEST(ClassHelperFileNames, FileFormatByExtension)
{
    using enum TDRVAudioFileFileTypes;
    // Only the last path component's extension counts, so "/x.mp3/a" is unknown; "ID32" maps to
    // the cache type while "ID31" does not.
    const struct {
        const char* name;
        TDRVAudioFileFileTypes type;
    } cases[] = {
        { "a.Mp3", aftMPEG },
        { "a.mp2", aftMPEG },
        { "a.mpc", aftMPEGPlus },
        { "a.mp+", aftMPEGPlus },
        { "a.ape", aftMonkey },
        { "a.wma", aftWMA },
        { "a.aac", aftAAC },
        { "a.flac", aftFLAC },
        { "a.fla", aftFLAC },
        { "a.ogg", aftOGG },
        { "x.ID32", aftID3v2Cache },
        { "a.m4a", aftM4A },
        { "a.mp4", aftM4A },
        { "a.m4p", aftM4A },
        { "a.m4b", aftM4A },
        { "a.cda", aftCDA },
        { "a.wav", aftWAVE },
        { "a.wave", aftWAVE },
        { "a.wv", aftWavePack },
        { "a.wvc", aftWavePack },
        { "a.ID31", aftUnknown },
        { "a.txt", aftUnknown },
        { "/x.mp3/a", aftUnknown },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDRVClassHelper::GetFileFormatByExtension(c.name), c.type) << c.name;
}

TEST(ClassHelperFileNames, UniqueNameByList)
{
    // The list is compared ignoring case, so "COPY OF SONG.MP3" still blocks "Copy of song.mp3"
    // and the first free candidate is "Copy (1) of song.mp3".
    const QStringList taken { "/out/song.mp3", "/OUT/COPY OF SONG.MP3" };
    EXPECT_EQ(TDRVClassHelper::GetUniqueFilenameByList(taken, "/out", "song.mp3", ".mp3", ""),
        "/out/Copy (1) of song.mp3");
    // '?' becomes '_', the prefix goes before the name and the extension after it, and a folder
    // ending in '/' does not gain a second slash.
    EXPECT_EQ(
        TDRVClassHelper::GetUniqueFilenameByList(taken, "/out/", "a?b", ".mp3", "te_"), "/out/te_a_b.mp3");
}

TEST(ClassHelperFileNames, ForcedUniqueNameMovesTheFileInTheWay)
{
    vlktest::TempDir dir;
    const QString folder = dir.path() + '/';
    // With nothing in the way, the answer is just the folder plus the name.
    EXPECT_EQ(TDRVClassHelper::GetUniqueFilenameForce(dir.path(), "song.mp3", ".mp3"), folder + "song.mp3");

    touch(folder + "song.mp3", "old");
    touch(folder + "Copy of song.mp3", "older");
    // The existing song.mp3 is renamed to the first free copy name ("Copy of" is taken, so "Copy
    // (1) of"), freeing the wanted path; the older copy keeps its contents.
    EXPECT_EQ(TDRVClassHelper::GetUniqueFilenameForce(dir.path(), "song.mp3", ".mp3"), folder + "song.mp3");
    EXPECT_FALSE(QFile::exists(folder + "song.mp3"));
    EXPECT_EQ(vlktest::readFileBytes(folder + "Copy (1) of song.mp3"), "old");
    EXPECT_EQ(vlktest::readFileBytes(folder + "Copy of song.mp3"), "older");
}

TEST(ClassHelperFileNames, ForcedUniqueNameNeverAnswersAnOccupiedPath)
{
    // The file in the way cannot be moved: its "Copy of" name is too long for the file system.
    vlktest::TempDir dir;
    // The name is 254 characters, and its "Copy of" form is 262, so the move aside fails and the
    // original file must stay put.
    const QString longName = QString(250, 'n') + ".mp3";
    const QString wanted = dir.file(longName);
    touch(wanted, "keep");
    const QString result = TDRVClassHelper::GetUniqueFilenameForce(dir.path(), longName, ".mp3");
    EXPECT_NE(result, wanted);
    EXPECT_EQ(result, dir.file("Copy of " + longName));
    EXPECT_EQ(vlktest::readFileBytes(wanted), "keep");
}

TEST(ClassHelperFileNames, GenerateNameFilename)
{
    vlktest::TempDir dir;
    const QString folder = dir.path() + '/';
    // A free path comes back unchanged; a taken one gets "Copy (N) Of" with capital O, N starting
    // at 1 and rising past names that already exist.
    EXPECT_EQ(TDRVClassHelper::GenerateNameFilename(folder + "song.mp3"), folder + "song.mp3");
    touch(folder + "song.mp3");
    EXPECT_EQ(TDRVClassHelper::GenerateNameFilename(folder + "song.mp3"), folder + "Copy (1) Of song.mp3");
    touch(folder + "Copy (1) Of song.mp3");
    EXPECT_EQ(TDRVClassHelper::GenerateNameFilename(folder + "song.mp3"), folder + "Copy (2) Of song.mp3");
    touch(folder + "song.flac");
    EXPECT_EQ(TDRVClassHelper::GenerateNameFilename(folder + "song.flac"), folder + "Copy (1) Of song..flac");

    // An existing file yields only its file name, while a missing one yields the input path
    // unchanged.
    EXPECT_EQ(TDRVClassHelper::GetLongFilename(folder + "song.flac"), "song.flac");
    EXPECT_EQ(TDRVClassHelper::GetLongFilename(folder + "gone.flac"), folder + "gone.flac");
}

TEST(ClassHelperFileNames, PathParts)
{
    // The parent is joined with " - " only when the last folder is a disc folder, "CD" plus one
    // digit, "CDs" or "cd 2" in any case; "CD10" stands alone, a disc folder with no parent
    // returns itself, and a trailing slash is ignored.
    const struct {
        const char* path;
        const char* lastPath;
        const char* lastDir;
    } cases[] = {
        { "/Music/Album/CD1", "Album - CD1", "CD1" },
        { "/Music/Album", "Album", "Album" },
        { "/Music/Album/CDs", "Album - CDs", "CDs" },
        { "/Music/Album/cd 2/", "Album - cd 2", "cd 2" },
        { "/Music/Album/CD10", "CD10", "CD10" },
        { "/Music/", "Music", "Music" },
        { "Music", "Music", "Music" },
        { "CD1", "CD1", "CD1" },
        { "/CD1", "CD1", "CD1" },
        { "", "", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TDRVClassHelper::GetLastPath(c.path), c.lastPath) << c.path;
        EXPECT_EQ(TDRVClassHelper::GetLastDir(c.path), c.lastDir) << c.path;
    }

    // A UNC path needs two leading backslashes; the extracted prefix runs up to the next
    // backslash, or is just the two backslashes when none follows.
    EXPECT_TRUE(TDRVClassHelper::IsUNCPath("\\\\server\\share"));
    EXPECT_FALSE(TDRVClassHelper::IsUNCPath("\\x"));
    EXPECT_FALSE(TDRVClassHelper::IsUNCPath(""));
    EXPECT_EQ(TDRVClassHelper::ExtractUNCPath("\\\\server\\share\\x"), "\\\\server");
    EXPECT_EQ(TDRVClassHelper::ExtractUNCPath("\\\\server"), "\\\\");
    // Ancestry is tested ignoring case.
    EXPECT_TRUE(TDRVClassHelper::IsParentOf("/MUSIC/a", "/music/a/b"));
    EXPECT_FALSE(TDRVClassHelper::IsParentOf("/music/b", "/music/a/b"));
}

TEST(ClassHelperFileNames, LeavesAndRoots)
{
    // The output is cleared first, so "stale" is gone. Only paths that are no other path's
    // ancestor are kept, sorted, each with a trailing slash, and empty input leaves an empty list.
    QStringList leaves { "stale" };
    TDRVClassHelper::FindAllLeaves({ "/m/b", "/m", "/m/a/x", "/m/a", "/z/~", "/~top" }, leaves);
    EXPECT_EQ(leaves, QStringList({ "/m/a/x/", "/m/b/", "/z/~/", "/~top/" }));
    TDRVClassHelper::FindAllLeaves({}, leaves);
    EXPECT_TRUE(leaves.isEmpty());

    // The source list is sorted in place ignoring case, keeping "/m/a" ahead of "/M/A". Roots keep
    // only paths with no ancestor in the list, and "/M/A" is dropped as the same path as "/m/a".
    QStringList source { "/m/b", "/m/a/x", "/n", "/m/a", "/M/A" };
    QStringList roots { "stale" };
    TDRVClassHelper::FindAllRootPaths(source, roots);
    EXPECT_EQ(source, QStringList({ "/m/a", "/M/A", "/m/a/x", "/m/b", "/n" }));
    EXPECT_EQ(roots, QStringList({ "/m/a", "/m/b", "/n" }));
}

} // namespace
