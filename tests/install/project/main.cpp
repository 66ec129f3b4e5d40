// A program outside the source tree, built against the installed package (through CMake's
// find_package or through pkg-config): it runs the stage for a few frames with a Pusher and
// reports whether everything came up. Its own global Vec4 and devices must not collide
// with the library's names.
#include <draw/DrawState.h>
#include <mechanism/Pusher.h>
#include <stage/Stage.h>

#include <cstdio>
#include <vector>

struct Vec4 {
    float x, y, z, w;
};
std::vector<Vec4> devices;

int main() {
    devices.push_back({1, 2, 3, 4});
    kivo::setupStage("Outside [ESC to exit]", true, true, 1, 3);
    kivo::Pusher pusher(10, 1);
    while (kivo::frameCount < 20 && kivo::frameStep())
        pusher.update(static_cast<float>(kivo::elapsedSeconds));
    kivo::shutdownStage();
    const bool ok = kivo::frameCount == 20 && kivo::bodyTexture > 0 &&
                    kivo::devices.size() == 1 && devices.size() == 1 && devices[0].w == 4;
    std::printf("frames %d, body texture %d, devices %zu\n", kivo::frameCount, kivo::bodyTexture,
                kivo::devices.size());
    return ok ? 0 : 1;
}
