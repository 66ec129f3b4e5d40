#pragma once

#include <string>

namespace kivo {

// An OpenGL context that needs no window, display or X server: EGL on Mesa's surfaceless
// platform, desktop OpenGL in its compatibility profile (so the fixed-function pipeline
// and display lists are there), made current. It has no buffers of its own: the stage
// draws into a framebuffer object in it. libEGL is opened when first needed, so a program
// that draws in a window never loads it. Entry points beyond OpenGL 1.x are then looked
// up through EGL (setGlFunctionLookup).
// False, with what is missing in `why` (no EGL, no surfaceless platform, no desktop
// OpenGL), and nothing left open.
bool openOffscreenContext(std::string& why);
// Releases the context (nothing when none is open). Its display lists, textures and
// framebuffer objects go with it; EGL's display stays started for the next one.
void closeOffscreenContext();

} // namespace kivo
