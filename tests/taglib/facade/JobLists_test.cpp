/*
 * Tests the two process-wide job lists and the album record. The PendingJobs fixture works on the
 * TPendingJobList singleton. Its helpers add a job with fixed defaults and render the list as
 * "type:file" strings, so a whole ordering can be compared at once. Those tests cover ordering,
 * merging of repeated jobs, folding a rating into a waiting tag job's cache, the hint text, and a
 * concurrent reader. RunningJobs does the same for the TJobList singleton, covering lookup by kind
 * and file and the ways to remove jobs. The last two tests check TStaticAlbumData's per-field
 * comparisons, CopyFrom and Clear.
 */
#include "taglib/facade/JobList.h"
#include "taglib/facade/PendingJobList.h"
#include "taglib/facade/V2DataTypes.h"

#include "TagCacheTestFiles.h"
#include "foundation/IntegerList.h"
#include "support/test_support.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace tagcachetest;

namespace {

// The lists live for the whole program; each test starts and ends with them empty.
class PendingJobs : public ::testing::Test {
protected:
    // Clearing on both sides matters because the singleton outlives every test: jobs left behind
    // by a failing test would otherwise shift the orders and counts the next test expects.
    PendingJobs() { list().ClearJobs(); }
    ~PendingJobs() override { list().ClearJobs(); }
    static TPendingJobList& list() { return TPendingJobList::GetInstance(); }
    static void add(TPendingJobType AType, const QString& AFile, TTagChangeType AUpdate = tctUndefined,
        const QVariant& AValue = -1, const QString& AID3v2Cache = QString())
    {
        list().AddItem(AType, AFile, AID3v2Cache, QString(), QString(), AValue, AUpdate,
            QStringLiteral("{g}"), false, -1);
    }
    static QStringList order()
    {
        QStringList names;
        for (const TPendingJobItem& job : list().Items())
            names << QStringLiteral("%1:%2").arg(job.PendingJobType).arg(job.Filename);
        return names;
    }
    // Holds the ID3v2 cache files that the rating tests write and hand to the jobs.
    vlktest::TempDir m_dir;
};

class RunningJobs : public ::testing::Test {
protected:
    RunningJobs() { list().ClearJobs(); }
    ~RunningJobs() override { list().ClearJobs(); }
    static TJobList& list() { return TJobList::GetInstance(); }
};

} // namespace

TEST_F(PendingJobs, JobsAreOrderedByTypeThenAgeAndARepeatIsOneJobWithTheLaterTime)
{
    // Both the fixture helper and a direct GetInstance call must reach the same object, or the
    // helpers would test a different list.
    EXPECT_EQ(&TPendingJobList::GetInstance(), &list());
    add(pjtPlayCounter, "/m/c.mp3");
    add(pjtApplyTag, "/m/a.mp3");
    add(pjtUpdateValue, "/m/b.mp3", tctGenre, "Rock");
    add(pjtApplyTag, "/m/b.mp3");
    // c was added first but has type 3, so it sorts last. a and b share type 1 and keep their
    // adding order.
    EXPECT_EQ(order(), QStringList({ "1:/m/a.mp3", "1:/m/b.mp3", "2:/m/b.mp3", "3:/m/c.mp3" }));
    const QDateTime first = list().First()->Timepoint;

    QThread::msleep(5);
    list().AddItem(pjtApplyTag, "/m/a.mp3", "/t/new.ID32", "", "", -1, tctUndefined, "{new}", true, 7);
    // The repeat is the same job, touched later, so it now comes after b.
    EXPECT_EQ(order(), QStringList({ "1:/m/b.mp3", "1:/m/a.mp3", "2:/m/b.mp3", "3:/m/c.mp3" }));
    // The merged job takes over every argument of the repeat (cache path, GUID, copy flag and
    // database id), not just the newer time.
    const TPendingJobItem again = list().Items()[1];
    EXPECT_GT(again.Timepoint, first);
    EXPECT_EQ(again.ID3v2Cache, "/t/new.ID32");
    EXPECT_EQ(again.GUID, "{new}");
    EXPECT_TRUE(again.CopyOriginalContents);
    EXPECT_EQ(again.DatabaseID, 7);

    // Another update type, or a name in another letter case, is a job of its own.
    add(pjtUpdateValue, "/m/b.mp3", tctArtist, "X");
    // File names are compared case-sensitively: "/m/A.mp3" and "/m/a.mp3" are two jobs, which
    // makes six in all.
    add(pjtApplyTag, "/m/A.mp3");
    EXPECT_EQ(list().Count(), 6);

    EXPECT_TRUE(list().FileExists("/m/c.mp3"));
    EXPECT_FALSE(list().FileExists("/m/C.mp3"));
    // IsFilesInList is true as soon as one of the given names is listed exactly. "/x.mp3" is
    // absent but "/m/c.mp3" is present.
    EXPECT_TRUE(list().IsFilesInList({ "/x.mp3", "/m/c.mp3" }));
    EXPECT_FALSE(list().IsFilesInList({ "/x.mp3", "/m/C.MP3" }));

    // Pop removes the first item, b's apply job, so a's becomes first. A Pop on the emptied list
    // must not fail, and First then returns an empty optional.
    list().Pop();
    EXPECT_EQ(list().First()->Filename, "/m/a.mp3");
    list().ClearJobs();
    list().Pop();
    EXPECT_FALSE(list().First().has_value());
    EXPECT_EQ(list().Count(), 0);
}

