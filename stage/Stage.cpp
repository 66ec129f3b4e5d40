#include "stage/Stage.h"

#include "controls/Controls.h"
#include "controls/Overlay.h"
#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/Report.h"
#include "frame/Framebuffer.h"
#include "inspect/Inspector.h"
#include "output/Capture.h"
#include "output/GltfExport.h"
#include "output/Signals.h"
#include "scenery/Ground.h"
#include "scenery/Textures.h"
#include "stage/CommandLine.h"
#include "stage/OffscreenContext.h"
#include "stage/WindowLoss.h"
#include "view/Camera.h"

#include <GLFW/glfw3.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace kivo {

namespace {

// The chosen size within the screen, and, once the context tells, the renderer's largest
// viewport; said once when it shrinks.
WindowSize fittedWindowSize(WindowSize screen, WindowSize largestViewport) {
    const WindowSize wanted{windowWidth, windowHeight};
    const WindowSize fitted = boundedWindowSize(wanted, screen, largestViewport);
    if (fitted.width != wanted.width || fitted.height != wanted.height)
        reportProblem("a window of " + std::to_string(wanted.width) + " x " +
                      std::to_string(wanted.height) + " pixels does not fit the screen or the " +
                      "renderer: opened at " + std::to_string(fitted.width) + " x " +
                      std::to_string(fitted.height));
    return fitted;
}

// The largest viewport the renderer can draw.
GLint largestViewport[2] = {0, 0};

// A window larger than the largest viewport (another client may make it up to 32767
// pixels a side) cannot be drawn: Mesa would clear gigabytes of buffers for it and the
// X transport of the swap asserts. Such frames are skipped, not drawn or presented.
// The size is asked of the X server (one round trip), not taken from the last resize
// event: the renderer sizes its buffers from the server at the first drawing after a
// swap, and a resize whose event has not been read yet must not slip through.
bool windowTooLargeToDraw() {
    int width = 0, height = 0;
    glfwGetWindowSize(stageWindow, &width, &height);
    return width > largestViewport[0] || height > largestViewport[1];
}

// GLFW reports why a call failed only through its error callback.
std::string lastWindowSystemError;

void desktopSize(int& width, int& height) {
    width = height = 0;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        if (const GLFWvidmode* mode = glfwGetVideoMode(monitor)) {
            width = mode->width;
            height = mode->height;
        }
    }
}

void setFixedFunctionState() {
    glClearColor(darkBackground ? 0.0f : 1.0f, darkBackground ? 0.0f : 1.0f,
                 darkBackground ? 0.0f : 1.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_NORMALIZE);
    if (texturedStyle) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glShadeModel(GL_SMOOTH);
    }
    glColor3f(1.0f, 1.0f, 1.0f);
}

void enableFog() {
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogfv(GL_FOG_COLOR, darkBackground ? black : white);
}

// The frame the stage draws into when it has no window, and whether a program asked for
// that instead of a window.
OffscreenBuffer offscreenFrame;
bool offscreenWanted = false;

void closeOffscreenFrame() {
    offscreenFrame.release();
    stageFramebuffer = 0;
    closeOffscreenContext();
}

// A second set-up starts afresh. The first stage's window (or offscreen context) is
// closed, and with its GL context go the floor's display lists and every texture object
// made in it; the floor object itself is freed here. (After shutdownStage the window
// system has already closed the window.)
void releaseEarlierStage() {
    delete ground;
    ground = nullptr;
    mirrorFloor = false;
    bodyTexture = roundTexture = subgearTexture = gearTexture = 0;
    forgetTextures();
    detachInspector();
    if (stageWindow) glfwDestroyWindow(stageWindow);
    stageWindow = nullptr;
    closeOffscreenFrame();
}

