// libFuzzer target: bytes go through the same decode and upload path as loadTexture,
// into a real texture object of a hidden window's GL context (run under Xvfb).
#include "draw/Gl.h"
#include "stage/Textures.h"

#include <GLFW/glfw3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace kivo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!glfwInit()) {
        std::fprintf(stderr, "no window system: run under xvfb-run\n");
        std::exit(1);
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(64, 64, "tga fuzzer", nullptr, nullptr);
    if (!window) std::exit(1);
    glfwMakeContextCurrent(window);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    const bool loaded = uploadTga(data, size);
    if (loaded) {
        // A loaded image must have arrived whole: level 0 exists and is readable.
        GLint width = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        if (width <= 0) std::abort();
    }
    glDeleteTextures(1, &id);
    return 0;
}
