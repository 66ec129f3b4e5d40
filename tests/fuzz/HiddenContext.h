#pragma once

// The fuzz targets work in a real GL context: a hidden window's, under Xvfb.
#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>

// Opens a hidden 64 x 64 window and makes its context current; ends the process when
// there is no window system to open it in.
inline void openHiddenContext(const char* title) {
    if (!glfwInit()) {
        std::fprintf(stderr, "no window system: run under xvfb-run\n");
        std::exit(1);
    }
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(64, 64, title, nullptr, nullptr);
    if (!window) std::exit(1);
    glfwMakeContextCurrent(window);
}