// Opens, places, titles and shows the window with its context current. Empty when it
// did, else why not (not yet said).
std::string openWindow(const std::string& title) {
    lastWindowSystemError.clear();
    glfwSetErrorCallback([](int, const char* description) {
        lastWindowSystemError = description ? description : "";
    });
    const auto failure = [](const char* what) {
        return std::string(what) +
               (lastWindowSystemError.empty() ? "" : ": " + lastWindowSystemError);
    };
    // In place before GLFW opens its connection: a server that goes away while the window
    // is being made must end the program as the loss of the window does, not through
    // Xlib's own fatal-error exit.
    watchForWindowLoss();
    if (!glfwInit()) return failure("no window system (is there an X display?)");
    int desktopWidth = 0, desktopHeight = 0;
    desktopSize(desktopWidth, desktopHeight);
    if (windowSizeChosen()) {
        const WindowSize fitted = fittedWindowSize({desktopWidth, desktopHeight}, {0, 0});
        windowWidth = fitted.width;
        windowHeight = fitted.height;
    }

    glfwWindowHint(GLFW_DEPTH_BITS, 16);
    glfwWindowHint(GLFW_ALPHA_BITS, 0);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    // Shown only once placed and titled, so it never flashes at a default spot.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    stageWindow = glfwCreateWindow(windowWidth, windowHeight, "", nullptr, nullptr);
    if (!stageWindow) return failure("could not open a window");
    glfwMakeContextCurrent(stageWindow);
    setGlFunctionLookup(glfwGetProcAddress);
    watchForWindowLoss();
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largestViewport);
    if (windowSizeChosen()) {
        const WindowSize fitted =
            fittedWindowSize({0, 0}, {largestViewport[0], largestViewport[1]});
        if (fitted.width != windowWidth || fitted.height != windowHeight) {
            windowWidth = fitted.width;
            windowHeight = fitted.height;
            glfwSetWindowSize(stageWindow, windowWidth, windowHeight);
        }
    }

    int w = 0, h = 0;
    glfwGetWindowSize(stageWindow, &w, &h);
    const WindowPosition at = windowPosition(desktopWidth, desktopHeight, w, h);
    glfwSetWindowPos(stageWindow, at.x, at.y);
    glfwSetInputMode(stageWindow, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
    // A tap on Escape whose press and release both arrive within one frame's events
    // would otherwise read as "up" and be missed.
    glfwSetInputMode(stageWindow, GLFW_STICKY_KEYS, GLFW_TRUE);
    attachControls(stageWindow);
    glfwSetWindowTitle(stageWindow, title.c_str());
    glfwShowWindow(stageWindow);
    // GLFW 3.3 puts back Xlib's default error handler after its own checked calls.
    watchForWindowLoss();
    return "";
}

// Makes the context without a window and the framebuffer object of the window's size that
// stands in for it. Empty when it did, else why not.
std::string openOffscreenFrame() {
    std::string why;
    if (!openOffscreenContext(why)) return why;
    WindowSize largest{0, 0};
    largestOffscreenSize(largest.width, largest.height);
    const WindowSize fitted = fittedWindowSize({0, 0}, largest);
    windowWidth = fitted.width;
    windowHeight = fitted.height;
    // The depth precision the window asks for (and gets from Mesa), so that pictures come
    // out the same where surfaces meet.
    if (!offscreenFrame.make(windowWidth, windowHeight, 16, why)) {
        closeOffscreenContext();
        return why;
    }
    stageFramebuffer = offscreenFrame.id();
    return "";
}

// Whether the window asks the program to end: Escape, or closed.
bool windowAsksToEnd() {
    return glfwGetKey(stageWindow, GLFW_KEY_ESCAPE) == GLFW_PRESS ||
           glfwWindowShouldClose(stageWindow);
}

} // namespace

void useOffscreenRendering(bool on) { offscreenWanted = on; }

void setupStage(const std::string& title, bool textured, bool lightBackground, int groundKind,
                int materialSet) {
    releaseEarlierStage();
    forgetEarlierRecording();
    ignoreBrokenPipes();
    stageSetUpCalled = true;
    // A new stage counts its frames afresh: the first one shows set-up's view, and a
    // picture asked for is taken from the camera's, after it.
    frameCount = 0;
    cartoonStyle = !textured;
    texturedStyle = textured;
    darkBackground = !lightBackground;

    // Without a display a picture, recording or export asked for is still made: drawn
    // offscreen. Without one asked for there is nothing to show, as before.
    const std::string windowProblem = offscreenWanted ? "" : openWindow(title);
    if (!stageWindow) {
        const bool outputAsked = recording() || screenshotPending() || exportAskedFor();
        if (!offscreenWanted && !outputAsked) {
            reportProblem(windowProblem);
            abandonRecording();
            return;
        }
        const std::string why = openOffscreenFrame();
        if (!why.empty()) {
            reportProblem(offscreenWanted ? "cannot draw offscreen: " + why
                                          : windowProblem + "; nor offscreen: " + why);
            abandonRecording();
            return;
        }
    }

    int w = 0, h = 0;
    if (stageWindow) {
        glfwGetWindowSize(stageWindow, &w, &h);
        glfwSetWindowSizeCallback(
            stageWindow, [](GLFWwindow*, int width, int height) { onWindowResize(width, height); });
    } else {
        drawingSize(w, h);
    }
    onWindowResize(w, h);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, -10, 0, 0, 0, 0, 0, 0, 1);

    setFixedFunctionState();
    ground = new Ground(groundKind);
    loadMaterialSet(materialSet);
    if (texturedStyle) enableFog();

    startTicks = currentTicks();
    animationClock.start(startTicks);
    attachInspector(stageWindow);
    if (!stageWindow) return; // no pointer to follow
    glfwSetCursorPosCallback(stageWindow, [](GLFWwindow*, double x, double y) {
        inspectorPointerMoved(x, y);
        const int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
        if (!inspectorHoldsPointer()) {
            onMouseMove(px, py);
        } else { // a grab or the panel has it: the camera stays, and resumes from here
            lastMouseX = px;
            lastMouseY = py;
        }
    });
    glfwSetMouseButtonCallback(stageWindow, [](GLFWwindow*, int button, int action, int) {
        inspectorButton(button, action == GLFW_PRESS);
    });
    glfwSetCursorEnterCallback(stageWindow, [](GLFWwindow* window, int entered) {
        if (!entered) {
            inspectorPointerLeft();
            return;
        }
        // Back where it left, the pointer reports no move: the inspector is told where it is.
        double x = 0, y = 0;
        glfwGetCursorPos(window, &x, &y);
        inspectorPointerMoved(x, y);
    });
    double x = 0, y = 0;
    glfwGetCursorPos(stageWindow, &x, &y);
    lastMouseX = static_cast<int>(std::floor(x));
    lastMouseY = static_cast<int>(std::floor(y));
}

