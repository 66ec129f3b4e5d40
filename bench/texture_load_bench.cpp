// The cost of loading one image file through loadTexture, as the stage does: wall time per
// load and the process's peak resident memory. Run under Xvfb; /usr/bin/time -v gives the
// same peak from outside.
// Usage: texture_load_bench FILE [LOADS]
#include "draw/Gl.h"
#include "scenery/Textures.h"

#include <GLFW/glfw3.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [LOADS]\n", argv[0]);
        return 2;
    }
    const int loads = argc > 2 ? std::atoi(argv[2]) : 1;
    if (!glfwInit()) return 1;
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(64, 64, "texture load bench", nullptr, nullptr);
    if (!window) return 1;
    glfwMakeContextCurrent(window);

    for (int i = 0; i < loads; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const int id = kivo::loadTexture(argv[1], false);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("load %d: id %d, %.3f s, peak resident %.1f MB\n", i + 1, id, took.count(),
                    static_cast<double>(usage.ru_maxrss) / 1024.0);
    }
    glfwTerminate();
    return 0;
}
