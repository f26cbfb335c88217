/*
 * Tests the update reply request, the endpoint settings and the check schedule against a local
 * TestWebServer that OnlineOverride points the endpoints at. RequestUpdateReply sends one request
 * and sorts the answer into up to date, new version, or no answer with a reason. The tests vary
 * status, body, content type, size, redirects, certificate, reachability, delay and proxy.
 * OnlineEndpoints tests check when the override base is accepted and which limits each request
 * carries, and UpdateSchedule tests pin the clock to check day numbers and stored choices.
 */
#include "OnlineTestSupport.h"

#include "foundation/ACRegistryUnit.h"
#include "foundation/VLKGlobal.h"
#include "online/OnlineEndpoints.h"
#include "online/UpdateCheck.h"
#include "uikit/JobRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

namespace {

// Builds one server route from the status, body and content type to answer with, plain text unless
// another type is given.
QJsonObject route(int status, const QString& body, const QString& type = QStringLiteral("text/plain"))
{
    return QJsonObject { { QStringLiteral("status"), status }, { QStringLiteral("body"), body },
        { QStringLiteral("type"), type } };
}

const QString kCheckPath = QStringLiteral("/application_check_updates.php");

struct ReplyCase {
    const char* name;
    QJsonObject answer;
    UpdateReplyKind kind;
    const char* text;
};

} // namespace

class UpdateReplies : public ServerTest { };
class UpdateRequests : public ServerTest { };

// A server with a certificate that nobody signed, made by openssl at test time.
class SelfSignedServer : public ServerTest {
protected:
    // openssl is checked only when the base SetUp neither skipped nor failed, so the base's own
    // skip or failure is what gets reported.
    void SetUp() override
    {
        ServerTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            RequireProgram(QStringLiteral("openssl"));
    }
};

TEST_F(UpdateReplies, OnlyAPlainTwoHundredWithTextIsAnAnswer)
{
    // One character past kMaxUpdateReplyBytes, to reach the size limit.
    const QString longReply(int(kMaxUpdateReplyBytes) + 1, QLatin1Char('x'));
    // Rows: the up-to-date sentence matches in any letter case once the blanks and line breaks
    // around it are trimmed, and other plain text is a new version with trimmed text. No answer
    // comes from an empty or blank body, an HTML content type, a body whose first non-blank
    // character is <, any status other than 200, or an over-long body.
    const ReplyCase cases[] = {
        { "current", route(200, QStringLiteral("No updates found.")), UpdateReplyKind::UpToDate,
            "No updates found." },
        { "current in other case with blanks", route(200, QStringLiteral("  nO UPDATES found. \r\n")),
            UpdateReplyKind::UpToDate, "nO UPDATES found." },
        { "newer version", route(200, QStringLiteral("Version 9.9 is out\r\n")), UpdateReplyKind::NewVersion,
            "Version 9.9 is out" },
        { "empty", route(200, QString()), UpdateReplyKind::NoAnswer, "" },
        { "blanks and a line break", route(200, QStringLiteral("  \r\n")), UpdateReplyKind::NoAnswer, "" },
        { "HTML by type",
            route(200, QStringLiteral("Version 9.9"), QStringLiteral("text/html; charset=utf-8")),
            UpdateReplyKind::NoAnswer, "" },
        { "HTML by its first character", route(200, QStringLiteral(" <html><body>Login</body></html>")),
            UpdateReplyKind::NoAnswer, "" },
        { "not found", route(404, QStringLiteral("No updates found.")), UpdateReplyKind::NoAnswer, "" },
        { "server error", route(500, QStringLiteral("No updates found.")), UpdateReplyKind::NoAnswer, "" },
        { "over 64 KiB", route(200, longReply), UpdateReplyKind::NoAnswer, "" },
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestWebServer server(QJsonObject { { kCheckPath, c.answer } });
        ASSERT_TRUE(server.started());
        OnlineOverride use(server.base());
        const UpdateReply reply = RequestUpdateReply(HttpProxy {});
        EXPECT_EQ(reply.kind, c.kind) << reply.reason.toStdString();
        EXPECT_EQ(reply.text, QString::fromUtf8(c.text));
        // Every no-answer reply here must carry a reason.
        if (c.kind == UpdateReplyKind::NoAnswer) {
            EXPECT_FALSE(reply.reason.isEmpty());
        }
    }
}

