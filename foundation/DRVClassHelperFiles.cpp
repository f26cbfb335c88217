// The helper class's operations on files, folders, drives and the desktop's special folders.

#include "foundation/ClassHelperDetail.h"
#include "foundation/DRVClassHelper.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSysInfo>

#include <sys/statfs.h>

using namespace classhelper;

namespace {

// The first "Copy of" name of a folder entry that nothing occupies.
QString freeCopyPath(const QString& parent, const QString& name)
{
    // parent is joined directly to the name, so it must already end with a separator. Unlike
    // firstFreeCopyName, the plain name is never tried and there is no extension handling.
    QString candidate = parent + QLatin1String("Copy of ") + name;
    for (qint64 count = 1; pathOccupied(candidate); ++count)
        candidate = parent + QStringLiteral("Copy (%1) of %2").arg(count).arg(name);
    return candidate;
}

// Copies a folder tree into target (merged with what is there, files replaced).
bool copyTree(const QString& from, const QString& target)
{
    // mkpath also creates missing parents of target. If target cannot be created, nothing is
    // copied.
    if (!QDir().mkpath(target))
        return false;
    bool ok = true;
    const QDir source(from);
    for (const QFileInfo& entry :
        source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString destination = target + u'/' + entry.fileName();
        // A symbolic link to a folder is not descended; it takes the file branch.
        if (entry.isDir() && !entry.isSymLink()) {
            // The call is placed before "&& ok" so that one failure does not short-circuit the
            // remaining entries. The result is false if any entry failed.
            ok = copyTree(entry.filePath(), destination) && ok;
        } else {
            // QFile::copy does not overwrite an existing file, so a file in the way is removed
            // first.
            if (QFileInfo(destination).isFile())
                QFile::remove(destination);
            ok = QFile::copy(entry.filePath(), destination) && ok;
        }
    }
    return ok;
}

bool moveTree(const QString& from, const QString& target)
{
    // A plain rename is tried only when the target is free. Removal of the source happens only
    // when every copy succeeded.
    if (!pathOccupied(target) && QDir().rename(from, target))
        return true;
    // Across file systems, or into an existing folder: copy, then remove what was copied.
    return copyTree(from, target) && QDir(from).removeRecursively();
}

// The statfs answer for a path or, when it does not exist, its nearest existing folder.
bool statfsOf(const QString& path, struct statfs& info)
{
    QString probe = QFileInfo(path).absoluteFilePath();
    // Example: "/mnt/usb/new/f" that does not exist is tried as "/mnt/usb/new/f", then
    // "/mnt/usb/new", then "/mnt/usb". "/x" steps to "/". After "/" the probe becomes empty and
    // false is returned.
    while (!probe.isEmpty()) {
        if (::statfs(QFile::encodeName(probe).constData(), &info) == 0)
            return true;
        const qsizetype slash = probe.lastIndexOf(u'/');
        if (slash <= 0)
            probe = slash == 0 && probe.size() > 1 ? QStringLiteral("/") : QString();
        else
            probe.truncate(slash);
    }
    return false;
}

QStorageInfo storageOf(const QString& path)
{
    QString probe = QFileInfo(path).absoluteFilePath();
    // The walk stops at a first-level path such as "/mnt", which is passed to QStorageInfo even if
    // it does not exist.
    while (!QFileInfo::exists(probe) && probe.lastIndexOf(u'/') > 0)
        probe.truncate(probe.lastIndexOf(u'/'));
    return QStorageInfo(probe);
}

// The block device's own "removable" mark, or its whole disc's for a partition.
bool deviceIsRemovable(const QByteArray& device)
{
    // Example: "/dev/sdb1" gives the name "sdb1". Its sysfs node is resolved, then the node's
    // folder and the folder above it are tried in turn. Only a first byte of "1" counts as
    // removable.
    if (!device.startsWith("/dev/"))
        return false;
    const QString name = QString::fromLocal8Bit(device.mid(5));
    const QString node = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (node.isEmpty())
        return false;
    for (const QString& folder : { node, QFileInfo(node).path() }) {
        QFile mark(folder + QLatin1String("/removable"));
        if (mark.open(QIODevice::ReadOnly))
            return mark.read(1) == "1";
    }
    return false;
}

// The desktop trash in the user's data folder. When Qt cannot set that folder up it falls back
// to folders relative to the working directory; such a move is undone and reported as failed.
bool moveToTrash(const QString& path)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // If the data folder cannot be found or created, nothing is moved.
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome))
        return false;
    const QString source = QFileInfo(path).absoluteFilePath();
    QString pathInTrash;
    if (!QFile::moveToTrash(source, &pathInTrash))
        return false;
    if (QFileInfo(pathInTrash).isRelative()) {
        // The rename result is not checked; the call reports failure either way.
        QDir().rename(pathInTrash, source);
        return false;
    }
    return true;
}

