/*
 * Keeps the state of an orbit camera and turns it into OpenGL projection and view matrices. Mouse
 * events only store velocities and a new distance; advanceCamera later moves the angles, refits
 * the clipping planes and multiplies in the view. The settings functions write the same state, so
 * a change shows at the next advanceCamera. The maths between them takes plain values and touches
 * no GL. The matrix functions need a current GL context, and advanceCamera expects the model-view
 * matrix to be selected and freshly set to the identity.
 */
#include "view/Camera.h"

#include "draw/Gl.h"
#include "draw/Report.h"
#include "frame/FrameTime.h"
#include "frame/Window.h"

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
Vec4 cameraTarget{0, 0, 0, 1};

namespace {
constexpr float pixelsPerRadian = 300.0f;
constexpr double damping = 0.9;
constexpr double fieldOfViewDegrees = cameraFieldOfView;

CameraView startView{startCameraDistance, startCameraElevation, startCameraAzimuth};
float nearestDistance = minCameraDistance;
float farthestDistance = maxCameraDistance;

// The projection in force: the window's aspect and the near and far planes for the
// current eye.
double projectionAspect = 4.0 / 3.0;
// Zero differs from what nearPlaneDistance gives for a positive distance, so the first
// advanceCamera loads a projection even if no resize came before it.
double projectionNear = 0.0;
double projectionFar = 2000.0;

// Ends in model-view mode because advanceCamera multiplies its view in straight afterwards; left
// in projection mode, gluLookAt would change the wrong matrix.
void applyProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(fieldOfViewDegrees, projectionAspect, projectionNear, projectionFar);
    glMatrixMode(GL_MODELVIEW);
}

double currentNearPlane() {
    return nearPlaneDistance(cameraDistance, cameraElevation, cameraTarget.z);
}
} // namespace

// Forces w to 1 whatever the caller passed, so the target is stored as a point.
void setCameraTarget(Vec4 target) { cameraTarget = {target.x, target.y, target.z, 1.0}; }

void setCameraTarget(double x, double y, double z) { setCameraTarget(Vec4{x, y, z, 1.0}); }

void setCameraStart(float distance, float elevation, float azimuth) {
    // Written as !(distance > 0) so that NaN is refused too: every comparison with NaN is false.
    if (!(distance > 0) || !std::isfinite(distance) || !std::isfinite(elevation) ||
        !std::isfinite(azimuth)) {
        reportProblem("setCameraStart needs a positive distance and finite angles: ignored");
        return;
    }
    // A start outside the zoom limits widens them: the start view is always reachable.
    nearestDistance = std::min(nearestDistance, distance);
    farthestDistance = std::max(farthestDistance, distance);
    startView = {distance, clampedElevation(elevation), azimuth};
    cameraDistance = startView.distance;
    cameraElevation = startView.elevation;
    cameraAzimuth = startView.azimuth;
    // A turn still dying away would otherwise carry the camera off the start view just set.
    azimuthVelocity = elevationVelocity = 0.0f;
}

void setCameraStartDegrees(float distance, float elevationDegrees, float azimuthDegrees) {
    const double toRadians = 3.14159265358979323846 / 180;
    setCameraStart(distance, static_cast<float>(elevationDegrees * toRadians),
                   static_cast<float>(azimuthDegrees * toRadians));
}

CameraView cameraStart() { return startView; }

void setCameraZoomLimits(float nearest, float farthest) {
    // Equal limits pass and pin the distance. Only farthest is tested for infinity, since nearest
    // cannot exceed it.
    if (!(nearest > 0) || !(farthest >= nearest) || !std::isfinite(farthest)) {
        reportProblem("setCameraZoomLimits needs 0 < nearest <= farthest: ignored");
        return;
    }
    nearestDistance = nearest;
    farthestDistance = farthest;
    cameraDistance = std::min(std::max(cameraDistance, nearest), farthest);
    // The start distance is pulled in as well, so going back to the start view cannot break the
    // new limits.
    startView.distance = std::min(std::max(startView.distance, nearest), farthest);
}

