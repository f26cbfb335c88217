// The update thread applies the tag caches of a list of files: progress, pause, stop, failures
// that wait for a later attempt.

#include "taglib/facade/CachedTagApplication.h"

#include "TagCacheTestFiles.h"
#include "foundation/FileRewrite.h"
#include "foundation/UIThreadCall.h"
#include "support/test_support.h"
#include "taglib/VorbisTestFiles.h"
#include "taglib/facade/JobList.h"
#include "taglib/facade/PendingJobList.h"
#include "taglib/tags/id3v1/DRVID3v1Tag.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/file.h>

using namespace tagcachetest;

namespace {

// Events run on the worker itself, as if the user-interface thread answered at once.
class DirectCall final : public TUIThreadCall {
public:
    // Runs the handler synchronously on the worker thread. A test's m_onUpdate can therefore call
    // Pause or Stop inside an update event, before the worker moves on to the next file.
    void Call(const std::function<void()>& AMethod) override { AMethod(); }
};

// Events go to the thread of a context object, the worker waiting for each, as a window's would.
class QueuedCall final : public TUIThreadCall {
public:
    explicit QueuedCall(QObject* AContext)
        : FContext(AContext)
    {
    }
    void Call(const std::function<void()>& AMethod) override
    {
        // BlockingQueuedConnection makes the worker wait until the context's thread runs the
        // handler. If that thread processes no events, the worker stays blocked inside this call,
        // which is the situation the hang test sets up.
        QMetaObject::invokeMethod(FContext, AMethod, Qt::BlockingQueuedConnection);
    }

private:
    QObject* FContext;
};

// Built once and written into every track. untouched() compares each file's bytes with it, so a
// file counts as untagged only while its contents still equal this exactly.
const QByteArray TrackAudio = mpegFrames(8 * 1024);

class UpdateThread : public ::testing::Test {
protected:
    // The job lists are singletons shared by every test. Clearing them on both construction and
    // destruction keeps pending or sub-track jobs left by one test from showing up in the next
    // one's counts and orders.
    UpdateThread()
    {
        TPendingJobList::GetInstance().ClearJobs();
        TJobList::GetInstance().ClearJobs();
    }
    ~UpdateThread() override
    {
        TPendingJobList::GetInstance().ClearJobs();
        TJobList::GetInstance().ClearJobs();
    }

    // Tracks 1..ACount, each with an ID3v2 cache titled "Track n" and, for odd n, an ID3v1 cache.
    void makeTracks(int ACount)
    {
        // Track numbers start at 1 and file names are zero-padded to two digits, so n = 3 gives
        // "track03.mp3" with cache base "{cache-3}". A failed ASSERT here returns from makeTracks
        // only, not from the calling test.
        for (int n = 1; n <= ACount; ++n) {
            const QString file = m_dir.file(QStringLiteral("track%1.mp3").arg(n, 2, 10, QLatin1Char('0')));
            const QString cache = m_dir.file(QStringLiteral("{cache-%1}").arg(n));
            ASSERT_TRUE(vlktest::writeFileBytes(file, TrackAudio));
            ASSERT_TRUE(
                vlktest::writeFileBytes(cache + ".ID32", id3v2WithTitle(QStringLiteral("Track %1").arg(n))));
            // Only odd tracks get an ID3v1 cache, so after tagging the first test expects "V1 n"
            // on odd tracks and an empty ID3v1 title on even ones.
            if (n % 2) {
                ASSERT_TRUE(
                    vlktest::writeFileBytes(cache + ".ID31", id3v1Block("V1 " + QByteArray::number(n))));
            }
            m_list.AddFileEx(QString(), file, cache, -1, true, true, false);
        }
    }
    // Helpers take 1-based track numbers, while the list is 0-based: track n sits at index n-1.
    QString file(int n) const { return m_list.GetFilename(n - 1); }
    QString id3v2Cache(int n) const { return m_list.GetID3v2CacheFilename(n - 1); }
    // Both parts are needed: a successful apply both rewrites the audio file and deletes its ID3v2
    // cache, so a file still matching TrackAudio alone could be one whose cache was consumed.
    bool untouched(int n) const
    {
        return vlktest::readFileBytes(file(n)) == TrackAudio && QFileInfo::exists(id3v2Cache(n));
    }

