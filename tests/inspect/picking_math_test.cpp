// The view maths of picking and dragging: plain values, no GL.
#include "inspect/Dragging.h"
#include "inspect/Picking.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;

namespace {
constexpr double pi = 3.14159265358979323846;

// GLU's perspective and look-at, written out, for a view such as the stage's.
FrameView stageLikeView(double eyeX, double eyeY, double eyeZ) {
    FrameView view;
    // 45 * pi / 360 is half the 45 degree field of view in radians, so f is about 2.414. The
    // aspect has to agree with the 800 by 600 viewport set below.
    const double f = 1 / std::tan(45 * pi / 360), aspect = 800.0 / 600, n = 1, far = 2000;
    double* p = view.projection;
    for (int i = 0; i < 16; ++i)
        p[i] = 0;
    p[0] = f / aspect;
    p[5] = f;
    p[10] = (far + n) / (n - far);
    // Makes clip w the distance ahead of the eye (minus eye z), so a point behind the eye gets a
    // negative w.
    p[11] = -1;
    p[14] = 2 * far * n / (n - far);
    // Looking at the origin with z up.
    double fw[3] = {-eyeX, -eyeY, -eyeZ};
    const double fl = std::sqrt(fw[0] * fw[0] + fw[1] * fw[1] + fw[2] * fw[2]);
    for (double& v : fw)
        v /= fl;
    // Forward crossed with z up. Its length is zero when the eye is on the z axis, so callers must
    // keep eyeX or eyeY nonzero.
    double side[3] = {fw[1] * 1 - fw[2] * 0, fw[2] * 0 - fw[0] * 1, 0};
    const double sl = std::hypot(side[0], side[1]);
    side[0] /= sl, side[1] /= sl;
    // Side crossed with forward; both are unit and perpendicular, so this needs no normalising.
    const double up[3] = {side[1] * fw[2] - side[2] * fw[1], side[2] * fw[0] - side[0] * fw[2],
                          side[0] * fw[1] - side[1] * fw[0]};
    double* m = view.modelView;
    const double rows[3][3] = {
        {side[0], side[1], side[2]}, {up[0], up[1], up[2]}, {-fw[0], -fw[1], -fw[2]}};
    for (int r = 0; r < 3; ++r) {
        // Matrices are column-major as in GL: row r, column c sits at 4 * c + r.
        for (int c = 0; c < 3; ++c)
            m[4 * c + r] = rows[r][c];
        // Minus the rotated eye position, so that the eye itself lands at the origin of view
        // space.
        m[12 + r] = -(rows[r][0] * eyeX + rows[r][1] * eyeY + rows[r][2] * eyeZ);
        m[4 * r + 3] = 0;
    }
    m[15] = 1;
    view.viewport[0] = 0, view.viewport[1] = 0, view.viewport[2] = 800, view.viewport[3] = 600;
    return view;
}

Pose frameAt(double x, double y, double z, double heading, double roll) {
    Pose frame;
    frame.setRotation(heading, 0, roll, 0);
    frame[12] = x, frame[13] = y, frame[14] = z;
    return frame;
}
} // namespace

TEST(PickingMath, AWindowPointsLineMeetsThePlaneWhereThePlanesPointWasProjected) {
    const FrameView view = stageLikeView(16.967, 7.174, 7.788);
    const Pose frames[] = {frameAt(0, 0, 0, 0, 0), frameAt(1, -2, 3, 110, 90),
                           frameAt(-3, 1, 0.5, 37, 20)};
    const double points[][2] = {{0, 0}, {2.5, -1}, {-4, 3.25}};
    for (const Pose& frame : frames)
        for (const auto& p : points) {
            // The plane's point (u, v) in world space: the frame's origin plus u along its x axis
            // and v along its y axis.
            const Vec4 world = {frame[0] * p[0] + frame[4] * p[1] + frame[12],
                                frame[1] * p[0] + frame[5] * p[1] + frame[13],
                                frame[2] * p[0] + frame[6] * p[1] + frame[14], 1};
            double x = 0, y = 0, depth = 0;
            ASSERT_TRUE(projectPoint(view, world, x, y, depth));
            // Strictly between 0 and 1 means between the near and far planes.
            EXPECT_GT(depth, 0);
            EXPECT_LT(depth, 1);
            double u = 0, v = 0;
            ASSERT_TRUE(rayMeetsPlane(pointerRay(view, x, y), frame, u, v));
            EXPECT_NEAR(u, p[0], 1e-6);
            EXPECT_NEAR(v, p[1], 1e-6);
        }
    // The origin the camera looks at lands in the middle of the window.
    double x = 0, y = 0, depth = 0;
    ASSERT_TRUE(projectPoint(view, {0, 0, 0, 1}, x, y, depth));
    EXPECT_NEAR(x, 400, 1e-9);
    EXPECT_NEAR(y, 300, 1e-9);
}

