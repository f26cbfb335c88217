/*
 * Holds the program's single job list, a vector guarded by one mutex. Every public method takes
 * the lock, and the private helpers indexOf and checkIndex rely on it already being held.
 * Positions are current vector indices and shift down after each erase. ItemIndex, in contrast, is
 * fixed when a job is added and is what RemoveJobByID matches.
 */
#include "taglib/facade/JobList.h"

#include "foundation/IntegerList.h"

#include <algorithm>

// A function-local static, built once on first use; C++ makes that initialisation thread-safe.
TJobList& TJobList::GetInstance()
{
    static TJobList instance;
    return instance;
}

// The caller must hold FLock. An empty AFilename matches a job for any file.
int TJobList::indexOf(TJobType AJobType, const QString& AFilename) const
{
    for (size_t i = 0; i < FJobList.size(); ++i) {
        const TJobItem& job = FJobList[i];
        if (job.JobType == AJobType && (AFilename.isEmpty() || job.Filename == AFilename))
            return int(i);
    }
    return -1;
}

// The caller holds FLock; when this throws, the QMutexLocker unlocks during unwinding.
void TJobList::checkIndex(int AIndex) const
{
    if (AIndex < 0 || size_t(AIndex) >= FJobList.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
}

bool TJobList::HasRunningJobs() const
{
    QMutexLocker locker(&FLock);
    return !FJobList.empty();
}

int TJobList::IsInList(TJobType AJobType, const QString& AFilename) const
{
    QMutexLocker locker(&FLock);
    return indexOf(AJobType, AFilename);
}

int TJobList::IsFileInList(const QString& AFilename) const
{
    QMutexLocker locker(&FLock);
    const auto job = std::find_if(
        FJobList.begin(), FJobList.end(), [&](const TJobItem& AJob) { return AJob.Filename == AFilename; });
    return job == FJobList.end() ? -1 : int(job - FJobList.begin());
}

void TJobList::AddJobItem(TJobType AJobType, const QString& AFilename, const QString& ACacheName)
{
    QMutexLocker locker(&FLock);
    TJobItem job;
    job.JobType = AJobType;
    job.Filename = AFilename;
    job.CacheFilename = ACacheName;
    // ItemIndex values can repeat: add A (0), add B (1), remove A, add C, and C also gets 1.
    // RemoveJobByID(1) then removes B, the first match.
    job.ItemIndex = int(FJobList.size());
    FJobList.push_back(job);
}

void TJobList::RemoveJob(TJobType AJobType, const QString& AFilename)
{
    QMutexLocker locker(&FLock);
    const auto job = std::find_if(FJobList.begin(), FJobList.end(),
        [&](const TJobItem& AJob) { return AJob.JobType == AJobType && AJob.Filename == AFilename; });
    if (job != FJobList.end())
        FJobList.erase(job);
}

void TJobList::RemoveJobByID(int AIndex)
{
    QMutexLocker locker(&FLock);
    const auto job = std::find_if(
        FJobList.begin(), FJobList.end(), [&](const TJobItem& AJob) { return AJob.ItemIndex == AIndex; });
    if (job != FJobList.end())
        FJobList.erase(job);
}

bool TJobList::IsFilesInList(const QStringList& AFiles) const
{
    QMutexLocker locker(&FLock);
    return std::any_of(FJobList.begin(), FJobList.end(),
        [&](const TJobItem& AJob) { return AFiles.contains(AJob.Filename); });
}

void TJobList::DeleteItem(int AIndex)
{
    QMutexLocker locker(&FLock);
    checkIndex(AIndex);
    FJobList.erase(FJobList.begin() + AIndex);
}

void TJobList::DeleteAllJobsOfType(TJobType AJobType)
{
    QMutexLocker locker(&FLock);
    // Removes every job of that kind, not only the first.
    std::erase_if(FJobList, [&](const TJobItem& AJob) { return AJob.JobType == AJobType; });
}

void TJobList::ClearJobs()
{
    QMutexLocker locker(&FLock);
    FJobList.clear();
}

// The search and the erase happen under one lock, so no other thread can take the same job in
// between.
std::optional<TJobItem> TJobList::TakeFirstOfType(TJobType AJobType)
{
    QMutexLocker locker(&FLock);
    const int index = indexOf(AJobType, QString());
    if (index < 0)
        return std::nullopt;
    // The job is copied out before the erase, because erase would invalidate the element.
    TJobItem job = FJobList[size_t(index)];
    FJobList.erase(FJobList.begin() + index);
    return job;
}

TJobItem TJobList::Item(int AIndex) const
{
    QMutexLocker locker(&FLock);
    checkIndex(AIndex);
    // Returns a copy, so the caller keeps no reference into the vector once the lock is released.
    return FJobList[size_t(AIndex)];
}

int TJobList::Count() const
{
    QMutexLocker locker(&FLock);
    return int(FJobList.size());
}
