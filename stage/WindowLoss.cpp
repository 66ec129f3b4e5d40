#include "stage/WindowLoss.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace kivo {

namespace {
// GLFW handles the errors it expects under a handler of its own, so an error that reaches
// this one means the window or the display has gone from under the program.
int onError(Display*, XErrorEvent*) { std::_Exit(0); }

// Xlib ends the process when this returns, so end it here with the program's status.
int onConnectionLost(Display*) { std::_Exit(0); }
} // namespace

void watchForWindowLoss() {
    XSetErrorHandler(onError);
    XSetIOErrorHandler(onConnectionLost);
}

} // namespace kivo
