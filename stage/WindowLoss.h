#pragma once

namespace kivo {

// The window can be taken away from outside the program: another client destroys it, or
// the connection to the X server dies. Either ends the program at once with status 0, as
// closing the window would (1 when a recording asked for on the command line is cut
// short), instead of Xlib's default of printing an error and exiting with 1. (Carrying on is no
// option: the renderer would go on drawing into a window that no longer exists, with a size it
// could not read.) Screenshots and recorded frames are written whole between X calls, so ending
// there leaves no file half-written.

// Installs the handlers; set-up does so before GLFW opens its connection. GLFW resets the
// error handler after some of its own calls, so the frame step calls this again before
// each buffer swap; it costs no server round trip.
void watchForWindowLoss();

} // namespace kivo
