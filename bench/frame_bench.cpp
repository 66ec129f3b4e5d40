// Runs the real stage set-up and frame step offscreen (under Xvfb) for a fixed number of
// frames and prints the cost per frame. Under callgrind (started with --instr-atstart=no)
// only the measured frames are instrumented, every thread of the process included: llvmpipe
// rasterizes in threads of its own, which the frame loop's own call tree never enters.
//
// Usage: frame_bench SCENE FRAMES [CHOICES]
//   clear          clear + swap only, nothing drawn
//   floor          style_scratch's stage with nothing on it: clear + fogged translucent
//                  marble floor + swap
//   floor-line     line-style floor alone          floor-tiles  tiled mirror floor alone
//   cartoon        style_cartoon: line style with the Pusher
//   scratch        style_scratch: marble mirror floor with the Pusher
//   gears          style_gears: tiled mirror floor with the gear train and its planets
//   reference-gears  the same with each gear drawn from a hand-written list of strips
//                  (bench/ReferenceGears); posts, axles and arms are the library's own
//   gears-far      gears with the camera 100 away, where every gear is small enough on
//                  screen to draw its coarse list
//   grid-N         N Pushers on a square grid 14 apart, phases t + 0.37 i, the camera at its
//                  start angles and 20 * max(1, sqrt N) away
//   floor-N        the floor alone, seen by grid-N's camera (what grid-N costs without Pushers)
//   reference-N    grid-N drawn by hand-written lists of strips and fans (bench/ReferenceScene)
//   walker         style_linkage: the Jansen walker (3 pairs of legs) on the tiled mirror floor
//   walker-P       the same with P pairs of legs on its crank
//   startup        times process start to the first frame swapped, split by stage
// With KIVO_BENCH_OFFSCREEN=1 in the environment the stage draws offscreen (no window, no
// swap; EGL on Mesa's surfaceless platform) instead: every scene but clear and reference-N,
// which swap the window's buffers themselves.
// With KIVO_BENCH_INSPECT=pick each frame also picks what lies at the window's centre (GL's
// selection over every part); with KIVO_BENCH_INSPECT=inspector the inspector is shown with
// a part picked and the pointer at the centre: a pick for the hover, the outlines, the
// motion's samples and, with a window, the panel.
// CHOICES: "all" (the default), "none", or a comma-separated list of the recording choices to
// keep on: strips, floor, blend, shared, baked, clip, grouped, cull, byimage; and bysize,
// detail by size on screen (DetailBySize.h), which is no recording choice but is switched the
// same way.
#include "ReferenceGears.h"
#include "ReferenceScene.h"
#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/ShapeRecorder.h"
#include "inspect/Inspector.h"
#include "linkage/JansenWalker.h"
#include "mechanism/DetailBySize.h"
#include "mechanism/GearTrain.h"
#include "mechanism/Pusher.h"
#include "scenery/Ground.h"
#include "scenery/Textures.h"
#include "stage/Stage.h"
#include "view/Camera.h"

#include <GLFW/glfw3.h>
// Only scripts/bench.sh, which installs valgrind, counts under callgrind; elsewhere (the test
// build on a machine without it) the switches do nothing.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kivo;

namespace {
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Milliseconds since the process started, from the kernel's own start time.
double msSinceProcessStart() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1;
    char buf[2048] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char* p = std::strrchr(buf, ')');
    unsigned long long start = 0;
    for (int field = 2; p && field < 22; ++field)
        p = std::strchr(p + 1, ' ');
    if (p) start = std::strtoull(p + 1, nullptr, 10);
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (now.tv_sec + now.tv_nsec / 1e9 - start / ticks) * 1000.0;
}

bool parseChoices(const std::string& text) {
    RecordingChoices& c = recordingChoices;
    if (text == "all") return true;
    c = RecordingChoices{false, false, false, false, false, false, false, false, false};
    useDetailBySize(false);
    if (text == "none") return true;
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string name = text.substr(at, comma - at);
        bool* flag = name == "strips"    ? &c.strips
                     : name == "floor"   ? &c.oneFloorPrimitive
                     : name == "blend"   ? &c.opaqueWithoutBlend
                     : name == "shared"  ? &c.sharedImageBinding
                     : name == "baked"   ? &c.bakedTransforms
                     : name == "clip"    ? &c.clipOnlyAcrossFloor
                     : name == "grouped" ? &c.groupedByTexture
                     : name == "cull"    ? &c.cullClosedSolids
                     : name == "byimage" ? &c.drawnByImage
                                         : nullptr;
        if (name == "bysize") {
            useDetailBySize(true);
        } else if (!flag) {
            return false;
        } else {
            *flag = true;
        }
        at = comma + 1;
    }
    return true;
}

