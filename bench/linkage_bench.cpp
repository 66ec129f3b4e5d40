// The walker's linkage solved alone (no window): frames at 60 a second with the crank at 90
// degrees a second, as style_linkage runs at speed 1. Under callgrind (started with
// --instr-atstart=no) only the measured frames are counted; the figure per frame for 1, 2,
// 3 and 6 pairs of legs shows how the solver's cost grows with the legs.
// With "held" for PAIRS, a four-bar whose crank only rocks (crank 2, coupler and rocker 1.5,
// ground 3: it reaches about 47 degrees) turned on past its dead point: every measured frame
// asks for an angle it cannot reach, so the linkage holds, and the figure is what holding
// costs an update.
// Usage: linkage_bench PAIRS|held FRAMES [SPEED]
#include "linkage/JansenWalker.h"

#include <cmath>
#include <string>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {
kivo::LinkageModel rocker() {
    kivo::LinkageModel model("rocker");
    const int a = model.fixedJoint(0, 0), d = model.fixedJoint(3, 0);
    const int b = model.joint(2, 0);
    // Where the coupler (1.5 from b) meets the rocker (1.5 from d), above the ground.
    const double along = 0.5, up = std::sqrt(1.5 * 1.5 - along * along);
    const int c = model.joint(2 + along, up);
    model.bar(b, c, 1.5);
    model.bar(d, c, 1.5);
    model.crank(a, b, kivo::linear(0, 90));
    return model;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PAIRS|held FRAMES [SPEED]\n", argv[0]);
        return 2;
    }
    const bool held = std::string(argv[1]) == "held";
    const int pairs = held ? 0 : std::atoi(argv[1]), frames = std::atoi(argv[2]);
    const double speed = argc > 3 ? std::atof(argv[3]) : 1.0;
    kivo::LinkageModel model = held ? rocker() : kivo::jansenWalkerModel(pairs, 90);
    // Warm up: the build and the first solves; the rocker's crank to 67.5 degrees, past its
    // dead point, where the measured frames (to 67.5 + 1.5 FRAMES degrees at speed 1) hold.
    const int warmUp = held ? 45 : 10;
    for (int i = 0; i < warmUp; ++i)
        model.update(speed * i / 60.0);
    const long before = model.solves();
    const auto start = std::chrono::steady_clock::now();
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = warmUp; i < warmUp + frames; ++i)
        model.update(speed * i / 60.0);
    CALLGRIND_STOP_INSTRUMENTATION;
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d pairs  %d loops  %d systems  %.1f solves/frame  %.1f us/frame  speed %g\n",
                pairs, model.loops(), model.systems(), double(model.solves() - before) / frames,
                us / frames, speed);
    // A walker that holds, or a rocker that does not, measured something else.
    return model.holding() != held ? 1 : 0;
}
