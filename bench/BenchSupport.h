#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace bench {

// Runs a tool that makes the benchmark's input files; true when it finished with exit code 0.
inline bool run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, args);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace bench