bool frameStep() {
    // Without a window or an offscreen frame there is nothing to draw into or wait for.
    if (!stageWindow && !stageFramebuffer) return false;
    // An export takes the poses of each step and draws nothing. Escape and closing the
    // window still end it (it then writes no file).
    if (exportAskedFor()) {
        if (stageWindow) {
            watchForWindowLoss();
            glfwPollEvents();
            if (windowAsksToEnd()) return false;
        }
        // The poses the program's update has just set are the export's sample: the picked
        // thing's samples take them too (from the second step on: the first comes before any
        // update, as the export's does).
        if (frameCount > 0) inspectDrawnFrame();
        return exportFrameStep();
    }
    if (stageWindow && windowTooLargeToDraw()) {
        // Nothing to draw into until the window is smaller again; wait for events
        // rather than spin, and still end on Escape or close.
        watchForWindowLoss();
        glfwWaitEventsTimeout(0.05);
        elapsedSeconds = animationClock.read(currentTicks());
        return !windowAsksToEnd();
    }

    drawFrame();
    inspectDrawnFrame();
    countOverlayFrame(currentTicks());
    // In pictures only when asked for: its frame rate differs from run to run. The
    // inspector's outlines and panel go with it.
    const bool overlayInRecording = overlayInPictures();
    auto drawOverFrame = [] {
        drawOverlay();
        drawInspector();
    };
    if (overlayInRecording) drawOverFrame();
    recordDrawnFrame();
    if (!overlayInRecording) drawOverFrame();
    if (stageWindow) {
        watchForWindowLoss();
        // GLFW 3 delivers events on request, not inside the swap: poll right after it so
        // the callbacks run at the same point of the step.
        glfwSwapBuffers(stageWindow);
        glfwPollEvents();
        applyControls(); // before the next view is placed: F12 saves the frame on screen
        inspectAfterEvents();
    } else {
        // What the swap does for a window: the renderer's threads start on this frame
        // while the program moves on to the next.
        glFlush();
    }

    // Clearing is the first drawing into the window at a size just reported.
    if (!stageWindow || !windowTooLargeToDraw()) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ++frameCount;
    // The wall clock since set-up unless paused, sped up or recording (see Controls.h).
    elapsedSeconds = animationClock.read(currentTicks());
    glLoadIdentity();
    advanceCamera();

    if (recordingComplete()) return false;
    // Offscreen, nothing but the outputs (or the program) ends the loop.
    return !stageWindow || !windowAsksToEnd();
}

bool stageHasWindow() { return stageWindow != nullptr; }

bool stageDrawsOffscreen() { return !stageWindow && stageFramebuffer != 0; }

void shutdownStage() {
    detachInspector();
    const bool samplesWritten = writeSamplesAtEnd();
    closeOffscreenFrame();
    glfwTerminate();
    stageWindow = nullptr;
    // An export over its limits was refused like a wrong command line, before any sample.
    if (exportRefused()) std::exit(usageExitStatus);
    // A picture asked for that is not there is a failed run, for scripts to see.
    if (screenshotFailed() || exportFailed() || !samplesWritten) std::exit(failedOutputExitStatus);
    // A recording asked for on the command line that was not completed: the program's
    // status says so, after the kivo: line that said why.
    if (const int status = commandLineExitStatus()) std::exit(status);
}

} // namespace kivo
