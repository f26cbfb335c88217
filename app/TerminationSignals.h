#pragma once

#include <functional>

class QObject;
class TVLKMainForm;

namespace vlk::app {

// SIGTERM and SIGINT end the program through its own clean-up: the handler only writes the
// signal's number into a pipe, and the pipe's reader calls AOnSignal on AContext's thread. After
// the first such signal both take their default action again, so a second one ends a clean-up
// that hangs; the encoder programs still running are ended first. False when the pipe or the
// handlers could not be set up.
bool WatchTerminationSignals(QObject* AContext, std::function<void(int)> AOnSignal);

// The program's answer to a logout or a kill: AWindow closes as its close does, without a
// question, every encoder program still running is ended, and the program's event loops end
// with 128 + the signal's number.
bool EndOnTerminationSignals(TVLKMainForm& AWindow);

} // namespace vlk::app
