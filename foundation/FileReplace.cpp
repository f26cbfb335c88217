/*
 * Writes a whole file through a temporary beside it: the bytes are written, synced and closed, and
 * only then renamed over the target, with the temporary removed on any failure.
 */
#include "foundation/FileReplace.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

bool writeFileReplacing(const QString& fileName, const QByteArray& bytes, QString* error, bool ownerOnly)
{
    const QString temporary = fileName + QLatin1Char('~');
    // Every failure path goes through here, so no step before the rename leaves the "~" file
    // behind.
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        QFile::remove(temporary);
        return false;
    };
    QFile file(temporary);
    // Owner read and write always; without ownerOnly the file is also readable by group and others
    // (0644 rather than 0600).
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!ownerOnly)
        permissions |= QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, permissions))
        return fail(QStringLiteral("cannot create %1: %2").arg(temporary, file.errorString()));
    // A file left over from an earlier failure keeps its old mode; the new content must not.
    file.setPermissions(permissions);
    if (file.write(bytes) != bytes.size() || !file.flush())
        return fail(QStringLiteral("cannot write %1: %2").arg(temporary, file.errorString()));
    // flush() only hands Qt's buffer to the kernel; fsync waits for the disc, so the rename never
    // exposes bytes that are not yet stored.
    if (::fsync(file.handle()) != 0)
        return fail(QStringLiteral("cannot write %1: %2")
                        .arg(temporary, QString::fromLocal8Bit(std::strerror(errno))));
    file.close();
    // On POSIX, rename replaces an existing target in one step.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(fileName).constData()) != 0)
        return fail(QStringLiteral("cannot replace %1: %2")
                        .arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
    return true;
}
