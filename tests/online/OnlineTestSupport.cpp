/*
 * Supplies the online tests' helpers: a skip-or-fail check for outside programs, a local web
 * server run as a Python child process and driven by a routes file, and an environment override
 * that points the online code at that server. The server's port is read from its first line of
 * output, so started() is false whenever certificate creation, launch or that first line fails.
 */
#include "OnlineTestSupport.h"

#include <QDeadlineTimer>
#include <QJsonDocument>

#include <csignal>

#include <sys/prctl.h>

void RequireProgram(const QString& AProgram)
{
    // A full path counts if it is executable; otherwise the name is looked up on PATH.
    if (QFileInfo(AProgram).isExecutable() || !QStandardPaths::findExecutable(AProgram).isEmpty())
        return;
    if (qEnvironmentVariable("VLK_REQUIRE_TOOLS") == QLatin1String("1"))
        FAIL() << AProgram.toStdString() << " is required but missing";
    GTEST_SKIP() << AProgram.toStdString() << " missing";
}

TestWebServer::TestWebServer(const QJsonObject& ARoutes, bool ATls)
    : m_tls(ATls)
{
    const QString routes = m_dir.file(QStringLiteral("routes.json"));
    vlktest::writeFileBytes(routes, QJsonDocument(ARoutes).toJson());
    QStringList args { QStringLiteral(VLK_SOURCE_DIR "/tests/online/http_server.py"), routes,
        m_dir.file(QStringLiteral("requests.jsonl")) };
    if (ATls) {
        const QString cert = m_dir.file(QStringLiteral("cert.pem"));
        const QString key = m_dir.file(QStringLiteral("key.pem"));
        const vlktest::ToolResult made = vlktest::runTool(QStringLiteral("openssl"),
            { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"), key,
                QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("1"),
                QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                QStringLiteral("subjectAltName=IP:127.0.0.1") },
            60000);
        // Without a certificate no server starts, m_port stays 0 and started() is false.
        if (made.exitCode != 0)
            return;
        args << QStringLiteral("--tls") << cert << key;
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test process that ends without its destructors (a death test's child) takes the server
    // along, which would otherwise hold the test's error output open for its whole lifetime.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process.start(QStringLiteral("/usr/bin/python3"), args);
    if (!m_process.waitForStarted(vlktest::kGenerousWaitMs))
        return;
    // The server prints its port once it listens; on a busy machine that takes its time.
    const QDeadlineTimer deadline(vlktest::kGenerousWaitMs);
    // Waits in 100 ms steps for a whole line, stopping early if the process has exited.
    while (!m_process.canReadLine() && m_process.state() == QProcess::Running && !deadline.hasExpired())
        m_process.waitForReadyRead(100);
    // A missing or unreadable line gives toInt() 0, which started() reports as failure.
    m_port = m_process.readLine().trimmed().toInt();
}

TestWebServer::~TestWebServer()
{
    // The server needs no orderly shutdown; up to 5 s is spent reaping it.
    m_process.kill();
    m_process.waitForFinished(5000);
}

QString TestWebServer::base() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_port);
}

QJsonArray TestWebServer::requests() const
{
    QJsonArray list;
    const QByteArray log = vlktest::readFileBytes(m_dir.file(QStringLiteral("requests.jsonl")));
    // One JSON object per line; blank lines, such as the one after the final newline, are skipped.
    for (const QByteArray& line : log.split('\n')) {
        if (!line.trimmed().isEmpty())
            list.append(QJsonDocument::fromJson(line).object());
    }
    return list;
}

OnlineOverride::OnlineOverride(const QString& ABase, int ATimeoutMs)
{
    // Zero or less removes the time-out variable, so a limit left by an earlier override does not
    // carry over.
    qputenv("VLK_ONLINE_TEST_BASE", ABase.toUtf8());
    if (ATimeoutMs > 0)
        qputenv("VLK_ONLINE_TEST_TIMEOUT_MS", QByteArray::number(ATimeoutMs));
    else
        qunsetenv("VLK_ONLINE_TEST_TIMEOUT_MS");
}

OnlineOverride::~OnlineOverride()
{
    // Both variables are removed rather than restored, so overrides cannot be nested.
    qunsetenv("VLK_ONLINE_TEST_BASE");
    qunsetenv("VLK_ONLINE_TEST_TIMEOUT_MS");
}
