/*
 * Builds the two requests the online code sends: addresses and time-outs come from constants, the
 * proxy from the caller. When the environment names a local test server, that server's base
 * replaces the real one and the time-outs may be shortened. Every call reads the environment
 * afresh.
 */
#include "online/OnlineEndpoints.h"

#include "foundation/ACRegistryUnit.h"
#include "foundation/VLKGlobal.h"

#include <QUrl>

namespace {

const QString kDownloadServer = QStringLiteral("https://support.dravonic.example");
constexpr int kConnectTimeoutMs = 15000;
constexpr int kCheckTimeoutMs = 30000;
constexpr int kDownloadStallMs = 30000;
// However slow the line, a download ends at last; an installer arrives well within this.
constexpr int kDownloadTotalMs = 30 * 60 * 1000;
constexpr int kMaxRedirects = 5;

QString testBase()
{
    const QString base = qEnvironmentVariable("VLK_ONLINE_TEST_BASE");
    if (base.isEmpty())
        return {};
    const QUrl url(base);
    if (!url.isValid() || url.host() != QLatin1String("127.0.0.1")
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return {};
    return base.endsWith(QLatin1Char('/')) ? base.chopped(1) : base;
}

int timeout(int normalMs)
{
    if (!OnlineEndpoints::TestOverrideActive())
        return normalMs;
    bool ok = false;
    const int shortened = qEnvironmentVariableIntValue("VLK_ONLINE_TEST_TIMEOUT_MS", &ok);
    // Only ever shortens: with 60000 in the variable the check keeps its 30000, but the 30-minute
    // download limit becomes 60000. Zero, negative or unreadable values change nothing.
    return ok && shortened > 0 && shortened < normalMs ? shortened : normalMs;
}

QString protocols()
{
    // Only the tests' own server speaks plain HTTP.
    return OnlineEndpoints::TestOverrideActive() ? QStringLiteral("http,https") : QStringLiteral("https");
}

} // namespace

namespace OnlineEndpoints {

bool TestOverrideActive()
{
    return !testBase().isEmpty();
}

QString UpdateCheckUrl()
{
    QString url = TVLKGlobal::GetUpdatesURL();
    const QString base = testBase();
    // Only the leading site base is swapped; an address outside that site is returned unchanged.
    if (!base.isEmpty() && url.startsWith(TVLKGlobal::GetBaseURL()))
        url.replace(0, TVLKGlobal::GetBaseURL().size(), base);
    return url;
}

QString InstallerUrl()
{
    const QString base = testBase();
    // The test base takes the place of the download server; the path stays the same.
    return (base.isEmpty() ? kDownloadServer : base) + QLatin1String(kInstallerPath);
}

HttpProxy ProxyFromSettings(const TACRegistryUnit& ARegistry)
{
    HttpProxy proxy;
    proxy.address = ARegistry.GetString(QStringLiteral("ProxyAddress"));
    proxy.user = ARegistry.GetString(QStringLiteral("ProxyUser"));
    proxy.password = ARegistry.GetString(QStringLiteral("ProxyPassword"));
    proxy.port = ARegistry.GetInteger(QStringLiteral("ProxyPort"), -1);
    return proxy;
}

HttpRequest UpdateCheckRequest(const HttpProxy& AProxy)
{
    HttpRequest request;
    request.url = UpdateCheckUrl();
    request.proxy = AProxy;
    request.maxRedirects = 0;
    request.connectTimeoutMs = timeout(kConnectTimeoutMs);
    request.totalTimeoutMs = timeout(kCheckTimeoutMs);
    request.protocols = protocols();
    return request;
}

HttpRequest InstallerRequest(const HttpProxy& AProxy)
{
    HttpRequest request;
    request.url = InstallerUrl();
    request.proxy = AProxy;
    request.maxRedirects = kMaxRedirects;
    request.connectTimeoutMs = timeout(kConnectTimeoutMs);
    // Only the download sets a stall limit; the check leaves it at 0.
    request.stallTimeoutMs = timeout(kDownloadStallMs);
    request.totalTimeoutMs = timeout(kDownloadTotalMs);
    request.protocols = protocols();
    return request;
}

} // namespace OnlineEndpoints
