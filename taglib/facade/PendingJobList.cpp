/*
 * Keeps the process-wide list of deferred tag jobs behind one mutex. AddItem first tries to fold a
 * rating into the ID3v2 cache file of a waiting apply-tag job. Failing that, it reuses the entry
 * with the same type, file and update type, or appends a new one, and then re-sorts the list.
 * After the sort the front holds the lowest job type and, within a type, the oldest job; First
 * copies that entry and Pop removes it. Every other public call takes the same lock and returns a
 * value or a copy, never a reference into the vector.
 */
#include "taglib/facade/PendingJobList.h"

#include "foundation/Logger.h"
#include "foundation/VLKException.h"
#include "taglib/facade/DRVAudioFile.h"
#include "taglib/facade/TagWriterSupport.h"

#include <algorithm>

TPendingJobList& TPendingJobList::GetInstance()
{
    static TPendingJobList instance;
    return instance;
}

// Runs without locking and relies on the caller holding FLock, as AddItem does; a second lock on
// the non-recursive QMutex would deadlock. It matches only an apply-tag job whose update type is
// still undefined, so an earlier rating update job for the same file is never the target here.
bool TPendingJobList::addRatingToWaitingJob(const QString& AFilename, const QVariant& AValue)
{
    const auto waiting = std::find_if(FJobList.begin(), FJobList.end(), [&](const Entry& AEntry) {
        return AEntry.Item.PendingJobType == pjtApplyTag && AEntry.Item.UpdateType == tctUndefined
            && AEntry.Item.Filename == AFilename;
    });
    if (waiting == FJobList.end())
        return false;
    // The path is copied out of the entry so the facade works on a plain string rather than on
    // storage inside the vector.
    const QString cache = waiting->Item.ID3v2Cache;
    try {
        TDRVAudioFile facade(false, false, false);
        // A cache that is gone can take no rating; the rating must not be lost with it.
        if (!TagWriterSupport::LoadCache(facade, cache))
            return false;
        // A QVariant that holds no integer converts to 0, which is then stored as the rating.
        facade.SetRating(AValue.toInt());
        // Writes the cache back to the same path, so the waiting job carries the rating when it is
        // later applied.
        facade.SaveID3v2CacheAsFile(cache, true);
        return true;
    } catch (const EVLKException& error) {
        LogMessage(QStringLiteral("The rating of %1 could not be put into its waiting tag job: %2")
                       .arg(AFilename, error.message()),
            elError, false);
        return false;
    }
}

void TPendingJobList::AddItem(TPendingJobType APendingJobType, const QString& AFilename,
    const QString& AID3v2Filename, const QString& AID3v1Filename, const QString& ALyrics3Filename,
    const QVariant& AValue, TTagChangeType AUpdateType, const QString& AGUID, bool ACopyOriginal, int AID)
{
    QMutexLocker locker(&FLock);
    if (APendingJobType == pjtUpdateValue && AUpdateType == tctRating
        && addRatingToWaitingJob(AFilename, AValue))
        return;

    // Matching is exact: the type, the case-sensitive file name and the update type must all be
    // equal.
    auto job = std::find_if(FJobList.begin(), FJobList.end(), [&](const Entry& AEntry) {
        return AEntry.Item.PendingJobType == APendingJobType && AEntry.Item.Filename == AFilename
            && AEntry.Item.UpdateType == AUpdateType;
    });
    if (job == FJobList.end()) {
        FJobList.push_back(Entry());
        // The iterator is taken only after push_back, because push_back may reallocate and leave
        // earlier iterators dangling.
        job = FJobList.end() - 1;
    }
    TPendingJobItem& item = job->Item;
    item.PendingJobType = APendingJobType;
    item.Filename = AFilename;
    item.ID3v2Cache = AID3v2Filename;
    item.ID3v1Cache = AID3v1Filename;
    item.Lyrics3Cache = ALyrics3Filename;
    item.Value = AValue;
    item.UpdateType = AUpdateType;
    item.GUID = AGUID;
    item.CopyOriginalContents = ACopyOriginal;
    item.DatabaseID = AID;
    // A reused job gets a fresh time and sequence, so the re-sort moves it to the back of its type
    // group.
    item.Timepoint = QDateTime::currentDateTime();
    job->Sequence = FNextSequence++;
    sort();
}