float cameraNearest() { return nearestDistance; }
float cameraFarthest() { return farthestDistance; }

double nearPlaneDistance(float distance, float elevation, double targetHeight) {
    // Never beyond a tenth of the way to the target: at the default zoom limits (10 and
    // more) that is 1 or more and changes nothing.
    double nearPlane = std::min(1.0, 0.1 * distance);
    // The bottom edge of the view looks down by the elevation plus half the field of view;
    // where it meets the floor lies at this depth along the line of sight.
    const double halfView = fieldOfViewDegrees / 2 * 3.14159265358979323846 / 180;
    const double el = elevation;
    const double height = targetHeight + distance * std::sin(el);
    // The bottom ray meets the floor after height / sin(el + halfView); times cos(halfView) gives
    // its depth along the line of sight. At distance 10 and elevation 0.03 the height is 0.30, the
    // depth 0.68 and the near plane 0.34. An eye at or below the floor skips this.
    if (height > 0) {
        const double floorDepth = height * std::cos(halfView) / std::sin(el + halfView);
        // Half of it leaves room for the rows just above the edge; never nearer than
        // needed, for the sake of the 16-bit depth buffer.
        nearPlane = std::min(nearPlane, 0.5 * floorDepth);
    }
    return nearPlane;
}

double farPlaneDistance(float farthest) { return std::max(2000.0, 2.0 * farthest); }

// 300 pixels make one radian per step. Dragging 30 pixels left and 10 down gives {0.1, 0}: the
// smaller part is dropped, so a slightly slanted drag does not tilt the view.
TurnVelocity dragTurnVelocity(int lastX, int lastY, int x, int y) {
    const float h = static_cast<float>(lastX - x) / pixelsPerRadian;
    const float v = static_cast<float>(y - lastY) / pixelsPerRadian;
    if (std::fabs(h) > std::fabs(v)) return {h, 0.0f};
    if (std::fabs(v) > std::fabs(h)) return {0.0f, v};
    return {h, v};
}

// The exponential makes equal drags scale by equal factors at any distance: 300 pixels down takes
// 20 to about 54, and 300 up would give 7.4, held at 10 by the default limit.
float zoomedDistance(float distance, int dy, float nearest, float farthest) {
    const float d = distance * static_cast<float>(std::exp(dy / 300.0));
    if (d < nearest) return nearest;
    if (d > farthest) return farthest;
    return d;
}

// Staying short of straight up keeps the line of sight from running parallel to the z up vector,
// where gluLookAt has no defined result.
float clampedElevation(float elevation) {
    if (elevation < minCameraElevation) return minCameraElevation;
    if (elevation > maxCameraElevation) return static_cast<float>(maxCameraElevation);
    return elevation;
}

float azimuthFacing(Vec4 front, float azimuth) {
    const double across = std::hypot(front.x, front.y);
    // The negated test also catches a zero vector, which would otherwise divide by zero below.
    if (!(across > std::fabs(front.z))) return azimuth; // flat, or no direction at all
    // The eye sits on the side the azimuth points to, looking back at the target.
    const double seen = (front.x * std::cos(azimuth) + front.y * std::sin(azimuth)) / across;
    // seen is the cosine of the angle between the eye's side and the front, and sqrt(0.5) is cos
    // 45 degrees. For a front along +x, azimuth 0.4 gives 0.92 and is kept; azimuth 2 gives -0.42
    // and becomes 0.
    if (seen >= std::sqrt(0.5)) return azimuth;
    return static_cast<float>(std::atan2(front.y, front.x));
}

// An offset from the target, not a scene position; advanceCamera adds the target.
EyePosition orbitEye(float distance, float azimuth, float elevation) {
    const double d = distance, az = azimuth, el = elevation;
    return {d * std::cos(az) * std::cos(el), d * std::sin(az) * std::cos(el), d * std::sin(el)};
}

