/*
 * Walks folder trees with opendir, readdir and stat, listing matching files or the folders
 * themselves into FFileList. forEachEntry hands each entry over with its stat result, following
 * symbolic links. scan and walkFolders recurse through it and share a set of device/inode pairs,
 * so each folder is entered at most once per walk. Each public method clears FFileList first, so
 * every call replaces the previous result.
 */
#include "foundation/RecursiveScan.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

namespace {

QString withSeparator(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// The masks of a filter, upper-cased; an empty piece after the last ";" is no mask.
QStringList splitFilter(const QString& filter)
{
    // A filter without any ";" gives no masks, so "*.mp3" selects nothing. "*.mp3;" gives the
    // single mask "*.MP3", and "*.mp3;*.flac" gives two masks.
    if (!filter.contains(QLatin1Char(';')))
        return {};
    QStringList masks = filter.toUpper().split(QLatin1Char(';'));
    if (masks.last().isEmpty())
        masks.removeLast();
    return masks;
}

// From the last "." of the name to its end, upper-cased; empty without a dot.
QString upperExtension(const QString& name)
{
    // Only the last dot counts: "a.tar.gz" gives ".GZ", and ".bashrc" gives ".BASHRC".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toUpper();
}

bool isHidden(const QString& name)
{
    return name.startsWith(QLatin1Char('.'));
}

struct Entry {
    QString name;
    bool isFile = false;
    bool isFolder = false;
    long long size = 0;
    unsigned long long device = 0;
    unsigned long long inode = 0;
};

// The entries of a folder in the order the file system gives them, links resolved; a folder that
// cannot be read has none.
template <typename Visit> void forEachEntry(const QString& folder, Visit&& visit)
{
    // Entry paths are built by plain concatenation, so folder must end with "/".
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    while (const dirent* d = ::readdir(dir)) {
        const QByteArray raw(d->d_name);
        if (raw == "." || raw == "..")
            continue;
        Entry e;
        e.name = QFile::decodeName(raw);
        struct stat st { };
        // stat, unlike lstat, resolves symbolic links, so a link to a folder reads as a folder. An
        // entry that cannot be stat'ed, such as a broken link, is skipped.
        if (::stat(QFile::encodeName(folder + e.name).constData(), &st) != 0)
            continue;
        e.isFile = S_ISREG(st.st_mode);
        e.isFolder = S_ISDIR(st.st_mode);
        e.size = st.st_size;
        // The target's device and inode identify a folder however it is reached, and the visited
        // set is keyed on them.
        e.device = st.st_dev;
        e.inode = st.st_ino;
        visit(e);
    }
    ::closedir(dir);
}

} // namespace

void TRecursiveScan::AddDirectories(const QString& APath, const QString& AFilter)
{
    FFileList.clear();
    const QStringList masks = splitFilter(AFilter);
    if (masks.isEmpty())
        return;
    std::set<FolderId> visited;
    struct stat st { };
    const QString root = withSeparator(APath);
    // The root is marked as visited first, so a link from inside the tree back to it is not
    // followed. If stat fails, the walk still runs.
    if (::stat(QFile::encodeName(root).constData(), &st) == 0)
        visited.insert({ st.st_dev, st.st_ino });
    scan(root, masks, visited);
}

void TRecursiveScan::scan(const QString& folder, const QStringList& masks, std::set<FolderId>& visited)
{
    const bool everyFile = masks.contains(QStringLiteral("*.*"));
    forEachEntry(folder, [&](const Entry& e) {
        // Empty files, and anything that is neither a regular file nor a folder, are passed over.
        if (e.isFile && e.size > 0) {
            // FFilter is rebuilt from each file: "song.Mp3" gives "*.MP3", which is then compared
            // with the upper-cased masks.
            FFilter = QLatin1Char('*') + upperExtension(e.name);
            if (everyFile || masks.contains(FFilter))
                FFileList.append(folder + e.name);
        } else if (e.isFolder && !(FSkipSystemFolders && isHidden(e.name))) {
            // insert reports whether the folder is new; a folder already reached by another path
            // is not entered again.
            if (visited.insert({ e.device, e.inode }).second)
                scan(withSeparator(folder + e.name), masks, visited);
        }
    });
}

void TRecursiveScan::AddSingleDirectory(const QString& APath, const QString& AFilter)
{
    FFileList.clear();
    const QString folder = withSeparator(APath);
    // The folder is read once per mask, so files come out grouped by mask. A file matched by two
    // masks, for example "*.*" and "*.mp3", is listed twice.
    for (const QString& mask : splitFilter(AFilter)) {
        FFilter = mask;
        // A mask without a dot gives an empty extension, which matches only files whose names have
        // no dot.
        const QString wanted = upperExtension(mask);
        forEachEntry(folder, [&](const Entry& e) {
            if (e.isFile && e.size > 0 && (mask == QLatin1String("*.*") || upperExtension(e.name) == wanted))
                FFileList.append(folder + e.name);
        });
    }
}

void TRecursiveScan::ReadAllDirectories(const QString& APath)
{
    FFileList.clear();
    // APath is listed exactly as given, without the trailing "/" the walk adds.
    FFileList.append(APath);
    std::set<FolderId> visited;
    struct stat st { };
    const QString root = withSeparator(APath);
    if (::stat(QFile::encodeName(root).constData(), &st) == 0)
        visited.insert({ st.st_dev, st.st_ino });
    walkFolders(root, visited);
}

void TRecursiveScan::walkFolders(const QString& folder, std::set<FolderId>& visited)
{
    forEachEntry(folder, [&](const Entry& e) {
        // Hidden folders are skipped here whatever FSkipSystemFolders is set to.
        if (!e.isFolder || isHidden(e.name) || !visited.insert({ e.device, e.inode }).second)
            return;
        // Each folder is entered once, so no path can be listed twice.
        const QString path = folder + e.name;
        FFileList.append(path);
        walkFolders(withSeparator(path), visited);
    });
}

void TRecursiveScan::AddDirectoriesEx(
    const QString& AFilter, const QStringList& ADirList, QStringList& AResult)
{
    AResult.clear();
    // One scanner, with default settings, serves every folder. AddDirectories clears its list each
    // time, so the lists are appended folder by folder. A file reached from two overlapping
    // folders appears twice.
    TRecursiveScan scan;
    for (const QString& dir : ADirList) {
        scan.AddDirectories(dir, AFilter);
        AResult += scan.FileList();
    }
}

void TRecursiveScan::AddDirectoryEx(const QString& APath, const QString& AFilter, QStringList& AResult)
{
    AResult.clear();
    TRecursiveScan scan;
    scan.AddSingleDirectory(APath, AFilter);
    AResult = scan.FileList();
}
