// A program outside the source tree, built against the installed package: it runs the
// stage for a few frames with a Pusher and reports whether everything came up.
#include <draw/DrawState.h>
#include <mechanism/Pusher.h>
#include <stage/Stage.h>

#include <cstdio>

int main() {
    kivo::setupStage("Outside [ESC to exit]", true, true, 1, 3);
    kivo::Pusher pusher(10, 1);
    while (kivo::frameCount < 20 && kivo::frameStep())
        pusher.update(static_cast<float>(kivo::elapsedSeconds));
    kivo::shutdownStage();
    const bool ok = kivo::frameCount == 20 && kivo::bodyTexture > 0 && kivo::devices.size() == 1;
    std::printf("frames %d, body texture %d, devices %zu\n", kivo::frameCount, kivo::bodyTexture,
                kivo::devices.size());
    return ok ? 0 : 1;
}
