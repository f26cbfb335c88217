#pragma once

#include <QDateTime>
#include <QFile>
#include <QString>

#include <memory>
#include <mutex>

enum TEventLevel { elStart, elSystem, elBegin, elEnd, elInformation, elWarning, elError, elData, elAction };

// The level as written in a journal line: exactly seven characters.
QString eventLevelName(TEventLevel ALevel);

// One journal file. The name is made from the prefix and the moment of creation; a name that is
// taken (another run in the same second) gives way to "Copy of (n) ..." names. Each entry is one
// line written and flushed at once, under a lock, so lines from several threads never mix.
class JournalWriter {
public:
    JournalWriter(
        const QString& folder, const QString& prefix, const QDateTime& now = QDateTime::currentDateTime());
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Empty when no file could be created; entries are then dropped.
    QString fileName() const { return m_fileName; }
    void write(const QString& message, TEventLevel level);
    // Writes the last entry and closes the file.
    void close(int exitCode);

private:
    std::mutex m_mutex;
    QFile m_file;
    QString m_fileName;
};

// The per-user logs folder, created when missing.
QString GetJournalFolder();
void SetDetailedLogging(bool AValue);
// Writes when the journal is open and the entry is not detailed-only (or detailed logging is on).
void LogMessage(const QString& AText, TEventLevel ALevel, bool ADetailedOnly);
// The open journal, or null.
JournalWriter* LogJournal();

// The journal of the run: opened before the application context exists, closed after it is gone.
void StartJournal();
void StopJournal(int exitCode);
