#pragma once

#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

namespace bench {

// An X server of the benchmark's own (Xvfb), so that no other client's windows are seen; ends with
// this object.
class PrivateXServer {
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Empty when the server could not be started.
    QString Display() const { return FDisplay; }

private:
    struct Process;
    std::unique_ptr<Process> FProcess;
    QString FDisplay;
};

struct FirstPaint {
    double Seconds = -1; // negative when no window was painted in time
    QSize WindowSize;
};

// Watches an X display from outside as a second client: for every window made on it, a damage
// record tells when the program first draws into it once mapped, which is the moment its user sees
// the window. The display should have no window manager and no other client making windows.
class FirstPaintWatch {
public:
    explicit FirstPaintWatch(const QString& ADisplay);
    ~FirstPaintWatch();
    FirstPaintWatch(const FirstPaintWatch&) = delete;
    FirstPaintWatch& operator=(const FirstPaintWatch&) = delete;

    // False, with the reason on standard error, when the display or its damage extension is missing.
    bool IsReady() const;

    // Starts the program on the display and times from just before its start to the first drawing
    // into one of its mapped windows; the program is then ended (SIGTERM, as a logout ends it) and
    // waited for, outside the timed span.
    FirstPaint Run(const QString& AProgram, const QStringList& AArgs, const QProcessEnvironment& AEnv,
        int ATimeoutMs = 30000);

private:
    struct Connection;
    std::unique_ptr<Connection> FConnection;
};

} // namespace bench