std::vector<std::unique_ptr<Pusher>> pushers;
std::unique_ptr<GearTrain> gearTrain;
bool clearOnly = false;
bool reference = false;

void placeOnGrid(int count) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    const double centre = (side - 1) * 0.5;
    for (int i = 0; i < count; ++i) {
        pushers.push_back(std::make_unique<Pusher>(10, 1));
        pushers.back()->setPosition({14.0 * (i % side - centre), 14.0 * (i / side - centre), 0});
    }
}

std::unique_ptr<JansenWalker> walker;

void updatePushers(int frame) {
    const float t = static_cast<float>(frame) / 60.0f;
    if (walker) walker->update(t);
    for (std::size_t i = 0; i < pushers.size(); ++i)
        pushers[i]->update(t + 0.37f * static_cast<float>(i));
    if (gearTrain) gearTrain->update(t);
}

// The frame step's passes with the hand-written lists in place of the parts' own.
void referenceFrame() {
    const double floorPlane[4] = {0, 0, 1, 0};
    glFogf(GL_FOG_DENSITY, static_cast<float>(0.22 / std::sqrt(cameraDistance)));
    glEnable(GL_CLIP_PLANE0);
    glClipPlane(GL_CLIP_PLANE0, floorPlane);
    for (auto& p : pushers)
        drawReferencePusher(*p);
    glScalef(1, 1, -1);
    glClipPlane(GL_CLIP_PLANE0, floorPlane);
    for (auto& p : pushers)
        drawReferencePusher(*p);
    glScalef(1, 1, -1);
    glDisable(GL_CLIP_PLANE0);
    ground->draw();
    glfwSwapBuffers(stageWindow);
    glfwPollEvents();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    advanceCamera();
}

bool pickEachFrame = false;

void runFrames(int first, int frames) {
    for (int i = first; i < first + frames; ++i) {
        if (pickEachFrame) {
            const FrameView view = currentFrameView();
            pickAt(view, view.viewport[2] / 2.0, view.viewport[3] / 2.0);
        }
        if (clearOnly) {
            glfwSwapBuffers(stageWindow);
            glfwPollEvents();
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            continue;
        }
        if (reference) {
            referenceFrame();
        } else if (!frameStep()) {
            std::fprintf(stderr, "window closed\n");
            std::exit(1);
        }
        updatePushers(i);
    }
}

bool offscreen() {
    const char* wanted = std::getenv("KIVO_BENCH_OFFSCREEN");
    return wanted && std::strcmp(wanted, "1") == 0;
}

int startup() {
    const auto start = Clock::now();
    const double beforeMain = msSinceProcessStart();
    useOffscreenRendering(offscreen());
    setupStage("Style SCRATCH [ESC to exit]", true, true, 1, 3);
    const double setup = msSince(start);
    auto t = Clock::now();
    Pusher pusher(10, 1);
    const double parts = msSince(t);
    t = Clock::now();
    frameStep();
    glFinish(); // offscreen nothing waits for the frame to be drawn otherwise
    const double firstFrame = msSince(t);
    const double total = msSinceProcessStart();
    // The floor and the textures again, on their own, to split set-up's time.
    t = Clock::now();
    Ground again(1);
    const double floor = msSince(t);
    t = Clock::now();
    loadMaterialSet(3);
    const double textures = msSince(t);
    std::printf("process start to main   %8.1f ms\n", beforeMain);
    std::printf("set-up                  %8.1f ms (window and state %.1f, floor with its image "
                "%.1f, material textures %.1f)\n",
                setup, setup - floor - textures, floor, textures);
    std::printf("part lists (Pusher)     %8.1f ms\n", parts);
    std::printf("first frame drawn       %8.1f ms\n", firstFrame);
    std::printf("start to first frame    %8.1f ms\n", total);
    shutdownStage();
    return 0;
}

