/*
 * Defines the frame loop's shared count and clocks; ticks are measured from a steady-clock point
 * taken during static initialisation.
 */
#include "frame/FrameTime.h"

#include <chrono>

namespace kivo {

int frameCount = 0;
long startTicks = 0;
double elapsedSeconds = 0.0;
AnimationClock animationClock;

namespace {
const auto processStart = std::chrono::steady_clock::now();
} // namespace

long currentTicks() {
    using namespace std::chrono;
    return static_cast<long>(
        duration_cast<milliseconds>(steady_clock::now() - processStart).count());
}

} // namespace kivo
