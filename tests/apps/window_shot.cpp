// window_shot WINDOW_ID OUT.ppm
//
// Writes what the window shows as a binary PPM: one XGetImage of the whole window. A
// program that redraws as fast as it can keeps the X server busy with its frames, and a
// capture that makes a single request waits behind them only once.
//
// Exit status 0 written, 1 usage, X or file error.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

bool xErrorSeen = false;

int recordError(Display* display, XErrorEvent* event) {
    char text[256];
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "window_shot: X error: %s\n", text);
    xErrorSeen = true;
    return 0;
}

bool parseWindow(const char* text, Window& window) {
    errno = 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || value == 0) return false;
    window = static_cast<Window>(value);
    return true;
}

// The 8-bit value of one channel given by its mask in the pixel.
unsigned char channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1UL))
        ++shift;
    const unsigned long top = mask >> shift;
    const unsigned long value = (pixel & mask) >> shift;
    return static_cast<unsigned char>(value * 255UL / top);
}

} // namespace

int main(int argc, char** argv) {
    Window window = 0;
    if (argc != 3 || !parseWindow(argv[1], window)) {
        std::fprintf(stderr, "usage: window_shot WINDOW_ID OUT.ppm\n");
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_shot: cannot open display\n");
        return 1;
    }
    XSetErrorHandler(recordError);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || xErrorSeen) return 1;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image || xErrorSeen) {
        std::fprintf(stderr, "window_shot: cannot read window 0x%lx\n",
                     static_cast<unsigned long>(window));
        return 1;
    }
    const int w = image->width, h = image->height;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            unsigned char* out = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            out[0] = channel(pixel, image->red_mask);
            out[1] = channel(pixel, image->green_mask);
            out[2] = channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    XCloseDisplay(display);

    FILE* file = std::fopen(argv[2], "wb");
    if (!file) {
        std::perror(argv[2]);
        return 1;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", w, h);
    const bool written = std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}
