#include "app/TerminationSignals.h"

#include "app/VLKMainForm.h"
#include "foundation/VLKGlobal.h"
#include "platform/audio/ProgramOutput.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace vlk::app {

namespace {

constexpr int kSignals[] = { SIGTERM, SIGINT };

int gSignalPipe[2] = { -1, -1 };

void onTerminationSignal(int ASignal)
{
    // Only async-signal-safe calls here; errno belongs to the code the signal interrupted.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(ASignal);
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[1], &number, 1);
    errno = savedErrno;
}

// A second signal while the clean-up runs: the program ends at once, by the signal's default
// action, and the encoder programs it started end with it.
void onSecondTerminationSignal(int ASignal)
{
    ProgramOutput::endAll();
    std::signal(ASignal, SIG_DFL);
    std::raise(ASignal); // delivered as this handler returns
}

} // namespace

bool WatchTerminationSignals(QObject* AContext, std::function<void(int)> AOnSignal)
{
    if (gSignalPipe[0] < 0 && ::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, AContext);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, AOnSignal] {
        unsigned char number = 0;
        if (::read(gSignalPipe[0], &number, 1) != 1)
            return;
        notifier->setEnabled(false);
        for (const int s : kSignals)
            std::signal(s, onSecondTerminationSignal);
        AOnSignal(number);
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int s : kSignals) {
        if (::sigaction(s, &action, nullptr) != 0)
            return false;
    }
    return true;
}

bool EndOnTerminationSignals(TVLKMainForm& AWindow)
{
    return WatchTerminationSignals(&AWindow, [&AWindow](int ASignal) {
        TVLKGlobal::AddToLog(QStringLiteral("Signal %1 received: the program ends").arg(ASignal));
        // The window's close would otherwise quit with 0 when a job's wait delivers that quit
        // after the exit below.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        AWindow.CloseWithoutQuestions([ASignal] {
            // The jobs have been stopped; an encoder program one left behind must not outlive us.
            ProgramOutput::endAll();
            QCoreApplication::exit(128 + ASignal);
        });
    });
}

} // namespace vlk::app