    std::unique_ptr<TThrededTagUpdateManager> makeThread(TUIThreadCall& ACall)
    {
        // The manager works on its own copy of the list. The first test sees 20 entries in
        // CacheList before start, and later tests can delete from CacheList without touching
        // m_list.
        auto thread = std::make_unique<TThrededTagUpdateManager>(m_list, true, false, false, ACall);
        // The update handler is stored inside the thread object, so it captures this raw pointer
        // rather than the unique_ptr, which is moved out on return. The pointer is valid for as
        // long as the handler can run.
        TThrededTagUpdateManager* raw = thread.get();
        thread->SetOnCreateProgress([this] { record("create"); });
        // ActiveIndex and ActiveFile are read while the event is being handled, giving entries
        // such as "update 0 track01.mp3". updates() already counts this event, so m_onUpdate
        // receives 1 for the first file.
        thread->SetOnUpdateProgress([this, raw] {
            record(QStringLiteral("update %1 %2")
                       .arg(raw->ActiveIndex())
                       .arg(QFileInfo(raw->ActiveFile()).fileName()));
            if (m_onUpdate)
                m_onUpdate(*raw, updates());
        });
        thread->SetOnDeleteProgress([this] { record("delete"); });
        return thread;
    }
    // Handlers run on the worker thread with DirectCall while the test thread reads events(), so
    // every access takes m_eventLock.
    void record(const QString& AEvent)
    {
        QMutexLocker locker(&m_eventLock);
        m_events << AEvent;
    }
    QStringList events() const
    {
        QMutexLocker locker(&m_eventLock);
        return m_events;
    }
    // QStringList::filter matches substrings; "create" and "delete" do not contain "update", so
    // only per-file events are counted.
    int updates() const { return int(events().filter(QStringLiteral("update")).size()); }

