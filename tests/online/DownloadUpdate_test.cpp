#include "OnlineTestSupport.h"

#include "online/DownloadUpdate.h"
#include "online/OnlineEndpoints.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <sys/stat.h>

#include <vector>

namespace {

const QString kInstallerPath = QString::fromLatin1(OnlineEndpoints::kInstallerPath);

struct DownloadRun {
    DownloadUpdateResult result;
    std::vector<TDownloadUpdateEvent> events;
};

// Runs both threads as the owner does: progress and the end arrive on this thread.
DownloadRun download(const QString& tempRoot, const HttpProxy& proxy = {})
{
    DownloadRun run;
    QObject context;
    TDownloadUpdateWaitThread wait(
        tempRoot, proxy, &context, [&run](const TDownloadUpdateEvent& e) { run.events.push_back(e); });
    QEventLoop loop;
    QObject::connect(&wait, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    wait.start();
    loop.exec();
    EXPECT_TRUE(wait.wait(5000));
    QCoreApplication::processEvents();
    run.result = wait.Result();
    return run;
}

QByteArray installerBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 3) % 251);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    return bytes;
}

QJsonObject fileRoute(const QString& file, const QJsonObject& extra = {})
{
    QJsonObject r = extra;
    r[QStringLiteral("file")] = file;
    r[QStringLiteral("type")] = QStringLiteral("application/octet-stream");
    return r;
}

} // namespace

class InstallerDownload : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        payload = source.file(QStringLiteral("setup.bin"));
        ASSERT_TRUE(vlktest::writeFileBytes(payload, installerBytes(2000000)));
    }

    QStringList leftInTemp() const
    {
        return QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    vlktest::TempDir source;
    vlktest::TempDir temp;
    QString payload;
};

TEST_F(InstallerDownload, AWholeInstallerLandsInAPrivateFolder)
{
    TestWebServer server(QJsonObject { { kInstallerPath, fileRoute(payload) } });
    ASSERT_TRUE(server.started());
    // A second server whose installer address redirects to the first.
    TestWebServer moved(QJsonObject { { kInstallerPath,
        QJsonObject { { QStringLiteral("status"), 302 },
            { QStringLiteral("location"), server.base() + kInstallerPath } } } });
    ASSERT_TRUE(moved.started());

    for (const QString& base : { server.base(), moved.base() }) {
        SCOPED_TRACE(base.toStdString());
        OnlineOverride use(base);
        const DownloadRun run = download(temp.path());
        ASSERT_TRUE(run.result.succeeded) << run.result.error.toStdString();
        EXPECT_EQ(QFileInfo(run.result.filename).fileName(), QStringLiteral("newvlw.exe"));
        EXPECT_EQ(QFileInfo(run.result.filename).absolutePath(), run.result.folder);
        EXPECT_EQ(QFileInfo(run.result.folder).absolutePath(), QFileInfo(temp.path()).absoluteFilePath());
        struct stat info { };
        ASSERT_EQ(stat(QFile::encodeName(run.result.folder).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(
            QDir(run.result.folder).entryList(QDir::Files), QStringList { QStringLiteral("newvlw.exe") });
        EXPECT_EQ(
            QCryptographicHash::hash(vlktest::readFileBytes(run.result.filename), QCryptographicHash::Sha256),
            QCryptographicHash::hash(vlktest::readFileBytes(payload), QCryptographicHash::Sha256));
        ASSERT_FALSE(run.events.empty());
        EXPECT_EQ(run.events.back().Current, 2000000);
        EXPECT_EQ(run.events.back().Max, 2000000);
        for (const TDownloadUpdateEvent& e : run.events)
            EXPECT_LE(e.Current, e.Max);
    }
    EXPECT_EQ(moved.requests().size(), 1);
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(InstallerDownload, WithoutALengthTheBarIsBusyAndTheFileStillArrives)
{
    TestWebServer server(
        QJsonObject { { kInstallerPath, fileRoute(payload, { { QStringLiteral("no_length"), true } }) } });
    ASSERT_TRUE(server.started());
    OnlineOverride use(server.base());
    const DownloadRun run = download(temp.path());
    ASSERT_TRUE(run.result.succeeded) << run.result.error.toStdString();
    ASSERT_FALSE(run.events.empty());
    for (const TDownloadUpdateEvent& e : run.events)
        EXPECT_EQ(e.Max, 0);
    EXPECT_EQ(run.events.back().Current, 2000000);
}

TEST_F(InstallerDownload, AFailedTransferLeavesNothingBehind)
{
    const struct {
        const char* name;
        QJsonObject answer;
    } cases[] = {
        { "cut at half", fileRoute(payload, { { QStringLiteral("cut"), true } }) },
        { "not found",
            QJsonObject {
                { QStringLiteral("status"), 404 }, { QStringLiteral("body"), QStringLiteral("gone") } } },
        { "HTML page",
            QJsonObject { { QStringLiteral("type"), QStringLiteral("text/html") },
                { QStringLiteral("body"), QStringLiteral("<html>Sign in</html>") } } },
        { "page without its type",
            QJsonObject { { QStringLiteral("body"), QStringLiteral("<!DOCTYPE html><p>") } } },
        { "empty", QJsonObject { { QStringLiteral("body"), QString() } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestWebServer server(QJsonObject { { kInstallerPath, c.answer } });
        ASSERT_TRUE(server.started());
        OnlineOverride use(server.base());
        const DownloadRun run = download(temp.path());
        EXPECT_FALSE(run.result.succeeded);
        EXPECT_FALSE(run.result.error.isEmpty());
        EXPECT_TRUE(run.result.filename.isEmpty());
        EXPECT_TRUE(leftInTemp().isEmpty()) << leftInTemp().join(u' ').toStdString();
    }
}

TEST_F(InstallerDownload, GoesThroughTheProxy)
{
    TestWebServer server(QJsonObject { { kInstallerPath, fileRoute(payload) } });
    ASSERT_TRUE(server.started());
    OnlineOverride use(server.base());
    const DownloadRun run = download(temp.path(),
        HttpProxy {
            QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"), QStringLiteral("p@ss:w") });
    ASSERT_TRUE(run.result.succeeded) << run.result.error.toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests()[0].toObject()[QStringLiteral("proxied")].toBool());
    EXPECT_EQ(server.requests()[0].toObject()[QStringLiteral("proxy_authorization")].toString(),
        QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("u:p@ss:w").toBase64()));
}
