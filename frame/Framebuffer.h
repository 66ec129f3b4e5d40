#pragma once

#include <string>

namespace kivo {

// Framebuffer objects: frames drawn somewhere other than a window. The stage draws into
// one when it has no window, and a recording draws into one while the window has another
// size than its frames.

// How entry points beyond OpenGL 1.x are found in the current context. Whoever makes the
// context sets it: GLFW's loader for a window, EGL's for a context without one.
using GlFunction = void (*)();
using GlFunctionLookup = GlFunction (*)(const char* name);
void setGlFunctionLookup(GlFunctionLookup lookup);

// A framebuffer object with an RGB colour buffer (8 bits a channel, no alpha, as the
// window has) and a depth buffer, in the current context.
class OffscreenBuffer {
  public:
    // Makes it and binds it for drawing and reading. depthBits (16, 24 or 32) should be
    // the window's, so that what hides what where surfaces meet comes out the same. False,
    // with the reason in `why` and nothing left made or bound, when the renderer offers no
    // framebuffer objects or cannot make one that size.
    bool make(int width, int height, int depthBits, std::string& why);
    // Deletes it (in the context it was made in, which must be current). Binds nothing:
    // the caller puts back the framebuffer it wants.
    void release();
    unsigned id() const { return framebuffer; }

  private:
    unsigned framebuffer = 0;
    unsigned buffers[2] = {0, 0};
};

// The largest framebuffer object the current context can make and draw whole: within both
// its largest viewport and its largest renderbuffer.
void largestOffscreenSize(int& width, int& height);

// The framebuffer bound now (0: the window's own), and binding one.
unsigned boundFramebuffer();
void bindFramebuffer(unsigned id);

} // namespace kivo
