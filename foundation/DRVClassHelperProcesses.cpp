// The helper class's further process starts and the component registrations.

#include "foundation/ClassHelperDetail.h"
#include "foundation/DRVClassHelper.h"
#include "foundation/VLKException.h"

#include <QProcess>

using namespace classhelper;

namespace {

bool prepare(QProcess& process, const QString& commandLine)
{
    // splitCommand honours quotes, so a quoted program path with spaces stays one word. A blank
    // command line gives no words and false.
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty())
        return false;
    process.setProgram(words.takeFirst());
    process.setArguments(words);
    return true;
}

} // namespace

int TDRVClassHelper::WinExecAndWait32(const QString& FileName, quint16 Visibility)
{
    // Command-line programs have no window to show.
    Q_UNUSED(Visibility);
    // Blocks without a time limit. It returns -1 when there is nothing to start, when the start
    // fails, or when the program crashes; otherwise it returns the program's exit code.
    QProcess process;
    if (!prepare(process, FileName))
        return -1;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        return -1;
    process.waitForFinished(-1);
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void TDRVClassHelper::ExecNewBATProcess(const QString& ABATName)
{
    QProcess process;
    // Unlike WinExecAndWait32, failures are thrown as exceptions rather than returned, and there
    // is no exit code.
    if (!prepare(process, ABATName))
        throw EVLKException(QStringLiteral("No program to start"));
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        throw EVLKException(process.errorString());
    waitWhileEventsFlow(process);
}

QString TDRVClassHelper::RunProgCatchConsoleOutput(
    const QString& Cmd, const QString& WorkDir, const QString& AAddSchema)
{
    Q_UNUSED(AAddSchema);
    QProcess process;
    if (!prepare(process, Cmd))
        return {};
    // The program's output and error streams are merged into one, read in full once it has
    // finished. An empty string also results when the program fails to start; AAddSchema is
    // ignored.
    process.setWorkingDirectory(WorkDir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted(-1))
        return {};
    // Nothing is written to it: the program sees its input end at once.
    process.closeWriteChannel();
    waitWhileEventsFlow(process);
    // Console programs here write in the locale's encoding.
    return QString::fromLocal8Bit(process.readAll());
}

bool TDRVClassHelper::RegisterWMADLL(const QString& AAppPath)
{
    // Each registration below passes its path unchanged to RegisterDRVPluginLib and returns its
    // answer.
    return RegisterDRVPluginLib(AAppPath);
}

bool TDRVClassHelper::RegisterDRVAS(const QString& AAppPath)
{
    return RegisterDRVPluginLib(AAppPath);
}

bool TDRVClassHelper::RegisterIPodLib(const QString& AAppPath)
{
    return RegisterDRVPluginLib(AAppPath);
}

bool TDRVClassHelper::RegisterPortableDeviceAPILib(const QString& AAppPath)
{
    return RegisterDRVPluginLib(AAppPath);
}

bool TDRVClassHelper::RegisterPortableDeviceAPITypesLib(const QString& AAppPath)
{
    return RegisterDRVPluginLib(AAppPath);
}

bool TDRVClassHelper::RegisterMTPManager(const QString& AAppPath)
{
    return RegisterDRVPluginLib(AAppPath);
}

bool TDRVClassHelper::RegisterELDll(const QString& AAppPath)
{
    return RegisterDRVPluginLib(AAppPath);
}

bool TDRVClassHelper::RegisterFN2T(const QString& AAppPath)
{
    return RegisterDRVPluginLib(AAppPath);
}

bool TDRVClassHelper::RegisterVLZ(const QString& AExe)
{
    Q_UNUSED(AExe);
    // RegisterVLZ and the four Installed checks that follow always answer false.
    return false;
}

bool TDRVClassHelper::WMPMTPManagerInstalled()
{
    return false;
}

bool TDRVClassHelper::DRVASLibInstalled()
{
    return false;
}

bool TDRVClassHelper::DRVPluginInstalled()
{
    return false;
}

bool TDRVClassHelper::DVFN2TLibInstalled()
{
    return false;
}