TEST_F(UpdateReplies, ARedirectIsNotFollowed)
{
    // A 302 to a path that would answer up to date; the request must stop at the redirect.
    QJsonObject redirect = route(302, QString());
    redirect[QStringLiteral("location")] = QStringLiteral("/current.txt");
    TestWebServer server(QJsonObject { { kCheckPath, redirect },
        { QStringLiteral("/current.txt"), route(200, QStringLiteral("No updates found.")) } });
    ASSERT_TRUE(server.started());
    OnlineOverride use(server.base());
    EXPECT_EQ(RequestUpdateReply(HttpProxy {}).kind, UpdateReplyKind::NoAnswer);
    // Only the first request reaches the server.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(SelfSignedServer, IsRefused)
{
    TestWebServer server(
        QJsonObject { { kCheckPath, route(200, QStringLiteral("Version 9.9 is out")) } }, true);
    ASSERT_TRUE(server.started());
    OnlineOverride use(server.base());
    const UpdateReply reply = RequestUpdateReply(HttpProxy {});
    EXPECT_EQ(reply.kind, UpdateReplyKind::NoAnswer);
    EXPECT_FALSE(reply.reason.isEmpty());
}

TEST_F(UpdateReplies, AnUnreachableServiceGivesNoAnswer)
{
    // A port that was just free: nothing listens there.
    int port = 0;
    {
        // The probe server takes a free port and releases it when it goes out of scope at the
        // closing brace.
        TestWebServer probe(QJsonObject {});
        port = probe.port();
    }
    // Port 0 means the probe found no port, so the test is skipped.
    if (port == 0)
        GTEST_SKIP() << "no free port found";
    OnlineOverride use(QStringLiteral("http://127.0.0.1:%1").arg(port));
    EXPECT_EQ(RequestUpdateReply(HttpProxy {}).kind, UpdateReplyKind::NoAnswer);
}

TEST_F(UpdateReplies, ALateReplyEndsAtTheTimeOutWhileEventsKeepFlowing)
{
    QJsonObject late = route(200, QStringLiteral("Version 9.9 is out"));
    // The server waits kNeverAnswersSeconds before answering, far beyond the 1000 ms limit the
    // override sets below.
    late[QStringLiteral("delay")] = vlktest::kNeverAnswersSeconds;
    TestWebServer server(QJsonObject { { kCheckPath, late } });
    ASSERT_TRUE(server.started());
    OnlineOverride use(server.base(), 1000);

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    // A 50 ms timer on this thread counts ticks while the request waits; at least 5 ticks shows
    // that events were handled during the wait.
    timer.start(50);
    QElapsedTimer clock;
    clock.start();
    const auto request = std::make_shared<TUpdateRequestJob>(HttpProxy {});
    // TWindowJobHost returns once the job has ended, and the reply is read after that.
    EXPECT_TRUE(TWindowJobHost().RunJob(request));
    const UpdateReply reply = request->Reply();
    const qint64 elapsed = clock.elapsed();

    EXPECT_EQ(reply.kind, UpdateReplyKind::NoAnswer);
    // 900 ms leaves some room below the 1000 ms limit, and kPromptMs bounds the wait from above.
    EXPECT_GE(elapsed, 900);
    EXPECT_LT(elapsed, vlktest::kPromptMs) << "it waited for more than its limit";
    EXPECT_GE(ticks, 5) << "the waiting thread stopped handling its events";
}

TEST_F(UpdateRequests, SendsTheVersionAndTheFixedParametersInOrder)
{
    TestWebServer server(QJsonObject { { kCheckPath, route(200, QStringLiteral("No updates found.")) } });
    ASSERT_TRUE(server.started());
    OnlineOverride use(server.base());
    // The check URL begins with the override base, the check path and a question mark.
    EXPECT_TRUE(OnlineEndpoints::UpdateCheckUrl().startsWith(server.base() + kCheckPath + QLatin1Char('?')));
    RequestUpdateReply(HttpProxy {});

    ASSERT_EQ(server.requests().size(), 1);
    const QString target = server.requests()[0].toObject()[QStringLiteral("target")].toString();
    const QList<std::pair<QString, QString>> items
        = QUrlQuery(target.section(QLatin1Char('?'), 1)).queryItems();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0].first, QStringLiteral("vlz_version"));
    // The version must be four dotted numbers, the last with at least four digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d{4,}$"))
                    .match(items[0].second)
                    .hasMatch())
        << items[0].second.toStdString();
    EXPECT_EQ(items[1], std::make_pair(QStringLiteral("custom_build_id"), QStringLiteral("1")));
    EXPECT_EQ(items[2], std::make_pair(QStringLiteral("product_version_state_id"), QStringLiteral("1")));
    EXPECT_EQ(items[3], std::make_pair(QStringLiteral("product_id"), QStringLiteral("10")));
}

