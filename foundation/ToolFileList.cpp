/*
 * Keeps an ordered list of owned file items, each holding a current and a previous name, a cache
 * name, a database ID and flags such as Modified and Skipped. Items are added with a duplicate
 * check or at a given position, copied in from other lists with filters, moved, and queried by
 * index or name. Every indexed access goes through GetItem, which throws EListError for an index
 * outside 0..Count()-1. Cache file paths are FTempDir, plus the item's cache name, plus a fixed
 * suffix for each tag kind.
 */
#include "foundation/ToolFileList.h"

#include "foundation/AnsiCodePage.h"
#include "foundation/ClassHelperDetail.h"
#include "foundation/DRVClassHelper.h"
#include "foundation/FileRewrite.h"
#include "foundation/TextTrim.h"

#include <QFileInfo>

namespace {

// Copies an item but resets Skipped and the new volume ID and name, so the copy carries no marks
// from an earlier job.
std::unique_ptr<TFileListItemEx> copyWithoutJobMarks(const TFileListItemEx& item)
{
    auto copy = std::make_unique<TFileListItemEx>(item);
    copy->Skipped = false;
    copy->NewVolumeID = 0;
    copy->NewVolumeName.clear();
    return copy;
}

} // namespace

quint64 TToolFileList::SizeInKilobytes() const
{
    quint64 total = 0;
    for (const auto& item : FItemList)
        total += quint64(std::max<qint64>(0, TDRVClassHelper::GetFileSize(item->Filename)));
    return total / 1024;
}

void TToolFileList::AddFile(const QString& AFilename, int ADBID, bool ACopyOriginal)
{
    // An item is a duplicate only when both the name and the database ID match exactly; the same
    // file with another ID is added again.
    for (const auto& item : FItemList) {
        if (item->Filename == AFilename && item->DatabaseID == ADBID)
            return;
    }
    auto item = std::make_unique<TFileListItemEx>();
    item->Filename = AFilename;
    item->Exists = QFileInfo::exists(AFilename);
    // Each new item gets a fresh value from GetNewGUID as its cache name, and the cache file paths
    // are built from it.
    item->CacheFilename = TDRVClassHelper::GetNewGUID();
    item->DatabaseID = ADBID;
    item->CopyOriginalContents = ACopyOriginal;
    FItemList.push_back(std::move(item));
}

void TToolFileList::AddFileEx(const QString& AOldFilename, const QString& AFilename,
    const QString& ACacheName, int ADatabaseID, bool AModified, bool AExists, bool ACopyOriginal)
{
    InsertItem(AOldFilename, AFilename, ACacheName, ADatabaseID, AModified, AExists, ACopyOriginal, Count());
}