double aspectRatio(int width, int height) {
    return static_cast<double>(width) / static_cast<double>(height <= 0 ? 1 : height);
}

WindowPosition windowPosition(int desktopWidth, int desktopHeight, int width, int height) {
    return {(desktopWidth - width) / 2, (desktopHeight - height) / 4};
}

// Width and height are cut separately, so the proportions may change: 1920x1200 on a 1600x1200
// screen becomes 1600x1200.
WindowSize boundedWindowSize(WindowSize wanted, WindowSize screen, WindowSize largestViewport) {
    WindowSize size = wanted;
    for (const WindowSize& bound : {screen, largestViewport}) {
        if (bound.width > 0) size.width = std::min(size.width, bound.width);
        if (bound.height > 0) size.height = std::min(size.height, bound.height);
    }
    return size;
}

void onMouseMove(int x, int y) {
    if (glfwGetMouseButton(stageWindow, GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS) {
        const TurnVelocity turn = dragTurnVelocity(lastMouseX, lastMouseY, x, y);
        azimuthVelocity = turn.azimuth;
        elevationVelocity = turn.elevation;
    }
    if (glfwGetMouseButton(stageWindow, GLFW_MOUSE_BUTTON_RIGHT) == GLFW_PRESS)
        cameraDistance =
            zoomedDistance(cameraDistance, y - lastMouseY, nearestDistance, farthestDistance);
    // Recorded with no button down too, so a new drag starts from the pointer's present place
    // instead of jumping from the last drag's end.
    lastMouseX = x;
    lastMouseY = y;
}

void onWindowResize(int, int) {
    int w = 0, h = 0;
    if (stageWindow)
        glfwGetWindowSize(stageWindow, &w, &h);
    else
        drawingSize(w, h);
    if (h <= 0) h = 1;
    glViewport(0, 0, w, h);
    projectionAspect = aspectRatio(w, h);
    projectionNear = currentNearPlane();
    projectionFar = farPlaneDistance(farthestDistance);
    applyProjection();
}

// Leaves the matrix mode alone, so the caller must have selected the projection matrix. The stored
// aspect stays the window's.
void loadProjectionFor(int width, int height) {
    glLoadIdentity();
    gluPerspective(fieldOfViewDegrees, aspectRatio(width, height), projectionNear, projectionFar);
}

void stepOrbit() {
    // Added before damping, so a velocity of 0.1 turns 0.1 + 0.09 + 0.081 and so on, 1 radian in
    // all.
    cameraAzimuth += azimuthVelocity;
    cameraElevation = clampedElevation(cameraElevation + elevationVelocity);
    azimuthVelocity = static_cast<float>(damping * azimuthVelocity);
    elevationVelocity = static_cast<float>(damping * elevationVelocity);
}

void advanceCamera() {
    stepOrbit();
    // Measured after the step, so the plane fits the eye about to be drawn. The projection is
    // reloaded only when a plane has moved.
    const double nearPlane = currentNearPlane();
    const double farPlane = farPlaneDistance(farthestDistance);
    if (nearPlane != projectionNear || farPlane != projectionFar) {
        projectionNear = nearPlane;
        projectionFar = farPlane;
        applyProjection();
    }
    const EyePosition eye = orbitEye(cameraDistance, cameraAzimuth, cameraElevation);
    const Vec4& t = cameraTarget;
    gluLookAt(t.x + eye.x, t.y + eye.y, t.z + eye.z, t.x, t.y, t.z, 0, 0, 1);
}

// The angle comes from the frame number rather than a running sum, so a given frame has the same
// view each time. The eye is about 1.12 times radius from the origin.
void autoOrbitCamera(float radius, float rate) {
    const double angle = static_cast<double>(frameCount) * rate;
    gluLookAt(radius * std::cos(angle), radius * std::sin(angle), 0.5 * radius, 0, 0, 0, 0, 0, 1);
}

} // namespace kivo
