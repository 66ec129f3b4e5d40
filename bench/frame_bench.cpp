// Runs the real stage set-up and frame step offscreen (under Xvfb) for a fixed number of
// frames and prints the cost per frame. Under callgrind, only runFrames is counted
// (--toggle-collect=runFrames), so instructions per frame are total / frames.
//
// Usage: frame_bench SCENE FRAMES
//   clear          clear + swap only, nothing drawn
//   floor-line     line-style floor alone          floor-marble  marble mirror floor alone
//   floor-tiles    tiled mirror floor alone (style_tiles)
//   cartoon        style_cartoon: line style with the Pusher
//   scratch        style_scratch: marble mirror floor with the Pusher
//   pushers-N      scratch with N Pushers side by side
//   immediate      scratch with the Pusher's shapes issued in immediate mode every frame
//   startup        times process start to the first frame swapped, split by stage
#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "mechanism/Pusher.h"
#include "stage/Camera.h"
#include "stage/Ground.h"
#include "stage/Stage.h"
#include "stage/Textures.h"

#include <GLFW/glfw3.h>

#include <chrono>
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

// Kivolet::draw with the shape issued directly instead of replayed from its list.
template <typename Part> void drawImmediate(Part& part) {
    glEnable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
    glColor4f(1, 1, 1, 1);
    part.recompute();
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixd(part.pose.m);
    part.drawShape();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

std::vector<std::unique_ptr<Pusher>> pushers;
Pusher* immediatePusher = nullptr;

// Draws the Pusher's parts in immediate mode, in the order its device pass draws them.
void drawPusherImmediate() {
    Pusher& p = *immediatePusher;
    p.recompute();
    glPushMatrix();
    glMultMatrixd(p.pose.m);
    drawImmediate(p.rail);
    drawImmediate(p.tube);
    drawImmediate(p.beam);
    drawImmediate(p.pillarB);
    drawImmediate(p.pillarA);
    glPopMatrix();
}

bool clearOnly = false;

} // namespace

// Kept out of line and named so callgrind can count just the frame loop.
extern "C" __attribute__((noinline)) void runFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        if (clearOnly) {
            glfwSwapBuffers(stageWindow);
            glfwPollEvents();
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            continue;
        }
        if (immediatePusher) {
            // The same passes as the frame step, with the shapes issued directly.
            const double floorPlane[4] = {0, 0, 1, 0};
            glEnable(GL_CLIP_PLANE0);
            glClipPlane(GL_CLIP_PLANE0, floorPlane);
            drawPusherImmediate();
            glScalef(1, 1, -1);
            glClipPlane(GL_CLIP_PLANE0, floorPlane);
            drawPusherImmediate();
            glScalef(1, 1, -1);
            glDisable(GL_CLIP_PLANE0);
            ground->draw();
            glfwSwapBuffers(stageWindow);
            glfwPollEvents();
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glLoadIdentity();
            advanceCamera();
        } else if (!frameStep()) {
            std::fprintf(stderr, "window closed\n");
            std::exit(1);
        }
        for (auto& p : pushers)
            p->update(static_cast<float>(i) / 60.0f);
        if (immediatePusher) immediatePusher->update(static_cast<float>(i) / 60.0f);
    }
    glFinish();
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SCENE FRAMES\n", argv[0]);
        return 2;
    }
    const std::string scene = argv[1];
    const int frames = std::atoi(argv[2]);

    if (scene == "startup") {
        const auto start = Clock::now();
        const double beforeMain = msSinceProcessStart();
        setupStage("Style SCRATCH [ESC to exit]", true, true, 1, 3);
        const double setup = msSince(start);
        auto t = Clock::now();
        Pusher pusher(10, 1);
        const double parts = msSince(t);
        t = Clock::now();
        frameStep();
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
        std::printf("first frame swapped     %8.1f ms\n", firstFrame);
        std::printf("start to first frame    %8.1f ms\n", total);
        shutdownStage();
        return 0;
    }

    const bool line = scene == "floor-line" || scene == "cartoon";
    const int kind = scene == "floor-tiles" ? 2 : 1;
    setupStage("bench", !line, true, kind, line ? 5 : 3);
    if (!stageWindow) return 1;
    if (scene == "clear") clearOnly = true;
    int count = 0;
    if (scene == "cartoon" || scene == "scratch") count = 1;
    if (scene.rfind("pushers-", 0) == 0) count = std::atoi(scene.c_str() + 8);
    if (count > 1) cameraDistance = 200; // far enough to see rows of them
    for (int i = 0; i < count; ++i) {
        pushers.push_back(std::make_unique<Pusher>(10, 1));
        // Rows of ten, 12 apart across and 14 apart in depth, centred on the origin.
        pushers.back()->setPosition({12.0 * (i % 10) - 54.0 * (count > 1), 14.0 * (i / 10), 0});
    }
    std::unique_ptr<Pusher> immediate;
    if (scene == "immediate") {
        immediate = std::make_unique<Pusher>(10, 1);
        immediatePusher = immediate.get();
        // Out of the registries: drawn only by the immediate-mode pass.
        devices.clear();
        freeParts.clear();
    }
    if (!clearOnly && !immediatePusher && count == 0 && scene.rfind("floor", 0) != 0) {
        std::fprintf(stderr, "unknown scene %s\n", scene.c_str());
        return 2;
    }
    // Warm up: the first frames compile Mesa's shaders for the states they meet.
    // Big scenes need fewer: their first frame already meets every state.
    const int warmUp = count >= 100 ? 1 : 5;
    for (int i = 0; i < warmUp; ++i)
        frameStep();
    const auto start = Clock::now();
    runFrames(frames);
    const double ms = msSince(start);
    std::printf("%-14s %6d frames  %8.3f ms/frame  %4d parts\n", scene.c_str(), frames, ms / frames,
                count * 5 + (immediatePusher ? 5 : 0));
    shutdownStage();
    return 0;
}
