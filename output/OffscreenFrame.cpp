#include "output/OffscreenFrame.h"

#include "draw/Gl.h"
#include "frame/Window.h"
#include "view/Camera.h"
#include "view/StageView.h"

#include <GL/glext.h>
#include <GLFW/glfw3.h>

namespace kivo {

namespace {

// Framebuffer objects came after OpenGL 1.x, so their entry points are looked up at run
// time (OpenGL 3.0 and ARB_framebuffer_object give them these names).
struct FramebufferCalls {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;

    bool load() {
        const bool offered = glfwExtensionSupported("GL_ARB_framebuffer_object") ||
                             glfwGetWindowAttrib(stageWindow, GLFW_CONTEXT_VERSION_MAJOR) >= 3;
        if (!offered) return false;
        look(genFramebuffers, "glGenFramebuffers");
        look(deleteFramebuffers, "glDeleteFramebuffers");
        look(bindFramebuffer, "glBindFramebuffer");
        look(genRenderbuffers, "glGenRenderbuffers");
        look(deleteRenderbuffers, "glDeleteRenderbuffers");
        look(bindRenderbuffer, "glBindRenderbuffer");
        look(renderbufferStorage, "glRenderbufferStorage");
        look(framebufferRenderbuffer, "glFramebufferRenderbuffer");
        look(checkFramebufferStatus, "glCheckFramebufferStatus");
        return genFramebuffers && deleteFramebuffers && bindFramebuffer && genRenderbuffers &&
               deleteRenderbuffers && bindRenderbuffer && renderbufferStorage &&
               framebufferRenderbuffer && checkFramebufferStatus;
    }

    template <typename Call> static void look(Call& call, const char* name) {
        call = reinterpret_cast<Call>(glfwGetProcAddress(name));
    }
};

} // namespace

bool drawOffscreenFrame(int width, int height, std::vector<unsigned char>& rgb, std::string& why) {
    FramebufferCalls gl;
    if (!stageWindow || !gl.load()) {
        why = "this renderer has no framebuffer objects";
        return false;
    }
    GLint largest[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
    if (width > largest[0] || height > largest[1]) {
        why = "the renderer cannot draw that large";
        return false;
    }
    // Made and deleted each time: it is only needed while the window's size differs, and
    // a new set-up's context would not know an object made in the earlier one.
    GLuint framebuffer = 0, buffers[2] = {0, 0};
    // Taken while the window's framebuffer is bound, so that popping it after binding that
    // one again puts back the window's draw and read buffers.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    GLint windowDepthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &windowDepthBits);
    gl.genFramebuffers(1, &framebuffer);
    gl.genRenderbuffers(2, buffers);
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.bindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    gl.renderbufferStorage(GL_RENDERBUFFER, GL_RGB8, width, height);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    gl.bindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    // The window's depth precision, so that what is hidden where surfaces meet (the floor's
    // lines on the floor) comes out the same.
    gl.renderbufferStorage(GL_RENDERBUFFER,
                           windowDepthBits > 24   ? GL_DEPTH_COMPONENT32
                           : windowDepthBits > 16 ? GL_DEPTH_COMPONENT24
                                                  : GL_DEPTH_COMPONENT16,
                           width, height);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
    gl.bindRenderbuffer(GL_RENDERBUFFER, 0);

    const bool complete = gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        loadProjectionFor(width, height);
        glMatrixMode(GL_MODELVIEW);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawFrame();
        rgb.assign(std::size_t(width) * height * 3, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    } else {
        why = "the renderer could not make an offscreen buffer of that size";
    }
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    glPopClientAttrib();
    glPopAttrib();
    gl.deleteRenderbuffers(2, buffers);
    gl.deleteFramebuffers(1, &framebuffer);
    return complete;
}

} // namespace kivo