void TPendingJobList::sort()
{
    // pjtApplyTag sorts before pjtUpdateValue, which sorts before pjtPlayCounter. For example, an
    // update-value job added at 10:00 still comes after an apply-tag job added at 10:05.
    std::sort(FJobList.begin(), FJobList.end(), [](const Entry& A, const Entry& B) {
        if (A.Item.PendingJobType != B.Item.PendingJobType)
            return A.Item.PendingJobType < B.Item.PendingJobType;
        if (A.Item.Timepoint != B.Item.Timepoint)
            return A.Item.Timepoint < B.Item.Timepoint;
        // Time points only go down to milliseconds; the ever-growing Sequence keeps the order
        // strict when two jobs share one.
        return A.Sequence < B.Sequence;
    });
}

void TPendingJobList::Pop()
{
    QMutexLocker locker(&FLock);
    if (!FJobList.empty())
        FJobList.erase(FJobList.begin());
}

bool TPendingJobList::FileExists(const QString& AFilename) const
{
    QMutexLocker locker(&FLock);
    return std::any_of(FJobList.begin(), FJobList.end(),
        [&](const Entry& AEntry) { return AEntry.Item.Filename == AFilename; });
}

void TPendingJobList::ClearJobs()
{
    QMutexLocker locker(&FLock);
    FJobList.clear();
}

bool TPendingJobList::IsFilesInList(const QStringList& AFiles) const
{
    QMutexLocker locker(&FLock);
    return std::any_of(FJobList.begin(), FJobList.end(),
        [&](const Entry& AEntry) { return AFiles.contains(AEntry.Item.Filename); });
}

QString TPendingJobList::GetHintText() const
{
    QMutexLocker locker(&FLock);
    QString text;
    const QString* previous = nullptr;
    for (const Entry& entry : FJobList) {
        const TPendingJobItem& job = entry.Item;
        // Several jobs of one file make one line.
        if (previous && *previous == job.Filename)
            continue;
        previous = &job.Filename;
        switch (job.PendingJobType) {
        case pjtApplyTag:
            text += QStringLiteral("Apply Tags: %1").arg(job.Filename);
            break;
        case pjtUpdateValue:
            text += QStringLiteral("Update Value: %1").arg(job.Filename);
            break;
        case pjtPlayCounter:
            text += QStringLiteral("Update PCNT: %1").arg(job.Filename);
            break;
        // Types without a label, such as pjtUpdateGenre, still add an empty line.
        default:
            break;
        }
        text += QLatin1Char('\n');
    }
    if (text.isEmpty())
        return QStringLiteral("No pending jobs");
    // The header is "Pending Jobs:" followed by a rule of 26 dashes above the job lines.
    return QStringLiteral("Pending Jobs:\n") + QString(26, QLatin1Char('-')) + QLatin1Char('\n') + text;
}

std::optional<TPendingJobItem> TPendingJobList::First() const
{
    QMutexLocker locker(&FLock);
    if (FJobList.empty())
        return std::nullopt;
    return FJobList.front().Item;
}

int TPendingJobList::Count() const
{
    QMutexLocker locker(&FLock);
    return int(FJobList.size());
}

std::vector<TPendingJobItem> TPendingJobList::Items() const
{
    QMutexLocker locker(&FLock);
    std::vector<TPendingJobItem> items;
    items.reserve(FJobList.size());
    for (const Entry& entry : FJobList)
        items.push_back(entry.Item);
    return items;
}
