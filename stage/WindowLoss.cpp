#include "stage/WindowLoss.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace {
bool lost = false;

int onError(Display*, XErrorEvent*) {
    lost = true;
    return 0;
}

// Xlib ends the process when this returns, so end it here with the program's status.
// Nothing is left to flush: the programs write no files.
int onConnectionLost(Display*) { std::_Exit(0); }
} // namespace

void watchForWindowLoss() {
    XSetErrorHandler(onError);
    XSetIOErrorHandler(onConnectionLost);
}

bool windowLost() { return lost; }
