#include "stage/WindowLoss.h"

#include "stage/CommandLine.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace kivo {

namespace {
// GLFW handles the errors it expects under a handler of its own, so an error that reaches
// this one means the window or the display has gone from under the program.
// The status is 0, as for a closed window, unless a recording asked for on the command
// line is cut short by the loss.
int onError(Display*, XErrorEvent*) { std::_Exit(commandLineExitStatus()); }

// Xlib ends the process when this returns, so end it here with the program's status.
int onConnectionLost(Display*) { std::_Exit(commandLineExitStatus()); }
} // namespace

void watchForWindowLoss() {
    XSetErrorHandler(onError);
    XSetIOErrorHandler(onConnectionLost);
}

} // namespace kivo
