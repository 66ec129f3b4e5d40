// Runs the textured Pusher's frame loop for many frames (100 000 by default) in a small
// window, reading resident memory every tenth of the run, and fails if it still grows
// after the first tenth (the warm-up) by more than the allowance (1024 kB by default).
// Usage: kivo_soak [FRAMES [ALLOWED_KB [walker]]] The window is small so the run measures
// the library's frame loop rather than pixel filling. With "walker" the Jansen walker walks
// beside the Pusher: its solver, its parts and its feet's traces (bounded rings) run too.
#include "linkage/JansenWalker.h"
#include "mechanism/Pusher.h"
#include "stage/Stage.h"
#include "view/Camera.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

using namespace kivo;

namespace {
long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 10, '\n');
    }
    return -1;
}
} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 100000;
    const long allowedGrowthKb = argc > 2 ? std::atol(argv[2]) : 1024;
    const int step = frames / 10;
    if (step <= 0) return 2;

    windowWidth = 160;
    windowHeight = 120;
    setupStage("Soak [ESC to exit]", true, true, 1, 3);
    Pusher pusher(10, 1);
    std::unique_ptr<JansenWalker> walker;
    if (argc > 3 && std::string(argv[3]) == "walker") walker = std::make_unique<JansenWalker>();
    long warm = 0, last = 0;
    for (int frame = 1; frame <= frames; ++frame) {
        if (!frameStep()) {
            std::printf("the frame loop ended early, at frame %d\n", frame);
            return 1;
        }
        pusher.update(static_cast<float>(elapsedSeconds));
        if (walker) walker->update(static_cast<float>(elapsedSeconds));
        azimuthVelocity = 0.01f; // keep the camera moving, as a dragging user would
        if (frame % step == 0) {
            last = residentKilobytes();
            if (frame == step) warm = last;
            std::printf("frame %7d  resident %6ld kB  after warm-up %+5ld kB  %.1f s\n", frame,
                        last, last - warm, elapsedSeconds);
            std::fflush(stdout);
        }
    }
    shutdownStage();
    const long growth = last - warm;
    std::printf("growth after warm-up: %ld kB (allowed %ld kB)\n", growth, allowedGrowthKb);
    return growth > allowedGrowthKb ? 1 : 0;
}
