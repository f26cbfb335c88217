#pragma once

#include "online/HttpClient.h"

#include <QString>

class TACRegistryUnit;

// The addresses and time-outs of the update check and the installer download, in one place.
//
// For tests, VLK_ONLINE_TEST_BASE (a scheme and host, "http://127.0.0.1:PORT") replaces the base
// of both addresses and VLK_ONLINE_TEST_TIMEOUT_MS shortens every time-out. Both are honoured
// only when that base names 127.0.0.1, so the variable cannot send a user's program elsewhere.
namespace OnlineEndpoints {

// The installer's path on the support download server.
inline constexpr const char* kInstallerPath = "/download/velkin-audio-diradudo/vlk_setup.exe";

bool TestOverrideActive();

// TVLKGlobal::GetUpdatesURL with the test base in place of the site's when one is set.
QString UpdateCheckUrl();
QString InstallerUrl();

// The four proxy settings as stored.
HttpProxy ProxyFromSettings(const TACRegistryUnit& ARegistry);

// The check: no redirect, connect within 15 s, ended after 30 s.
HttpRequest UpdateCheckRequest(const HttpProxy& AProxy);
// The download: up to 5 redirects, connect within 15 s, ended after 30 s without data or after
// 30 minutes in all.
HttpRequest InstallerRequest(const HttpProxy& AProxy);

} // namespace OnlineEndpoints
