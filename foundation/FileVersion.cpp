/*
 * Answers version numbers from the application version string, and only when asked about the
 * running program's own file. GetVersionText formats whatever that gives, so it shows zeros when
 * the version cannot be read.
 */
#include "foundation/FileVersion.h"

#include <QCoreApplication>
#include <QFileInfo>

// Without a QCoreApplication instance, the kernel's link to the running executable is resolved
// instead.
QString runningProgramPath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

bool GetFileVersionParts(
    const QString& AFileName, quint16& Major, quint16& Minor, quint16& Release, quint16& Build)
{
    const QString own = QFileInfo(runningProgramPath()).canonicalFilePath();
    // Both paths are made canonical, so a link or a relative path to the program still matches.
    if (own.isEmpty() || QFileInfo(AFileName).canonicalFilePath() != own)
        return false;
    const QStringList parts = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    // With three parts, Build keeps its starting 0: "1.2.3" gives 1, 2, 3, 0.
    if (parts.size() < 3 || parts.size() > 4)
        return false;
    quint16 numbers[4] = { 0, 0, 0, 0 };
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        // A part that is not a number or is above 65535 rejects the whole version.
        numbers[i] = parts[i].toUShort(&ok);
        if (!ok)
            return false;
    }
    Major = numbers[0];
    Minor = numbers[1];
    Release = numbers[2];
    Build = numbers[3];
    return true;
}

QString GetVersionText()
{
    quint16 major = 0, minor = 0, release = 0, build = 0;
    // The result is ignored; on failure the text reads "0.0.0  (Build 0)".
    GetFileVersionParts(runningProgramPath(), major, minor, release, build);
    return QStringLiteral("%1.%2.%3  (Build %4)").arg(major).arg(minor).arg(release).arg(build);
}
