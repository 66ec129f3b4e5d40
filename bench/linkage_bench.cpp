// The walker's linkage solved alone (no window): frames at 60 a second with the crank at 90
// degrees a second, as style_linkage runs at speed 1. Under callgrind (started with
// --instr-atstart=no) only the measured frames are counted; the figure per frame for 1, 2,
// 3 and 6 pairs of legs shows how the solver's cost grows with the legs.
// With "held" for PAIRS, a four-bar whose crank only rocks (crank 2, coupler and rocker 1.5,
// ground 3: it reaches about 47 degrees) turned on past its dead point: every measured frame
// asks for an angle it cannot reach, so the linkage holds, and the figure is what holding
// costs an update.
// With "truss" for PAIRS, a truss of JOINTS joints (each tied by two bars to the two before
// it) riding on a four-bar's coupler, the crank at one end: the build and the first pose are
// timed on their own, then the frames.
// Usage: linkage_bench PAIRS|held FRAMES [SPEED]
//        linkage_bench truss JOINTS FRAMES [SPEED]
#include "linkage/JansenWalker.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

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

// A crank-rocker (ground 4, crank 1.5, coupler 3.02, rocker 2.62: it turns all round) whose
// coupler b-c starts a strip of triangles: each further joint tied by two bars to the two
// before it, the strip running square to the coupler, `joints` joints in all.
kivo::LinkageModel truss(int joints) {
    kivo::LinkageModel model("truss");
    const int a = model.fixedJoint(0, 0), d = model.fixedJoint(4, 0);
    const kivo::Point2 b{1.5, 0}, c{3.2, 2.5};
    const double ux = c.x - b.x, uy = c.y - b.y, u = std::hypot(ux, uy);
    const double wx = -uy / u, wy = ux / u; // one unit square to the coupler
    std::vector<int> strip;
    for (int k = 0; k < joints; ++k) {
        const kivo::Point2 base = k % 2 ? c : b;
        strip.push_back(model.joint(base.x + wx * (k / 2), base.y + wy * (k / 2)));
        for (int back = 1; back <= std::min(k, 2); ++back)
            model.bar(strip[k], strip[k - back]);
    }
    model.bar(d, strip[1]);
    model.crank(a, strip[0], kivo::linear(0, 90));
    return model;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PAIRS|held FRAMES [SPEED]\n", argv[0]);
        return 2;
    }
    const bool held = std::string(argv[1]) == "held";
    const bool isTruss = std::string(argv[1]) == "truss";
    if (isTruss && argc < 4) {
        std::fprintf(stderr, "usage: %s truss JOINTS FRAMES [SPEED]\n", argv[0]);
        return 2;
    }
    const int shift = isTruss ? 1 : 0; // the truss's joints come before the frames
    const int pairs = held || isTruss ? 0 : std::atoi(argv[1]);
    const int frames = std::atoi(argv[2 + shift]);
    const double speed = argc > 3 + shift ? std::atof(argv[3 + shift]) : 1.0;
    if (isTruss) {
        const int joints = std::atoi(argv[2]);
        const auto made = std::chrono::steady_clock::now();
        kivo::LinkageModel model = truss(joints);
        const auto built = std::chrono::steady_clock::now();
        model.update(0); // builds the systems and puts the truss together
        const auto posed = std::chrono::steady_clock::now();
        const long before = model.solves();
        CALLGRIND_START_INSTRUMENTATION;
        for (int i = 1; i <= frames; ++i)
            model.update(speed * i / 60.0);
        CALLGRIND_STOP_INSTRUMENTATION;
        const auto done = std::chrono::steady_clock::now();
        auto ms = [](auto from, auto to) {
            return std::chrono::duration<double, std::milli>(to - from).count();
        };
        std::printf("truss of %d joints  %d loops  %d systems  describe %.1f ms  first pose "
                    "%.1f ms  %.1f solves/frame  %.3f ms/frame  speed %g\n",
                    joints, model.loops(), model.systems(), ms(made, built), ms(built, posed),
                    double(model.solves() - before) / std::max(frames, 1),
                    ms(posed, done) / std::max(frames, 1), speed);
        return model.holding() ? 1 : 0;
    }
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