int numberAfter(const std::string& scene, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    return scene.compare(0, n, prefix) == 0 ? std::atoi(scene.c_str() + n) : -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || !parseChoices(argc > 3 ? argv[3] : "all")) {
        std::fprintf(
            stderr,
            "usage: %s SCENE FRAMES "
            "[all|none|strips,floor,blend,shared,baked,clip,grouped,cull,byimage,bysize]\n",
            argv[0]);
        return 2;
    }
    const std::string scene = argv[1];
    const int frames = std::atoi(argv[2]);
    if (scene == "startup") return startup();

    const int grid = numberAfter(scene, "grid-");
    const int floorOf = numberAfter(scene, "floor-");
    const int referenceOf = numberAfter(scene, "reference-");
    const bool line = scene == "floor-line" || scene == "cartoon";
    const bool gearsReference = scene == "reference-gears";
    const bool gearsFar = scene == "gears-far";
    const bool gears = scene == "gears" || gearsReference || gearsFar;
    const int walkerPairs = scene == "walker" ? 3 : numberAfter(scene, "walker-");
    if (offscreen() && (scene == "clear" || referenceOf > 0)) {
        std::fprintf(stderr, "%s swaps a window's buffers: not offscreen\n", scene.c_str());
        return 2;
    }
    useOffscreenRendering(offscreen());
    if (walkerPairs > 0) // style_linkage's stage
        setupStage("bench", true, true, 2, 5);
    else
        setupStage("bench", !line, true, scene == "floor-tiles" || gears ? 2 : 1,
                   line || gears ? 5 : 3);
    if (!stageHasWindow() && !stageDrawsOffscreen()) return 1;

    int count = -1;
    if (scene == "clear") clearOnly = true, count = 0;
    if (scene == "floor" || scene == "floor-line" || scene == "floor-tiles") count = 0;
    if (scene == "cartoon" || scene == "scratch") count = 1;
    if (gears) count = 0;
    if (grid > 0) count = grid;
    if (walkerPairs > 0) walker = std::make_unique<JansenWalker>(walkerPairs), count = 0;
    if (referenceOf > 0) count = referenceOf, reference = true;
    const int cameraOf = floorOf > 0 ? floorOf : count;
    if (floorOf > 0) count = 0;
    if (count < 0) {
        std::fprintf(stderr, "unknown scene %s\n", scene.c_str());
        return 2;
    }
    cameraDistance = static_cast<float>(20.0 * std::max(1.0, std::sqrt(double(cameraOf))));
    if (gearsFar) cameraDistance = 100;
    placeOnGrid(count);
    if (gears) gearTrain = std::make_unique<GearTrain>();
    if (gearsReference) useReferenceGears(*gearTrain);
    if (reference) {
        buildReferenceLists();
        devices.clear(); // drawn only by the hand-written lists
        freeParts.clear();
    }
    updatePushers(0);
    if (const char* inspect = std::getenv("KIVO_BENCH_INSPECT")) {
        pickEachFrame = std::strcmp(inspect, "pick") == 0;
        if (std::strcmp(inspect, "inspector") == 0) {
            showInspector(true);
            const std::vector<Kivolet*> parts = drawnParts();
            if (!parts.empty()) select({parts.front(), -1});
            inspectorPointerMoved(windowWidth / 2.0, windowHeight / 2.0);
        }
    }
    // Warm up: the first frames compile Mesa's shaders for the states they meet.
    const int warmUp = count >= 100 ? 2 : 5;
    runFrames(0, warmUp);
    glFinish();
    const auto start = Clock::now();
    CALLGRIND_START_INSTRUMENTATION;
    runFrames(warmUp, frames);
    glFinish(); // the rasterizer threads finish the frames inside the counted span
    CALLGRIND_STOP_INSTRUMENTATION;
    const double ms = msSince(start);
    std::printf("%-14s %6d frames  %8.3f ms/frame  %4d Pushers\n", scene.c_str(), frames,
                ms / frames, count);
    // Before the registries they leave go at exit.
    gearTrain.reset();
    walker.reset();
    shutdownStage();
    return 0;
}
