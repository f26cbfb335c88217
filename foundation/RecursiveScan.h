#pragma once

#include <QString>
#include <QStringList>

#include <set>
#include <utility>

// Lists the files below a folder whose extensions match a filter such as "*.mp3;*.flac;"
// ("*.*" for every file; a filter without ";" selects nothing), and lists folder trees.
// Only regular, non-empty files are listed; symbolic links are followed but never twice into
// the same folder, so a link loop ends the walk instead of repeating it.
class TRecursiveScan {
public:
    const QStringList& FileList() const { return FFileList; }
    bool SkipSystemFolders() const { return FSkipSystemFolders; }
    // When set, hidden folders (names beginning with ".") are not entered.
    void SetSkipSystemFolders(bool AValue) { FSkipSystemFolders = AValue; }
    int SizeInKilobytes() const { return 0; }

    // Every matching file in APath and all its subfolders, depth first in directory order.
    void AddDirectories(const QString& APath, const QString& AFilter);
    // The matching files of APath itself, mask by mask.
    void AddSingleDirectory(const QString& APath, const QString& AFilter);
    // APath itself, then every folder below it that is not hidden.
    void ReadAllDirectories(const QString& APath);

    static void AddDirectoriesEx(const QString& AFilter, const QStringList& ADirList, QStringList& AResult);
    static void AddDirectoryEx(const QString& APath, const QString& AFilter, QStringList& AResult);

private:
    using FolderId = std::pair<unsigned long long, unsigned long long>;

    void scan(const QString& folder, const QStringList& masks, std::set<FolderId>& visited);
    void walkFolders(const QString& folder, std::set<FolderId>& visited);

    QStringList FFileList;
    QString FFilter;
    bool FSkipSystemFolders = false;
};
