// Linked into the test programs that draw. Without an X display given (DISPLAY unset or
// empty) every one of their tests would fail the same way, so they are all skipped with
// one reason instead (the display.Reachable test fails once and keeps the run red). A
// display that was given but cannot be reached is a fault of the run, not a reason to
// skip: the program fails, saying why, so that a test never silently does not run.
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// After gtest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>

namespace {
class DisplayRequired : public testing::Environment {
  public:
    void SetUp() override {
        // Drawn offscreen, the tests need no display at all.
        if (testingOffscreen()) return;
        const char* given = std::getenv("DISPLAY");
        if (!given || !*given) GTEST_SKIP() << "no X display: run the GL tests under xvfb-run -a";
        // A server busy with other clients may refuse a connection for a moment (a full
        // listen queue gives EAGAIN at once): a few tries a tenth of a second apart.
        Display* display = nullptr;
        int error = 0;
        for (int attempt = 0; attempt < 10 && !display; ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            errno = 0;
            display = XOpenDisplay(nullptr);
            error = errno;
        }
        if (!display) {
            std::fprintf(stderr, "FAIL: the X display %s was given but cannot be reached (%s)\n",
                         given, error ? std::strerror(error) : "refused");
            std::exit(1);
        }
        XCloseDisplay(display);
    }
};

const auto* const registered = testing::AddGlobalTestEnvironment(new DisplayRequired);
} // namespace
