/*
 * Checks TToolFileList, the list of TFileListItemEx records that pairs an original name with a new
 * name, a cache name, a database id and flags. Whole items are compared as one-line snapshots. The
 * tests cover de-duplication in AddFile, the copy operations and which fields each one keeps,
 * lookups, renames, reordering with EListError on bad indexes, whole-list views, size totals, the
 * debug file and taking ownership of items.
 */
#include "foundation/ToolFileList.h"

#include "support/test_support.h"
#include "tests/foundation/QtPrinters.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A snapshot of every field, for comparing whole items.
QString describe(const TFileListItemEx& i)
{
    // The first arg fills %1 to %3 in one call. Each later arg fills the lowest % number still
    // left. The booleans print as 0 or 1, and an empty volume name leaves a trailing space.
    return QStringLiteral("%1|%2|%3|%4|m%5 e%6 c%7 s%8|%9 %10")
        .arg(i.OldFilename, i.Filename, i.CacheFilename)
        .arg(i.DatabaseID)
        .arg(i.Modified)
        .arg(i.Exists)
        .arg(i.CopyOriginalContents)
        .arg(i.Skipped)
        .arg(i.NewVolumeID)
        .arg(i.NewVolumeName);
}

QStringList describeAll(const TToolFileList& list)
{
    QStringList all;
    for (int i = 0; i < list.Count(); ++i)
        all.append(describe(*list.GetItem(i)));
    return all;
}

// Three items with every flag and name set differently; the second is skipped and carries
// volume fields.
void fill(TToolFileList& list)
{
    // AddFileEx arguments in order: old name, new name, cache name, id, Modified, Exists,
    // CopyOriginalContents. The describe strings below confirm this order.
    list.AddFileEx("/in/a.wav", "/out/a.mp3", "{A}", 1, true, true, false);
    list.AddFileEx("/in/b.wav", "/out/b.mp3", "{B}", 2, false, true, true);
    list.AddFileEx("/in/c.wav", "/out/c.mp3", "{C}", -1, true, false, true);
    // Only item 1 is skipped and carries volume fields, so the copies show which of these fields
    // survive.
    list.GetItem(1)->Skipped = true;
    list.GetItem(1)->NewVolumeID = 7;
    list.GetItem(1)->NewVolumeName = "USB";
}

TEST(ToolFileList, AddFileKeepsOneItemPerNameAndId)
{
    vlktest::TempDir dir;
    const QString existing = dir.file("song.mp3");
    ASSERT_TRUE(vlktest::writeFileBytes(existing, "x"));

    TToolFileList list;
    // Same name and same id: the second call adds nothing and keeps CopyOriginalContents from the
    // first.
    list.AddFile(existing, -1, true);
    list.AddFile(existing, -1, false);
    EXPECT_EQ(list.Count(), 1);
    // A different id, or a file that does not exist, adds a new item; Exists comes from the disk.
    list.AddFile(existing, 5, false);
    list.AddFile(dir.file("missing.mp3"), -1, false);
    ASSERT_EQ(list.Count(), 3);

    const TFileListItemEx* first = list.GetItem(0);
    EXPECT_TRUE(first->Exists);
    EXPECT_TRUE(first->CopyOriginalContents);
    EXPECT_FALSE(first->Modified);
    EXPECT_TRUE(first->OldFilename.isEmpty());
    EXPECT_FALSE(list.GetItem(2)->Exists);

    // Cache names are upper-case GUIDs in braces and differ per item; the tag cache names add a
    // suffix to them.
    const QRegularExpression guid("^\\{[0-9A-F-]{36}\\}$");
    EXPECT_TRUE(guid.match(list.GetCacheFilename(0)).hasMatch());
    EXPECT_NE(list.GetCacheFilename(0), list.GetCacheFilename(1));
    EXPECT_EQ(list.GetID3v2CacheFilename(0), list.GetCacheFilename(0) + ".ID32");
    EXPECT_EQ(list.GetID3v1CacheFilename(0), list.GetCacheFilename(0) + ".ID31");
    EXPECT_EQ(list.GetLyrics3CacheFilename(0), list.GetCacheFilename(0) + ".L3");
    // GetFilePathFromList gives the folder with a trailing slash.
    EXPECT_EQ(list.GetFilePathFromList(0), dir.path() + '/');
    EXPECT_EQ(list.GetDatabaseIDAsString(1), "5");
}

