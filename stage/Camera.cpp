/*
 * Keeps an orbiting camera aimed at the origin, with z up, and the perspective projection that
 * goes with it. Left drags only set a turn velocity, while right drags change the distance at
 * once. advanceCamera then applies the velocity, refreshes the near plane if the eye's move
 * changed it, and multiplies the view onto the current matrix. autoOrbitCamera is a separate path
 * that takes its angle from the frame count and leaves the orbit state alone.
 */
#include "stage/Camera.h"

#include "draw/Gl.h"
#include "stage/Stage.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>

namespace kivo {

float cameraDistance = startCameraDistance;
float cameraElevation = startCameraElevation;
float cameraAzimuth = startCameraAzimuth;
float azimuthVelocity = 0.0f;
float elevationVelocity = 0.0f;
int lastMouseX = 0, lastMouseY = 0;

namespace {
constexpr float pixelsPerRadian = 300.0f;
constexpr double damping = 0.9;
constexpr double fieldOfViewDegrees = 45.0;
constexpr double farPlane = 2000.0;

// The projection in force: the window's aspect and the near plane for the current eye.
double projectionAspect = 4.0 / 3.0;
// Zero until onWindowResize or advanceCamera works it out. gluPerspective needs a value above 0,
// so one of them has to run before loadProjectionFor.
double projectionNear = 0.0;

// Ends in modelview mode because the gluLookAt calls that follow must not land on the projection
// matrix.
void applyProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fieldOfViewDegrees, projectionAspect, projectionNear, farPlane);
    glMatrixMode(GL_MODELVIEW);
}
} // namespace

double nearPlaneDistance(float distance, float elevation) {
    // The bottom edge of the view looks down by the elevation plus half the field of view;
    // where it meets the floor lies at this depth along the line of sight.
    const double halfView = fieldOfViewDegrees / 2 * 3.14159265358979323846 / 180;
    const double el = elevation;
    const double height = distance * std::sin(el);
    // The edge ray is height / sin(el + halfView) long, and cos(halfView) projects it onto the
    // line of sight. At 22.5 degrees elevation this is half the distance: from 2 away the floor
    // depth is 1 and the near plane 0.5.
    const double floorDepth = height * std::cos(halfView) / std::sin(el + halfView);
    // Half of it leaves room for the rows just above the edge; never nearer than needed,
    // for the sake of the 16-bit depth buffer.
    return std::min(1.0, 0.5 * floorDepth);
}

// Keeps only the larger direction, so a slightly crooked drag turns about one axis; an exact tie
// keeps both. Moving 30 pixels left gives an azimuth velocity of 0.1 radians per step.
TurnVelocity dragTurnVelocity(int lastX, int lastY, int x, int y) {
    const float h = static_cast<float>(lastX - x) / pixelsPerRadian;
    const float v = static_cast<float>(y - lastY) / pixelsPerRadian;
    if (std::fabs(h) > std::fabs(v)) return {h, 0.0f};
    if (std::fabs(v) > std::fabs(h)) return {0.0f, v};
    return {h, v};
}

// The change is a factor, so it feels alike near and far, and a drag split into many events
// multiplies to the same result. About 208 pixels down doubles the distance, until a limit stops
// it.
float zoomedDistance(float distance, int dy) {
    const float d = distance * static_cast<float>(std::exp(dy / 300.0));
    if (d < minCameraDistance) return minCameraDistance;
    if (d > maxCameraDistance) return maxCameraDistance;
    return d;
}

float clampedElevation(float elevation) {
    if (elevation < minCameraElevation) return minCameraElevation;
    if (elevation > maxCameraElevation) return static_cast<float>(maxCameraElevation);
    return elevation;
}

EyePosition orbitEye(float distance, float azimuth, float elevation) {
    const double d = distance, az = azimuth, el = elevation;
    return {d * std::cos(az) * std::cos(el), d * std::sin(az) * std::cos(el), d * std::sin(el)};
}

double aspectRatio(int width, int height) {
    return static_cast<double>(width) / static_cast<double>(height <= 0 ? 1 : height);
}

// Centred across, with a quarter of the spare height above: 800 x 600 on 1920 x 1080 goes to (560,
// 120).
WindowPosition windowPosition(int desktopWidth, int desktopHeight, int width, int height) {
    return {(desktopWidth - width) / 2, (desktopHeight - height) / 4};
}

void onMouseMove(int x, int y) {
    if (glfwGetMouseButton(stageWindow, GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS) {
        const TurnVelocity turn = dragTurnVelocity(lastMouseX, lastMouseY, x, y);
        azimuthVelocity = turn.azimuth;
        elevationVelocity = turn.elevation;
    }
    if (glfwGetMouseButton(stageWindow, GLFW_MOUSE_BUTTON_RIGHT) == GLFW_PRESS)
        cameraDistance = zoomedDistance(cameraDistance, y - lastMouseY);
    // Updated with no button held too, so a new drag is measured from where the pointer is, not
    // from where the last one ended.
    lastMouseX = x;
    lastMouseY = y;
}

void onWindowResize(int, int) {
    int w = 0, h = 0;
    glfwGetWindowSize(stageWindow, &w, &h);
    if (h <= 0) h = 1;
    glViewport(0, 0, w, h);
    projectionAspect = aspectRatio(w, h);
    projectionNear = nearPlaneDistance(cameraDistance, cameraElevation);
    applyProjection();
}

// Acts on whichever matrix is current and leaves projectionAspect as it was, so the window's own
// projection can be restored later.
void loadProjectionFor(int width, int height) {
    glLoadIdentity();
    gluPerspective(fieldOfViewDegrees, aspectRatio(width, height), projectionNear, farPlane);
}

// After a drag ends the turn coasts: the steps add up to v * (1 + 0.9 + 0.81 + ...), about 10
// times the velocity left.
void stepOrbit() {
    cameraAzimuth += azimuthVelocity;
    cameraElevation = clampedElevation(cameraElevation + elevationVelocity);
    azimuthVelocity = static_cast<float>(damping * azimuthVelocity);
    elevationVelocity = static_cast<float>(damping * elevationVelocity);
}

void advanceCamera() {
    stepOrbit();
    const double nearPlane = nearPlaneDistance(cameraDistance, cameraElevation);
    // The near plane is capped at 1, so from far enough away it stays equal and the projection is
    // not reloaded.
    if (nearPlane != projectionNear) {
        projectionNear = nearPlane;
        applyProjection();
    }
    const EyePosition eye = orbitEye(cameraDistance, cameraAzimuth, cameraElevation);
    gluLookAt(eye.x, eye.y, eye.z, 0, 0, 0, 0, 0, 1);
}

void autoOrbitCamera(float radius, float rate) {
    const double angle = static_cast<double>(frameCount) * rate;
    // The eye's height is half the radius, so radius 4 circles at height 2.
    gluLookAt(radius * std::cos(angle), radius * std::sin(angle), 0.5 * radius, 0, 0, 0, 0, 0, 1);
}

} // namespace kivo
