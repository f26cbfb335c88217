/*
 * Runs a private Xvfb and times how long a program takes to first draw into one of its mapped
 * windows, watching the display as a second X client. PrivateXServer starts Xvfb with -displayfd
 * and reads the display number from its standard output. FirstPaintWatch connects to that display
 * and asks for structure events of the root's children. In each Run it gives every newly created
 * window a damage object, keeps window sizes from create and configure events and marks windows
 * shown on map events; the first damage on a shown window stops the clock. Run does nothing unless
 * the constructor got as far as setting Ready.
 */
#include "FirstPaint.h"

#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include <poll.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

namespace bench {

struct PrivateXServer::Process {
    QProcess Server;
};

PrivateXServer::PrivateXServer()
    : FProcess(std::make_unique<Process>())
{
    QProcess& server = FProcess->Server;
    // Standard output stays readable for the display number; standard error is dropped.
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.setStandardErrorFile(QProcess::nullDevice());
    // -displayfd picks a free display number and writes it once the server takes connections.
    server.start(QStringLiteral("Xvfb"),
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
            QStringLiteral("-noreset") });
    if (!server.waitForStarted(10000)) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return;
    }
    QElapsedTimer wait;
    wait.start();
    // Waits up to 20 s in 1 s slices for the first line, giving up early if Xvfb exits; a missing
    // line then reads as empty below.
    while (!server.canReadLine() && wait.elapsed() < 20000 && server.state() == QProcess::Running)
        server.waitForReadyRead(1000);
    const QByteArray line = server.readLine().trimmed();
    if (line.isEmpty()) {
        std::fprintf(stderr, "Xvfb did not say its display number\n");
        return;
    }
    // A reply of "1" gives the display ":1"; on any earlier return FDisplay stays empty, which
    // callers take as failure.
    FDisplay = QLatin1Char(':') + QString::fromLatin1(line);
}

PrivateXServer::~PrivateXServer()
{
    QProcess& server = FProcess->Server;
    if (server.state() == QProcess::NotRunning)
        return;
    // Asks the server to end first, then kills it after 10 s and waits with no limit, so it is
    // gone when the destructor returns.
    server.terminate();
    if (!server.waitForFinished(10000)) {
        server.kill();
        server.waitForFinished(-1);
    }
}

struct FirstPaintWatch::Connection {
    xcb_connection_t* X = nullptr;
    xcb_window_t Root = 0;
    uint8_t DamageNotify = 0;
    // Set only as the constructor's last step, after both the connection and the damage extension
    // were found.
    bool Ready = false;

    ~Connection()
    {
        if (X)
            xcb_disconnect(X);
    }
};

FirstPaintWatch::FirstPaintWatch(const QString& ADisplay)
    : FConnection(std::make_unique<Connection>())
{
    Connection& c = *FConnection;
    int screenNumber = 0;
    c.X = xcb_connect(ADisplay.toLocal8Bit().constData(), &screenNumber);
    if (xcb_connection_has_error(c.X)) {
        std::fprintf(stderr, "cannot connect to the X display %s\n", qPrintable(ADisplay));
        return;
    }
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c.X, &xcb_damage_id);
    if (!damage || !damage->present) {
        std::fprintf(stderr, "the X display %s has no damage extension\n", qPrintable(ADisplay));
        return;
    }
    // The extension answers nothing else before its version has been asked.
    free(xcb_damage_query_version_reply(
        c.X, xcb_damage_query_version(c.X, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr));
    // The extension's events are numbered from its first_event; Run compares the masked response
    // type with this value.
    c.DamageNotify = uint8_t(damage->first_event + XCB_DAMAGE_NOTIFY);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c.X));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    c.Root = screens.data->root;
    // Substructure notification on the root reports creation, configuration and mapping of its
    // child windows, which are the top-level windows when no window manager reparents them.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c.X, c.Root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c.X);
    c.Ready = true;
}

FirstPaintWatch::~FirstPaintWatch() = default;

bool FirstPaintWatch::IsReady() const
{
    return FConnection->Ready;
}

FirstPaint FirstPaintWatch::Run(
    const QString& AProgram, const QStringList& AArgs, const QProcessEnvironment& AEnv, int ATimeoutMs)
{
    Connection& c = *FConnection;
    FirstPaint result;
    if (!c.Ready)
        return result;
    // Whatever the last program's windows reported on their way out.
    while (xcb_generic_event_t* stale = xcb_poll_for_event(c.X))
        free(stale);

    QProcess program;
    program.setProcessEnvironment(AEnv);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    // Kept per run, so windows of an earlier program never count.
    std::set<xcb_window_t> mapped;
    std::map<xcb_window_t, QSize> sizes;
    QElapsedTimer clock;
    // Started before the program, so its process start lies inside the timed span.
    clock.start();
    program.start(AProgram, AArgs);
    bool done = false;
    while (!done && clock.elapsed() < ATimeoutMs && !xcb_connection_has_error(c.X)) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c.X)) {
            // The mask clears the high bit that marks events sent by another client.
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CREATE_NOTIFY) {
                // Asked for before the window can be mapped, so its first drawing cannot be missed.
                const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                xcb_damage_create(
                    c.X, xcb_generate_id(c.X), created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                xcb_flush(c.X);
                // The size at creation, replaced by any later configure event; WindowSize reports
                // whichever came last before the drawing.
                sizes[created->window] = QSize(created->width, created->height);
            } else if (type == XCB_CONFIGURE_NOTIFY) {
                const auto* configured = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                sizes[configured->window] = QSize(configured->width, configured->height);
            } else if (type == XCB_MAP_NOTIFY) {
                mapped.insert(reinterpret_cast<xcb_map_notify_event_t*>(event)->window);
            } else if (type == c.DamageNotify) {
                const auto* damaged = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                // Drawing into a window before it is mapped is ignored; done keeps only the first
                // qualifying event, while the rest of the queue is still freed.
                if (!done && mapped.count(damaged->drawable)) {
                    result.Seconds = clock.nsecsElapsed() / 1e9;
                    // operator[] yields an empty QSize for a window whose creation was not seen.
                    result.WindowSize = sizes[damaged->drawable];
                    done = true;
                }
            }
            free(event);
        }
        if (done)
            break;
        // An exit is only checked after the first second; waitForFinished(0) tests without
        // waiting.
        if (clock.elapsed() > 1000 && program.waitForFinished(0)) {
            std::fprintf(stderr, "%s ended before it drew a window\n", qPrintable(AProgram));
            break;
        }
        pollfd fd { xcb_get_file_descriptor(c.X), POLLIN, 0 };
        // Sleeps until the connection has data, at most 20 ms, so the exit and the timeout are
        // rechecked often.
        poll(&fd, 1, 20);
    }
    if (!done)
        std::fprintf(stderr, "no window of %s was drawn within %d ms\n", qPrintable(AProgram), ATimeoutMs);
    program.terminate();
    if (!program.waitForFinished(20000)) {
        program.kill();
        program.waitForFinished(-1);
    }
    return result;
}

} // namespace bench