TEST(ToolFileList, CopiesKeepOrDropTheFieldsTheirOperationNames)
{
    TToolFileList source;
    fill(source);

    TToolFileList copy;
    copy.AddFile("/stale", 9, false);
    copy.CopyFrom(source, false, false);
    ASSERT_EQ(copy.Count(), 3);
    // CopyFrom replaces "/stale" and keeps Skipped (s1), but the volume id and name come out as 0
    // and empty, unlike the source's 7 and "USB".
    EXPECT_EQ(describe(*copy.GetItem(1)), "/in/b.wav|/out/b.mp3|{B}|2|m0 e1 c1 s1|0 ");
    EXPECT_EQ(describe(*copy.GetItem(0)), describe(*source.GetItem(0)));
    // An independent copy: the engine changes its own without touching the window's list.
    copy.UpdateFilenames(0, "/x/old", "/x/new");
    copy.SetModified(2, false);
    // The changes to the copy above left the source untouched, so the items were copied, not
    // shared.
    EXPECT_EQ(source.GetFilename(0), "/out/a.mp3");
    EXPECT_TRUE(source.GetItem(2)->Modified);

    // Only items 0 and 2 are modified, so 2 are copied; the second call keeps only names that
    // exist on disk, and none do.
    copy.CopyFrom(source, true, false);
    EXPECT_EQ(copy.Count(), 2) << "only modified items";
    copy.CopyFrom(source, false, true);
    EXPECT_EQ(copy.Count(), 0) << "none of the names exists";

    // The one skipped item, b, is dropped, leaving a then c.
    copy.CopyFromWithSkipCheck(source);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.GetFilename(1), "/out/c.mp3");

    // AddFrom appends without clearing, 2 + 3 = 5; the appended b has lost its skip flag.
    copy.AddFrom(source);
    ASSERT_EQ(copy.Count(), 5);
    EXPECT_EQ(describe(*copy.GetItem(3)), "/in/b.wav|/out/b.mp3|{B}|2|m0 e1 c1 s0|0 ");

    copy.ClearList();
    // CopyFromItem resets Skipped and the volume fields in the same way.
    copy.CopyFromItem(*source.GetItem(1));
    EXPECT_EQ(describe(*copy.GetItem(0)), "/in/b.wav|/out/b.mp3|{B}|2|m0 e1 c1 s0|0 ");
}

TEST(ToolFileList, CopyingAListIntoItselfKeepsItsItems)
{
    TToolFileList list;
    fill(list);
    const QStringList before = describeAll(list);
    // Copying into itself keeps all three items; only item 1 loses its volume fields.
    list.CopyFrom(list, false, false);
    EXPECT_EQ(describeAll(list),
        QStringList({ before[0], "/in/b.wav|/out/b.mp3|{B}|2|m0 e1 c1 s1|0 ", before[2] }));
    // Appending to itself doubles 3 to 6; the skip check then drops the one original skipped item,
    // leaving 5.
    list.AddFrom(list);
    EXPECT_EQ(list.Count(), 6);
    list.CopyFromWithSkipCheck(list);
    EXPECT_EQ(list.Count(), 5);
}

TEST(ToolFileList, FindsUpdatesAndReorders)
{
    TToolFileList list;
    fill(list);
    // FindIndexByFileName matches the original name exactly and case-sensitively, and
    // FindIndexByNewFileName matches the new name.
    EXPECT_EQ(list.FindIndexByFileName("/in/b.wav"), 1);
    EXPECT_EQ(list.FindIndexByFileName("/out/b.mp3"), -1);
    EXPECT_EQ(list.FindIndexByFileName("/IN/B.WAV"), -1);
    EXPECT_EQ(list.FindIndexByNewFileName("/out/b.mp3"), 1);

    // UpdateFilename changes only the new name. SetSkippedByFilename looks up by the new name and
    // ignores a name it cannot find.
    list.UpdateFilename(1, "/final/b.mp3");
    list.SetSkippedByFilename("/final/b.mp3", false);
    list.SetSkippedByFilename("/nowhere", true);
    list.SetCopyOriginalContents(0, true);
    EXPECT_FALSE(list.GetItem(1)->Skipped);
    EXPECT_TRUE(list.GetItem(0)->CopyOriginalContents);
    EXPECT_EQ(list.GetOldFilename(1), "/in/b.wav");

    // [a,b,c] becomes [b,a,c] after MoveDown(0), then [b,c,a] after MoveUp(2).
    list.MoveDown(0);
    list.MoveUp(2);
    QStringList names;
    list.GetFileList(names);
    EXPECT_EQ(names, QStringList({ "/final/b.mp3", "/out/c.mp3", "/out/a.mp3" }));
    list.GetOriginalFileList(names);
    EXPECT_EQ(names, QStringList({ "/in/b.wav", "/in/c.wav", "/in/a.wav" }));

    // Every index out of range throws EListError. InsertItem accepts a position equal to Count,
    // which appends, but not one past it.
    EXPECT_THROW(list.MoveUp(0), EListError);
    EXPECT_THROW(list.MoveDown(2), EListError);
    EXPECT_THROW(list.GetItem(3), EListError);
    EXPECT_THROW(list.InsertItem("", "", "", 0, false, false, false, 4), EListError);
    list.InsertItem("o", "n", "{N}", 4, false, false, false, 3);
    list.DeleteFile(0);
    // After the insert the list is [b,c,a,n]; deleting index 0 leaves n at 2.
    EXPECT_EQ(list.GetFilename(2), "n");
    EXPECT_THROW(list.DeleteFile(-1), EListError);
}

