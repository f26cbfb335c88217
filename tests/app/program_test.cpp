#include "support/test_support.h"
#include "../foundation/QtPrinters.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kProgram = QStringLiteral(VLK_BINARY_DIR "/velkin-audio-diradudo");

// Runs the program with HOME pointing at a fresh folder and no other per-user location set.
class FreshHome {
public:
    FreshHome()
        : m_home(qgetenv("HOME"))
        , m_data(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("HOME", m_dir.path().toUtf8());
        qunsetenv("XDG_DATA_HOME");
    }
    ~FreshHome()
    {
        qputenv("HOME", m_home);
        if (m_data.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_data);
    }
    QString userBase() const
    {
        return m_dir.path() + QStringLiteral("/.local/share/Dravonic Software/Velkin Audio Diradudo/");
    }

private:
    vlktest::TempDir m_dir;
    QByteArray m_home;
    QByteArray m_data;
};

// Whether a process has a handler of its own for a signal, as the kernel lists it.
bool catchesSignal(qint64 APid, int ASignal)
{
    const QByteArray status = vlktest::readFileBytes(QStringLiteral("/proc/%1/status").arg(APid));
    const QRegularExpressionMatch caught
        = QRegularExpression(QStringLiteral("\\nSigCgt:\\s*([0-9a-f]+)")).match(QString::fromLatin1(status));
    return caught.hasMatch() && (caught.captured(1).toULongLong(nullptr, 16) >> (ASignal - 1)) & 1;
}

// The run's one journal; empty when there is none or more than one.
QString journalPath(const FreshHome& AHome)
{
    const QString folder = AHome.userBase() + QStringLiteral("logs/");
    const QStringList journals = QDir(folder).entryList(QDir::Files);
    return journals.size() == 1 ? folder + journals[0] : QString();
}

QString lastJournalLine(const FreshHome& AHome)
{
    const QString journal = journalPath(AHome);
    if (journal.isEmpty())
        return {};
    const QStringList lines
        = QString::fromUtf8(vlktest::readFileBytes(journal)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last();
}

// The sanitizing build: every step of the program runs some times slower, and LeakSanitizer scans
// the whole heap after the program has ended by its own hand, which on a busy machine takes seconds
// that are the sanitizer's and not the program's.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif
// The program promises a second for its own clean-up; a busy machine gets the prompt bound.
constexpr qint64 kCleanUpMs = vlktest::kPromptMs;

} // namespace

// A desktop's logout (SIGTERM) and Ctrl+C (SIGINT) end a running program within a second, through
// its own clean-up: settings saved, the run's private folder removed, the journal closed.
TEST(Program, EndsSoonAndCleanlyOnSigtermAndSigint)
{
    for (const int signal : { SIGTERM, SIGINT }) {
        SCOPED_TRACE(signal);
        FreshHome home;
        vlktest::TempDir temp;
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A screen nobody looks at, on which the window stays open as on a desktop.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("vnc:size=800x600:port=0"));
        environment.insert(QStringLiteral("TMPDIR"), temp.path());
        program.setProcessEnvironment(environment);
        program.start(kProgram, {});
        ASSERT_TRUE(program.waitForStarted(vlktest::kGenerousWaitMs));
        QElapsedTimer clock;
        clock.start();
        while (!catchesSignal(program.processId(), signal) && program.state() == QProcess::Running
            && clock.elapsed() < vlktest::kGenerousWaitMs)
            QThread::msleep(20);
        ASSERT_TRUE(catchesSignal(program.processId(), signal)) << program.readAllStandardError().constData();
        // The run's private folder is made when a job first needs it; whichever there is goes.
        const auto privateFolders = [&temp] {
            return QDir(temp.path()).entryList({ QStringLiteral("vlk-*") }, QDir::Dirs | QDir::Hidden);
        };

        const QDateTime signalled = QDateTime::currentDateTime();
        clock.restart();
        ::kill(pid_t(program.processId()), signal);
        const bool ended = program.waitForFinished(vlktest::kGenerousWaitMs);
        const qint64 took = clock.elapsed();
        if (!ended) {
            program.kill();
            program.waitForFinished();
        }
        ASSERT_TRUE(ended) << "still running " << took << " ms after the signal";
        if (!kSanitized) {
            EXPECT_LT(took, kCleanUpMs);
        }
        // The clean-up ends with the journal's closing line, the file's last change.
        const QDateTime journalClosed = QFileInfo(journalPath(home)).lastModified();
        EXPECT_LT(signalled.msecsTo(journalClosed), kCleanUpMs) << "the program's own clean-up took too long";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by its own hand, not by the signal";
        EXPECT_EQ(program.exitCode(), 128 + signal);
        EXPECT_EQ(privateFolders(), QStringList());
        EXPECT_TRUE(QFile::exists(home.userBase() + QStringLiteral("Options.dat")));
        EXPECT_TRUE(lastJournalLine(home).endsWith(QStringLiteral("Process terminated with exit code %1").arg(128 + signal)))
            << lastJournalLine(home).toStdString();
    }
}

