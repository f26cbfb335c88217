#pragma once

#include "foundation/LongJob.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>
#include <string>

namespace vlktest {

// Path of a committed fixture below tests/fixtures.
QString fixturePath(const QString& name);

QByteArray readFileBytes(const QString& path);
bool writeFileBytes(const QString& path, const QByteArray& bytes);

// The file's inode number (0 when it cannot be read): a save that replaced the file changed it.
quint64 inodeOf(const QString& path);
// The bytes this process has handed to the system to write so far, on any file system: what a
// rewrite copies inside the kernel counts as well. -1 where the kernel does not say.
qint64 bytesWritten();

// How long a test waits for another process or thread to finish something: far longer than it ever
// takes on an idle machine, so that a loaded one only makes the test slower, never red.
constexpr int kGenerousWaitMs = 60000;

// The bound for what the program does at once (a cancel, a stop, a quit that must not wait for a
// job): ten times what it promises, so that a loaded machine meets it, yet below the program's own
// network limits (15 s and more) and far below the stand-ins that never answer, which it would be
// waiting for instead.
constexpr int kPromptMs = 10000;

// How long a stand-in program or server takes to answer when it is never to answer within a test.
constexpr int kNeverAnswersSeconds = 600;

// The end of a stand-in program's script that never answers: it waits for as long as the program
// that started it lives, so that a program that fails to end it leaves nothing running for long,
// and lets go of its output first, which a death test reads to its end before it reaps its child.
inline constexpr char kWaitWhileTheCallerLives[]
    = "exec >/dev/null 2>&1\nwhile kill -0 $PPID; do sleep 1; done\n";

// The alarm that ends a death test's child that hangs: reached only by a hang.
constexpr unsigned kHangGuardSeconds = 2 * kGenerousWaitMs / 1000;

// Checks the condition every few milliseconds until it holds (true) or timeoutMs have passed (false).
// Wait for the finished effect (the whole content, a file renamed into place when complete), never
// for its first sign: a file exists before its writer has written into it.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = kGenerousWaitMs);

struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool started = false;
};

// Runs an outside program with an argument list (no shell), waiting at most timeoutMs.
ToolResult runTool(const QString& program, const QStringList& args, int timeoutMs = 120000,
                   const QByteArray& input = {});

// True when the program is on PATH; tests that need an outside reader skip without it.
bool toolAvailable(const QString& program);

// The programs of the list that are not on PATH, joined by ", "; empty when all are there.
QString missingTools(const QStringList& programs);
// True when VLK_REQUIRE_TOOLS=1: a test that lacks an outside program then fails instead of skipping.
bool toolsRequired();

// The window-placement tests run again on a laptop-sized screen (QT_QPA_PLATFORM=offscreen:configfile=...)
// with VLK_EXPECT_SCREEN=<width>x<height>: empty when the primary screen has that size or nothing is
// expected, else what differs, so that a configuration Qt did not take is not passed off as tested.
QString screenSizeMismatch();

// A case that needs a screen of its own (a size, a scale) runs in a child of the test program
// whose offscreen platform has that screen. The parent calls runInScreenChild with a gtest filter
// naming the child's case and skips its own work when inScreenChild() is true; the child case
// skips when it is false. The parent fails when the child fails or runs anything but one test.
bool inScreenChild();
void runInScreenChild(const QString& filter, int width, int height, double ratio = 1.0);

// A window's control by its object name: how a test reaches a control the window keeps to itself.
// A missing one throws, which fails the test.
template <typename T> T& control(const QObject& window, const char* name)
{
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        throw std::runtime_error(std::string("no control named ") + name);
    return *found;
}

// A fresh temporary folder removed with the object: the one way a test makes one. It lives in
// the run's own temporary folder, which the run checks at its end: a folder whose object never
// ends (one made with new, or in a child process that leaves by _exit) fails the run.
class TempDir {
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

// The temporary folder of the child processes a test starts while the object lives: TMPDIR points
// into a TempDir of this process, which goes with the object. A death test's child ends by _exit,
// an alarm or a signal, past every destructor of its own; what it made goes with its parent's.
class ChildTempFolder {
public:
    ChildTempFolder();
    ~ChildTempFolder();
    ChildTempFolder(const ChildTempFolder&) = delete;
    ChildTempFolder& operator=(const ChildTempFolder&) = delete;

private:
    TempDir m_dir;
    QByteArray m_previous;
};

// Carries a long job on the calling thread, as a test may: what the job posts runs at once.
class RunHere final : public TJobContext {
public:
    void Post(std::function<void()> AMethod) override { AMethod(); }
};

// A shell script named AName first on PATH for the life of the object: a stand-in for an outside
// program (one that is slow, or fails on cue).
class StandInProgram {
public:
    StandInProgram(const QString& AName, const QByteArray& AScript);
    ~StandInProgram();
    StandInProgram(const StandInProgram&) = delete;
    StandInProgram& operator=(const StandInProgram&) = delete;
    bool installed() const { return m_installed; }
    // The script's folder, where it may leave notes.
    QString file(const QString& name) const { return m_bin.file(name); }

private:
    TempDir m_bin;
    QByteArray m_path;
    bool m_installed = false;
};

// The end of a stand-in encoder's script for one that never exits once its work is done: it
// starts a program of its own, adds a line "<its id> <that program's id>" to ANotes and waits,
// as that program does, while the process that started it lives (see kWaitWhileTheCallerLives),
// or while AWatched lives when given.
QByteArray neverExitsAfterwards(const QString& ANotes, qint64 AWatched = 0);
// The ids that ANotes lists whose processes still run (one that has ended but is not yet reaped
// has ended).
QStringList stillRunning(const QString& ANotes);
// How many lines ANotes holds: how many such stand-ins have begun to wait.
int linesIn(const QString& ANotes);

} // namespace vlktest

// Leaves the test when an outside program it needs is missing: a skip on a developer's machine, a
// failure where the tools are required, so that a program dropped from the install list turns the
// run red instead of quietly testing less.
#define VLK_SKIP_WITHOUT_TOOL(why)                                                                 \
    do {                                                                                           \
        if (vlktest::toolsRequired())                                                              \
            GTEST_FAIL() << "an outside program is required here (VLK_REQUIRE_TOOLS=1): " << why; \
        else                                                                                       \
            GTEST_SKIP() << why;                                                                   \
    } while (false)

// The same for one named program: skipped or failed as above when it is not on PATH.
#define VLK_REQUIRE_TOOL(program)                                                                  \
    do {                                                                                           \
        if (!vlktest::toolAvailable(program))                                                      \
            VLK_SKIP_WITHOUT_TOOL(qPrintable(QString(program) + QStringLiteral(" is missing")));   \
    } while (false)