TEST_F(PendingJobs, ARatingGoesIntoTheCacheOfAWaitingTagJob)
{
    // Writes a real ID3v2 cache with a title, so the test can show that the rating lands in that
    // file without losing the title.
    const QString cache = m_dir.file("{rated}.ID32");
    ASSERT_TRUE(vlktest::writeFileBytes(cache, id3v2WithTitle("Waiting")));
    add(pjtApplyTag, "/m/a.mp3", tctUndefined, -1, cache);

    // The value is stored as given, on the facade's rating-byte scale.
    add(pjtUpdateValue, "/m/a.mp3", tctRating, 204);
    // Instead of queueing a second job, the rating is expected to be written into the cache the
    // waiting apply job points at. Reloading the cache with a facade proves it.
    EXPECT_EQ(list().Count(), 1) << "the rating travels with the waiting job";
    TDRVAudioFile facade;
    ASSERT_TRUE(facade.LoadFromFile(cache));
    EXPECT_EQ(facade.Rating(), 204);
    EXPECT_EQ(facade.Title(), "Waiting");

    // Without a waiting tag job, or for another file, a rating is a job of its own.
    add(pjtUpdateValue, "/m/other.mp3", tctRating, 4);
    EXPECT_EQ(order(), QStringList({ "1:/m/a.mp3", "2:/m/other.mp3" }));
}

