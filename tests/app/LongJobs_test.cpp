/*
 * Checks that the long jobs the main window starts through its hooks (installer download, update
 * check and analyser scan) end quickly when cancelled or when the program gets SIGTERM, even while
 * the slow counterpart still has not finished. The fixture installs the online and analyser hooks,
 * sends every message box to a handler that records its text and answers OK, and writes a
 * 4,000,000-byte installer for the local server to serve. The SIGTERM tests give
 * ExpectSigtermEndsTheJobWithoutWaitingForIt four callbacks: make the window, start the job, tell
 * when the job is under way, and list what the job left behind.
 */
#include "../foundation/UserFolders.h"
#include "../online/OnlineTestSupport.h"
#include "SigtermTestSupport.h"
#include "app/MainFormHooks.h"
#include "app/VLKMainForm.h"
#include "foundation/ACRegistryUnit.h"
#include "foundation/ToolFileList.h"
#include "foundation/VLKGlobal.h"
#include "foundation/VLKSession.h"
#include "online/OnlineEndpoints.h"
#include "online/ProgressForm.h"
#include "online/UpdateCheckForm.h"
#include "support/test_support.h"
#include "uikit/UISeams.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

// Every byte is 'x' except the first two. ASize must be at least 2, or the two writes fall outside
// the array.
QByteArray installerBytes(int ASize)
{
    QByteArray bytes(ASize, 'x');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    return bytes;
}

// The progress dialog of the download, once some bytes arrived.
TProgressForm* downloadUnderWay()
{
    // Returns null unless the active modal widget is a progress dialog whose bar is above zero, so
    // a poll does not act before data has arrived.
    auto* form = qobject_cast<TProgressForm*>(QApplication::activeModalWidget());
    return form && form->Progressbar->value() > 0 ? form : nullptr;
}

// The long jobs the main window starts through its hooks: the installer download, the update
// check and the analyser's scan, each against a slow counterpart (a server that trickles, a
// service that answers late, a FLAC test that takes long).
class LongJobs : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        lifetime = std::make_unique<ApplicationLifetime>();
        VLKGlobal->Reg()->SetBoolean(QStringLiteral("AutoCheckForUpdates"), false);
        VLKGlobal->Reg()->SetBoolean(QStringLiteral("ShowGetVLZ"), false);
        VLKGlobal->Reg()->SetString(QStringLiteral("AS_TempPath"), temp.path());
        // Every message box is answered OK at once, so no job waits on a dialog. The handler in
        // place before this one is kept so TearDown can restore it.
        previousHandler = vlk::ui::SetMessageBoxHandler([this](const vlk::ui::MessageBoxRequest& ARequest) {
            messages.append(ARequest.text);
            return int(QMessageBox::Ok);
        });
        InstallOnlineHooks();
        InstallAnalyserHooks();
        ASSERT_TRUE(vlktest::writeFileBytes(payload, installerBytes(4000000)));
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of setup: the window, then the hooks, then the
        // message box handler, and the lifetime last.
        form.reset();
        MainFormHooks() = TMainFormHooks();
        vlk::ui::SetMessageBoxHandler(previousHandler);
        lifetime.reset();
    }
    TVLKMainForm& Window()
    {
        form = std::make_unique<TVLKMainForm>();
        form->show();
        return *form;
    }
    // A server whose installer arrives in 8 KiB steps, far slower than any test waits.
    std::unique_ptr<TestWebServer> TricklingServer()
    {
        // The file, content type and trickle rate are set per path, keyed by the installer path
        // that the download asks for.
        return std::make_unique<TestWebServer>(
            QJsonObject { { QString::fromLatin1(OnlineEndpoints::kInstallerPath),
                QJsonObject { { QStringLiteral("file"), payload },
                    { QStringLiteral("type"), QStringLiteral("application/octet-stream") },
                    { QStringLiteral("trickle"), 0.25 } } } }); // two minutes for the whole
    }
    // What the download leaves in the temporary folder.
    QStringList leftInTemp() const
    {
        // Hidden entries are included, so hidden temporary files with the prefix are also counted
        // as leftovers.
        return QDir(temp.path())
            .entryList({ QStringLiteral("vlk-update-*") }, QDir::AllEntries | QDir::Hidden);
    }

    UserFolders folders;
    vlktest::TempDir temp;
    vlktest::TempDir source;
    // The initializer uses source, which is declared earlier, so source already exists when
    // payload is built; moving payload above source would break that.
    QString payload = source.file(QStringLiteral("setup.bin"));
    std::unique_ptr<ApplicationLifetime> lifetime;
    std::unique_ptr<TVLKMainForm> form;
    QStringList messages;
    vlk::ui::MessageBoxHandler previousHandler;
};