QString specialFolder(int csidl)
{
    QString path;
    GetSpecialFolderPath(csidl, path);
    // An empty answer stays empty; otherwise a trailing separator is added, so callers can append
    // names directly.
    return path.isEmpty() ? QString() : withTrailingSeparator(path);
}

QString displayNameOf(int csidl)
{
    QString path;
    if (!GetSpecialFolderPath(csidl, path))
        return {};
    // Only the last path component is returned, or an empty string when the lookup fails.
    return QFileInfo(path).fileName();
}

} // namespace

void TDRVClassHelper::CopyFolderContents(const QString& ASource, const QString& ADestination,
    bool ASkipExisting, const QString& AMask, bool ASkipDB)
{
    // Results of mkpath and of each copy are ignored; the method reports nothing. Only files
    // directly in ASource are copied, not subfolders.
    QDir().mkpath(ADestination);
    const QDir source(ASource);
    // Masks match without regard to case; hidden and special files are left alone.
    const QFileInfoList files = source.entryInfoList({ AMask }, QDir::Files);
    for (const QFileInfo& file : files) {
        // The database file is matched by exact, case-sensitive name.
        if (ASkipDB && file.fileName() == QLatin1String("systemdb2007.dat"))
            continue;
        const QString target = withTrailingSeparator(ADestination) + file.fileName();
        if (ASkipExisting && pathOccupied(target))
            continue;
        QFile::copy(file.filePath(), target);
    }
}

bool TDRVClassHelper::InternalMoveDir(const QString& AFromDir, const QString& AToDir)
{
    // A move that never renames on collision.
    return SHFile_DirOperations(QStringLiteral("MOVE"), false, false, false, false, AFromDir, AToDir);
}

bool TDRVClassHelper::SHFile_DirOperations(const QString& Action, bool RenameOnCollision, bool NoConfirmation,
    bool Silent, bool ShowProgress, const QString& FromDir, const QString& ToDir)
{
    Q_UNUSED(NoConfirmation);
    Q_UNUSED(Silent);
    Q_UNUSED(ShowProgress);
    const QFileInfo from(FromDir);
    if (!from.isDir())
        return false;
    // Actions are matched in any case. DELETE ignores ToDir and sends FromDir to the trash.
    const QString action = Action.toUpper();
    if (action == QLatin1String("DELETE"))
        return moveToTrash(from.absoluteFilePath());

    // For RENAME, ToDir is the new path itself. For COPY or MOVE into an existing folder, the
    // source keeps its name inside it, so "/a/x" to an existing "/b" targets "/b/x".
    QString target = QDir::cleanPath(ToDir);
    if (action == QLatin1String("COPY") || action == QLatin1String("MOVE")) {
        // Into an existing folder, as the desktop's file operations do.
        if (QFileInfo(target).isDir())
            target = withTrailingSeparator(target) + from.fileName();
    } else if (action != QLatin1String("RENAME")) {
        return false;
    }
    // Acting on a folder onto itself fails at once.
    if (QDir::cleanPath(from.absoluteFilePath()) == QFileInfo(target).absoluteFilePath())
        return false;
    // A collision is resolved with a "Copy of" name beside the target; without RenameOnCollision
    // the existing target is merged into (COPY, MOVE) or refused (RENAME).
    if (RenameOnCollision && pathOccupied(target))
        target = freeCopyPath(folderOf(target), QFileInfo(target).fileName());

    if (action == QLatin1String("COPY"))
        return copyTree(from.absoluteFilePath(), target);
    if (action == QLatin1String("MOVE"))
        return moveTree(from.absoluteFilePath(), target);
    return !pathOccupied(target) && QDir().rename(from.absoluteFilePath(), target);
}

void TDRVClassHelper::DeleteFileListToRecycleBin(const QStringList& AFileList)
{
    // Each file is handled separately and failures are ignored.
    for (const QString& file : AFileList)
        moveToTrash(file);
}

bool TDRVClassHelper::DeleteFileToRecycleBin(const QString& AFilename)
{
    const QFileInfo info(AFilename);
    if (!info.exists())
        return false;
    return moveToTrash(info.absoluteFilePath());
}

bool TDRVClassHelper::IsReadOnly(const QString& AFilename)
{
    const QFileInfo info(AFilename);
    // A missing file counts as read-only. Only the owner's write permission is checked.
    return !info.exists() || !(info.permissions() & QFileDevice::WriteOwner);
}