    vlktest::TempDir m_dir;
    TToolFileList m_list;
    DirectCall m_direct;
    // Runs inside each update event with the number of update events so far.
    std::function<void(TThrededTagUpdateManager&, int)> m_onUpdate;
    // Mutable so that the const events() can lock it.
    mutable QMutex m_eventLock;
    QStringList m_events;
};

// Every file's ID3v2 title as mutagen reads it, "-" for a file without one.
QStringList titlesByMutagen(const QStringList& AFiles)
{
    // Prints one line per path, in argument order, so the result lines up with AFiles. A missing
    // header or TIT2 frame prints "-".
    static const char* const script = R"PY(
import sys
from mutagen.id3 import ID3, ID3NoHeaderError
for path in sys.argv[1:]:
    try:
        print(ID3(path)['TIT2'].text[0])
    except (ID3NoHeaderError, KeyError):
        print('-')
)PY";
    const auto r
        = vlktest::runTool(QStringLiteral("/usr/bin/python3"), QStringList { "-c", script } + AFiles);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // SkipEmptyParts drops the empty piece after the final newline.
    return QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST_F(UpdateThread, TagsEveryTrackDeletesItsCachesAndReportsEachStep)
{
    makeTracks(20);
    auto thread = makeThread(m_direct);
    // The entries are already copied before start(), so the count is checked before any file is
    // processed.
    EXPECT_EQ(thread->CacheList().Count(), 20);
    thread->start();
    // wait returns false after 60 s, failing the test instead of blocking it.
    ASSERT_TRUE(thread->wait(60000));

    // The exact sequence is one create event, then one update per file in list order with 0-based
    // indexes, then one delete event.
    QStringList expected { "create" };
    for (int n = 1; n <= 20; ++n)
        expected << QStringLiteral("update %1 %2").arg(n - 1).arg(QFileInfo(file(n)).fileName());
    expected << "delete";
    EXPECT_EQ(events(), expected);
    EXPECT_EQ(thread->MaxItems(), 20);
    EXPECT_TRUE(thread->ErrorList().isEmpty());
    EXPECT_EQ(TPendingJobList::GetInstance().Count(), 0);

    QStringList files;
    QStringList titles;
    for (int n = 1; n <= 20; ++n) {
        files << file(n);
        titles << QStringLiteral("Track %1").arg(n);
        // A successful apply removes both cache files of a track.
        EXPECT_FALSE(QFileInfo::exists(id3v2Cache(n))) << n;
        EXPECT_FALSE(QFileInfo::exists(m_list.GetID3v1CacheFilename(n - 1))) << n;
        TDRVAudioFile facade;
        ASSERT_TRUE(facade.LoadFromFile(file(n)));
        EXPECT_EQ(
            facade.ID3v1Tag().GetContentByKey("Title"), n % 2 ? QStringLiteral("V1 %1").arg(n) : QString())
            << n;
    }
    VLK_REQUIRE_TOOL("/usr/bin/python3");
    EXPECT_EQ(titlesByMutagen(files), titles);
}

TEST_F(UpdateThread, PauseHoldsTheRunAndUnpauseResumesIt)
{
    makeTracks(20);
    QSemaphore paused;
    // Pausing inside the third event holds the worker before it touches track 4. The semaphore
    // then tells the test thread the pause is in place.
    m_onUpdate = [&](TThrededTagUpdateManager& AThread, int AUpdates) {
        if (AUpdates == 3) {
            AThread.Pause();
            paused.release();
        }
    };
    auto thread = makeThread(m_direct);
    thread->start();
    ASSERT_TRUE(paused.tryAcquire(1, 30000));
    EXPECT_TRUE(thread->IsPaused());
    // Long enough for the next files to be tagged, were the pause not holding.
    QThread::msleep(300);
    EXPECT_FALSE(thread->isFinished());
    // Still exactly three updates after the sleep, so the pause kept tracks 4 to 20 from being
    // tagged.
    EXPECT_EQ(updates(), 3);
    for (int n = 4; n <= 20; ++n)
        EXPECT_TRUE(untouched(n)) << n;

    thread->Unpause();
    EXPECT_FALSE(thread->IsPaused());
    // After Unpause the remaining 17 files are processed, and the run ends with the delete event.
    ASSERT_TRUE(thread->wait(60000));
    EXPECT_EQ(updates(), 20);
    EXPECT_EQ(events().last(), "delete");
    for (int n = 1; n <= 20; ++n)
        EXPECT_FALSE(QFileInfo::exists(id3v2Cache(n))) << n;
}

TEST_F(UpdateThread, AStoppedRunFinishesTheCurrentFileAndEnds)
{
    const struct {
        const char* Name;
        bool PauseFirst;
        // Destroys the thread instead of asking it to stop.
        bool Destroy;
    } cases[] = {
        { "stop asked during a file", false, false },
        { "stop asked while paused", true, false },
        { "paused thread destroyed", true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case reuses the fixture, so the list and the recorded events are reset before new
        // tracks are made.
        m_list.ClearList();
        m_events.clear();
        makeTracks(20);
        QSemaphore fifthDone;
        // Reassigned each case; it captures c and the semaphore by reference, both of which
        // outlive this case's thread.
        m_onUpdate = [&](TThrededTagUpdateManager& AThread, int AUpdates) {
            if (AUpdates != 5)
                return;
            // In the PauseFirst cases the worker only pauses at the fifth event; the stop comes
            // later from the test thread, either through Stop or by destroying the thread.
            if (c.PauseFirst)
                AThread.Pause();
            else
                AThread.Stop();
            fifthDone.release();
        };
        auto thread = makeThread(m_direct);
        thread->start();
        ASSERT_TRUE(fifthDone.tryAcquire(1, 30000));
        QElapsedTimer clock;
        clock.start();
        if (c.Destroy) {
            thread.reset();
        } else {
            if (c.PauseFirst) {
                // Gives the worker time to actually sit in the pause before Stop arrives.
                QThread::msleep(50);
                thread->Stop();
            }
            EXPECT_TRUE(thread->wait(vlktest::kGenerousWaitMs));
            EXPECT_TRUE(thread->StopRequested());
        }
        // The files left untagged below tell whether the run stopped; the clock only tells it ended.
        EXPECT_LT(clock.elapsed(), vlktest::kGenerousWaitMs);
        // The fifth file, during whose event the stop or pause was asked, is still completed;
        // files 6 to 20 stay as written.
        EXPECT_EQ(updates(), 5);
        EXPECT_NE(events().last(), "delete") << "a stopped run sends no final event";
        for (int n = 1; n <= 5; ++n)
            EXPECT_FALSE(QFileInfo::exists(id3v2Cache(n))) << n;
        for (int n = 6; n <= 20; ++n)
            EXPECT_TRUE(untouched(n)) << n;
    }
}

TEST_F(UpdateThread, EndingWhileAnEventWaitsForTheEndingThreadDoesNotHang)
{
    // Both ways of ending a run from the thread its events are queued for.
    const struct {
        const char* name;
        std::function<void(std::unique_ptr<TThrededTagUpdateManager>&)> end;
    } endings[] = {
        { "destroyed", [](auto& AThread) { AThread.reset(); } },
        { "data freed", [](auto& AThread) { AThread->FreeAllocatedData(); } },
    };
    // Three tracks; the worker blocks on the first file's event, so track 3 should never be
    // reached.
    makeTracks(3);
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        // The events are queued for this thread, which runs no event loop before the end.
        QObject context;
        QueuedCall queued(&context);
        bool handlerRan = false;
        auto thread = std::make_unique<TThrededTagUpdateManager>(m_list, true, false, false, queued);
        // handlerRan could only become true if the test thread processed the queued event, which
        // ending the run must discard.
        thread->SetOnUpdateProgress([&] { handlerRan = true; });
        thread->start();
        // Time for the first file and its event to be queued.
        QThread::msleep(300);
        QElapsedTimer clock;
        clock.start();
        // Ends the run while the worker is blocked in the queued call; taking 2 s or more counts
        // as a hang.
        ending.end(thread);
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_FALSE(handlerRan) << "the event of a stopped run is not delivered";
        EXPECT_TRUE(untouched(3));
    }
}

TEST_F(UpdateThread, FilesThatCannotBeOpenedOrCreatedWaitAsPendingJobs)
{
    makeTracks(8);
    // 2: an MP4 file that another program holds cannot be opened now.
    const QString held = m_dir.file("track02.m4a");
    // Index 1 is track 2; it is pointed at an MP4 file that is then exclusively locked with flock,
    // so opening it fails.
    m_list.UpdateFilename(1, held);
    ASSERT_TRUE(vlktest::writeFileBytes(held, QByteArray(64, 'm')));
    QFile holder(held);
    ASSERT_TRUE(holder.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(holder.handle(), LOCK_EX | LOCK_NB), 0);
    // 6: a damaged cache is no reason to try again.
    ASSERT_TRUE(vlktest::writeFileBytes(id3v2Cache(6), QByteArray(300, 'x')));
    // 8: a file marked as gone is passed over.
    m_list.GetItem(7)->Exists = false;
    // Index 3 is track 4; its pending job below must carry CopyOriginalContents true.
    m_list.SetCopyOriginalContents(3, true);

    // 4: the rewrite cannot create its file beside the track: the fourth save, with three updates
    // reported before it.
    FileRewrite::SetFailureHook(
        [this](FileRewrite::Step AStep) { return AStep != FileRewrite::Step::Create || updates() != 3; });
    auto thread = makeThread(m_direct);
    thread->start();
    // The result is kept so the hook is cleared before ASSERT_TRUE can return. Otherwise a timeout
    // would leave the failure hook installed for later tests.
    const bool finished = thread->wait(60000);
    FileRewrite::SetFailureHook({});
    ASSERT_TRUE(finished);

    // Track 8, marked as gone, still gets an update event.
    EXPECT_EQ(updates(), 8) << "the run goes on after each failure";
    EXPECT_EQ(events().last(), "delete");
    const TSaveErrorList errors = thread->ErrorList();
    // Errors come in list order: open failure (track 2), create failure (track 4), damaged cache
    // (track 6). Track 8 yields none.
    ASSERT_EQ(errors.size(), 3);
    EXPECT_EQ(errors[0].ExceptionFile, file(2));
    EXPECT_EQ(errors[0].ExceptionClass, "EFOpenError");
    EXPECT_EQ(errors[1].ExceptionFile, file(4));
    EXPECT_EQ(errors[1].ExceptionClass, "EFCreateError");
    EXPECT_EQ(errors[2].ExceptionFile, file(6));
    EXPECT_EQ(errors[2].ExceptionClass, "EDRVAudioFile");

    TPendingJobList& pending = TPendingJobList::GetInstance();
    // Only the open and create failures become pending jobs; the damaged cache of track 6 does
    // not.
    EXPECT_EQ(pending.GetHintText(),
        QStringLiteral("Pending Jobs:\n--------------------------\n"
                       "Apply Tags: %1\nApply Tags: %2\n")
            .arg(file(2), file(4)));
    const std::vector<TPendingJobItem> jobs = pending.Items();
    ASSERT_EQ(jobs.size(), 2u);
    // jobs[1] is track 4's job; its cache names and GUID come from list index 3.
    EXPECT_EQ(jobs[1].PendingJobType, pjtApplyTag);
    EXPECT_EQ(jobs[1].UpdateType, tctUndefined);
    EXPECT_EQ(jobs[1].ID3v2Cache, id3v2Cache(4));
    EXPECT_EQ(jobs[1].ID3v1Cache, m_list.GetID3v1CacheFilename(3));
    EXPECT_EQ(jobs[1].Lyrics3Cache, m_list.GetLyrics3CacheFilename(3));
    EXPECT_EQ(jobs[1].GUID, m_list.GetCacheFilename(3));
    EXPECT_EQ(jobs[1].Value.toInt(), -1);
    EXPECT_TRUE(jobs[1].CopyOriginalContents);
    EXPECT_EQ(jobs[1].DatabaseID, -1);

    // The failed files keep their caches for the later attempt; the good ones are tagged.
    EXPECT_EQ(vlktest::readFileBytes(held), QByteArray(64, 'm'));
    // Tracks 2, 4, 6 and 8 keep their caches; tracks 4 and 8 also keep their original bytes.
    for (int n : { 2, 4, 6, 8 })
        EXPECT_TRUE(QFileInfo::exists(id3v2Cache(n))) << n;
    EXPECT_EQ(vlktest::readFileBytes(file(4)), TrackAudio);
    EXPECT_EQ(vlktest::readFileBytes(file(8)), TrackAudio);
    for (int n : { 1, 3, 5, 7 })
        EXPECT_FALSE(QFileInfo::exists(id3v2Cache(n))) << n;

    // FreeAllocatedData empties both the cache list and the error list.
    thread->FreeAllocatedData();
    EXPECT_EQ(thread->CacheList().Count(), 0);
    EXPECT_TRUE(thread->ErrorList().isEmpty());
}

TEST_F(UpdateThread, AListShrinkingDuringTheRunEndsItWithoutTheFinalEvent)
{
    makeTracks(6);
    m_onUpdate = [](TThrededTagUpdateManager& AThread, int AUpdates) {
        if (AUpdates == 2) {
            // Removing from the end each time keeps the indexes valid: 6 entries shrink to 2 after
            // four deletions, done on the worker inside the second event.
            while (AThread.CacheList().Count() > 2)
                AThread.CacheList().DeleteFile(AThread.CacheList().Count() - 1);
        }
    };
    auto thread = makeThread(m_direct);
    thread->start();
    ASSERT_TRUE(thread->wait(60000));
    EXPECT_EQ(updates(), 2);
    EXPECT_NE(events().last(), "delete");
    for (int n = 3; n <= 6; ++n)
        EXPECT_TRUE(untouched(n)) << n;
}

TEST_F(UpdateThread, WaitingSubTracksGoFirstWithTheirCachesInTheirFolder)
{
    makeTracks(4);
    // Tracks 3 and 4 become sub-track jobs; their caches keep lower-case names in the folder.
    TJobList& jobs = TJobList::GetInstance();
    // The jtTagging job in the middle must survive construction, while both sub-track jobs are
    // taken.
    jobs.AddJobItem(jtPendingSubtrack, file(3), id3v2Cache(3));
    jobs.AddJobItem(jtTagging, file(1), QString());
    jobs.AddJobItem(jtPendingSubtrack, file(4), id3v2Cache(4));
    TToolFileList firstTwo;
    firstTwo.CopyFrom(m_list, false, false);
    // Deleting index 3 before index 2 keeps the second index pointing at track 3, leaving tracks 1
    // and 2.
    firstTwo.DeleteFile(3);
    firstTwo.DeleteFile(2);

    const struct {
        const char* Name;
        bool CopyEntries;
        QStringList Order;
    } cases[] = {
        { "with the list's files", true, { file(4), file(3), file(1), file(2) } },
        { "without them", false, { file(4), file(3) } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (!c.CopyEntries) {
            // The previous construction consumed the sub-track jobs, so they are added again.
            jobs.AddJobItem(jtPendingSubtrack, file(3), id3v2Cache(3));
            jobs.AddJobItem(jtPendingSubtrack, file(4), id3v2Cache(4));
        }
        TThrededTagUpdateManager thread(firstTwo, c.CopyEntries, false, false, m_direct);
        QStringList order;
        for (int i = 0; i < thread.CacheList().Count(); ++i) {
            order << thread.CacheList().GetFilename(i);
            EXPECT_TRUE(thread.CacheList().GetItem(i)->Exists);
        }
        EXPECT_EQ(order, c.Order);
        ASSERT_EQ(jobs.Count(), 1) << "the sub-track jobs are taken, the others stay";
        EXPECT_EQ(jobs.Item(0).JobType, jtTagging);
        // Entry 0 is track 4, with the cache path given in its job.
        EXPECT_EQ(thread.CacheList().GetID3v2CacheFilename(0), id3v2Cache(4));
        EXPECT_TRUE(thread.CacheList().GetItem(0)->CopyOriginalContents);
        EXPECT_EQ(thread.CacheList().GetDatabaseID(0), -1);
        // Only the case with the list's files is run, checking that all four tracks, sub-tracks
        // included, lose their caches.
        if (c.CopyEntries) {
            thread.start();
            ASSERT_TRUE(thread.wait(60000));
            EXPECT_TRUE(thread.ErrorList().isEmpty());
            for (int n = 1; n <= 4; ++n)
                EXPECT_FALSE(QFileInfo::exists(id3v2Cache(n))) << n;
        }
    }
}