TEST(PickingMath, PointsBehindTheEyeAndPlanesSeenEdgeOnOrBehindAreNoHits) {
    const FrameView view = stageLikeView(20, 0, 0.0); // level with the floor
    double x = 0, y = 0, depth = 0;
    // The eye at x = 20 looks towards the origin, so x = 40 is 20 units behind it.
    EXPECT_FALSE(projectPoint(view, {40, 0, 0, 1}, x, y, depth));
    double u = 0, v = 0;
    // The floor seen exactly edge-on from its own height.
    EXPECT_FALSE(rayMeetsPlane(pointerRay(view, 400, 300), Pose{}, u, v));
    // The floor behind: a line going up from above it never comes down to it.
    const FrameView high = stageLikeView(10, 0, 10);
    // From height 10 the view slants 45 degrees down, and lines through the middle column run 22.5
    // to 67.5 degrees below level. The plane at height 20 is therefore met only backwards.
    EXPECT_FALSE(rayMeetsPlane(pointerRay(high, 400, 599), frameAt(0, 0, 20, 0, 0), u, v));
}

TEST(PickingMath, TheNearestPointWithinTheRadiusAndTheNearerOfTwoAlike) {
    // Distance decides first and depth only breaks ties: at (103, 101) points 2 and 3 are both 1
    // pixel away and depth 0.2 wins, while at (100, 100) point 0 beats the shallower point 3. The
    // radius is inclusive.
    const std::vector<ScreenPoint> points = {
        {100, 100, 0.5}, {105, 100, 0.5}, {103, 100, 0.7}, {103, 100, 0.2}, {300, 300, 0.1}};
    const struct {
        double x, y, radius;
        int expected;
    } cases[] = {{100, 100, 8, 0}, {104.9, 100, 8, 1},   {103, 101, 8, 3}, {200, 200, 8, -1},
                 {300, 308, 8, 4}, {300, 308.01, 8, -1}, {100, 100, 0, 0}, {100.5, 100, 0, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(nearestWithin(points, c.x, c.y, c.radius), c.expected) << c.x << "," << c.y;
    EXPECT_EQ(nearestWithin({}, 0, 0, 8), -1);
}

TEST(DragMath, APointersAngleAboutThePivotCountsTurnsFromTheNearestValue) {
    const struct {
        double u, v, pu, pv, near, expected;
    } cases[] = {{1, 0, 0, 0, 0, 0},
                 {0, 1, 0, 0, 0, 90},
                 {0, 1, 0, 0, 720, 810},
                 {0, -1, 0, 0, 350, 270},
                 {-1, -0.001, 0, 0, 179, 180.0573},
                 {3, 4, 2, 3, -365, -315},
                 {2, 3, 2, 3, 42, 42},
                 {NAN, 1, 0, 0, 17, 17}};
    for (const auto& c : cases)
        EXPECT_NEAR(angleNear(c.u, c.v, c.pu, c.pv, c.near), c.expected, 1e-3)
            << c.u << "," << c.v << " near " << c.near;
    EXPECT_EQ(angleNear(1, 1, 0, 0, INFINITY), INFINITY);
}

TEST(DragMath, DistanceAlongATrack) {
    // Only the part along the track counts, so the 7 units across it are ignored. The result is a
    // length, not a fraction, and is not clamped at the start, hence -2 below.
    EXPECT_DOUBLE_EQ(distanceAlong(3, 7, 0, 0, 10, 0), 3);
    EXPECT_DOUBLE_EQ(distanceAlong(-2, 0, 0, 0, 10, 0), -2);
    EXPECT_NEAR(distanceAlong(2, 2, 1, 1, 3, 3), std::sqrt(2.0), 1e-12);
    EXPECT_DOUBLE_EQ(distanceAlong(5, 5, 1, 1, 1, 1), 0); // no track
}