void TToolFileList::InsertItem(const QString& AOldFilename, const QString& AFilename,
    const QString& ACacheName, int ADatabaseID, bool AModified, bool AExists, bool ACopyOriginal, int AIndex)
{
    // AIndex may equal Count(), which appends; AddFileEx depends on this.
    if (AIndex < 0 || AIndex > Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    auto item = std::make_unique<TFileListItemEx>();
    item->OldFilename = AOldFilename;
    item->Filename = AFilename;
    item->CacheFilename = ACacheName;
    item->DatabaseID = ADatabaseID;
    item->Modified = AModified;
    item->Exists = AExists;
    item->CopyOriginalContents = ACopyOriginal;
    FItemList.insert(FItemList.begin() + AIndex, std::move(item));
}

void TToolFileList::AddItem(std::unique_ptr<TFileListItemEx> AItem)
{
    // A null item is ignored rather than stored.
    if (AItem)
        FItemList.push_back(std::move(AItem));
}

void TToolFileList::CopyFromItem(const TFileListItemEx& AItem)
{
    FItemList.push_back(copyWithoutJobMarks(AItem));
}

// Each copy is built aside first, so that a list copied from itself keeps its items.
void TToolFileList::CopyFrom(const TToolFileList& AFileList, bool AOnlyModified, bool AExistCheck)
{
    std::vector<std::unique_ptr<TFileListItemEx>> copies;
    for (const auto& item : AFileList.FItemList) {
        if (AOnlyModified && !item->Modified)
            continue;
        // This tests the current file name on disk at copy time, not the item's Exists flag.
        if (AExistCheck && !QFileInfo::exists(item->Filename))
            continue;
        // Unlike copyWithoutJobMarks, this keeps Skipped and resets only the volume fields.
        auto copy = std::make_unique<TFileListItemEx>(*item);
        copy->NewVolumeID = 0;
        copy->NewVolumeName.clear();
        copies.push_back(std::move(copy));
    }
    // The list is replaced, so a filter that keeps nothing empties it; FWMAWarningShown is left
    // unchanged.
    FItemList = std::move(copies);
}

void TToolFileList::AddFrom(const TToolFileList& AFileList)
{
    // All copies are taken before any is appended, so a.AddFrom(a) simply doubles the list.
    std::vector<std::unique_ptr<TFileListItemEx>> copies;
    for (const auto& item : AFileList.FItemList)
        copies.push_back(copyWithoutJobMarks(*item));
    for (auto& copy : copies)
        FItemList.push_back(std::move(copy));
}

void TToolFileList::CopyFromWithSkipCheck(const TToolFileList& AFileList)
{
    std::vector<std::unique_ptr<TFileListItemEx>> copies;
    for (const auto& item : AFileList.FItemList) {
        // Skipped items are dropped, and the copies that are kept have Skipped reset.
        if (!item->Skipped)
            copies.push_back(copyWithoutJobMarks(*item));
    }
    FItemList = std::move(copies);
}

void TToolFileList::DeleteFile(int AIndex)
{
    // GetItem is called only for its range check, which throws before erase can touch an invalid
    // position.
    GetItem(AIndex);
    FItemList.erase(FItemList.begin() + AIndex);
}

void TToolFileList::ClearList()
{
    FWMAWarningShown = false;
    FItemList.clear();
}

void TToolFileList::MoveUp(int AIndex)
{
    // Both positions are checked first, so MoveUp(0) throws because there is no item -1.
    GetItem(AIndex);
    GetItem(AIndex - 1);
    std::swap(FItemList[AIndex], FItemList[AIndex - 1]);
}

void TToolFileList::MoveDown(int AIndex)
{
    // MoveDown on the last item throws because there is no item at position Count().
    GetItem(AIndex);
    GetItem(AIndex + 1);
    std::swap(FItemList[AIndex], FItemList[AIndex + 1]);
}

TFileListItemEx* TToolFileList::GetItem(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return FItemList[AIndex].get();
}

QString TToolFileList::GetID3v2CacheFilename(int AIndex) const
{
    // No separator is inserted, so FTempDir must end with one: "/tmp/x/" with cache name "abc"
    // gives "/tmp/x/abc.ID32".
    return FTempDir + GetItem(AIndex)->CacheFilename + QLatin1String(".ID32");
}

QString TToolFileList::GetID3v1CacheFilename(int AIndex) const
{
    return FTempDir + GetItem(AIndex)->CacheFilename + QLatin1String(".ID31");
}

QString TToolFileList::GetLyrics3CacheFilename(int AIndex) const
{
    return FTempDir + GetItem(AIndex)->CacheFilename + QLatin1String(".L3");
}

QString TToolFileList::GetDatabaseIDAsString(int AIndex) const
{
    return QString::number(GetItem(AIndex)->DatabaseID);
}

QString TToolFileList::GetFilePathFromList(int AIndex) const
{
    return classhelper::folderOf(GetItem(AIndex)->Filename);
}

void TToolFileList::SetModified(int AIndex, bool AValue)
{
    GetItem(AIndex)->Modified = AValue;
}

void TToolFileList::SetCopyOriginalContents(int AIndex, bool AValue)
{
    GetItem(AIndex)->CopyOriginalContents = AValue;
}

void TToolFileList::UpdateFilename(int AIndex, const QString& ANewName)
{
    GetItem(AIndex)->Filename = ANewName;
}

void TToolFileList::UpdateFilenames(int AIndex, const QString& AOldFilename, const QString& ANewFilename)
{
    TFileListItemEx* item = GetItem(AIndex);
    item->OldFilename = AOldFilename;
    item->Filename = ANewFilename;
}

void TToolFileList::SetSkippedByFilename(const QString& AFilename, bool AValue)
{
    // The lookup uses the current file name. When several items share it, only the first is
    // marked; an unknown name does nothing.
    const int index = FindIndexByNewFileName(AFilename);
    if (index >= 0)
        FItemList[index]->Skipped = AValue;
}

int TToolFileList::FindIndexByFileName(const QString& AFilename) const
{
    for (int i = 0; i < Count(); ++i) {
        // Matches OldFilename exactly, not Filename, and returns -1 when nothing matches.
        if (FItemList[i]->OldFilename == AFilename)
            return i;
    }
    return -1;
}

int TToolFileList::FindIndexByNewFileName(const QString& AFilename) const
{
    for (int i = 0; i < Count(); ++i) {
        if (FItemList[i]->Filename == AFilename)
            return i;
    }
    return -1;
}

void TToolFileList::GetFileList(QStringList& AList) const
{
    AList.clear();
    for (const auto& item : FItemList)
        AList.append(item->Filename);
}

void TToolFileList::GetOriginalFileList(QStringList& AList) const
{
    AList.clear();
    for (const auto& item : FItemList)
        AList.append(item->OldFilename);
}

void TToolFileList::GetDistinctPaths(QStringList& AList) const
{
    // Folders that differ only in case are different folders here.
    AList.clear();
    for (const auto& item : FItemList) {
        // Folders keep the order in which they are first seen.
        const QString folder = classhelper::folderOf(item->Filename);
        if (!AList.contains(folder, Qt::CaseSensitive))
            AList.append(folder);
    }
}

void TToolFileList::GetIDList(TIntegerList& AList) const
{
    AList.Clear();
    for (const auto& item : FItemList)
        AList.Add(item->DatabaseID);
}

TIntegerList TToolFileList::GetDatabaseIDList() const
{
    TIntegerList list;
    GetIDList(list);
    return list;
}

QString TToolFileList::GetFileListAsString() const
{
    QString text;
    for (const auto& item : FItemList)
        text += item->Filename + QLatin1String("\r\n");
    // Each name is followed by CRLF and the trailing one is trimmed, so three files give two
    // separators. If the last name ends in blanks, it loses them too.
    return trimBlanksRight(text);
}

QString TToolFileList::GetIDListAsString() const
{
    QStringList ids;
    for (const auto& item : FItemList)
        ids.append(QString::number(item->DatabaseID));
    // IDs 4, 7 and 9 give "4,7,9"; an empty list gives an empty string.
    return ids.join(u',');
}

void TToolFileList::DebugToFile(const QString& AFilename) const
{
    QByteArray bytes;
    for (const auto& item : FItemList)
        bytes += unicodeToAnsi(QStringLiteral("%1 - %2").arg(item->Filename).arg(item->DatabaseID)) + "\r\n";
    QString why;
    // If the rewrite fails, the reason Apply reports is carried in the exception.
    if (!FileRewrite::Apply(AFilename, FileRewrite::Plan().Add(bytes), {}, &why))
        throw EVLKException(QStringLiteral("Cannot create file \"%1\". %2").arg(AFilename, why));
}
