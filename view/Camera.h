#pragma once

#include "mechanism/Pose.h"

namespace kivo {

// The orbit camera: it circles a target point (the origin unless setCameraTarget moves
// it) on a sphere, looking at it with z up. Left drag turns it (the turn dies away over a
// few frames), right drag moves it nearer or farther. Angles are in radians, the distance
// in scene units.

extern float cameraDistance;    // 20; kept within the zoom limits (10..1000) by the zoom
extern float cameraElevation;   // 0.4; kept within 0.03..pi/2 - 0.1 by advanceCamera
extern float cameraAzimuth;     // 0.4; from +x towards +y, never wrapped
extern float azimuthVelocity;   // change of azimuth per frame step
extern float elevationVelocity; // change of elevation per frame step
extern int lastMouseX, lastMouseY;

// Where the camera starts, and where resetCamera puts it back, unless setCameraStart
// chooses another view.
constexpr float startCameraDistance = 20.0f;
constexpr float startCameraElevation = 0.4f;
constexpr float startCameraAzimuth = 0.4f;

// The zoom limits unless setCameraZoomLimits chooses others.
constexpr float minCameraDistance = 10.0f;
constexpr float maxCameraDistance = 1000.0f;
constexpr float minCameraElevation = 0.03f;
constexpr double maxCameraElevation = 1.5707963267948966 - 0.1;

// Camera settings for a scene of one's own. Each may be called before or after setupStage.

struct CameraView {
    float distance, elevation, azimuth; // scene units, radians, radians
};
// The point the camera orbits and looks at (the origin at start).
extern Vec4 cameraTarget;
void setCameraTarget(Vec4 target);
void setCameraTarget(double x, double y, double z);
// The view R goes back to; also puts the camera there now. The elevation is kept within
// the camera's limits; a distance outside the zoom limits widens them to take it in.
void setCameraStart(float distance, float elevation, float azimuth);
// The same with its angles in degrees, as mechanism files give them.
void setCameraStartDegrees(float distance, float elevationDegrees, float azimuthDegrees);
CameraView cameraStart();
// How near and how far the right drag may take the camera (positive, nearest below
// farthest; a bad pair is refused with a kivo: line). The near plane of the projection
// follows the distance, so a small device can be seen from close up, and the far plane
// stays beyond the farthest view.
void setCameraZoomLimits(float nearest, float farthest);
float cameraNearest();
float cameraFarthest();

// Pure camera maths: plain values in, plain values out, no GL.

struct TurnVelocity {
    float azimuth, elevation;
};
// Velocities set by a left drag from (lastX, lastY) to (x, y). Only the dominant
// direction turns the camera; a tie turns both ways.
TurnVelocity dragTurnVelocity(int lastX, int lastY, int x, int y);
// Distance after a right drag of dy pixels (down is positive): times exp(dy/300), kept
// within nearest..farthest.
float zoomedDistance(float distance, int dy, float nearest = minCameraDistance,
                     float farthest = maxCameraDistance);
// Elevation after adding a velocity, clamped to the camera's limits.
float clampedElevation(float elevation);

// An azimuth from which the camera sees the front of a plane whose front (the normal on
// the side to be seen) points along `front`: `azimuth` itself when it already looks at
// that side within 45 degrees, or when the plane lies within 45 degrees of flat (seen from
// above as it is); else the azimuth of the front's horizontal direction, straight on.
float azimuthFacing(Vec4 front, float azimuth);

struct EyePosition {
    double x, y, z;
};
EyePosition orbitEye(float distance, float azimuth, float elevation);

// The near plane of the projection for an eye at this distance and elevation from a
// target at targetHeight above the floor: 1, unless the eye is so low and near that a
// plane at 1 would cut away the floor at the bottom of the view (at the nearest default
// zoom and lowest elevation the eye is 0.3 above the floor), then half the depth at which
// the bottom edge of the view meets the floor; and never beyond a tenth of the distance,
// so a target seen from closer than 10 is not cut away.
double nearPlaneDistance(float distance, float elevation, double targetHeight = 0);
// The far plane: 2000, or twice the farthest zoom when that is farther.
double farPlaneDistance(float farthest);

// Width / height for the projection; a height of 0 or less counts as 1.
double aspectRatio(int width, int height);

struct WindowPosition {
    int x, y;
};
// Centred across the desktop and a quarter of the free height from its top; negative
// when the desktop is smaller than the window.
WindowPosition windowPosition(int desktopWidth, int desktopHeight, int width, int height);

struct WindowSize {
    int width, height;
};
// A window size asked for, kept within the screen (when its size is known, above 0) and
// the renderer's largest viewport (likewise).
WindowSize boundedWindowSize(WindowSize wanted, WindowSize screen, WindowSize largestViewport);

// Moves the camera state one frame step: adds the velocities (clamping the elevation),
// then damps them by 0.9, so one drag turns by ten times its velocity in all.
void stepOrbit();

// GL side.

// Mouse-position callback: turns and zooms from the drag since the previous event.
void onMouseMove(int x, int y);
// Window-size callback: reads the real window size (or the offscreen frame's, drawing
// without one) and sets viewport and projection (45 degrees high, from nearPlaneDistance
// to farPlaneDistance).
void onWindowResize(int width, int height);
// Loads the projection in force, made for a picture of width x height, onto the current
// matrix: a recording keeps the size it started with when the window is resized.
void loadProjectionFor(int width, int height);
// Steps the orbit (add velocity, clamp, damp by 0.9) and applies the view to the
// current model-view matrix; called right after it has been loaded with the identity.
// Moves the near plane when the new eye position asks for another (nearPlaneDistance).
void advanceCamera();
// The view's height in degrees.
constexpr double cameraFieldOfView = 45.0;

// An orbit driven by frameCount, at half the radius in height; reads no camera state.
void autoOrbitCamera(float radius, float rate);

} // namespace kivo