TEST_F(UpdateRequests, TheProxyCarriesUserAndPasswordWithReservedCharacters)
{
    TestWebServer server(QJsonObject { { kCheckPath, route(200, QStringLiteral("No updates found.")) } });
    ASSERT_TRUE(server.started());
    OnlineOverride use(server.base());
    // The test server acts as the proxy itself; the password holds @, :, / and %, which must reach
    // the header as given.
    HttpProxy proxy { QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("u"),
        QStringLiteral("p@ss:w/%") };

    EXPECT_EQ(RequestUpdateReply(proxy).kind, UpdateReplyKind::UpToDate);
    proxy.address.clear();
    proxy.port = 1;
    // With an empty address the port of 1 is ignored and the request goes straight to the server.
    EXPECT_EQ(RequestUpdateReply(proxy).kind, UpdateReplyKind::UpToDate) << "an empty address goes direct";

    const QJsonArray requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[0].toObject()[QStringLiteral("proxied")].toBool());
    // Worked example: the header is Basic plus the base64 of u:p@ss:w/%, the user and password
    // joined by a colon exactly as given.
    EXPECT_EQ(requests[0].toObject()[QStringLiteral("proxy_authorization")].toString(),
        QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("u:p@ss:w/%").toBase64()));
    EXPECT_FALSE(requests[1].toObject()[QStringLiteral("proxied")].toBool());
    EXPECT_TRUE(requests[1].toObject()[QStringLiteral("proxy_authorization")].toString().isEmpty());
}

