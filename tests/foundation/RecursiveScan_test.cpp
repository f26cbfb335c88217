/*
 * Checks TRecursiveScan on a tree that the fixture builds under a temporary folder. Filters are
 * lists of masks, each ending in ";". Each AddDirectories call replaces the result of the one
 * before, and FileList returns that result. The checks cover matching by whole extension in any
 * case, skipping of empty files, symbolic links, hidden folders, single-folder scans and folder
 * listings.
 */
#include "foundation/RecursiveScan.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The tree holds a folder named d.mp3, a hidden folder, an empty folder, extensions in mixed case,
// a name with * and ?, a near-miss x.mp3x, a file without an extension, a zero-length y.mp3, a
// link back to the root and a link to a file.
class ScanTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = dir.path() + QStringLiteral("/music");
        for (const char* folder : { "music/sub/deeper", "music/d.mp3", "music/.hidden", "music/empty" })
            ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(folder)));
        for (const char* file :
            { "music/x.MP3", "music/z.Mp3", "music/a.txt", "music/n*a?me.mp3", "music/x.mp3x", "music/noext",
                "music/sub/b.mp3", "music/sub/deeper/c.mp3", "music/.hidden/h.mp3" })
            ASSERT_TRUE(vlktest::writeFileBytes(dir.file(QString::fromLatin1(file)), "data"));
        // y.mp3 has no bytes, and no expected list contains it, so empty files are left out.
        ASSERT_TRUE(vlktest::writeFileBytes(dir.file(QStringLiteral("music/y.mp3")), QByteArray()));
        // A link back up the tree, and a link to a file.
        ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/sub/deeper/loop")));
        ASSERT_TRUE(QFile::link(root + QStringLiteral("/sub/b.mp3"), root + QStringLiteral("/linked.mp3")));
    }

    // Strips the root prefix and keeps the leading slash, so the expectations do not depend on
    // where the temporary folder lies; paths outside root pass unchanged.
    QStringList relative(const QStringList& paths) const
    {
        QStringList result;
        for (const QString& p : paths)
            result.append(p.startsWith(root) ? p.mid(root.size()) : p);
        return result;
    }

    vlktest::TempDir dir;
    QString root;
};

} // namespace

TEST_F(ScanTree, FindsNonEmptyRegularFilesOfEveryCaseOnceDespiteALinkLoop)
{
    TRecursiveScan scan;
    scan.AddDirectories(root, QStringLiteral("*.mp3;"));
    QStringList found = relative(scan.FileList());
    found.sort();
    // Expected: the file link is listed, the loop adds no repeats, and the folder d.mp3, the empty
    // y.mp3 and x.mp3x are absent.
    EXPECT_EQ(found,
        QStringList({ "/.hidden/h.mp3", "/linked.mp3", "/n*a?me.mp3", "/sub/b.mp3", "/sub/deeper/c.mp3",
            "/x.MP3", "/z.Mp3" }));
}

TEST_F(ScanTree, FilterPiecesSelectByWholeExtension)
{
    struct Case {
        const char* filter;
        int count;
    };
    // One scan object is reused; the count after 8 drops back to 0, which shows that each call
    // replaces the list rather than adding to it. "*.m?3;" finds nothing because ? matches
    // literally, not as a wildcard.
    const Case cases[] = {
        { "*.mp3", 0 }, // no ";": nothing
        { "", 0 }, { "*.MP3;*.txt;", 8 }, { "*.m?3;", 0 }, // masks are not patterns
        { "*.*;", 10 }, { "*;", 1 }, // the file without an extension
    };
    TRecursiveScan scan;
    for (const Case& c : cases) {
        scan.AddDirectories(root, QString::fromLatin1(c.filter));
        EXPECT_EQ(scan.FileList().size(), c.count)
            << c.filter << ": " << scan.FileList().join(u' ').toStdString();
    }
}

