// A program outside the source tree, built against the installed package (through CMake's
// find_package or through pkg-config): it runs the stage for a few frames with a Pusher and
// reports whether everything came up, and solves a linkage (which links SolveSpace's solver
// through the package). Its own global Vec4 and devices must not collide with the
// library's names.
#include <draw/DrawState.h>
#include <linkage/LinkageModel.h>
#include <mechanism/Pusher.h>
#include <stage/Stage.h>

#include <cmath>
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
    kivo::LinkageModel fourBar("outside four-bar");
    const int a = fourBar.fixedJoint(0, 0), d = fourBar.fixedJoint(4, 0);
    const int b = fourBar.joint(1.5, 0), c = fourBar.joint(3.2, 2.5);
    fourBar.bar(b, c);
    fourBar.bar(d, c);
    fourBar.crank(a, b, kivo::linear(0, 90));
    fourBar.update(1.0); // 90 degrees on: b straight above a
    const bool solved = !fourBar.holding() && std::abs(fourBar.position(b).y - 1.5) < 1e-9;
    const bool ok = solved && kivo::frameCount == 20 && kivo::bodyTexture > 0 &&
                    kivo::devices.size() == 1 && devices.size() == 1 && devices[0].w == 4;
    std::printf("frames %d, body texture %d, devices %zu, linkage %s\n", kivo::frameCount,
                kivo::bodyTexture, kivo::devices.size(), solved ? "solved" : "not solved");
    return ok ? 0 : 1;
}