TEST(OnlineEndpoints, TheTestBaseIsHonouredOnlyForTheLoopbackAddress)
{
    const struct {
        const char* base;
        bool honoured;
    } cases[] = {
        { "http://127.0.0.1:8080", true },
        { "https://127.0.0.1:1", true },
        { "http://localhost:8080", false },
        { "http://evil.example", false },
        { "http://127.0.0.1.evil.example", false },
        { "ftp://127.0.0.1:21", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        OnlineOverride use(QString::fromLatin1(c.base), 500);
        EXPECT_EQ(OnlineEndpoints::TestOverrideActive(), c.honoured);
        EXPECT_EQ(OnlineEndpoints::InstallerUrl().startsWith(QString::fromLatin1(c.base)), c.honoured);
        // When honoured, the override's 500 ms replaces the usual 30000 ms limits.
        EXPECT_EQ(OnlineEndpoints::InstallerRequest({}).stallTimeoutMs, c.honoured ? 500 : 30000);
        EXPECT_EQ(OnlineEndpoints::UpdateCheckRequest({}).totalTimeoutMs, c.honoured ? 500 : 30000);
    }
    // After the loop no override is active, so the real update URL is used.
    EXPECT_EQ(OnlineEndpoints::UpdateCheckUrl(), TVLKGlobal::GetUpdatesURL());
    EXPECT_TRUE(OnlineEndpoints::InstallerUrl().startsWith(QStringLiteral("https://")));
    EXPECT_TRUE(OnlineEndpoints::InstallerUrl().endsWith(
        QStringLiteral("/download/velkin-audio-diradudo/vlk_setup.exe")));
    EXPECT_EQ(OnlineEndpoints::InstallerRequest({}).protocols, QStringLiteral("https"));
    // The installer download may follow up to 5 redirects over https only, while the check follows
    // none and allows 15000 ms to connect.
    EXPECT_EQ(OnlineEndpoints::InstallerRequest({}).maxRedirects, 5);
    EXPECT_EQ(OnlineEndpoints::UpdateCheckRequest({}).maxRedirects, 0);
    EXPECT_EQ(OnlineEndpoints::UpdateCheckRequest({}).connectTimeoutMs, 15000);
}

TEST(UpdateSchedule, TodayCountsFromTheNextDayAfterNoon)
{
    const QDate day(2026, 3, 14);
    const int dayNumber = int(QDate(1899, 12, 30).daysTo(day));
    const struct {
        QTime time;
        int expected;
    } cases[] = { { QTime(9, 30), dayNumber }, { QTime(15, 0), dayNumber + 1 }, { QTime(0, 0), dayNumber } };
    for (const auto& c : cases) {
        UpdateSchedule::SetClock([&] { return QDateTime(day, c.time); });
        EXPECT_EQ(UpdateSchedule::TodayDayNumber(), c.expected) << c.time.toString().toStdString();
    }
    // Clearing the clock keeps the pinned time from reaching other tests.
    UpdateSchedule::SetClock(nullptr);
}

TEST(UpdateSchedule, ChoicesAndTheNextCheckDay)
{
    const QDate day(2026, 3, 14);
    const int dayNumber = int(QDate(1899, 12, 30).daysTo(day));
    UpdateSchedule::SetClock([&] { return QDateTime(day, QTime(15, 0)); });
    TACRegistryUnit reg;

    // StoreChoices takes the disable flag and the interval item: false and 0 mean automatic checks
    // every week.
    UpdateSchedule::StoreChoices(reg, false, 0);
    EXPECT_TRUE(reg.GetBoolean(QStringLiteral("AutoCheckForUpdates")));
    EXPECT_EQ(reg.GetInteger(QStringLiteral("UpdateCheckInterval"), -1), 7);
    UpdateSchedule::StoreNextUpdateCheck(reg);
    // Worked example: the 15:00 clock makes today the day number plus 1, and adding 7 gives the
    // stored day.
    EXPECT_EQ(reg.GetInteger(QStringLiteral("NextUpdateCheck"), -1), dayNumber + 1 + 7);

    UpdateSchedule::StoreChoices(reg, true, 1);
    EXPECT_FALSE(reg.GetBoolean(QStringLiteral("AutoCheckForUpdates")));
    // true and 1 switch automatic checks off and store 30 days.
    EXPECT_EQ(reg.GetInteger(QStringLiteral("UpdateCheckInterval"), -1), 30);
    UpdateSchedule::StoreChoices(reg, false, -1);
    EXPECT_EQ(reg.GetInteger(QStringLiteral("UpdateCheckInterval"), -1), 30) << "no item keeps the interval";

    // Only 30 maps back to item 1; 7 and 14 both map to item 0.
    EXPECT_EQ(UpdateSchedule::IntervalItemForStored(30), 1);
    EXPECT_EQ(UpdateSchedule::IntervalItemForStored(7), 0);
    EXPECT_EQ(UpdateSchedule::IntervalItemForStored(14), 0);
    UpdateSchedule::SetClock(nullptr);
}