TEST_F(ScanTree, SubfolderFilesStayTogetherAndPathsAreTheFolderAsPassed)
{
    TRecursiveScan scan;
    // With a trailing slash on the folder, every path keeps it exactly once and never doubles it.
    scan.AddDirectories(root + QLatin1Char('/'), QStringLiteral("*.mp3;"));
    const QStringList found = scan.FileList();
    for (const QString& p : found)
        EXPECT_TRUE(p.startsWith(root + QLatin1Char('/')) && !p.contains(QStringLiteral("//")))
            << p.toStdString();
    // Depth first: the files below "sub" come one after the other.
    const qsizetype first = found.indexOf(root + QStringLiteral("/sub/b.mp3"));
    const qsizetype deeper = found.indexOf(root + QStringLiteral("/sub/deeper/c.mp3"));
    ASSERT_GE(first, 0);
    ASSERT_GE(deeper, 0);
    EXPECT_EQ(std::abs(deeper - first), 1);
}

TEST_F(ScanTree, HiddenFoldersAreSkippedOnlyWhenAsked)
{
    TRecursiveScan scan;
    scan.SetSkipSystemFolders(true);
    scan.AddDirectories(root, QStringLiteral("*.mp3;"));
    EXPECT_FALSE(scan.FileList().join(u'|').contains(QStringLiteral(".hidden")));
    // Six: the seven files from the first test less .hidden/h.mp3.
    EXPECT_EQ(scan.FileList().size(), 6);
}

TEST_F(ScanTree, SingleFolderGoesMaskByMaskWithoutSubfolders)
{
    TRecursiveScan scan;
    // Without subfolders, the scan runs the masks in turn. a.txt comes first because *.txt is the
    // first mask, followed by the four .mp3 entries in the root.
    scan.AddSingleDirectory(root, QStringLiteral("*.txt;*.mp3;"));
    const QStringList found = relative(scan.FileList());
    ASSERT_EQ(found.size(), 5) << found.join(u' ').toStdString();
    EXPECT_EQ(found.first(), QStringLiteral("/a.txt"));
    QStringList mp3 = found.mid(1);
    mp3.sort();
    EXPECT_EQ(mp3, QStringList({ "/linked.mp3", "/n*a?me.mp3", "/x.MP3", "/z.Mp3" }));

    QStringList result = { QStringLiteral("stale") };
    // AddDirectoryEx is static and empties the result list first, so "stale" is gone.
    TRecursiveScan::AddDirectoryEx(root, QStringLiteral("*.txt;"), result);
    EXPECT_EQ(relative(result), QStringList({ "/a.txt" }));
}

TEST_F(ScanTree, FolderTreeListsVisibleFoldersOnceAndEnds)
{
    TRecursiveScan scan;
    scan.ReadAllDirectories(root);
    QStringList found = relative(scan.FileList());
    ASSERT_FALSE(found.isEmpty());
    // The first entry is the root itself, which relative turns into an empty string.
    EXPECT_EQ(found.takeFirst(), QString());
    found.sort();
    // Only folders are listed, including d.mp3. .hidden is left out, and the loop link is neither
    // listed nor followed.
    EXPECT_EQ(found, QStringList({ "/d.mp3", "/empty", "/sub", "/sub/deeper" }));
}

TEST_F(ScanTree, SeveralFoldersAndMissingOnes)
{
    QStringList result;
    // The missing folder and the folder d.mp3, which has no matching files, add nothing. .hidden
    // is listed twice and scanned because it is named directly, and its file appears twice because
    // nothing removes duplicates across folders.
    TRecursiveScan::AddDirectoriesEx(QStringLiteral("*.mp3;"),
        { root + QStringLiteral("/.hidden"), dir.file(QStringLiteral("missing")),
            root + QStringLiteral("/d.mp3"), root + QStringLiteral("/.hidden") },
        result);
    EXPECT_EQ(relative(result), QStringList({ "/.hidden/h.mp3", "/.hidden/h.mp3" }));
    TRecursiveScan scan;
    // A folder that does not exist gives an empty list and no exception.
    scan.AddDirectories(dir.file(QStringLiteral("missing")), QStringLiteral("*.*;"));
    EXPECT_TRUE(scan.FileList().isEmpty());
}
