#pragma once

// Header only: the programs that include it link the journal (foundation) themselves; the support
// library does not.

#include "foundation/Logger.h"
#include "support/test_support.h"

#include <QFile>
#include <QStringList>

namespace vlktest {

// A journal of its own in a temporary folder, with the detailed entries that parse stops are.
class JournalCapture {
public:
    JournalCapture()
        : FOldHome(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", FDir.path().toUtf8());
        SetDetailedLogging(true);
        StartJournal();
    }
    ~JournalCapture()
    {
        StopJournal(0);
        SetDetailedLogging(false);
        qputenv("XDG_DATA_HOME", FOldHome);
    }
    JournalCapture(const JournalCapture&) = delete;
    JournalCapture& operator=(const JournalCapture&) = delete;

    // The entries of one format's parser ("WAVE: ...").
    QStringList linesNaming(const QString& AFormat) const
    {
        QFile file(LogJournal()->fileName());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList found;
        for (const QString& line : QString::fromLocal8Bit(file.readAll()).split(QStringLiteral("\r\n")))
            if (line.contains(QStringLiteral("] ") + AFormat + QStringLiteral(": ")))
                found.append(line);
        return found;
    }

private:
    TempDir FDir;
    QByteArray FOldHome;
};

} // namespace vlktest
