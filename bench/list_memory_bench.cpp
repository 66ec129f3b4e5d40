// What a gear's display lists cost in memory: each list recorded many times over as the
// Gear constructor records it, the process's resident memory read before and after. Mesa
// keeps a list's vertices in its own buffers in the process (llvmpipe has no other memory),
// so the growth per list is what a list holds, its vertex data most of it.
//
// Usage (under Xvfb): list_memory_bench [LISTS]   (400 unless given)
#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "mechanism/Gear.h"
#include "mechanism/PartShape.h"
#include "stage/Stage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

using namespace kivo;

namespace {
long residentKb() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
    std::fclose(f);
    return kb;
}
} // namespace

int main(int argc, char** argv) {
    const int lists = argc > 1 ? std::atoi(argv[1]) : 400;
    if (lists <= 0) {
        std::fprintf(stderr, "usage: %s [LISTS]\n", argv[0]);
        return 2;
    }
    setupStage("bench", true, true, 2, 5); // style_gears' stage
    if (!stageHasWindow()) return 1;
    const std::initializer_list<int> images = {gearTexture, bodyTexture, subgearTexture};
    std::printf("# teeth list bytes_per_list (resident memory over %d lists)\n", lists);
    for (int teeth : {17, 24, 36}) { // style_gears' train
        Gear gear(teeth, 0.13f, 0.35f, 0.3f);
        for (const bool coarse : {false, true}) {
            glFinish();
            const long before = residentKb();
            // Into coarseListId each time, so the gear's own lists stay as they are.
            for (int i = 0; i < lists; ++i)
                recordCoarseShape(
                    gear, [&] { gear.drawShape(coarse); }, images);
            glFinish();
            std::printf("%d %s %.0f\n", teeth, coarse ? "coarse" : "full",
                        (residentKb() - before) * 1024.0 / lists);
        }
    }
    shutdownStage();
    return 0;
}
