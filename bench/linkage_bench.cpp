// The walker's linkage solved alone (no window): frames at 60 a second with the crank at 90
// degrees a second, as style_linkage runs at speed 1. Under callgrind (started with
// --instr-atstart=no) only the measured frames are counted; the figure per frame for 1, 2,
// 3 and 6 pairs of legs shows how the solver's cost grows with the legs.
// Usage: linkage_bench PAIRS FRAMES [SPEED]
#include "linkage/JansenWalker.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PAIRS FRAMES [SPEED]\n", argv[0]);
        return 2;
    }
    const int pairs = std::atoi(argv[1]), frames = std::atoi(argv[2]);
    const double speed = argc > 3 ? std::atof(argv[3]) : 1.0;
    kivo::LinkageModel model = kivo::jansenWalkerModel(pairs, 90);
    for (int i = 0; i < 10; ++i) // warm up: the build and the first solves
        model.update(speed * i / 60.0);
    const long before = model.solves();
    const auto start = std::chrono::steady_clock::now();
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 10; i < 10 + frames; ++i)
        model.update(speed * i / 60.0);
    CALLGRIND_STOP_INSTRUMENTATION;
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d pairs  %d loops  %d systems  %.1f solves/frame  %.1f us/frame  speed %g\n",
                pairs, model.loops(), model.systems(), double(model.solves() - before) / frames,
                us / frames, speed);
    return model.holding() ? 1 : 0;
}
