/*
 * Turns key presses and typed characters into controls, and carries those out later in one go. The
 * GLFW callbacks only queue a control in pendingControls; applyControls, called after the events
 * are handled, empties the queue in order of arrival and hands each entry to apply. The public
 * functions for pausing, speed and camera are what apply itself calls, so a key and a library call
 * take the same path. The inspector's actions come in as function pointers, and while its panel
 * takes text nothing is queued.
 */
#include "controls/Controls.h"

#include "controls/Overlay.h"
#include "draw/Report.h"
#include "frame/FrameTime.h"
#include "frame/Window.h"
#include "output/Capture.h"
#include "view/Camera.h"

#include <GLFW/glfw3.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace kivo {

namespace {

// Remembers the wish even when there is no window yet; attachControls acts on it later.
bool vsyncOn = false;
std::vector<Control> pendingControls; // arrived with the latest events, applied in order
// These three stay null until setInspectorControls is called, so each use checks first.
void (*toggleInspectorAction)() = nullptr;
void (*saveSamplesAction)() = nullptr;
bool (*typingInPanel)() = nullptr;

bool keysAreText() { return typingInPanel && typingInPanel(); }

// Needs a current GL context, for both the swap interval and the extension queries. One supported
// extension of the four is enough to keep quiet, and switching off never reports.
void applySwapInterval() {
    glfwSwapInterval(vsyncOn ? 1 : 0);
    if (vsyncOn && !glfwExtensionSupported("GLX_EXT_swap_control") &&
        !glfwExtensionSupported("GLX_MESA_swap_control") &&
        !glfwExtensionSupported("GLX_SGI_swap_control") &&
        !glfwExtensionSupported("WGL_EXT_swap_control"))
        reportProblem("this display offers no swap interval, so the frame rate stays uncapped");
}

void takeScreenshot() {
    const std::string name = saveNextScreenshot();
    // An empty name means there is no file to announce.
    if (name.empty()) return;
    // A reader that has gone away costs only the name (broken pipes are ignored).
    std::printf("%s\n", name.c_str());
    // Stdout to a pipe is buffered in blocks, so without the flush a reader would get the name
    // late.
    std::fflush(stdout);
}

void apply(Control control) {
    switch (control) {
    case Control::Screenshot:
        takeScreenshot();
        break;
    case Control::TogglePause:
        pauseAnimation(!animationPaused());
        break;
    case Control::StepPaused:
        stepAnimation(pausedStepSeconds);
        break;
    case Control::Faster:
        // Doubling and halving undo each other exactly: 1 to 2 and back to 1, as long as the clock
        // takes both values.
        setAnimationSpeed(2 * animationSpeed());
        break;
    case Control::Slower:
        setAnimationSpeed(0.5 * animationSpeed());
        break;
    case Control::ResetCamera:
        resetCamera();
        break;
    case Control::ToggleOverlay:
        toggleOverlay();
        break;
    case Control::ToggleInspector:
        if (toggleInspectorAction) toggleInspectorAction();
        break;
    case Control::SaveSamples:
        if (saveSamplesAction) saveSamplesAction();
        break;
    case Control::None:
        break;
    }
}

} // namespace

Control controlForKey(int key, int action) {
    if (action == GLFW_RELEASE) return Control::None;
    // Holding the right arrow steps on at the keyboard's repeat rate; the others act once
    // per press.
    if (key == GLFW_KEY_RIGHT) return Control::StepPaused;
    // Past this line only a first press counts; GLFW_REPEAT got through the release test above for
    // the right arrow's sake.
    if (action != GLFW_PRESS) return Control::None;
    if (key == GLFW_KEY_F12) return Control::Screenshot;
    if (key == GLFW_KEY_SPACE) return Control::TogglePause;
    if (key == GLFW_KEY_F1) return Control::ToggleOverlay;
    return Control::None;
}

// Shares no key with controlForKey: a space gives None here and a letter gives None there, so one
// press seen by both callbacks is not queued twice.
Control controlForCharacter(unsigned codepoint) {
    switch (codepoint) {
    case '+':
        return Control::Faster;
    case '-':
        return Control::Slower;
    case 'r':
    case 'R':
        return Control::ResetCamera;
    case 'i':
    case 'I':
        return Control::ToggleInspector;
    case 'c':
    case 'C':
        return Control::SaveSamples;
    case '?':
    case 'h':
    case 'H':
        return Control::ToggleOverlay;
    default:
        return Control::None;
    }
}

void pauseAnimation(bool paused) {
    if (paused)
        animationClock.pause(currentTicks());
    else
        animationClock.resume(currentTicks());
}

bool animationPaused() { return animationClock.paused(); }

void stepAnimation(double seconds) { animationClock.step(seconds); }

void setAnimationSpeed(double speed) { animationClock.setSpeed(speed, currentTicks()); }

double animationSpeed() { return animationClock.speed(); }

void jumpAnimationTo(double seconds) {
    // A NaN or infinite time is dropped here, before it can reach the clock.
    if (animationClock.paused() && std::isfinite(seconds))
        animationClock.jumpTo(seconds, currentTicks());
}

void setInspectorControls(void (*toggle)(), void (*saveSamples)(), bool (*typing)()) {
    toggleInspectorAction = toggle;
    saveSamplesAction = saveSamples;
    typingInPanel = typing;
}

void resetCamera() {
    const CameraView start = cameraStart();
    cameraDistance = start.distance;
    cameraElevation = start.elevation;
    cameraAzimuth = start.azimuth;
    // The view is set outright, so any turning left over must go too, or it would carry the camera
    // off its start view.
    azimuthVelocity = 0.0f;
    elevationVelocity = 0.0f;
}

void useVsync(bool on) {
    vsyncOn = on;
    if (stageWindow) applySwapInterval();
}

bool vsyncWanted() { return vsyncOn; }

void attachControls(GLFWwindow* window) {
    // GLFW takes plain function pointers, so the lambdas capture nothing and the queue lives at
    // file scope.
    glfwSetKeyCallback(window, [](GLFWwindow*, int key, int, int action, int) {
        if (keysAreText()) return;
        const Control control = controlForKey(key, action);
        if (control != Control::None) pendingControls.push_back(control);
    });
    glfwSetCharCallback(window, [](GLFWwindow*, unsigned codepoint) {
        if (keysAreText()) return;
        const Control control = controlForCharacter(codepoint);
        if (control != Control::None) pendingControls.push_back(control);
    });
    // Left alone unless asked for: by default nothing caps the frame rate.
    if (vsyncOn) applySwapInterval();
}

void applyControls() {
    // Swapped out first: a screenshot draws, and nothing it does may add to the list.
    std::vector<Control> controls;
    // The loop walks a local vector, so a control queued meanwhile cannot reallocate it and waits
    // for the next call.
    controls.swap(pendingControls);
    for (Control control : controls)
        apply(control);
}

} // namespace kivo
