// libFuzzer target: bytes go through the same decode and upload path as loadTexture,
// into a real texture object of a hidden window's GL context (run under Xvfb), and the
// loader's contract is checked after each.
#include "draw/Gl.h"
#include "scenery/Textures.h"

#include "HiddenContext.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace kivo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    openHiddenContext("tga fuzzer");
    return 0;
}

namespace {
// What the object holds before each load: one pixel that no image here can leave behind.
const unsigned char before[4] = {12, 34, 56, 78};

GLint levelZero(GLenum what) {
    GLint v = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, what, &v);
    return v;
}

[[noreturn]] void breach(const char* what) {
    std::fprintf(stderr, "loader contract broken: %s\n", what);
    std::abort();
}
} // namespace

// The loader's contract, whatever the bytes: a refused image leaves the texture object as
// it was, an accepted one has a level 0, and GL records no error either way.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, before);
    if (glGetError() != GL_NO_ERROR) breach("could not prepare the texture object");
    const bool loaded = uploadTga(data, size);
    if (glGetError() != GL_NO_ERROR) breach("GL error after the load");
    if (loaded) {
        // The image arrived whole: level 0 exists.
        if (levelZero(GL_TEXTURE_WIDTH) <= 0 || levelZero(GL_TEXTURE_HEIGHT) <= 0)
            breach("accepted, but no level 0");
    } else {
        unsigned char now[4] = {0, 0, 0, 0};
        if (levelZero(GL_TEXTURE_WIDTH) != 1 || levelZero(GL_TEXTURE_HEIGHT) != 1)
            breach("refused, but level 0 changed size");
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, now);
        if (!std::equal(now, now + 4, before)) breach("refused, but level 0 changed");
        GLint levels = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &levels);
        if (levels != 0) breach("refused, but a mipmap level appeared");
    }
    if (glGetError() != GL_NO_ERROR) breach("GL error while checking");
    glDeleteTextures(1, &id);
    return 0;
}
