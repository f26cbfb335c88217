/*
 * Runs the flac tool's test mode on one file and turns a failure into readable texts. TestFile
 * starts flac with input and output discarded and polls it until it ends or the caller's stop flag
 * is set. Only a normal exit with code 0 counts as a pass. On any other end, flac's error output
 * goes to ParseOutput, which picks out the error line, the first reported reason and the decoder
 * state. Each TestFile clears both results first.
 */
#include "analyser/FLACTester.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

void TFLACTester::ParseOutput(const QByteArray& AStdErr, const QString& AFilename, QString& AError, QString& AState)
{
    AError.clear();
    AState.clear();
    QString reason;
    // flac starts its lines about a file with the file's name, without the folder.
    const QString prefix = QFileInfo(AFilename).fileName() + QStringLiteral(": ");
    const QStringList lines = QString::fromLocal8Bit(AStdErr).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(prefix))
            line = line.mid(prefix.size()).trimmed();
        const QString gotError = QStringLiteral("*** Got error code ");
        // Only the first error-code line counts. Its reason is the text after the first colon, so
        // "*** Got error code 1: lost sync" gives "lost sync". Without a colon it is everything
        // past the marker.
        if (reason.isEmpty() && line.startsWith(gotError)) {
            const int colon = line.indexOf(QLatin1Char(':'));
            reason = colon >= 0 ? line.mid(colon + 1).trimmed() : line.mid(gotError.size());
        } else if (AError.isEmpty() && line.startsWith(QLatin1String("ERROR"))) {
            AError = line;
        } else if (AState.isEmpty()) {
            for (const QLatin1String key : { QLatin1String("state = "), QLatin1String("init status = ") }) {
                if (line.startsWith(key)) {
                    AState = line.mid(key.size()).trimmed();
                    break;
                }
            }
        }
    }
    // The reason is appended to the ERROR line, giving "ERROR ...: lost sync". It stands alone
    // when flac wrote no ERROR line.
    if (!reason.isEmpty())
        AError = AError.isEmpty() ? reason : AError + QStringLiteral(": ") + reason;
}

namespace {

// How often a running flac looks for a stop.
constexpr int kStopPollMs = 20;

} // namespace

bool TFLACTester::TestFile(const QString& AFLACPath, const QString& AFilename, const std::atomic<bool>* AStop)
{
    FErrorMessage.clear();
    FDecoderState.clear();
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // With input empty and output discarded, only the error channel is kept, and ParseOutput needs
    // it.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(AFLACPath, { QStringLiteral("-t"), QStringLiteral("-s"), QStringLiteral("--"), AFilename });
    if (!process.waitForStarted(-1)) {
        FErrorMessage = QStringLiteral("%1 could not be started: %2").arg(AFLACPath, process.errorString());
        return false;
    }
    while (!process.waitForFinished(kStopPollMs)) {
        if (process.state() == QProcess::NotRunning)
            break;
        // A stop sends a terminate request first and kills only after kStopGraceMs. The waits
        // ensure the process has ended before returning.
        if (AStop && *AStop) {
            process.terminate();
            if (!process.waitForFinished(kStopGraceMs)) {
                process.kill();
                process.waitForFinished(-1); // a killed process ends; this only reaps it
            }
            FErrorMessage = QStringLiteral("The test was stopped");
            return false;
        }
    }
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    ParseOutput(process.readAllStandardError(), AFilename, FErrorMessage, FDecoderState);
    if (process.exitStatus() != QProcess::NormalExit && FErrorMessage.isEmpty())
        FErrorMessage = QStringLiteral("%1 ended abnormally: %2").arg(AFLACPath, process.errorString());
    return false;
}
