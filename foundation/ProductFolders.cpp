/*
 * Builds the program's per-user and machine-wide data folder paths from the XDG locations, each
 * ending in "/", with a fixed fallback when a location is unset.
 */
#include "foundation/ProductFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace {

const QString kCompany = QStringLiteral("Dravonic Software/");
const QString kProduct = QStringLiteral("Velkin Audio Diradudo/");

// Adds "/" only when it is missing, so "/home/u/.local/share" and "/home/u/.local/share/" both
// lead to the same folder.
QString withSeparator(QString path)
{
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

} // namespace

QString userDataFolder(bool ARootOnly)
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Never the root folder, even without a home.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString root = withSeparator(base) + kCompany;
    return ARootOnly ? root : root + kProduct;
}

QString commonDataFolder()
{
    // Only the first entry of the colon-separated list counts, and empty pieces are skipped:
    // ":/usr/share:/opt" gives "/usr/share".
    QString first
        = qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts).value(0);
    if (first.isEmpty())
        first = QStringLiteral("/usr/local/share");
    return withSeparator(first) + kCompany + kProduct;
}
