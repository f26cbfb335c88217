// The update thread: the tag caches of a whole list of files applied one file after the other.

#include "taglib/facade/CachedTagApplication.h"

#include "foundation/UIThreadCall.h"
#include "foundation/VLKGlobal.h"
#include "taglib/facade/JobList.h"
#include "taglib/facade/PendingJobList.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QtDebug>

namespace {

// A sub-track job names its ID3v2 cache; the run wants the name without that extension. The
// folder stays: without it the cache would be looked for in the working folder.
QString subtrackCacheName(const QString& AID3v2Cache)
{
    const QLatin1String extension(".ID32");
    return AID3v2Cache.endsWith(extension, Qt::CaseInsensitive) ? AID3v2Cache.chopped(extension.size())
                                                                : AID3v2Cache;
}

// How long the destructor waits at a time before it runs events queued for its own thread.
constexpr int StopPollMilliseconds = 20;

} // namespace

TThrededTagUpdateManager::TThrededTagUpdateManager(const TToolFileList& ACacheList,
    bool ACopyCacheListEntries, bool AUseAPE2AndID3v2, bool AIgnoreReadOnly, TUIThreadCall& AUIThreadCall)
    : FUseAPE2AndID3v2(AUseAPE2AndID3v2)
    , FIgnoreReadOnly(AIgnoreReadOnly)
    , FUIThreadCall(AUIThreadCall)
{
    SetClearID31OnSave(false);
    if (ACopyCacheListEntries)
        FCacheList.CopyFrom(ACacheList, false, false);
    // Each waiting sub-track goes in front, the later ones before the earlier ones.
    while (const auto job = TJobList::GetInstance().TakeFirstOfType(jtPendingSubtrack))
        FCacheList.InsertItem(
            QString(), job->Filename, subtrackCacheName(job->CacheFilename), -1, true, true, true, 0);
}

TThrededTagUpdateManager::~TThrededTagUpdateManager()
{
    stopAndWait();
}

void TThrededTagUpdateManager::stopAndWait()
{
    Stop();
    // A worker that already waits in an event queued for this thread would wait for ever while
    // this thread waits for it; running the queued call lets it go (the event itself is skipped,
    // since the run was stopped).
    const bool canRunQueuedCalls = QCoreApplication::instance() != nullptr;
    while (!wait(QDeadlineTimer(StopPollMilliseconds))) {
        if (canRunQueuedCalls)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
}

void TThrededTagUpdateManager::Pause()
{
    QMutexLocker locker(&FLock);
    FIsPaused = true;
}

void TThrededTagUpdateManager::Unpause()
{
    QMutexLocker locker(&FLock);
    FIsPaused = false;
    FPauseEvent.wakeAll();
}

bool TThrededTagUpdateManager::IsPaused() const
{
    QMutexLocker locker(&FLock);
    return FIsPaused;
}

void TThrededTagUpdateManager::Stop()
{
    QMutexLocker locker(&FLock);
    FStopRequested = true;
    FPauseEvent.wakeAll();
}

void TThrededTagUpdateManager::FreeAllocatedData()
{
    qDebug("TThrededTagUpdateManager.FreeAllocatedData");
    stopAndWait();
    QMutexLocker locker(&FLock);
    FCacheList.ClearList();
    FErrorList.clear();
}

QString TThrededTagUpdateManager::ActiveFile() const
{
    QMutexLocker locker(&FLock);
    return FActiveFile;
}

int TThrededTagUpdateManager::ActiveIndex() const
{
    QMutexLocker locker(&FLock);
    return FActiveIndex;
}

int TThrededTagUpdateManager::MaxItems() const
{
    QMutexLocker locker(&FLock);
    return FMaxItems;
}

TSaveErrorList TThrededTagUpdateManager::ErrorList() const
{
    QMutexLocker locker(&FLock);
    return FErrorList;
}

bool TThrededTagUpdateManager::waitWhilePaused()
{
    QMutexLocker locker(&FLock);
    while (FIsPaused && !FStopRequested)
        FPauseEvent.wait(&FLock);
    return !FStopRequested;
}

void TThrededTagUpdateManager::runEvent(const ProgressEvent& AEvent)
{
    if (!AEvent || FStopRequested)
        return;
    FUIThreadCall.Call([this, &AEvent] {
        if (!FStopRequested)
            AEvent();
    });
}

void TThrededTagUpdateManager::run()
{
    runEvent(FOnCreateProgress);
    TVLKGlobal::AddToLog(QStringLiteral("TThrededTagUpdateManager.Execute(1)"));
    const int count = FCacheList.Count();
    {
        QMutexLocker locker(&FLock);
        FMaxItems = count;
    }
    for (int i = 0; i < count; ++i) {
        if (!waitWhilePaused())
            return;
        TVLKGlobal::AddToLog(QStringLiteral("TThrededTagUpdateManager.Execute(2)"));
        // An event may have shortened the list.
        if (i >= FCacheList.Count())
            return;
        applyItem(i);
        runEvent(FOnUpdateProgress);
    }
    runEvent(FOnDeleteProgress);
}

void TThrededTagUpdateManager::applyItem(int AIndex)
{
    const TFileListItemEx item = *FCacheList.GetItem(AIndex);
    {
        QMutexLocker locker(&FLock);
        FActiveIndex = AIndex;
        FActiveFile = item.Filename;
    }
    if (!item.Exists || item.Skipped)
        return;
    TVLKGlobal::AddToLog(QStringLiteral("TThrededTagUpdateManager.Execute(3)"));
    const QString id3v2Cache = FCacheList.GetID3v2CacheFilename(AIndex);
    const QString id3v1Cache = FCacheList.GetID3v1CacheFilename(AIndex);
    const QString lyrics3Cache = FCacheList.GetLyrics3CacheFilename(AIndex);
    TSaveErrorList errors;
    const bool ok = ApplyCachedTags(item.Filename, id3v2Cache, id3v1Cache, lyrics3Cache, item.DatabaseID,
        FUseAPE2AndID3v2, FIgnoreReadOnly, item.CopyOriginalContents, false, &errors);
    // The failure kind of this thread's own save: the flags are kept per thread.
    const bool retryLater = !ok && (LastSaveWasCreateError() || LastSaveWasOpenError());
    {
        QMutexLocker locker(&FLock);
        FErrorList += errors;
    }
    TVLKGlobal::AddToLog(QStringLiteral("TThrededTagUpdateManager.Execute(4)"));
    if (retryLater)
        TPendingJobList::GetInstance().AddItem(pjtApplyTag, item.Filename, id3v2Cache, id3v1Cache,
            lyrics3Cache, -1, tctUndefined, item.CacheFilename, item.CopyOriginalContents, item.DatabaseID);
}
