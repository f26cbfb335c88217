/*
 * Checks JournalWriter and the process-wide journal functions by reading back the files they
 * write. Entries are CRLF-terminated lines that begin with a bracketed timestamp, which the tests
 * skip by comparing text from character 21 on. One test swaps the per-user data folder so the
 * global journal lands in a temporary place, then starts the journal, writes to it and stops it.
 */
#include "foundation/Logger.h"

#include "support/test_support.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

const QDateTime kMoment(QDate(2026, 3, 14), QTime(9, 5, 7));

// Every line, the last one included, must end with CRLF. The final terminator is chopped off so
// that splitting gives no empty trailing element.
QStringList linesOf(const QString& path)
{
    QString text = QString::fromUtf8(vlktest::readFileBytes(path));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

// Points the per-user data folder at a temporary one for the life of the object.
class DataHome {
public:
    DataHome()
        : m_old(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", m_dir.path().toUtf8());
    }
    ~DataHome() { qputenv("XDG_DATA_HOME", m_old); }
    QString path() const { return m_dir.path(); }

private:
    vlktest::TempDir m_dir;
    QByteArray m_old;
};

} // namespace

// Writers created for the same moment in one folder must not share a file. Later ones get a
// numbered "Copy of" prefix and, as expected here, no space between date and time. The third
// writer shows that a trailing slash on the folder, and spaces and the extension around the base
// name, make no difference to the name.
TEST(JournalWriter, NamesFollowTheMomentAndRunsInTheSameSecondGetCopies)
{
    vlktest::TempDir dir;
    JournalWriter first(dir.path(), QStringLiteral("vlk-log"), kMoment);
    JournalWriter second(dir.path(), QStringLiteral("vlk-log"), kMoment);
    JournalWriter third(dir.path() + QLatin1Char('/'), QStringLiteral(" vlk-log.mjf "), kMoment);
    EXPECT_EQ(first.fileName(), dir.file(QStringLiteral("vlk-log_2026-03-14 09_05_07.mjf")));
    EXPECT_EQ(second.fileName(), dir.file(QStringLiteral("Copy of (1) vlk-log_2026-03-1409_05_07.mjf")));
    EXPECT_EQ(third.fileName(), dir.file(QStringLiteral("Copy of (2) vlk-log_2026-03-1409_05_07.mjf")));
}

TEST(JournalWriter, EachEntryIsOneLineWithItsLevelPaddedToSevenCharacters)
{
    vlktest::TempDir dir;
    JournalWriter journal(dir.path(), QStringLiteral("vlk-log"), kMoment);
    // In a message, each CRLF or LFCR pair and each lone CR or LF becomes one space, so "\n\r\n"
    // gives two spaces. An empty message keeps the space after the level tag, and multi-byte UTF-8
    // text passes through unchanged.
    const struct {
        TEventLevel level;
        const char* message;
        const char* written;
    } cases[] = {
        { elInformation, "Before load native", "[Info   ] Before load native" },
        { elStart, "a\r\nb\n\rc\nd\re", "[Start  ] a b c d e" },
        { elWarning, "\n\r\n", "[Warning]   " },
        { elError, "", "[Error  ] " },
        { elBegin, "x", "[Begin  ] x" },
        { elEnd, "x", "[End    ] x" },
        { elData, "Caf\xC3\xA9 \xE2\x82\xAC", "[Data   ] Caf\xC3\xA9 \xE2\x82\xAC" },
        { elAction, "x", "[Action ] x" },
    };
    for (const auto& c : cases)
        journal.write(QString::fromUtf8(c.message), c.level);
    // Closing appends a final System entry that carries the exit code, here 3.
    journal.close(3);
    const QStringList lines = linesOf(journal.fileName());
    ASSERT_EQ(lines.size(), std::size(cases) + 1);
    // The stamp is "[" plus 19 characters plus "]", 21 characters in all. That is why each line is
    // compared from mid(21).
    const QRegularExpression stamp(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\]"));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_TRUE(stamp.match(lines[int(i)]).hasMatch()) << lines[int(i)].toStdString();
        EXPECT_EQ(lines[int(i)].mid(21), QString::fromUtf8(cases[i].written));
    }
    EXPECT_EQ(lines.last().mid(21), QStringLiteral("[System ] Process terminated with exit code 3"));
    // Closed: later entries go nowhere.
    journal.write(QStringLiteral("late"), elInformation);
    EXPECT_EQ(linesOf(journal.fileName()).size(), lines.size());
}

