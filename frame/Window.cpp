#include "frame/Window.h"

#include "draw/Report.h"

#include <string>

namespace kivo {

int windowWidth = 800;
int windowHeight = 600;
GLFWwindow* stageWindow = nullptr;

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
    sizeChosen = true;
}

bool windowSizeChosen() { return sizeChosen; }

} // namespace kivo
