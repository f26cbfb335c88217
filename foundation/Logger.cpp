/*
 * Keeps one journal file for the whole process. StartJournal builds a JournalWriter in the
 * per-user logs folder, writes a start line naming the program, its version, the host and the
 * user, and only then publishes it under g_journalMutex. LogMessage and LogJournal read it under
 * that same mutex, and StopJournal takes it out before writing the exit line and closing. Each
 * entry becomes "[date time][level] text" plus CRLF, with line breaks flattened to spaces, and is
 * encoded and flushed under the writer's own lock. Entries marked detailed-only pass only while
 * the flag set by SetDetailedLogging is on.
 */
#include "foundation/Logger.h"

#include "foundation/FileVersion.h"
#include "foundation/ProductFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#include <atomic>
#include <pwd.h>
#include <unistd.h>

namespace {

// Enough for any number of runs within one second.
constexpr int kMaxNameAttempts = 10000;

// Guards g_journal. LogMessage holds it for the whole write, so StopJournal cannot take the writer
// away in the middle of an entry.
std::mutex g_journalMutex;
std::unique_ptr<JournalWriter> g_journal;
// Atomic because SetDetailedLogging writes it and LogMessage reads it without holding
// g_journalMutex.
std::atomic<bool> g_detailedLogging { false };

QString flattenLineBreaks(QString text)
{
    // The two-character pairs go first so that each pair becomes one space rather than two:
    // "a\r\nb" gives "a b".
    text.replace(QLatin1String("\n\r"), QLatin1String(" "));
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

QString userName()
{
    // The user name comes from the passwd entry of the effective user, falling back to USER when
    // there is no entry or no name.
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace

QString eventLevelName(TEventLevel ALevel)
{
    // Indexed by the TEventLevel value, so this order must follow the enum.
    static const char* const names[] = { "Start  ", "System ", "Begin  ", "End    ", "Info   ", "Warning",
        "Error  ", "Data   ", "Action " };
    const int i = int(ALevel);
    // A value outside 0..8 gets seven spaces, which keeps the column width.
    return QString::fromLatin1(i >= 0 && i < 9 ? names[i] : "       ");
}

JournalWriter::JournalWriter(const QString& folder, const QString& prefix, const QDateTime& now)
{
    // completeBaseName drops any folder and the last suffix, so the prefix "vlk-log" gives the
    // base "vlk-log_".
    const QString base = QFileInfo(prefix).completeBaseName().trimmed() + QLatin1Char('_');
    const QString date = now.toString(QStringLiteral("yyyy-MM-dd"));
    const QString time = now.toString(QStringLiteral("HH_mm_ss"));
    const QString dir = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    // The name is claimed by creating the file, so two runs can never share one.
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        // Attempt 0 gives "<base><date> <time>.mjf". Attempt n gives "Copy of (n)
        // <base><date><time>.mjf", with no space between the date and the time.
        const QString name = attempt == 0
            ? dir + base + date + QLatin1Char(' ') + time + QStringLiteral(".mjf")
            : dir + QStringLiteral("Copy of (%1) ").arg(attempt) + base + date + time
                + QStringLiteral(".mjf");
        m_file.setFileName(name);
        // NewOnly makes the open fail when the file already exists, so checking the name and
        // creating the file happen in one step.
        if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            m_fileName = name;
            return;
        }
        // The open failed although no file has that name, so the cause is not a collision, and
        // other names would not help. The writer then stays without a file and fileName() stays
        // empty, the same as when all attempts are taken.
        if (!QFileInfo::exists(name))
            return;
    }
}

JournalWriter::~JournalWriter() = default;

void JournalWriter::write(const QString& message, TEventLevel level)
{
    // The timestamp is taken when the entry is written, not from the constructor's now.
    const QString line = QLatin1Char('[')
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("][")
        + eventLevelName(level) + QStringLiteral("] ") + flattenLineBreaks(message) + QStringLiteral("\r\n");
    // The line is built and encoded before locking, so the lock covers only the file calls.
    const QByteArray bytes = line.toLocal8Bit();
    std::lock_guard lock(m_mutex);
    // Checked under the lock because close may have closed the file from another thread.
    if (!m_file.isOpen())
        return;
    // A failed write loses the entry and nothing else.
    m_file.write(bytes);
    m_file.flush();
}

void JournalWriter::close(int exitCode)
{
    // write takes m_mutex itself, and std::mutex is not recursive, so close locks only after write
    // returns.
    write(QStringLiteral("Process terminated with exit code %1").arg(exitCode), elSystem);
    std::lock_guard lock(m_mutex);
    m_file.close();
}

QString GetJournalFolder()
{
    // If the folder cannot be made, the result shows up later as a JournalWriter with an empty
    // fileName.
    const QString folder = userDataFolder() + kLogsFolderName;
    QDir().mkpath(folder);
    return folder;
}

void SetDetailedLogging(bool AValue)
{
    g_detailedLogging = AValue;
}

void LogMessage(const QString& AText, TEventLevel ALevel, bool ADetailedOnly)
{
    // Checked before taking the mutex, so filtered entries never wait on the lock.
    if (ADetailedOnly && !g_detailedLogging)
        return;
    std::lock_guard lock(g_journalMutex);
    if (g_journal)
        g_journal->write(AText, ALevel);
}

JournalWriter* LogJournal()
{
    // The lock covers only reading the pointer. StopJournal destroys the writer, so callers must
    // not use the pointer after that.
    std::lock_guard lock(g_journalMutex);
    return g_journal.get();
}

void StartJournal()
{
    // The writer is made and its start line written before it is published, so no other thread's
    // entry can come ahead of that line.
    auto journal = std::make_unique<JournalWriter>(GetJournalFolder(), QStringLiteral("vlk-log"));
    quint16 major = 0, minor = 0, release = 0, build = 0;
    const QString program = runningProgramPath();
    GetFileVersionParts(program, major, minor, release, build);
    journal->write(QStringLiteral("Process \"%1\" version \"%2.%3.%4.%5\" running on \"%6\\%7\"")
                       .arg(program)
                       .arg(major)
                       .arg(minor)
                       .arg(release)
                       .arg(build)
                       .arg(QSysInfo::machineHostName(), userName()),
        elStart);
    {
        std::lock_guard lock(g_journalMutex);
        g_journal = std::move(journal);
    }
}

void StopJournal(int exitCode)
{
    // The writer is taken out under the lock and closed outside it; later LogMessage calls find
    // null and drop their entries. The writer is destroyed when journal leaves scope.
    std::unique_ptr<JournalWriter> journal;
    {
        std::lock_guard lock(g_journalMutex);
        journal = std::move(g_journal);
    }
    if (journal)
        journal->close(exitCode);
}
