#include "app/TerminationSignals.h"
#include "platform/audio/ProgramOutput.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QObject>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Whatever the child starts from now on holds none of its descriptors: the parent of a death test
// reads its pipe to the end, and would wait for an encoder left holding it.
void closeDescriptorsOnStart()
{
    for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
        const int fd = name.toInt();
        if (fd > STDERR_FILENO)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

// A second logout while the program's clean-up hangs ends the program at once, by the signal, and
// the encoder program it runs ends with it, with what that started.
TEST(TerminationSignalsDeathTest, ASecondSignalEndsTheProgramAndItsEncoders)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child, killed by its signal, leaves what it made; it makes it in this folder.
    const vlktest::ChildTempFolder childTemp;
    // The child runs this test again from its start: it works in the parent's folder, which the
    // parent looks into once the child has gone.
    static constexpr char kFolder[] = "VLK_TEST_SECOND_SIGNAL_FOLDER";
    vlktest::TempDir own;
    const QString folder = qEnvironmentVariableIsSet(kFolder) ? qEnvironmentVariable(kFolder) : own.path();
    qputenv(kFolder, QFile::encodeName(folder));
    const QString notes = QDir(folder).filePath(QStringLiteral("hung"));
    const QString script = QDir(folder).filePath(QStringLiteral("hung-encoder.sh"));
    EXPECT_EXIT(
        {
            alarm(vlktest::kHangGuardSeconds); // a hang ends the child with SIGALRM
            closeDescriptorsOnStart();
            // It waits while the test program lives, so that one the child leaves behind shows.
            vlktest::writeFileBytes(script, vlktest::neverExitsAfterwards(notes, ::getppid()));
            QObject context;
            bool signalled = false;
            // A clean-up that never ends.
            vlk::app::WatchTerminationSignals(&context, [&signalled](int) { signalled = true; });
            const auto encoder = ProgramOutput::start(QStringList { QStringLiteral("sh"), script }, 44100, 2);
            if (!encoder || !vlktest::waitUntil([&notes] { return vlktest::linesIn(notes) == 1; }))
                std::_Exit(2);
            std::raise(SIGTERM);
            vlktest::waitUntil([&signalled] {
                QCoreApplication::processEvents();
                return signalled;
            });
            std::raise(SIGTERM);
            std::_Exit(3);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    qunsetenv(kFolder);
    EXPECT_EQ(vlktest::linesIn(notes), 1);
    EXPECT_TRUE(vlktest::waitUntil([&notes] { return vlktest::stillRunning(notes).isEmpty(); }, vlktest::kPromptMs))
        << "still running: " << vlktest::stillRunning(notes).join(u' ').toStdString();
    for (const QString& id : vlktest::stillRunning(notes))
        ::kill(pid_t(id.toInt()), SIGKILL);
}

} // namespace
