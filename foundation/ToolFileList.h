#pragma once

#include "foundation/IntegerList.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One file handed to a job, with its names before and after the job.
struct TFileListItemEx {
    QString OldFilename;
    QString Filename;
    // Base name of the file's tag cache files: a braced GUID.
    QString CacheFilename;
    // Music database id, CD track number, or -1 for none.
    int DatabaseID = 0;
    bool Modified = false;
    bool Exists = false;
    // The file's existing tags are carried over when its tag caches are applied.
    bool CopyOriginalContents = false;
    int NewVolumeID = 0;
    QString NewVolumeName;
    bool Skipped = false;
};

// The ordered list of files handed to a job; it owns its items. Positions outside the list
// raise EListError.
class TToolFileList {
public:
    TToolFileList() = default;
    TToolFileList(const TToolFileList&) = delete;
    TToolFileList& operator=(const TToolFileList&) = delete;

    int Count() const { return int(FItemList.size()); }
    QString Text() const { return GetFileListAsString(); }
    quint64 SizeInKilobytes() const;

    // Nothing when an item with this Filename and DatabaseID is listed already.
    void AddFile(const QString& AFilename, int ADBID, bool ACopyOriginal);
    void AddFileEx(const QString& AOldFilename, const QString& AFilename, const QString& ACacheName,
        int ADatabaseID, bool AModified, bool AExists, bool ACopyOriginal);
    void InsertItem(const QString& AOldFilename, const QString& AFilename, const QString& ACacheName,
        int ADatabaseID, bool AModified, bool AExists, bool ACopyOriginal, int AIndex);
    void AddItem(std::unique_ptr<TFileListItemEx> AItem);
    // A copy without the Skipped mark and the volume fields.
    void CopyFromItem(const TFileListItemEx& AItem);
    // An independent copy of the items that pass the chosen tests (all but the volume fields).
    void CopyFrom(const TToolFileList& AFileList, bool AOnlyModified, bool AExistCheck);
    void AddFrom(const TToolFileList& AFileList);
    void CopyFromWithSkipCheck(const TToolFileList& AFileList);
    void DeleteFile(int AIndex);
    void ClearList();
    void MoveUp(int AIndex);
    void MoveDown(int AIndex);

    TFileListItemEx* GetItem(int AIndex) const;
    QString GetFilename(int AIndex) const { return GetItem(AIndex)->Filename; }
    QString GetOldFilename(int AIndex) const { return GetItem(AIndex)->OldFilename; }
    QString GetCacheFilename(int AIndex) const { return GetItem(AIndex)->CacheFilename; }
    int GetDatabaseID(int AIndex) const { return GetItem(AIndex)->DatabaseID; }
    QString GetID3v2CacheFilename(int AIndex) const;
    QString GetID3v1CacheFilename(int AIndex) const;
    QString GetLyrics3CacheFilename(int AIndex) const;
    QString GetDatabaseIDAsString(int AIndex) const;
    // The folder of Filename with its trailing "/".
    QString GetFilePathFromList(int AIndex) const;
    void SetModified(int AIndex, bool AValue);
    void SetCopyOriginalContents(int AIndex, bool AValue);
    void UpdateFilename(int AIndex, const QString& ANewName);
    void UpdateFilenames(int AIndex, const QString& AOldFilename, const QString& ANewFilename);
    void SetSkippedByFilename(const QString& AFilename, bool AValue);
    // By OldFilename; -1 when none.
    int FindIndexByFileName(const QString& AFilename) const;
    // By Filename; -1 when none.
    int FindIndexByNewFileName(const QString& AFilename) const;

    void GetFileList(QStringList& AList) const;
    void GetOriginalFileList(QStringList& AList) const;
    void GetDistinctPaths(QStringList& AList) const;
    void GetIDList(TIntegerList& AList) const;
    TIntegerList GetDatabaseIDList() const;
    QString GetFileListAsString() const;
    QString GetIDListAsString() const;
    // One line "name - id" per item, in the ANSI code page; throws EVLKException when the
    // file cannot be written.
    void DebugToFile(const QString& AFilename) const;

private:
    std::vector<std::unique_ptr<TFileListItemEx>> FItemList;
    // Put in front of the cache names; nothing sets it.
    QString FTempDir;
    bool FWMAWarningShown = false;
};
