#pragma once

#include "frame/FrameTime.h"
#include "frame/Window.h"
#include "view/StageView.h"

#include <string>

namespace kivo {

// The stage: one window with its GL context, the floor, the light, fog, the material
// textures, the orbit camera and the frame loop, which drives the keys, the overlay,
// pictures and exports. The window's size and handle, the frame count and the animation
// time that it keeps (windowWidth, stageWindow, frameCount, elapsedSeconds, setWindowSize,
// currentTicks) are declared in frame/, and drawFrame in view/; this header brings them in.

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

// Prepares everything parts and the frame loop rely on; call once, before building any
// part. groundKind picks the floor, materialSet the material textures. When the window
// cannot be opened it returns early and the first frameStep returns false.
// Called again, it starts afresh: the earlier window is closed, taking the floor's lists
// and the texture objects with its GL context, and the floor object is freed. Parts built
// before then draw nothing in the new window; build them again.
void setupStage(const std::string& title, bool textured, bool lightBackground, int groundKind,
                int materialSet);

// Draws into a framebuffer object of the window's size instead of a window, through EGL on
// Mesa's surfaceless platform: no display or X server is needed, and pictures, recordings
// and exports come out as from a window. Call before setupStage. The stage then takes no
// keys or mouse, and frameStep returns false only once a screenshot or recording asked
// for is done (or an export is written), so ask for one or end the loop yourself.
// Set-up does this on its own when no window can be opened and an output was asked for.
// When it cannot, set-up says why in a kivo: line and returns as without a window.
void useOffscreenRendering(bool on = true);
// Whether the latest set-up draws offscreen, asked for or because no window could open.
bool stageDrawsOffscreen();

// Whether the latest set-up opened its window (and its GL context): false before set-up,
// when there is no display or the window could not be made, and after shutdownStage.
bool stageHasWindow();

// Draws and presents one frame, then prepares the next. False once Escape is down or the
// window has been closed.
bool frameStep();

// Closes the window system. The floor, textures and display lists are not released.
// When the command line (useCommandLine or applyCommandLine) asked for a recording that
// was not completed, it ends the program with status 1 (failedOutputExitStatus).
void shutdownStage();

} // namespace kivo
