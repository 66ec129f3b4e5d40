/*
 * Keeps the requested size and the stage's drawing target; the size and colour buffer queries both
 * prefer a window to the offscreen framebuffer.
 */
#include "frame/Window.h"

#include "draw/Gl.h"
#include "draw/Report.h"

#include <GL/glext.h>
#include <GLFW/glfw3.h>

#include <string>

namespace kivo {

int windowWidth = 800;
int windowHeight = 600;
GLFWwindow* stageWindow = nullptr;
unsigned stageFramebuffer = 0;

namespace {
bool sizeChosen = false;
} // namespace

void setWindowSize(int width, int height) {
    if (width < 1 || height < 1) {
        reportProblem("a window of " + std::to_string(width) + " x " + std::to_string(height) +
                      " pixels cannot be opened: the size stays " + std::to_string(windowWidth) +
                      " x " + std::to_string(windowHeight));
        return;
    }
    windowWidth = width;
    windowHeight = height;
    // Set even when the size equals the default, so asking for 800 x 600 counts as a choice.
    sizeChosen = true;
}

bool windowSizeChosen() { return sizeChosen; }

bool drawingSize(int& width, int& height) {
    width = height = 0;
    if (stageWindow) {
        // In pixels, which on high-density screens can outnumber the window's own units.
        glfwGetFramebufferSize(stageWindow, &width, &height);
    } else if (stageFramebuffer) {
        width = windowWidth;
        height = windowHeight;
    }
    return width > 0 && height > 0;
}

unsigned drawnColourBuffer() { return stageWindow ? GL_BACK : GL_COLOR_ATTACHMENT0; }

} // namespace kivo