bool TDRVClassHelper::IsRemoteDrive(const QString& AFilename)
{
    struct statfs info { };
    // The path need not exist; the nearest existing folder's file system is used.
    if (!statfsOf(AFilename, info))
        return false;
    switch (static_cast<unsigned long>(info.f_type)) {
    case 0x6969: // NFS
    case 0x517B: // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x564C: // NCP
    case 0x5346414F: // AFS
    case 0x73757245: // Coda
    case 0x01021997: // 9P
    case 0x00C36400: // Ceph
        return true;
    case 0x65735546: { // FUSE: its subtype names the kind
        // QStorageInfo reports a FUSE type together with its subtype, for example "fuse.sshfs", so
        // a substring test finds the kind.
        const QByteArray type = storageOf(AFilename).fileSystemType();
        for (const char* remote : { "sshfs", "smb", "nfs", "davfs", "ftp", "gvfs" }) {
            if (type.contains(remote))
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

bool TDRVClassHelper::IsRemovableDrive(const QString& AFilename)
{
    struct statfs info { };
    if (!statfsOf(AFilename, info))
        return false;
    const auto type = static_cast<unsigned long>(info.f_type);
    // Optical file systems count without a device check. Others depend on the block device's mark.
    if (type == 0x9660 || type == 0x15013346) // ISO 9660, UDF: optical discs
        return true;
    return deviceIsRemovable(storageOf(AFilename).device());
}

bool TDRVClassHelper::IsAudioCD(const QString& ADrive)
{
    // ADrive is joined directly, so it must end with a separator.
    QFile track(ADrive + QLatin1String("track01.cda"));
    if (!track.exists() || !track.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = track.read(12);
    // The first 12 bytes must start with "RIFF" and carry "CDDA" at offset 8; a shorter file gives
    // false.
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "CDDA";
}

TDateTime TDRVClassHelper::FileLastModified(const QString& TheFile)
{
    const QFileInfo info(TheFile);
    // A missing path or a folder gives the current time, not an error.
    if (!info.exists() || info.isDir())
        return dateTimeToOleDate(QDateTime::currentDateTime());
    return dateTimeToOleDate(toEvenSecond(info.lastModified().toLocalTime()));
}

QString TDRVClassHelper::GetFileAgeString(int i)
{
    // Only positive values are accepted, so the top bit is never set and years run from 1980 to
    // 2043.
    if (i <= 0)
        return {};
    const auto value = quint32(i);
    // Bits from 25 up hold the year after 1980, bits 21–24 the month, and bits 16–20 the day. Bits
    // 11–15 hold the hour, 5–10 the minute, and 0–4 half the seconds. Example: 2162688 is
    // (1<<21)|(1<<16), giving 1980-01-01 at 00:00:00.
    const QDate date(1980 + int(value >> 25), int(value >> 21) & 15, int(value >> 16) & 31);
    const QTime time(int(value >> 11) & 31, int(value >> 5) & 63, (int(value) & 31) * 2);
    if (!date.isValid() || !time.isValid())
        return {};
    const QLocale locale = QLocale::system();
    QString text = locale.toString(date, QLocale::ShortFormat);
    // At exactly midnight only the date is shown, as in the example above.
    if (time != QTime(0, 0)) {
        // The long time format without its time-zone name.
        QString format = locale.timeFormat(QLocale::LongFormat);
        format.remove(QLatin1String(" t")).remove(QLatin1String("t "));
        text += u' ' + locale.toString(time, format);
    }
    return text;
}

bool TDRVClassHelper::ShowProperties(quintptr hWndOwner, const QString& FileName)
{
    // No properties are shown; the result is always false.
    Q_UNUSED(hWndOwner);
    Q_UNUSED(FileName);
    return false;
}

void TDRVClassHelper::ExecuteApp(const QString& AFileName)
{
    // The outcome of the start is not reported.
    QProcess::startDetached(QStringLiteral("xdg-open"), { AFileName });
}

QString TDRVClassHelper::DesktopPath()
{
    return specialFolder(CSIDL_DESKTOPDIRECTORY);
}

QString TDRVClassHelper::ProgramFilesPath()
{
    return specialFolder(CSIDL_PROGRAM_FILES);
}

QString TDRVClassHelper::MyDocumentsPath()
{
    return specialFolder(CSIDL_PERSONAL);
}

QString TDRVClassHelper::MyMusicVLZPath()
{
    // A fixed subfolder of the music folder is created if missing. The mkpath result is ignored,
    // and the path comes back with its trailing slash.
    const QString music = specialFolder(CSIDL_MYMUSIC);
    if (music.isEmpty())
        return {};
    const QString path = music + QLatin1String("Velkin Archivist 7/");
    QDir().mkpath(path);
    return path;
}

QString TDRVClassHelper::GetCommonFilesPath()
{
    return specialFolder(CSIDL_PROGRAM_FILES_COMMON);
}

QString TDRVClassHelper::DesktopName()
{
    const QString name = displayNameOf(CSIDL_DESKTOPDIRECTORY);
    // "Desktop" is the fallback when the folder cannot be found; MyDocumentsName has no fallback
    // and gives an empty string.
    return name.isEmpty() ? QStringLiteral("Desktop") : name;
}

QString TDRVClassHelper::MyDocumentsName()
{
    return displayNameOf(CSIDL_PERSONAL);
}

QString TDRVClassHelper::GetMyComputerName()
{
    return QSysInfo::machineHostName();
}