TEST(Program, StartsAndSaysItsVersion)
{
    FreshHome home;
    const auto r = vlktest::runTool(kProgram, {});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Velkin Audio Diradudo \\d+\\.\\d+\\.\\d+\n$"))
                    .match(QString::fromUtf8(r.out))
                    .hasMatch())
        << r.out.constData();
}

TEST(Program, OneStartAndStopWritesTheSettingsAndTheJournal)
{
    FreshHome home;
    const auto r = vlktest::runTool(kProgram, {});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();

    const QString options = home.userBase() + QStringLiteral("Options.dat");
    const QByteArray bytes = vlktest::readFileBytes(options);
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<items>\r\n"))
        << bytes.left(80).constData();
    EXPECT_TRUE(bytes.contains("\r\n<item name=\"ActiveEncoderType\" type=\"2\">3</item>\r\n"));
    // The defaults, the encoder records' gain keys the window saves and its remembered size.
    EXPECT_EQ(bytes.count("<item "), 58);
    EXPECT_TRUE(bytes.contains("<item name=\"WAVPACK_VerboseGain\""));
    EXPECT_TRUE(bytes.contains("<item name=\"VLKMainForm\""));
    for (char c : bytes)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80);
    if (vlktest::toolAvailable(QStringLiteral("xmllint"))) {
        const auto lint = vlktest::runTool(QStringLiteral("xmllint"), { QStringLiteral("--noout"), options });
        EXPECT_EQ(lint.exitCode, 0) << lint.err.constData();
    }
    EXPECT_TRUE(QFile::exists(home.userBase() + QStringLiteral("Templates/labeling.xsl")));

    const QStringList journals = QDir(home.userBase() + QStringLiteral("logs")).entryList(QDir::Files);
    ASSERT_EQ(journals.size(), 1);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^vlk-log_\\d{4}-\\d\\d-\\d\\d \\d\\d_\\d\\d_\\d\\d\\.mjf$"))
            .match(journals[0])
            .hasMatch())
        << journals[0].toStdString();
    const QStringList lines
        = QString::fromUtf8(vlktest::readFileBytes(home.userBase() + QStringLiteral("logs/") + journals[0]))
              .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    const QString stamp = QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\]");
    EXPECT_TRUE(QRegularExpression(stamp + QStringLiteral("\\[Start  \\] Process \"")
        + QRegularExpression::escape(QFileInfo(kProgram).canonicalFilePath())
        + QStringLiteral("\" version \"\\d+\\.\\d+\\.\\d+\\.\\d+\" running on \"[^\"]+\\\\[^\"]+\"$"))
                    .match(lines.first())
                    .hasMatch())
        << lines.first().toStdString();
    EXPECT_TRUE(
        QRegularExpression(stamp + QStringLiteral("\\[System \\] Process terminated with exit code 0$"))
            .match(lines.last())
            .hasMatch())
        << lines.last().toStdString();
}
