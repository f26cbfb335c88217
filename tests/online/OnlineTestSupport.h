#pragma once

#include "support/test_support.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

// A test that needs an outside program skips without it, and fails instead when
// VLK_REQUIRE_TOOLS=1 says the machine must have every tool. Called from a fixture's SetUp, so
// that the test body does not run.
void RequireProgram(const QString& AProgram);

// Tests against the tests' web server, which runs on /usr/bin/python3.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override { RequireProgram(QStringLiteral("/usr/bin/python3")); }
};

// The tests' web server (tests/online/http_server.py on /usr/bin/python3), on 127.0.0.1 with a
// port of the system's choice; it also answers as an HTTP proxy and logs every request.
class TestWebServer {
public:
    // ARoutes: path -> {status, body, file, type, delay, location, cut, no_length, trickle}.
    explicit TestWebServer(const QJsonObject& ARoutes, bool ATls = false);
    ~TestWebServer();

    bool started() const { return m_port > 0; }
    int port() const { return m_port; }
    QString base() const;
    // Every request so far, oldest first: {target, path, proxied, proxy_authorization}.
    QJsonArray requests() const;
    QString folder() const { return m_dir.path(); }

private:
    vlktest::TempDir m_dir;
    QProcess m_process;
    int m_port = 0;
    bool m_tls = false;
};

// Points the online addresses at a base for the life of the object, with a shortened time-out
// when one is given.
class OnlineOverride {
public:
    explicit OnlineOverride(const QString& ABase, int ATimeoutMs = 0);
    ~OnlineOverride();
};