TEST(JournalWriter, LinesFromManyThreadsNeverMix)
{
    vlktest::TempDir dir;
    JournalWriter journal(dir.path(), QStringLiteral("vlk-log"), kMoment);
    std::vector<std::thread> threads;
    // Eight threads write 200 long entries each. The count of 1600 and a whole-line match on every
    // line show that each write lands as one unbroken line.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&journal, t] {
            for (int i = 0; i < 200; ++i)
                journal.write(
                    QStringLiteral("thread %1 entry %2 ").arg(t).arg(i) + QString(100, QLatin1Char('x')),
                    elInformation);
        });
    }
    for (auto& thread : threads)
        thread.join();
    const QStringList lines = linesOf(journal.fileName());
    ASSERT_EQ(lines.size(), 1600);
    const QRegularExpression whole(QStringLiteral("^\\[[^]]+\\]\\[Info   \\] thread \\d entry \\d+ x{100}$"));
    for (const QString& line : lines)
        ASSERT_TRUE(whole.match(line).hasMatch()) << line.toStdString();
}

TEST(JournalWriter, AFolderThatCannotHoldTheFileDropsEveryEntry)
{
    vlktest::TempDir dir;
    const QString notAFolder = dir.file(QStringLiteral("file"));
    ASSERT_TRUE(vlktest::writeFileBytes(notAFolder, "x"));
    JournalWriter journal(notAFolder, QStringLiteral("vlk-log"), kMoment);
    // When the folder path names a file, no journal file is opened and fileName is empty. Writing
    // and closing must still return quietly.
    EXPECT_EQ(journal.fileName(), QString());
    journal.write(QStringLiteral("lost"), elInformation);
    journal.close(0);
}

TEST(Journal, RunJournalStartsAndEndsWithTheProcessLines)
{
    DataHome home;
    const QString folder = GetJournalFolder();
    EXPECT_EQ(folder, home.path() + QStringLiteral("/Dravonic Software/Velkin Audio Diradudo/logs"));
    EXPECT_TRUE(QDir(folder).exists());

    StartJournal();
    ASSERT_NE(LogJournal(), nullptr);
    const QString file = LogJournal()->fileName();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("/vlk-log_\\d{4}-\\d\\d-\\d\\d \\d\\d_\\d\\d_\\d\\d\\.mjf$"))
            .match(file)
            .hasMatch())
        << file.toStdString();
    // Only the entry passed false as its last argument reaches the file. The one passed true and
    // the one after StopJournal do not, which leaves three lines.
    LogMessage(QStringLiteral("shown"), elError, false);
    LogMessage(QStringLiteral("detail"), elError, true);
    StopJournal(0);
    EXPECT_EQ(LogJournal(), nullptr);
    LogMessage(QStringLiteral("after the end"), elError, false);

    const QStringList lines = linesOf(file);
    ASSERT_EQ(lines.size(), 3);
    // The start line names the process, a four-part version and a location that contains a
    // backslash.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\[[^]]+\\]\\[Start  \\] Process \"[^\"]+\" version "
                                          "\"\\d+\\.\\d+\\.\\d+\\.\\d+\" running on \"[^\"]*\\\\[^\"]*\"$"))
            .match(lines[0])
            .hasMatch())
        << lines[0].toStdString();
    EXPECT_EQ(lines[1].mid(21), QStringLiteral("[Error  ] shown"));
    EXPECT_EQ(lines[2].mid(21), QStringLiteral("[System ] Process terminated with exit code 0"));
}
