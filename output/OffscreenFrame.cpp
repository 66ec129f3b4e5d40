#include "output/OffscreenFrame.h"

#include "draw/Gl.h"
#include "frame/Framebuffer.h"
#include "frame/Window.h"
#include "view/Camera.h"
#include "view/StageView.h"

namespace kivo {

bool drawOffscreenFrame(int width, int height, std::vector<unsigned char>& rgb, std::string& why) {
    int shownWidth = 0, shownHeight = 0;
    if (!drawingSize(shownWidth, shownHeight)) {
        why = "there is nothing to draw with (no window)";
        return false;
    }
    // Taken while the stage's own framebuffer is bound, so that popping it after binding
    // that one again puts back its draw and read buffers.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    const unsigned shown = boundFramebuffer();
    GLint shownDepthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &shownDepthBits);
    // Made and deleted each time: it is only needed while the window's size differs, and
    // a new set-up's context would not know an object made in the earlier one.
    OffscreenBuffer buffer;
    const bool made = buffer.make(width, height, shownDepthBits, why);
    if (made) {
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        loadProjectionFor(width, height);
        glMatrixMode(GL_MODELVIEW);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawFrame();
        rgb.assign(std::size_t(width) * height * 3, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
    bindFramebuffer(shown);
    glPopClientAttrib();
    glPopAttrib();
    buffer.release();
    return made;
}

} // namespace kivo
