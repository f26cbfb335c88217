/*
 * Sets up a private temporary world for one test. The data home, the shared data folders, the
 * machine-wide QSettings folder and the program folder all point into one temporary folder, with
 * native.xml copied in. The destructor puts the environment back, so tests must not overlap.
 */
#pragma once

#include "foundation/VLKGlobal.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QSettings>

// A private world for one test: the XDG data home, the XDG data dirs, the machine-wide settings
// and the program folder (with the shipped "native.xml") all point into one temporary folder.
class UserFolders {
public:
    // The old variables are saved before the constructor body changes them, so the destructor can
    // restore them.
    UserFolders()
        : m_oldHome(qgetenv("XDG_DATA_HOME"))
        , m_oldDirs(qgetenv("XDG_DATA_DIRS"))
    {
        for (const char* sub : { "home", "common", "etc", "program/Languages" })
            QDir(m_dir.path()).mkpath(QString::fromLatin1(sub));
        qputenv("XDG_DATA_HOME", (m_dir.path() + QStringLiteral("/home")).toUtf8());
        qputenv("XDG_DATA_DIRS", (m_dir.path() + QStringLiteral("/common")).toUtf8());
        QSettings::setPath(
            QSettings::IniFormat, QSettings::SystemScope, m_dir.path() + QStringLiteral("/etc"));
        // The shipped native.xml is copied from the source tree into the private program folder.
        QFile::copy(QStringLiteral(VLK_SOURCE_DIR "/resources/Languages/native.xml"), nativeFile());
        TVLKGlobal::SetProgramFolder(programFolder());
    }
    // Restores the settings path to /etc/xdg and clears the program folder rather than restoring
    // values saved at construction.
    ~UserFolders()
    {
        TVLKGlobal::SetProgramFolder(QString());
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, QStringLiteral("/etc/xdg"));
        qputenv("XDG_DATA_HOME", m_oldHome);
        qputenv("XDG_DATA_DIRS", m_oldDirs);
    }
    // Copying is deleted because two copies would restore the environment twice.
    UserFolders(const UserFolders&) = delete;
    UserFolders& operator=(const UserFolders&) = delete;

    QString root() const { return m_dir.path(); }
    QString userBase() const
    {
        // The per-user base is a vendor folder and then a product folder under the private data
        // home.
        return m_dir.path() + QStringLiteral("/home/Dravonic Software/Velkin Audio Diradudo/");
    }
    QString commonBase() const
    {
        return m_dir.path() + QStringLiteral("/common/Dravonic Software/Velkin Audio Diradudo/");
    }
    QString programFolder() const { return m_dir.path() + QStringLiteral("/program/"); }
    QString nativeFile() const { return programFolder() + QStringLiteral("Languages/native.xml"); }
    QString etc() const { return m_dir.path() + QStringLiteral("/etc"); }

private:
    // Declared first, so it exists before any of the paths is used and is removed after the rest
    // is destroyed.
    vlktest::TempDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldDirs;
};
