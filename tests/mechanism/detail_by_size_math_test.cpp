// The size of a part on screen, worked out without a context.
#include "mechanism/DetailBySize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kivo;

namespace {
constexpr double pi = 3.141592653589793;

ShapeBounds cube(double half) {
    ShapeBounds box;
    box.known = true;
    for (int i = 0; i < 3; ++i)
        box.low[i] = -half, box.high[i] = half;
    return box;
}

// gluPerspective's matrix, 45 degrees high, for a viewport of w x h.
ScreenView perspective(double w, double h) {
    const double f = 1 / std::tan(22.5 * pi / 180), n = 1, far = 2000;
    ScreenView v{{f * h / w, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + n) / (n - far), -1, 0, 0,
                  2 * far * n / (n - far), 0},
                 {0, 0, w, h}};
    return v;
}

// glOrtho(-10, 10, -10, 10, -100, 100) on a w x h viewport.
ScreenView orthographic(double w, double h) {
    return {{0.1, 0, 0, 0, 0, 0.1, 0, 0, 0, 0, -0.01, 0, 0, 0, 0, 1}, {0, 0, w, h}};
}

struct Placed {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Placed(double x, double y, double z, double scale = 1, double mirror = 1) {
        m[0] = m[5] = scale;
        m[10] = scale * mirror;
        m[12] = x, m[13] = y, m[14] = z;
    }
};
} // namespace

TEST(DetailBySizeMath, SizeOnScreenIsTheBoxCornersSpanInPixels) {
    const double f = 1 / std::tan(22.5 * pi / 180);
    const struct {
        const char* name;
        ShapeBounds box;
        Placed at;
        ScreenView view;
        double pixels;
    } cases[] = {
        // the near face at depth 9 spans f * 2 / 9 of the 2 units of height: 600 px tall
        {"ahead", cube(1), {0, 0, -10}, perspective(800, 600), f * 2 / 9 * 300},
        {"twice as far", cube(1), {0, 0, -20}, perspective(800, 600), f * 2 / 19 * 300},
        {"twice the viewport", cube(1), {0, 0, -10}, perspective(1600, 1200), f * 2 / 9 * 600},
        {"scaled by the pose", cube(0.5), {0, 0, -10, 2}, perspective(800, 600), f * 2 / 9 * 300},
        // the floor's mirror image is as large as the part itself
        {"mirrored", cube(1), {0, 0, -10, 1, -1}, perspective(800, 600), f * 2 / 9 * 300},
        // off to the side the nearer face is seen askew: wider than ahead
        {"off to the side",
         cube(1),
         {3, 0, -10},
         perspective(800, 600),
         (4 / 9.0 - 2 / 11.0) * f * 0.75 * 400},
        {"orthographic, at any depth", cube(1), {0, 0, -50}, orthographic(800, 600), 0.2 * 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(pixelsAcross(c.box, c.at.m, c.view), c.pixels, 1e-6 * c.pixels);
    }
}

TEST(DetailBySizeMath, ABoxReachingTheEyeOrUnknownIsNeverSmall) {
    const ScreenView view = perspective(800, 600);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(pixelsAcross(cube(1), Placed(0, 0, -0.5).m, view), inf); // eye inside
    EXPECT_EQ(pixelsAcross(cube(1), Placed(0, 0, 5).m, view), inf);    // behind the eye
    EXPECT_FALSE(coarseIsInvisible(pixelsAcross(cube(1), Placed(0, 0, 5).m, view), 1e9));
    ShapeBounds unknown;
    EXPECT_EQ(pixelsAcross(unknown, Placed(0, 0, -10).m, view), 0);
}

// A shape 2 across whose coarse list strays 0.01: on a screen where it is 50 pixels across,
// the coarse one strays a quarter pixel.
TEST(DetailBySizeMath, CoarseOnlyWhileItStraysLessThanAQuarterPixel) {
    const double below = coarseBelowPixels(2, 0.01);
    EXPECT_NEAR(below, 50, 1e-9);
    EXPECT_TRUE(coarseIsInvisible(0, below));
    EXPECT_TRUE(coarseIsInvisible(49.9, below));
    EXPECT_FALSE(coarseIsInvisible(50, below));
    EXPECT_FALSE(coarseIsInvisible(std::nan(""), below));
    EXPECT_FALSE(coarseIsInvisible(1, 0)); // a part without a coarse threshold
    // a coarse shape that does not stray is as good at any size
    EXPECT_TRUE(coarseIsInvisible(1e6, coarseBelowPixels(2, 0)));
}
