#include "taglib/model/FileRewrite.h"

#include "foundation/DRVClassHelper.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <unistd.h>

namespace FileRewrite {

QString TemporaryName(const QString& AFilename)
{
    if (AFilename.size() < 256)
        return AFilename + QLatin1Char('~');
    return AFilename.left(AFilename.size() - 1) + QLatin1Char('~');
}

bool ReplaceOriginal(const QString& ATemporary, const QString& AOriginal, bool AKeepModifyTime)
{
    if (AKeepModifyTime) {
        // Best effort: a time that cannot be carried over does not stop the rewrite.
        const auto time = TDRVClassHelper::GetCreatedFileDate(AOriginal);
        if (time != 0)
            TDRVClassHelper::SetCreatedFileDate(ATemporary, time);
    }
    if (!SyncToDisc(ATemporary)) {
        QFile::remove(ATemporary);
        return false;
    }
    const QFileInfo original(AOriginal);
    if (original.exists())
        QFile::setPermissions(ATemporary, original.permissions() | QFileDevice::WriteOwner);
    // rename() replaces the original in one step; QFile::rename would refuse an existing target.
    if (std::rename(QFile::encodeName(ATemporary).constData(), QFile::encodeName(AOriginal).constData()) == 0)
        return true;
    QFile::remove(ATemporary);
    return false;
}

bool SyncToDisc(const QString& AFilename)
{
    QFile file(AFilename);
    return file.open(QIODevice::ReadOnly) && ::fsync(file.handle()) == 0;
}

} // namespace FileRewrite
