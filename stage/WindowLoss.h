#pragma once

// The window can be taken away from outside the program: another client destroys it, or
// the connection to the X server dies. Both end the program as closing the window does,
// with status 0, instead of Xlib's default of printing an error and exiting with 1.

// Installs the handlers. GLFW resets the error handler after some of its own calls, so
// the frame step calls this again before each buffer swap; it costs no server round trip.
void watchForWindowLoss();

// True once an X error has shown that the window is gone.
bool windowLost();