// Escape on the download's dialog aborts the transfer at once and leaves no partial file.
TEST_F(LongJobs, CancellingTheDownloadEndsItWithoutWaitingForIt)
{
    const auto server = TricklingServer();
    ASSERT_TRUE(server->started());
    OnlineOverride use(server->base());
    QWidget owner;
    QElapsedTimer clock;
    clock.start();
    qint64 cancelledAt = -1;
    QTimer poll;
    // The poll fires inside the download's own event loop. cancelledAt < 0 makes sure Escape is
    // sent only once, when progress first appears.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (TProgressForm* dialog = downloadUnderWay(); dialog && cancelledAt < 0) {
            cancelledAt = clock.elapsed();
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
    });
    poll.start(5);
    // Blocks until the download ends; the time measured between the Escape key and this return is
    // what the test limits.
    const TMainFormHooks::DownloadResult result = MainFormHooks().DownloadUpdate(&owner);
    const qint64 returned = clock.elapsed();
    ASSERT_GE(cancelledAt, 0) << "the download never showed its progress";
    // The download must return within kPromptMs of the Escape key, not when the trickled transfer
    // would have finished.
    EXPECT_LT(returned - cancelledAt, vlktest::kPromptMs);
    EXPECT_FALSE(result.Success);
    EXPECT_TRUE(result.Cancelled) << "a cancel is not a failure to report";
    EXPECT_TRUE(result.Filename.isEmpty());
    EXPECT_EQ(leftInTemp(), QStringList());
}

TEST_F(LongJobs, SigtermDuringTheDownloadEndsTheProgramWithoutWaitingForIt)
{
    const auto server = TricklingServer();
    ASSERT_TRUE(server->started());
    OnlineOverride use(server->base());
    ExpectSigtermEndsTheJobWithoutWaitingForIt([this]() -> TVLKMainForm& { return Window(); },
        [](TVLKMainForm& AWindow) { MainFormHooks().DownloadUpdate(&AWindow); },
        [] { return downloadUnderWay() != nullptr; }, [this] { return leftInTemp(); });
}

TEST_F(LongJobs, SigtermDuringTheUpdateCheckEndsTheProgramWithoutWaitingForIt)
{
    TestWebServer server(QJsonObject { { QStringLiteral("/application_check_updates.php"),
        QJsonObject { { QStringLiteral("body"), QStringLiteral("Version 9.9 is out") },
            { QStringLiteral("delay"), vlktest::kNeverAnswersSeconds } } } });
    ASSERT_TRUE(server.started());
    OnlineOverride use(server.base());
    ExpectSigtermEndsTheJobWithoutWaitingForIt([this]() -> TVLKMainForm& { return Window(); },
        [](TVLKMainForm& AWindow) {
            // The check first asks whether to go on: OK.
            auto* answer = new QTimer(&AWindow);
            QObject::connect(answer, &QTimer::timeout, [] {
                if (auto* ask = qobject_cast<TUpdateCheckForm*>(QApplication::activeModalWidget()))
                    ask->accept();
            });
            answer->start(5);
            MainFormHooks().CheckForUpdates(&AWindow);
        },
        [&server] { return !server.requests().isEmpty(); }, [] { return QStringList(); });
}

TEST_F(LongJobs, SigtermDuringAnAnalyserScanEndsTheProgramWithoutWaitingForIt)
{
    // The pid is renamed into place whole: the test reads it as soon as the name appears.
    vlktest::StandInProgram flac(
        QStringLiteral("flac"), "d=$(dirname \"$0\")\necho $$ > \"$d/pid.part\"\nmv \"$d/pid.part\" \"$d/pid\"\n"
            + QByteArray(vlktest::kWaitWhileTheCallerLives));
    ASSERT_TRUE(flac.installed());
    VLKGlobal->Session()->SetFLACPath(QString());
    const QString file = temp.file(QStringLiteral("large.flac"));
    ASSERT_TRUE(vlktest::writeFileBytes(file, QByteArray("fLaC") + QByteArray(4096, '\0')));
    const QString pidFile = flac.file(QStringLiteral("pid"));
    ExpectSigtermEndsTheJobWithoutWaitingForIt([this]() -> TVLKMainForm& { return Window(); },
        [file](TVLKMainForm& AWindow) {
            TToolFileList list;
            list.AddFile(file, -1, true);
            MainFormHooks().AnalyseFileList(&AWindow, list);
        },
        [pidFile] { return QFile::exists(pidFile); },
        [pidFile] {
            // The test program is ended with the scan, not left behind.
            const pid_t pid = pid_t(vlktest::readFileBytes(pidFile).trimmed().toInt());
            QElapsedTimer clock;
            clock.start();
            // kill(pid, 0) sends no signal and only checks whether the process still exists. pid >
            // 0 guards against an unreadable pid file, since toInt() then gives 0 and kill(0, 0)
            // would address the whole process group.
            while (pid > 0 && ::kill(pid, 0) == 0 && clock.elapsed() < vlktest::kPromptMs)
                QThread::msleep(10);
            return pid > 0 && ::kill(pid, 0) == 0 ? QStringList { QStringLiteral("a running flac") }
                                                  : QStringList();
        });
}

} // namespace
