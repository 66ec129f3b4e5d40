// request_close WINDOW_ID
//
// Asks a window to close the way a window manager's close button does: a ClientMessage
// of type WM_PROTOCOLS carrying WM_DELETE_WINDOW. The window is not destroyed and its
// client is not killed, so the program has to notice the request and end on its own.
//
// Exit status: 0 sent, 1 usage or X error, 2 the window does not take part in the
// WM_DELETE_WINDOW protocol (a window manager would then have nothing polite to send).

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

bool xErrorSeen = false;

int recordError(Display* display, XErrorEvent* event) {
    char text[256];
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "request_close: X error: %s\n", text);
    xErrorSeen = true;
    return 0;
}

bool parseWindow(const char* text, Window& window) {
    errno = 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 0); // decimal or 0x-hex
    if (errno != 0 || end == text || *end != '\0' || value == 0) return false;
    window = static_cast<Window>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Window window = 0;
    if (argc != 2 || !parseWindow(argv[1], window)) {
        std::fprintf(stderr, "usage: request_close WINDOW_ID\n");
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "request_close: cannot open display\n");
        return 1;
    }
    XSetErrorHandler(recordError);

    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);

    Atom* listed = nullptr;
    int count = 0;
    bool takesPart = false;
    if (XGetWMProtocols(display, window, &listed, &count)) {
        for (int i = 0; i < count; ++i)
            takesPart = takesPart || listed[i] == deleteWindow;
        XFree(listed);
    }
    XSync(display, False);
    if (xErrorSeen) {
        XCloseDisplay(display);
        return 1;
    }
    if (!takesPart) {
        std::fprintf(stderr, "request_close: window 0x%lx does not list WM_DELETE_WINDOW\n",
                     static_cast<unsigned long>(window));
        XCloseDisplay(display);
        return 2;
    }

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    // Sent to the window's own client, with no event mask: ICCCM's form for protocol messages.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return xErrorSeen ? 1 : 0;
}
