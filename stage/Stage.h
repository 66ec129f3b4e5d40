#pragma once

#include <string>

struct GLFWwindow;

namespace kivo {

// The stage: one window with its GL context, the floor, the light, fog, the material
// textures, the orbit camera and the frame loop's timing.

extern int windowWidth;         // 800: the window size asked for (see setWindowSize)
extern int windowHeight;        // 600
extern GLFWwindow* stageWindow; // null until set-up opens it, or when it could not
extern int frameCount;          // frame steps that have passed their buffer swap
extern long startTicks;         // tick reading at the end of set-up
// Seconds from the end of set-up to the latest frame step, as the animation clock counts
// them: the wall clock in whole milliseconds, unless paused, sped up or slowed down, or
// recording at a fixed step (see Controls.h and Capture.h).
extern double elapsedSeconds;

// The floor kinds and material sets that setupStage takes by number, by name:
// setupStage("My device", true, true, grounds::marble, materials::wood).
namespace grounds {
constexpr int plain = 0; // a plain white mirror floor (so is any number not listed here)
constexpr int marble = 1, tiles = 2; // translucent mirrors
constexpr int asphalt = 3, rock = 4, industrial = 5;
} // namespace grounds
namespace materials {
constexpr int metal = 1, metric = 2, scratch = 3, paper = 4, wood = 5;
} // namespace materials

// The window size that setupStage asks for (800 x 600 unless changed); call it before
// setupStage. Recordings and screenshots then have that size. A size below 1 is refused
// with a kivo: line; at set-up the size is kept within the screen and the renderer's
// largest viewport (saying so when it shrinks).
void setWindowSize(int width, int height);

// Wall-clock milliseconds since the process started.
long currentTicks();

// Prepares everything parts and the frame loop rely on; call once, before building any
// part. groundKind picks the floor, materialSet the material textures. When the window
// cannot be opened it returns early and the first frameStep returns false.
// Called again, it starts afresh: the earlier window is closed, taking the floor's lists
// and the texture objects with its GL context, and the floor object is freed. Parts built
// before then draw nothing in the new window; build them again.
void setupStage(const std::string& title, bool textured, bool lightBackground, int groundKind,
                int materialSet);

// Whether the latest set-up opened its window (and its GL context): false before set-up,
// when there is no display or the window could not be made, and after shutdownStage.
bool stageHasWindow();

// Draws the stage into the back buffer with the current view, without presenting it:
// the scene cut off at the floor, its reflection for a mirror floor, the floor, then the
// after-ground pass.
void drawFrame();

// Draws and presents one frame, then prepares the next. False once Escape is down or the
// window has been closed.
bool frameStep();

// Closes the window system. The floor, textures and display lists are not released.
// When the command line (useCommandLine or applyCommandLine) asked for a recording that
// was not completed, it ends the program with status 1 (failedOutputExitStatus).
void shutdownStage();

} // namespace kivo
