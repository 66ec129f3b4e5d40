#pragma once

namespace kivo {

// Draws the stage into the back buffer with the current view, without presenting it:
// the scene cut off at the floor, its reflection for a mirror floor, the floor, then the
// after-ground pass. The frame step, screenshots and offscreen frames all draw through it.
void drawFrame();

} // namespace kivo
