/*
 * Renames the unreadable file to its name plus ".bad", first deleting any earlier ".bad" file
 * because QFile::rename refuses an existing target, and logs the reason whether or not the rename
 * worked.
 */
#include "app/KeepAside.h"

#include "foundation/VLKGlobal.h"

#include <QFile>

bool KeepUnreadableFileAside(const QString& AFilename, const QString& AReason)
{
    const QString aside = AFilename + QStringLiteral(".bad");
    QFile::remove(aside);
    const bool kept = QFile::rename(AFilename, aside);
    TVLKGlobal::AddToLog(QStringLiteral("%1 could not be read (%2); %3")
                             .arg(AFilename, AReason,
                                 kept ? QStringLiteral("kept as ") + aside
                                      : QStringLiteral("it could not be kept aside")));
    return kept;
}