TEST_F(PendingJobs, ARatingWhoseWaitingCacheIsGoneOrDamagedBecomesAnOrdinaryJob)
{
    // Each case spoils the waiting cache after the apply job is queued: either by deleting it or
    // by overwriting it with 200 bytes that hold no tag.
    const struct {
        const char* Name;
        std::function<void(const QString&)> Spoil;
    } cases[] = {
        { "gone", [](const QString& APath) { QFile::remove(APath); } },
        { "damaged", [](const QString& APath) { vlktest::writeFileBytes(APath, QByteArray(200, 'x')); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both cases share the singleton and the same cache path. Without this clear, the second
        // pass would find the first pass's two jobs and the count of 2 would fail.
        list().ClearJobs();
        const QString cache = m_dir.file("{spoilt}.ID32");
        ASSERT_TRUE(vlktest::writeFileBytes(cache, id3v2WithTitle("Waiting")));
        add(pjtApplyTag, "/m/a.mp3", tctUndefined, -1, cache);
        c.Spoil(cache);
        // The rating must not throw even though its cache cannot be used. It falls back to an
        // ordinary update job, second in order behind the apply job.
        EXPECT_NO_THROW(add(pjtUpdateValue, "/m/a.mp3", tctRating, 6));
        ASSERT_EQ(list().Count(), 2);
        const TPendingJobItem rating = list().Items()[1];
        EXPECT_EQ(rating.PendingJobType, pjtUpdateValue);
        EXPECT_EQ(rating.UpdateType, tctRating);
        EXPECT_EQ(rating.Value.toInt(), 6);
    }
}

TEST_F(PendingJobs, HintTextListsEachFileOnceWithItsKind)
{
    EXPECT_EQ(list().GetHintText(), "No pending jobs");
    // Kinds without a text of their own still end a line.
    add(pjtUpdateGenre, "/m/g.mp3");
    // The header is two lines; the genre job's kind adds no text but still contributes its line
    // end.
    EXPECT_EQ(list().GetHintText(), "Pending Jobs:\n--------------------------\n\n");

    list().ClearJobs();
    add(pjtApplyTag, "/m/a.mp3");
    add(pjtUpdateValue, "/m/a.mp3", tctGenre, "Pop");
    add(pjtUpdateValue, "/m/a.mp3", tctArtist, "Somebody");
    add(pjtUpdateValue, "/m/b.mp3", tctGenre, "Pop");
    add(pjtPlayCounter, "/m/b.mp3");
    add(pjtUpdateObscure, "/m/c.mp3");
    add(pjtPlayCounter, "/m/d.mp3");
    // Each file appears once, under its first job in sort order. a shows Apply Tags, not its two
    // updates. b shows Update Value, which sorts before its play counter job. d shows Update PCNT.
    EXPECT_EQ(list().GetHintText(),
        "Pending Jobs:\n"
        "--------------------------\n"
        "Apply Tags: /m/a.mp3\n"
        "Update Value: /m/b.mp3\n"
        "Update PCNT: /m/d.mp3\n"
        "\n");
}

TEST_F(PendingJobs, OneThreadFillsTheListWhileAnotherReadsIt)
{
    // 2000 adds give the writer enough time for the reading loop to run while the list grows.
    constexpr int jobs = 2000;
    // The lambda needs no captures: jobs is a constexpr, and add and list are static.
    std::thread writer([] {
        for (int i = 0; i < jobs; ++i)
            add(pjtApplyTag, QStringLiteral("/m/%1.mp3").arg(i));
    });
    int reads = 0;
    // Each snapshot must be either the empty text or a full header, never a half-built text. The
    // loop ends once the writer's last add is visible.
    while (list().Count() < jobs) {
        const QString hint = list().GetHintText();
        EXPECT_TRUE(hint == "No pending jobs" || hint.startsWith("Pending Jobs:\n"));
        ++reads;
    }
    writer.join();
    EXPECT_GT(reads, 0);
    // Two header lines plus one line per file: 2000 + 2 = 2002 newlines.
    EXPECT_EQ(list().GetHintText().count('\n'), jobs + 2);
}

TEST_F(RunningJobs, JobsAreFoundByKindAndFile)
{
    EXPECT_EQ(&TJobList::GetInstance(), &list());
    EXPECT_FALSE(list().HasRunningJobs());
    list().AddJobItem(jtTagging, "/m/a.mp3", "/t/a");
    list().AddJobItem(jtRenaming, "/m/b.mp3", "");
    list().AddJobItem(jtTagging, "/m/b.mp3", "");
    EXPECT_TRUE(list().HasRunningJobs());
    EXPECT_EQ(list().Count(), 3);
    // ItemIndex records the position at adding time: the third job gets 2.
    EXPECT_EQ(list().Item(2).ItemIndex, 2);
    EXPECT_EQ(list().Item(0).CacheFilename, "/t/a");

    // IsInList answers the position of the first job of that kind whose file matches. An empty
    // file name matches any file of the kind, and a miss gives -1. "/m/B.mp3" misses because names
    // are case-sensitive.
    const struct {
        TJobType Type;
        const char* File;
        int Position;
    } cases[] = {
        { jtTagging, "", 0 },
        { jtTagging, "/m/b.mp3", 2 },
        { jtTagging, "/m/B.mp3", -1 },
        { jtRenaming, "", 1 },
        { jtAddingFiles, "", -1 },
        { jtRenaming, "/m/a.mp3", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(list().IsInList(c.Type, c.File), c.Position) << c.Type << " " << c.File;
    EXPECT_TRUE(list().IsTagging());
    EXPECT_TRUE(list().IsRenaming());
    EXPECT_FALSE(list().IsAddingFiles());
    EXPECT_FALSE(list().IsSynchronizing());
    // IsFileInList ignores the kind: b's first job is the renaming at position 1.
    EXPECT_EQ(list().IsFileInList("/m/b.mp3"), 1);
    EXPECT_EQ(list().IsFileInList("/m/c.mp3"), -1);
    EXPECT_TRUE(list().IsFilesInList({ "/m/b.mp3" }));
    EXPECT_FALSE(list().IsFilesInList({ "/m/A.mp3" }));
}

TEST_F(RunningJobs, JobsAreRemovedByKindFileIdOrPosition)
{
    // Ids 0 to 3 go to the four tagging jobs, and the renaming of "/m/a" gets id 4.
    for (const char* file : { "/m/a", "/m/b", "/m/c", "/m/d" })
        list().AddJobItem(jtTagging, file, "");
    list().AddJobItem(jtRenaming, "/m/a", "");

    // Removing the tagging job of "/m/a" moves the others up, so its renaming job is now found at
    // position 3.
    list().RemoveJob(jtTagging, "/m/a");
    EXPECT_EQ(list().IsInList(jtTagging, "/m/a"), -1);
    EXPECT_EQ(list().IsInList(jtRenaming, "/m/a"), 3);
    // Ids are the positions at the time of adding and are not renumbered.
    list().RemoveJobByID(2);
    EXPECT_EQ(list().IsFileInList("/m/c"), -1);
    list().RemoveJobByID(0); // gone already: nothing happens
    EXPECT_EQ(list().Count(), 3);
    // This leaves b, d and the renaming. DeleteItem(0) drops b, so d is first, and position 2 is
    // now past the two remaining jobs.
    list().DeleteItem(0);
    EXPECT_EQ(list().Item(0).Filename, "/m/d");
    EXPECT_THROW(list().DeleteItem(2), EListError);
    EXPECT_THROW(list().Item(-1), EListError);
    list().DeleteAllJobsOfType(jtTagging);
    ASSERT_EQ(list().Count(), 1);
    EXPECT_EQ(list().Item(0).JobType, jtRenaming);
    list().ClearJobs();
    EXPECT_FALSE(list().HasRunningJobs());
}

TEST(StaticAlbumData, EachComparisonLooksAtItsOwnFieldOnly)
{
    using Compare = bool (TStaticAlbumData::*)(const TStaticAlbumData&) const;
    const struct {
        const char* Field;
        Compare Differ;
        std::function<void(TStaticAlbumData&)> Change;
    } cases[] = {
        { "Album", &TStaticAlbumData::AlbumDiffer, [](TStaticAlbumData& A) { A.Album = "album"; } },
        { "AlbumSubtitle", &TStaticAlbumData::AlbumSubtitleDiffer,
            [](TStaticAlbumData& A) { A.AlbumSubtitle = "sub"; } },
        { "AlbumArtist", &TStaticAlbumData::AlbumArtistDiffer,
            [](TStaticAlbumData& A) { A.AlbumArtist = "artist"; } },
        { "Genre", &TStaticAlbumData::GenreDiffer, [](TStaticAlbumData& A) { A.Genre = "rock"; } },
        { "Publisher", &TStaticAlbumData::PublisherDiffer,
            [](TStaticAlbumData& A) { A.Publisher = "label"; } },
        { "ReleaseType", &TStaticAlbumData::ReleaseTypeDiffer,
            [](TStaticAlbumData& A) { A.ReleaseType = 3; } },
        { "CatalogNumber", &TStaticAlbumData::CatalogNumberDiffer,
            [](TStaticAlbumData& A) { A.CatalogNumber = "cat-1"; } },
        { "RelYear", &TStaticAlbumData::RelYearDiffer, [](TStaticAlbumData& A) { A.RelYear = 2010; } },
        { "AlbumReview", &TStaticAlbumData::AlbumReviewDiffer,
            [](TStaticAlbumData& A) { A.AlbumReview = "fine"; } },
        { "AlbumArtistSO", &TStaticAlbumData::AlbumArtistSODiffer,
            [](TStaticAlbumData& A) { A.AlbumArtistSO = "artist, the"; } },
        { "AlbumSO", &TStaticAlbumData::AlbumSODiffer, [](TStaticAlbumData& A) { A.AlbumSO = "album, an"; } },
    };
    TStaticAlbumData base;
    base.Album = "Album";
    base.AlbumSubtitle = "Sub";
    base.AlbumArtist = "Artist";
    base.Genre = "Rock";
    base.Publisher = "Label";
    base.ReleaseType = 2;
    base.CatalogNumber = "CAT-1";
    base.RelYear = 2009;
    base.AlbumReview = "Fine";
    base.AlbumArtistSO = "Artist, The";
    base.AlbumSO = "Album, An";
    // For every changed field, only that field's comparison may report a difference, and it must
    // do so from both sides. Since the text changes differ only in letter case, the text
    // comparisons must be case-sensitive.
    for (const auto& changed : cases) {
        SCOPED_TRACE(changed.Field);
        TStaticAlbumData other = base;
        // Each text change differs from the base only in letter case.
        changed.Change(other);
        for (const auto& compared : cases) {
            // Two cases are the same field exactly when their member-function pointers are equal.
            const bool expected = compared.Differ == changed.Differ;
            EXPECT_EQ((base.*compared.Differ)(other), expected) << compared.Field;
            EXPECT_EQ((other.*compared.Differ)(base), expected) << compared.Field;
        }
    }
    // Picture, scratch text and flags have no comparison: they never make two albums differ.
    TStaticAlbumData other = base;
    other.AlbumPicture = "/p.jpg";
    other.Temp = "x";
    other.IsOneAlbumArtist = true;
    for (const auto& compared : cases)
        EXPECT_FALSE((base.*compared.Differ)(other)) << compared.Field;
}

TEST(StaticAlbumData, ClearAndCopyLeaveWhatTheyDoNotOwn)
{
    // Every field is set, including those CopyFrom and Clear are meant to leave alone, so each
    // test shows what was left.
    TStaticAlbumData source;
    source.Album = "A";
    source.AlbumSubtitle = "S";
    source.AlbumArtist = "AA";
    source.Genre = "G";
    source.Publisher = "P";
    source.ReleaseType = 4;
    source.CatalogNumber = "C";
    source.RelYear = 1999;
    source.AlbumReview = "R";
    source.AlbumArtistSO = "AASO";
    source.AlbumSO = "ASO";
    source.AlbumPicture = "/source.jpg";
    source.IsOneAlbumArtist = true;
    source.IsOneReleaseYear = true;
    source.Temp = "source temp";

    TStaticAlbumData copy;
    copy.AlbumPicture = "/own.jpg";
    copy.Temp = "own temp";
    // The target starts with its own picture and Temp to show that CopyFrom does not overwrite
    // them.
    copy.CopyFrom(source);
    EXPECT_EQ(copy.Album, "A");
    EXPECT_EQ(copy.AlbumSubtitle, "S");
    EXPECT_EQ(copy.AlbumArtist, "AA");
    EXPECT_EQ(copy.Genre, "G");
    EXPECT_EQ(copy.Publisher, "P");
    EXPECT_EQ(copy.ReleaseType, 4);
    EXPECT_EQ(copy.CatalogNumber, "C");
    EXPECT_EQ(copy.RelYear, 1999);
    EXPECT_EQ(copy.AlbumReview, "R");
    EXPECT_EQ(copy.AlbumArtistSO, "AASO");
    EXPECT_EQ(copy.AlbumSO, "ASO");
    // CopyFrom carries only the eleven compared fields. The picture, Temp and both flags stay as
    // the target had them.
    EXPECT_EQ(copy.AlbumPicture, "/own.jpg");
    EXPECT_EQ(copy.Temp, "own temp");
    EXPECT_FALSE(copy.IsOneAlbumArtist);
    EXPECT_FALSE(copy.IsOneReleaseYear);

    // Clear empties the texts, including Temp, and sets ReleaseType and RelYear to -1. It leaves
    // AlbumReview, the picture and both flags untouched.
    source.Clear();
    for (const QString& text : { source.Album, source.AlbumSubtitle, source.AlbumArtist, source.Genre,
             source.Publisher, source.CatalogNumber, source.AlbumArtistSO, source.AlbumSO, source.Temp })
        EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(source.ReleaseType, -1);
    EXPECT_EQ(source.RelYear, -1);
    EXPECT_EQ(source.AlbumReview, "R");
    EXPECT_EQ(source.AlbumPicture, "/source.jpg");
    EXPECT_TRUE(source.IsOneAlbumArtist);
    EXPECT_TRUE(source.IsOneReleaseYear);
}
