/*
 * Helpers shared by the test programs: paths to fixtures and files, polling, running outside
 * tools, screen checks, and helpers that change the environment. ChildTempFolder and
 * StandInProgram set TMPDIR or PATH when they are made and put the old value back when they are
 * destroyed, so nested uses must end in the reverse order. runInScreenChild runs this same program
 * again under an offscreen screen of a given size, and inScreenChild tells the child that it is
 * that run. neverExitsAfterwards writes a script that records the ids of its processes in a notes
 * file, and stillRunning and linesIn read that file back.
 */
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vlktest {

QString fixturePath(const QString& name)
{
    return QStringLiteral(VLK_FIXTURES_DIR "/") + name;
}

quint64 inodeOf(const QString& path)
{
    struct stat info {};
    // Returns 0 when stat fails.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}

// Reads the process's wchar counter: all bytes handed to write calls, including those sent to
// pipes and terminals. Returns -1 if the counter cannot be read.
qint64 bytesWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

QByteArray readFileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as failure.
    return f.write(bytes) == bytes.size();
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is always tested at least once, even with a timeout of 0. The result can
    // arrive up to one 10 ms sleep late.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

ToolResult runTool(const QString& program, const QStringList& args, int timeoutMs, const QByteArray& input)
{
    ToolResult r;
    QProcess p;
    p.start(program, args);
    r.started = p.waitForStarted(10000);
    if (!r.started)
        return r;
    if (!input.isEmpty())
        p.write(input);
    // Closing stdin lets a tool that reads its input see the end of it even when no input was
    // given.
    p.closeWriteChannel();
    // A tool that times out is killed, and one that crashes also gets -1. Either way, the output
    // gathered so far is still returned.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.exitCode = -1;
    } else {
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

bool toolAvailable(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

QString missingTools(const QStringList& programs)
{
    QStringList missing;
    for (const QString& program : programs) {
        if (!toolAvailable(program))
            missing.append(program);
    }
    return missing.join(QStringLiteral(", "));
}

bool toolsRequired()
{
    // Only the exact value "1" makes tools required.
    return qgetenv("VLK_REQUIRE_TOOLS") == "1";
}

QString screenSizeMismatch()
{
    const QString expected = qEnvironmentVariable("VLK_EXPECT_SCREEN");
    if (expected.isEmpty())
        return {};
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QStringLiteral("no screen, expected ") + expected;
    const QSize size = screen->geometry().size();
    const QString actual = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    // The expected value must use the "WIDTHxHEIGHT" form, for example 1920x1080, to match.
    return actual == expected ? QString() : QStringLiteral("screen %1, expected %2").arg(actual, expected);
}

bool inScreenChild()
{
    return qEnvironmentVariableIsSet("VLK_SCREEN_CHILD");
}

void runInScreenChild(const QString& filter, int width, int height, double ratio)
{
    // The folder lives until the child has finished, so the config file exists for the whole run.
    TempDir dir;
    const QString config = dir.file(QStringLiteral("screen.json"));
    const QString screen
        = QStringLiteral(R"({"screens":[{"name":"look","x":0,"y":0,"width":%1,"height":%2,"logicalDpi":96,"logicalBaseDpi":96,"dpr":%3}]})")
              .arg(width)
              .arg(height)
              .arg(ratio);
    ASSERT_TRUE(writeFileBytes(config, screen.toUtf8()));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    env.insert(QStringLiteral("VLK_SCREEN_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child sees VLK_SCREEN_CHILD, so inScreenChild() is true in it. It runs only the cases
    // the filter selects.
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=") + filter });
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // Besides exiting with 0, the child must report exactly one passed test, so a filter that
    // matches nothing fails.
    EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
}

TempDir::TempDir() : m_dir(QDir::tempPath() + QStringLiteral("/vlk-test-XXXXXX")) {}

ChildTempFolder::ChildTempFolder() : m_previous(qgetenv("TMPDIR"))
{
    qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
}

ChildTempFolder::~ChildTempFolder()
{
    qputenv("TMPDIR", m_previous);
}

StandInProgram::StandInProgram(const QString& AName, const QByteArray& AScript)
    : m_path(qgetenv("PATH"))
{
    const QString program = m_bin.file(AName);
    // Permission to run the script goes to the owner only. If writing the script or setting its
    // permissions fails, PATH is left unchanged.
    m_installed = writeFileBytes(program, "#!/bin/sh\n" + AScript)
        && QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (m_installed)
        qputenv("PATH", m_bin.path().toUtf8() + ':' + m_path);
}

StandInProgram::~StandInProgram()
{
    qputenv("PATH", m_path);
}

QByteArray neverExitsAfterwards(const QString& ANotes, qint64 AWatched)
{
    // $PPID keeps its value in the subshell: both wait for the process that started the script.
    const QByteArray watched = AWatched > 0 ? QByteArray::number(AWatched) : QByteArray("$PPID");
    const QByteArray wait = "while kill -0 " + watched + "; do sleep 1; done";
    // Both the background subshell and the script itself drop their output, so neither keeps the
    // starter's pipes open while they poll once a second. The script's id and the subshell's id
    // are added to the notes as one line.
    return "( exec >/dev/null 2>&1; " + wait + " ) &\n"
           "echo \"$$ $!\" >> '" + QFile::encodeName(ANotes) + "'\n"
           "exec >/dev/null 2>&1\n" + wait + "\n";
}

QStringList stillRunning(const QString& ANotes)
{
    QStringList running;
    // Ids from every line are read. Empty pieces come only from an empty notes file.
    for (const QByteArray& id : readFileBytes(ANotes).simplified().split(' ')) {
        if (id.isEmpty())
            continue;
        const QByteArray stat = readFileBytes(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(id)));
        // The state follows the parenthesised command: Z and X have ended.
        const int close = stat.lastIndexOf(')');
        // The last ')' is used because a command name may itself contain one. The state letter
        // sits two bytes after it, past the space. A missing /proc entry reads as empty and counts
        // as ended.
        if (close >= 0 && stat.size() > close + 2 && stat[close + 2] != 'Z' && stat[close + 2] != 'X')
            running << QString::fromLatin1(id);
    }
    return running;
}

int linesIn(const QString& ANotes)
{
    // Each run of the script appends one line, so this counts how many times it ran.
    return int(readFileBytes(ANotes).count('\n'));
}

} // namespace vlktest
