// A program outside the source tree, built against the installed package: it runs the
// stage for a few frames with a Pusher and reports whether everything came up.
#include <draw/DrawState.h>
#include <mechanism/Pusher.h>
#include <stage/Stage.h>

#include <cstdio>

int main() {
    setupStage("Outside [ESC to exit]", true, true, 1, 3);
    Pusher pusher(10, 1);
    while (frameCount < 20 && frameStep()) pusher.update(static_cast<float>(elapsedSeconds));
    shutdownStage();
    const bool ok = frameCount == 20 && bodyTexture > 0 && devices.size() == 1;
    std::printf("frames %d, body texture %d, devices %zu\n", frameCount, bodyTexture,
                devices.size());
    return ok ? 0 : 1;
}
