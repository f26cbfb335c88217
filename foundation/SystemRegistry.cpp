/*
 * Maps a registry-style key path to system-scope INI settings and reads one value as a string.
 */
#include "foundation/SystemRegistry.h"

#include <QSettings>
#include <QStringList>

bool readSystemRegistryString(const QString& AKeyPath, const QString& AValueName, QString& AValue)
{
    QStringList parts = AKeyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    // A leading "SOFTWARE" is dropped regardless of case, so "SOFTWARE\Org\Suite\App" gives
    // organisation "Org" and application "Suite/App".
    if (!parts.isEmpty() && parts.first().compare(QLatin1String("SOFTWARE"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    // Fewer than two remaining parts name no application, so the value reads as absent.
    if (parts.size() < 2)
        return false;
    const QString organisation = parts.takeFirst();
    const QSettings settings(
        QSettings::IniFormat, QSettings::SystemScope, organisation, parts.join(QLatin1Char('/')));
    const QVariant value = settings.value(AValueName);
    if (!value.isValid())
        return false;
    AValue = value.toString();
    return true;
}
