/*
 * Makes, binds and deletes framebuffer objects through entry points looked up again for each
 * operation, so no pointer outlives a change of context. The lookup function has to be set first:
 * without it make fails with a reason, and binding and deleting reach no GL call. An
 * OffscreenBuffer takes its ids only after storage and completeness have been checked, and release
 * sets them back to 0. The size limits and the current binding are plain GL queries that need no
 * lookup.
 */
#include "frame/Framebuffer.h"

#include "draw/Gl.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kivo {

namespace {

GlFunctionLookup lookUp = nullptr;

// Whether the context lists `name` among its extensions (whole names, not prefixes).
bool extensionListed(const char* name) {
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const std::size_t length = std::strlen(name);
    // A null list ends the loop at once. A match that is only part of a longer name is stepped
    // over: looking for GL_A in "GL_A_B GL_A", the first match is followed by '_' and refused, the
    // second ends the string and counts.
    for (const char* at = list; at && (at = std::strstr(at, name)); at += length) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends) return true;
    }
    return false;
}

// The leading digits of the version string: "4.6.0" gives 4. A string that starts with letters, or
// none at all, gives 0, which leaves the decision to the extension list.
int versionMajor() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return version ? std::atoi(version) : 0;
}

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
        if (!lookUp) return false;
        // Asked before any lookup, because a loader may hand back a non-null pointer for a
        // function the context does not support.
        if (versionMajor() < 3 && !extensionListed("GL_ARB_framebuffer_object")) return false;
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

    // The cast takes its type from the member passed in, so nothing but the spelling of the name
    // ties the two together. Needs lookUp set, which load has checked.
    template <typename Call> static void look(Call& call, const char* name) {
        call = reinterpret_cast<Call>(lookUp(name));
    }
};

} // namespace

void setGlFunctionLookup(GlFunctionLookup lookup) { lookUp = lookup; }

bool OffscreenBuffer::make(int width, int height, int depthBits, std::string& why) {
    FramebufferCalls gl;
    if (!gl.load()) {
        why = "this renderer has no framebuffer objects";
        return false;
    }
    int largestWidth = 0, largestHeight = 0;
    largestOffscreenSize(largestWidth, largestHeight);
    // Refused before anything is made, so this path has nothing to delete.
    if (width < 1 || height < 1 || width > largestWidth || height > largestHeight) {
        why = "the renderer cannot draw that large";
        return false;
    }
    // Errors left by earlier calls are no concern of this one: cleared so that the check
    // after the storage below sees only its own.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    GLuint made = 0, pair[2] = {0, 0};
    gl.genFramebuffers(1, &made);
    gl.genRenderbuffers(2, pair);
    gl.bindFramebuffer(GL_FRAMEBUFFER, made);
    gl.bindRenderbuffer(GL_RENDERBUFFER, pair[0]);
    gl.renderbufferStorage(GL_RENDERBUFFER, GL_RGB8, width, height);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, pair[0]);
    gl.bindRenderbuffer(GL_RENDERBUFFER, pair[1]);
    // Rounds up to the next depth format: 16 or less gives 16 bits, 17 to 24 gives 24, and more
    // gives 32.
    gl.renderbufferStorage(GL_RENDERBUFFER,
                           depthBits > 24   ? GL_DEPTH_COMPONENT32
                           : depthBits > 16 ? GL_DEPTH_COMPONENT24
                                            : GL_DEPTH_COMPONENT16,
                           width, height);
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, pair[1]);
    // The attachment keeps the depth storage; only the binding point is emptied.
    gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
    // Storage the renderer could not give shows as an error or an incomplete framebuffer.
    const bool stored = glGetError() == GL_NO_ERROR;
    if (!stored || gl.checkFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        why = "the renderer could not make an offscreen buffer of that size";
        // Unbound first, so that drawing falls back to framebuffer 0 before the objects go.
        gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.deleteRenderbuffers(2, pair);
        gl.deleteFramebuffers(1, &made);
        return false;
    }
    // Draw and read buffers belong to the bound framebuffer, so they are set while the new one is
    // bound, and a window's own settings stay untouched.
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    framebuffer = made;
    buffers[0] = pair[0];
    buffers[1] = pair[1];
    return true;
}

void OffscreenBuffer::release() {
    // Makes a second release, or one without a successful make, do nothing.
    if (!framebuffer) return;
    FramebufferCalls gl;
    if (gl.load()) {
        gl.deleteRenderbuffers(2, buffers);
        gl.deleteFramebuffers(1, &framebuffer);
    }
    // Cleared even when the entry points could not be loaded, so the ids are not used again.
    framebuffer = buffers[0] = buffers[1] = 0;
}

void largestOffscreenSize(int& width, int& height) {
    // Zeros stand if a query is not supported and writes nothing; make then refuses every size.
    GLint viewport[2] = {0, 0}, renderbuffer = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    // Each axis is limited separately: a viewport of 16384 x 8192 with renderbuffers up to 10000
    // gives 10000 x 8192.
    width = std::min(viewport[0], renderbuffer);
    height = std::min(viewport[1], renderbuffer);
}

unsigned boundFramebuffer() {
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    return static_cast<unsigned>(bound);
}

void bindFramebuffer(unsigned id) {
    FramebufferCalls gl;
    // Without framebuffer objects the binding stays as it is, and the caller is not told.
    if (gl.load()) gl.bindFramebuffer(GL_FRAMEBUFFER, id);
}

} // namespace kivo
