#pragma once

#include <string>
#include <vector>

namespace kivo {

// Draws the stage (drawFrame, with the view in force) into a framebuffer object of
// width x height instead of the window, and reads it back: RGB, rows bottom first. A
// recording keeps the size it started with this way while the window has another. The
// window's buffers and the GL state are left as they were. False, with the reason in
// `why`, when the renderer offers no framebuffer objects or cannot make one that size.
bool drawOffscreenFrame(int width, int height, std::vector<unsigned char>& rgb, std::string& why);

} // namespace kivo
