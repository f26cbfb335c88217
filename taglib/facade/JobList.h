#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

enum TJobType {
    jtUndefined,
    jtAddingFiles,
    jtSynchronizing,
    jtTagging,
    jtRenaming,
    jtPendingSubtrack,
    jtIpodSync
};

// A job that runs on some file.
struct TJobItem {
    TJobType JobType = jtUndefined;
    QString Filename;
    int ItemIndex = 0;
    QString CacheFilename;
};

// The one list of running jobs of the program, by kind and file. Threads other than the user
// interface's take jobs from it, so every call takes the list's lock and hands out copies.
// Positions outside the list raise EListError.
class TJobList {
public:
    static TJobList& GetInstance();

    TJobList() = default;
    TJobList(const TJobList&) = delete;
    TJobList& operator=(const TJobList&) = delete;

    bool HasRunningJobs() const;
    // The position of the first job of that kind for AFilename (case-sensitive), or for any file
    // when AFilename is empty; -1 when none.
    int IsInList(TJobType AJobType, const QString& AFilename) const;
    // The position of the first job for AFilename (case-sensitive); -1 when none.
    int IsFileInList(const QString& AFilename) const;
    // The new job's ItemIndex is the count before it was added.
    void AddJobItem(TJobType AJobType, const QString& AFilename, const QString& ACacheName);
    // Removes the first job of that kind for AFilename.
    void RemoveJob(TJobType AJobType, const QString& AFilename);
    // Removes the first job whose ItemIndex is AIndex.
    void RemoveJobByID(int AIndex);
    // Whether AFiles holds the file name of some job.
    bool IsFilesInList(const QStringList& AFiles) const;
    void DeleteItem(int AIndex);
    void DeleteAllJobsOfType(TJobType AJobType);
    void ClearJobs();
    // Removes and returns the first job of that kind, so that two threads never take the same one.
    std::optional<TJobItem> TakeFirstOfType(TJobType AJobType);

    TJobItem Item(int AIndex) const;
    int Count() const;
    bool IsAddingFiles() const { return IsInList(jtAddingFiles, QString()) != -1; }
    bool IsSynchronizing() const { return IsInList(jtSynchronizing, QString()) != -1; }
    bool IsRenaming() const { return IsInList(jtRenaming, QString()) != -1; }
    bool IsTagging() const { return IsInList(jtTagging, QString()) != -1; }

private:
    int indexOf(TJobType AJobType, const QString& AFilename) const;
    void checkIndex(int AIndex) const;

    mutable QMutex FLock;
    std::vector<TJobItem> FJobList;
};
