/*
 * Runs real shell commands through TDRVClassHelper's process helpers and checks exit codes,
 * waiting while events run, captured output, and the registration and installed checks, each of
 * which answers false here.
 */
#include "foundation/DRVClassHelper.h"
#include "foundation/VLKException.h"

#include "support/test_support.h"
#include "tests/foundation/QtPrinters.h"

#include <QDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(ClassHelperProcesses, WinExecAndWait32ReportsTheExitCode)
{
    // The result is the program's exit code; a program that never starts, one killed by a signal
    // and an empty command all give -1, so none of them is read as success.
    EXPECT_EQ(TDRVClassHelper::WinExecAndWait32("sh -c \"exit 3\"", 1), 3);
    EXPECT_EQ(TDRVClassHelper::WinExecAndWait32("true", 0), 0);
    EXPECT_EQ(TDRVClassHelper::WinExecAndWait32("/no/such/program", 1), -1) << "not started is not success";
    EXPECT_EQ(TDRVClassHelper::WinExecAndWait32("sh -c \"kill -KILL $$\"", 1), -1);
    EXPECT_EQ(TDRVClassHelper::WinExecAndWait32("", 1), -1);
}

TEST(ClassHelperProcesses, ExecNewBATProcessWaitsWithEventsFlowing)
{
    vlktest::TempDir dir;
    const QString out = dir.file("out.txt");
    bool timerFired = false;
    // The timer can only fire during the call if events are processed while it waits for the
    // 0.4-second command.
    QTimer::singleShot(50, [&timerFired] { timerFired = true; });
    TDRVClassHelper::ExecNewBATProcess(QStringLiteral("sh -c \"sleep 0.4; echo done > $0\" %1").arg(out));
    EXPECT_EQ(vlktest::readFileBytes(out), "done\n");
    EXPECT_TRUE(timerFired);
    // A missing script or an empty command throws rather than returning.
    EXPECT_THROW(TDRVClassHelper::ExecNewBATProcess(dir.file("missing.sh")), EVLKException);
    EXPECT_THROW(TDRVClassHelper::ExecNewBATProcess(""), EVLKException);
}

TEST(ClassHelperProcesses, RunProgCatchConsoleOutput)
{
    vlktest::TempDir dir;
    const QString output = TDRVClassHelper::RunProgCatchConsoleOutput(
        "sh -c \"echo out; echo err >&2; pwd; cat; echo end\"", dir.path(), "");
    // The folder is compared in canonical form, since the process may see it with symbolic links
    // resolved.
    EXPECT_EQ(output, "out\nerr\n" + QDir(dir.path()).canonicalPath() + "\nend\n");
    // A program that cannot start yields empty text.
    EXPECT_EQ(TDRVClassHelper::RunProgCatchConsoleOutput("/no/such/program", dir.path(), ""), "");
}

TEST(ClassHelperProcesses, NothingCanBeRegistered)
{
    const QString app = "/opt/app/";
    for (bool answer : { TDRVClassHelper::RegisterWMADLL(app), TDRVClassHelper::RegisterDRVAS(app),
             TDRVClassHelper::RegisterIPodLib(app), TDRVClassHelper::RegisterPortableDeviceAPILib(app),
             TDRVClassHelper::RegisterPortableDeviceAPITypesLib(app),
             TDRVClassHelper::RegisterMTPManager(app), TDRVClassHelper::RegisterELDll(app),
             TDRVClassHelper::RegisterFN2T(app), TDRVClassHelper::RegisterVLZ("/bin/true"),
             TDRVClassHelper::WMPMTPManagerInstalled(), TDRVClassHelper::DRVASLibInstalled(),
             TDRVClassHelper::DRVPluginInstalled(), TDRVClassHelper::DVFN2TLibInstalled() })
        EXPECT_FALSE(answer);
}

} // namespace