TEST(ToolFileList, WholeListViews)
{
    TToolFileList list;
    // An empty list gives empty strings for both views.
    EXPECT_EQ(list.Text(), "");
    EXPECT_EQ(list.GetIDListAsString(), "");
    fill(list);
    list.AddFileEx("", "/Out/d.mp3 ", "{D}", 4, false, false, false);
    // Text joins the new names with CRLF and adds none after the last; the trailing blank of d's
    // name does not appear.
    EXPECT_EQ(list.Text(), "/out/a.mp3\r\n/out/b.mp3\r\n/out/c.mp3\r\n/Out/d.mp3");
    EXPECT_EQ(list.GetIDListAsString(), "1,2,-1,4");
    EXPECT_EQ(list.GetDatabaseIDList().CommaString(), "1,2,-1,4");

    TIntegerList ids;
    ids.Add(99);
    // GetIDList replaces the 99 already in the list.
    list.GetIDList(ids);
    EXPECT_EQ(ids.CommaString(), "1,2,-1,4");

    QStringList paths { "stale" };
    list.GetDistinctPaths(paths);
    // "stale" is cleared. /out/ and /Out/ count as different folders, listed in the order they are
    // first seen.
    EXPECT_EQ(paths, QStringList({ "/out/", "/Out/" }));
}

TEST(ToolFileList, SizeAndDebugFile)
{
    vlktest::TempDir dir;
    {
        QFile big(dir.file("big.wav"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // The sparse 5 GiB file takes little disk space but reports its full size, which does not
        // fit in 32 bits.
        ASSERT_TRUE(big.resize(5LL * 1024 * 1024 * 1024)); // sparse
    }
    ASSERT_TRUE(vlktest::writeFileBytes(dir.file("small.wav"), QByteArray(3000, 'x')));
    TToolFileList list;
    list.AddFile(dir.file("big.wav"), -1, false);
    list.AddFile(dir.file("small.wav"), 3, false);
    list.AddFile(dir.file("missing.wav"), 3, false);
    // 5 GiB is 5*1024*1024 KiB; the 3000-byte file adds 2, so the part below a whole KiB is
    // dropped; the missing file adds 0.
    EXPECT_EQ(list.SizeInKilobytes(), 5ULL * 1024 * 1024 + 2);

    TToolFileList named;
    named.AddFileEx("", QString::fromUtf8("/m/Café.mp3"), "{X}", -1, false, false, false);
    named.AddFileEx("", "/m/b.mp3", "{Y}", 12, false, false, false);
    // Each line is "name - id" ending in CRLF; the expected bytes store é as the single Latin-1
    // byte 0xE9.
    named.DebugToFile(dir.file("debug.txt"));
    EXPECT_EQ(vlktest::readFileBytes(dir.file("debug.txt")),
        QByteArray("/m/Caf\xE9.mp3 - -1\r\n/m/b.mp3 - 12\r\n"));
    // A path whose folder does not exist raises EVLKException.
    EXPECT_THROW(named.DebugToFile(dir.file("no/such/folder/debug.txt")), EVLKException);
}

TEST(ToolFileList, AddItemTakesOwnership)
{
    TToolFileList list;
    // AddItem takes the unique_ptr and keeps the same object; nullptr is ignored, and a new item's
    // DatabaseID is 0.
    auto item = std::make_unique<TFileListItemEx>();
    item->Filename = "/x.mp3";
    TFileListItemEx* raw = item.get();
    list.AddItem(std::move(item));
    list.AddItem(nullptr);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0), raw);
    EXPECT_EQ(raw->DatabaseID, 0);
}

} // namespace
