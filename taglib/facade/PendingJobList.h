#pragma once

#include "taglib/facade/V2DataTypes.h"

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

enum TPendingJobType {
    pjtUndefined,
    pjtApplyTag,
    pjtUpdateValue,
    pjtPlayCounter,
    pjtUpdateGenre,
    pjtUpdateObscure
};

// A tag job that could not be done when it was asked for and waits for a later attempt.
struct TPendingJobItem {
    QString Filename;
    QString ID3v2Cache;
    QString ID3v1Cache;
    TPendingJobType PendingJobType = pjtUndefined;
    TTagChangeType UpdateType = tctUndefined;
    QString Lyrics3Cache;
    QVariant Value;
    QString GUID;
    bool CopyOriginalContents = false;
    int DatabaseID = 0;
    QDateTime Timepoint;
};

// The one list of deferred tag jobs of the program, ordered by job type and, within a type, older
// jobs first. The update thread fills it while the user interface reads it, so every call takes
// the list's lock and hands out copies.
class TPendingJobList {
public:
    static TPendingJobList& GetInstance();

    TPendingJobList() = default;
    TPendingJobList(const TPendingJobList&) = delete;
    TPendingJobList& operator=(const TPendingJobList&) = delete;

    // A rating for a file whose tag job still waits goes into that job's ID3v2 cache instead of a
    // job of its own; when that cache is gone or unreadable it becomes an ordinary job. Otherwise
    // a job of the same type, file (case-sensitive) and update type is reused with the new
    // values and time, or a new one is added.
    void AddItem(TPendingJobType APendingJobType, const QString& AFilename, const QString& AID3v2Filename,
        const QString& AID3v1Filename, const QString& ALyrics3Filename, const QVariant& AValue,
        TTagChangeType AUpdateType, const QString& AGUID, bool ACopyOriginal, int AID);
    // Removes the first job; nothing when the list is empty.
    void Pop();
    // Whether some job is for this file (case-sensitive).
    bool FileExists(const QString& AFilename) const;
    void ClearJobs();
    // Whether AFiles holds the file name of some job.
    bool IsFilesInList(const QStringList& AFiles) const;
    // One line per job for a tooltip, "No pending jobs" when there is none.
    QString GetHintText() const;

    std::optional<TPendingJobItem> First() const;
    int Count() const;
    // A copy of every job, in order.
    std::vector<TPendingJobItem> Items() const;

private:
    struct Entry {
        TPendingJobItem Item;
        // Orders jobs whose time points fall into the same millisecond by when they were touched.
        quint64 Sequence = 0;
    };
    bool addRatingToWaitingJob(const QString& AFilename, const QVariant& AValue);
    void sort();

    mutable QMutex FLock;
    std::vector<Entry> FJobList;
    quint64 FNextSequence = 0;
};
