// clock_probe [options]: a user's program on the stage, with no device, that tells on
// SIGUSR1 what a device's update would be handed and where the camera is. It prints one
// line after the next frame step:
//   ticks=MS time=SECONDS speed=X paused=0|1 distance=D azimuth=A elevation=E
// where ticks is the wall clock in milliseconds and time is elapsedSeconds.
#include "controls/Controls.h"
#include "stage/CommandLine.h"
#include "stage/Stage.h"
#include "view/Camera.h"

#include <csignal>
#include <cstdio>

namespace {
volatile std::sig_atomic_t asked = 0;
void onAsk(int) { asked = 1; }
} // namespace

int main(int argc, char** argv) {
    std::signal(SIGUSR1, onAsk);
    kivo::useCommandLine(argc, argv);
    kivo::setupStage("kivo clock probe", true, true, 2, 5);
    while (kivo::frameStep()) {
        if (!asked) continue;
        asked = 0;
        std::printf("ticks=%ld time=%.17g speed=%.17g paused=%d distance=%.9g azimuth=%.9g "
                    "elevation=%.9g\n",
                    kivo::currentTicks(), kivo::elapsedSeconds, kivo::animationSpeed(),
                    kivo::animationPaused() ? 1 : 0, kivo::cameraDistance, kivo::cameraAzimuth,
                    kivo::cameraElevation);
        std::fflush(stdout);
    }
    kivo::shutdownStage();
    return 0;
}
