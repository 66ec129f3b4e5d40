// Linked into the test programs that draw: without an X display every one of their tests
// would fail the same way, so they are all skipped with one reason instead (the
// display.Reachable test fails once and keeps the run red).
#include <gtest/gtest.h>

// After gtest: Xlib defines None and Bool as macros.
#include <X11/Xlib.h>

namespace {
class DisplayRequired : public testing::Environment {
  public:
    void SetUp() override {
        Display* display = XOpenDisplay(nullptr);
        if (!display) GTEST_SKIP() << "no X display: run the GL tests under xvfb-run -a";
        XCloseDisplay(display);
    }
};

const auto* const registered = testing::AddGlobalTestEnvironment(new DisplayRequired);
} // namespace
