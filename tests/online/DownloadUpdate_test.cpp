/*
 * Checks TDownloadUpdateThread against a local TestWebServer, whose routes are keyed by the
 * installer path and whose address is put in place by OnlineOverride. Each run goes through the
 * download helper, which runs the job on the calling thread and gathers its progress events along
 * with the final result. The tests cover a whole transfer, directly and through a redirect, and a
 * response without a length. They also cover failed transfers, a proxy, a stop from another thread
 * and a slow transfer that overruns its limit. Every failure must leave the temp folder empty.
 */
#include "OnlineTestSupport.h"

#include "online/DownloadUpdate.h"
#include "online/OnlineEndpoints.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <sys/stat.h>

#include <thread>
#include <vector>

namespace {

// Every TestWebServer route here is keyed by this path, which is the path the job requests.
const QString kInstallerPath = QString::fromLatin1(OnlineEndpoints::kInstallerPath);

struct DownloadRun {
    DownloadUpdateResult result;
    std::vector<TDownloadUpdateEvent> events;
};

// Runs the download on this thread: its progress arrives at once.
DownloadRun download(const QString& tempRoot, const HttpProxy& proxy = {})
{
    DownloadRun run;
    TDownloadUpdateThread job(tempRoot, proxy);
    // Capturing run by reference is valid because Run finishes on this thread before the helper
    // returns.
    job.SetUpdateEvent([&run](const TDownloadUpdateEvent& e) { run.events.push_back(e); });
    vlktest::RunHere here;
    job.Run(here);
    run.result = job.Result();
    return run;
}

// The output is deterministic, so the downloaded copy can be compared by hash. Byte i is
// (i*7+3)%251, for example byte 2 is 17, and the first two bytes are replaced with MZ, as at the
// start of a Windows executable.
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
    // Extra keys such as no_length, cut or trickle are copied first. The file and type then always
    // overwrite any entries of the same name.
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
        // The 2,000,000-byte installer lives in source, separate from temp, which is the only
        // folder the job is given.
        payload = source.file(QStringLiteral("setup.bin"));
        ASSERT_TRUE(vlktest::writeFileBytes(payload, installerBytes(2000000)));
    }

    QStringList leftInTemp() const
    {
        // Folders are listed as well as files, so a failed run must also remove any private folder
        // it created.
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
        // The job creates its own subfolder directly inside temp and writes newvlw.exe there.
        EXPECT_EQ(QFileInfo(run.result.folder).absolutePath(), QFileInfo(temp.path()).absoluteFilePath());
        struct stat info { };
        ASSERT_EQ(stat(QFile::encodeName(run.result.folder).constData(), &info), 0);
        // Only the owner may read, write or enter the folder.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(
            QDir(run.result.folder).entryList(QDir::Files), QStringList { QStringLiteral("newvlw.exe") });
        EXPECT_EQ(
            QCryptographicHash::hash(vlktest::readFileBytes(run.result.filename), QCryptographicHash::Sha256),
            QCryptographicHash::hash(vlktest::readFileBytes(payload), QCryptographicHash::Sha256));
        ASSERT_FALSE(run.events.empty());
        // The final progress event reports every byte of the 2,000,000 received, out of 2,000,000.
        EXPECT_EQ(run.events.back().Current, 2000000);
        EXPECT_EQ(run.events.back().Max, 2000000);
        for (const TDownloadUpdateEvent& e : run.events)
            EXPECT_LE(e.Current, e.Max);
    }
    // The redirecting server is asked once. The real server is asked twice: once directly and once
    // after the 302.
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
        // Each case must fail with error text and no filename: a body cut halfway, a 404, an HTML
        // page, an HTML body with no type, and an empty body.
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
    // The expected header is "Basic " followed by the Base64 of "u:p@ss:w".
    EXPECT_EQ(server.requests()[0].toObject()[QStringLiteral("proxy_authorization")].toString(),
        QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("u:p@ss:w").toBase64()));
}

// A stop aborts a transfer in mid-body at once, however slowly the server sends, and leaves
// nothing behind. The whole body would take two minutes.
TEST_F(InstallerDownload, AStopAbortsTheTransferAtOnce)
{
    TestWebServer server(
        QJsonObject { { kInstallerPath, fileRoute(payload, { { QStringLiteral("trickle"), 0.5 } }) } });
    ASSERT_TRUE(server.started());
    OnlineOverride use(server.base());
    TDownloadUpdateThread job(temp.path(), {});
    std::atomic<qint32> received = 0;
    job.SetUpdateEvent([&received](const TDownloadUpdateEvent& e) { received = e.Current; });
    QElapsedTimer clock;
    std::thread stopper([&] {
        // The stopper waits for the first progress event, so the stop lands mid-body and not
        // before the transfer starts.
        while (received == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        clock.start();
        job.Stop();
    });
    vlktest::RunHere here;
    job.Run(here);
    // The elapsed time runs from just before Stop until Run returns on this thread.
    const qint64 took = clock.elapsed();
    stopper.join();
    EXPECT_LT(took, vlktest::kPromptMs);
    EXPECT_FALSE(job.Result().succeeded);
    // A stop must be reported as cancelled, not just as a failure.
    EXPECT_TRUE(job.Result().cancelled);
    EXPECT_TRUE(leftInTemp().isEmpty()) << leftInTemp().join(u' ').toStdString();
}

// A server that keeps sending, slowly, never trips the stall limit; the total limit ends it.
TEST_F(InstallerDownload, ATransferThatTakesTooLongEndsAtTheTotalLimit)
{
    TestWebServer server(
        QJsonObject { { kInstallerPath, fileRoute(payload, { { QStringLiteral("trickle"), 0.05 } }) } });
    ASSERT_TRUE(server.started());
    // With 1000 passed as the override's second value, the slow transfer must end within
    // vlktest::kPromptMs.
    OnlineOverride use(server.base(), 1000);
    QElapsedTimer clock;
    clock.start();
    const DownloadRun run = download(temp.path());
    EXPECT_LT(clock.elapsed(), vlktest::kPromptMs);
    EXPECT_FALSE(run.result.succeeded);
    // Not cancelled separates this timeout from a stop requested by the user.
    EXPECT_FALSE(run.result.cancelled);
    EXPECT_FALSE(run.result.error.isEmpty());
    EXPECT_TRUE(leftInTemp().isEmpty()) << leftInTemp().join(u' ').toStdString();
}
