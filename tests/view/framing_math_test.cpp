// Framing and the camera settings for one's own scene: plain values, no GL context.
#include "controls/Controls.h"
#include "mechanism/KivoDev.h"
#include "view/Camera.h"
#include "view/Framing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace kivo;

namespace {
struct Vec3 {
    double x, y, z;
};
Vec3 minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 unit(Vec3 a) {
    const double n = std::sqrt(dot(a, a));
    return {a.x / n, a.y / n, a.z / n};
}

// Where the corners of `box` land, as gluLookAt and gluPerspective(45, aspect) would place
// them, in normalised device coordinates (-1 and 1 at the edges): the largest |x| and |y|,
// and the middle of their spread across and up.
struct Spread {
    double x = 0, y = 0, centreX = 0, centreY = 0;
};
Spread spreadOf(const ShapeBounds& box, const FramedView& view, float azimuth, float elevation,
                double aspect) {
    const EyePosition e = orbitEye(view.distance, azimuth, elevation);
    const Vec3 target{view.target.x, view.target.y, view.target.z};
    const Vec3 eye{target.x + e.x, target.y + e.y, target.z + e.z};
    const Vec3 forward = unit(minus(target, eye));
    const Vec3 side = unit(cross(forward, {0, 0, 1}));
    const Vec3 up = cross(side, forward);
    const double f = 1 / std::tan(22.5 * M_PI / 180);
    double lowX = 1e300, highX = -1e300, lowY = 1e300, highY = -1e300;
    for (int c = 0; c < 8; ++c) {
        const Vec3 p = minus({c & 1 ? box.high[0] : box.low[0], c & 2 ? box.high[1] : box.low[1],
                              c & 4 ? box.high[2] : box.low[2]},
                             eye);
        const double depth = dot(p, forward);
        EXPECT_GT(depth, 0) << "a corner behind the eye";
        const double x = f / aspect * dot(p, side) / depth, y = f * dot(p, up) / depth;
        lowX = std::min(lowX, x), highX = std::max(highX, x);
        lowY = std::min(lowY, y), highY = std::max(highY, y);
    }
    return {std::max(-lowX, highX), std::max(-lowY, highY), 0.5 * (lowX + highX),
            0.5 * (lowY + highY)};
}

// Puts the camera settings back as the program starts them, for the tests after these.
struct CameraSettings : testing::Test {
    void TearDown() override {
        setCameraZoomLimits(minCameraDistance, maxCameraDistance);
        setCameraStart(startCameraDistance, startCameraElevation, startCameraAzimuth);
        setCameraTarget(0, 0, 0);
    }
};

ShapeBounds boxOf(double x0, double y0, double z0, double x1, double y1, double z1) {
    ShapeBounds box;
    box.known = true;
    box.low[0] = x0, box.low[1] = y0, box.low[2] = z0;
    box.high[0] = x1, box.high[1] = y1, box.high[2] = z1;
    return box;
}
} // namespace

TEST(Framing, BoxesOfVerySizesFillTheViewUpToTheMargin) {
    const struct {
        const char* what;
        ShapeBounds box;
        float azimuth, elevation;
        double aspect, margin;
    } cases[] = {
        {"a watch part", boxOf(-0.005, -0.003, 0, 0.005, 0.003, 0.004), 0.4f, 0.4f, 4.0 / 3, 0.1},
        {"a crank", boxOf(-2, -2, 0, 6.3, 2, 2.8), 0.4f, 0.4f, 4.0 / 3, 0.1},
        {"a crane far off", boxOf(300, -40, 0, 420, 40, 900), 1.2f, 0.2f, 4.0 / 3, 0.1},
        {"a flat plate", boxOf(-50, -50, 0, 50, 50, 0), 0.4f, 1.3f, 16.0 / 9, 0.2},
        {"a tall mast in a tall window", boxOf(-1, -1, 0, 1, 1, 80), -2.0f, 0.05f, 0.5, 0.05},
    };
    for (const auto& c : cases) {
        const FramedView view = fitBoundsInView(c.box, c.azimuth, c.elevation, c.aspect, c.margin);
        const Spread s = spreadOf(c.box, view, c.azimuth, c.elevation, c.aspect);
        // Inside the margin, and touching it: not merely somewhere in view.
        EXPECT_NEAR(std::max(s.x, s.y), 1 - c.margin, 1e-4) << c.what;
        // Centred: as far out on the left as on the right, at the top as at the bottom.
        EXPECT_NEAR(s.centreX, 0, 0.01) << c.what;
        EXPECT_NEAR(s.centreY, 0, 0.01) << c.what;
    }
}

TEST(Framing, DistanceGrowsWithTheDeviceAndAPointStillGetsAnEye) {
    const FramedView small = fitBoundsInView(boxOf(-1, -1, -1, 1, 1, 1), 0.4f, 0.4f, 4.0 / 3);
    const FramedView large =
        fitBoundsInView(boxOf(-100, -100, -100, 100, 100, 100), 0.4f, 0.4f, 4.0 / 3);
    EXPECT_NEAR(large.distance / small.distance, 100, 1e-3);
    const FramedView point = fitBoundsInView(boxOf(3, 4, 5, 3, 4, 5), 0.4f, 0.4f, 4.0 / 3);
    EXPECT_GT(point.distance, 0);
    EXPECT_NEAR(point.target.x, 3, 1e-9);
    EXPECT_NEAR(point.target.z, 5, 1e-9);
}

TEST_F(CameraSettings, StartViewTargetAndZoomLimits) {
    setCameraStart(3.5f, 0.7f, -1.0f);
    EXPECT_FLOAT_EQ(cameraDistance, 3.5f);
    EXPECT_FLOAT_EQ(cameraElevation, 0.7f);
    EXPECT_FLOAT_EQ(cameraAzimuth, -1.0f);
    // A start nearer than the nearest zoom widens the limits, so it stays reachable.
    EXPECT_FLOAT_EQ(cameraNearest(), 3.5f);
    cameraDistance = 50;
    cameraAzimuth = 2;
    resetCamera(); // R
    EXPECT_FLOAT_EQ(cameraDistance, 3.5f);
    EXPECT_FLOAT_EQ(cameraAzimuth, -1.0f);

    setCameraZoomLimits(0.5f, 40);
    EXPECT_FLOAT_EQ(zoomedDistance(1, -600, cameraNearest(), cameraFarthest()), 0.5f);
    EXPECT_FLOAT_EQ(zoomedDistance(30, 600, cameraNearest(), cameraFarthest()), 40.0f);
    setCameraZoomLimits(5, 1); // refused: the limits stay
    EXPECT_FLOAT_EQ(cameraNearest(), 0.5f);
    EXPECT_FLOAT_EQ(cameraFarthest(), 40.0f);

    setCameraTarget(1, 2, 3);
    EXPECT_EQ(cameraTarget.x, 1);
    EXPECT_EQ(cameraTarget.z, 3);
    EXPECT_EQ(cameraTarget.w, 1);
}

TEST_F(CameraSettings, NearPlaneFollowsACloseEyeAndIsUnchangedAtTheDefaultLimits) {
    // Close up the near plane comes in with the eye, so a small device is not cut away.
    EXPECT_NEAR(nearPlaneDistance(0.5f, 0.4f, 0.2), 0.05, 1e-9);
    EXPECT_NEAR(nearPlaneDistance(0.02f, 0.4f, 0.0), 0.002, 1e-9);
    // From 10 on, as before: 1 unless the floor at the view's bottom edge is nearer.
    EXPECT_EQ(nearPlaneDistance(10, 0.4f), 1.0);
    EXPECT_EQ(nearPlaneDistance(20, 0.4f), 1.0);
    EXPECT_LT(nearPlaneDistance(10, 0.03f), 0.5);
    // A target raised above the floor lifts the eye too.
    EXPECT_GT(nearPlaneDistance(10, 0.03f, 5.0), nearPlaneDistance(10, 0.03f, 0.0));
    EXPECT_EQ(farPlaneDistance(maxCameraDistance), 2000.0);
    EXPECT_EQ(farPlaneDistance(5000), 10000.0);
}

TEST_F(CameraSettings, WindowSizeStaysWithinScreenAndRenderer) {
    const struct {
        WindowSize wanted, screen, viewport, expected;
    } cases[] = {
        {{800, 600}, {1280, 1024}, {16384, 16384}, {800, 600}},
        {{1920, 1080}, {1280, 1024}, {16384, 16384}, {1280, 1024}},
        {{20000, 300}, {0, 0}, {16384, 16384}, {16384, 300}}, // screen size unknown
        {{640, 480}, {0, 0}, {0, 0}, {640, 480}},
    };
    for (const auto& c : cases) {
        const WindowSize got = boundedWindowSize(c.wanted, c.screen, c.viewport);
        EXPECT_EQ(got.width, c.expected.width) << c.wanted.width;
        EXPECT_EQ(got.height, c.expected.height) << c.wanted.height;
    }
}

namespace {
// Round parts in a row, the last one sliding 10 along y over 4 s: each part gives framing
// its outline (a circle of 32 sides inside its box) at the bottom and top of its box at
// every sample, 64 points.
struct Row : KivoDev {
    std::vector<std::unique_ptr<Kivolet>> posts;
    explicit Row(int count) {
        for (int i = 0; i < count; ++i) {
            posts.push_back(std::make_unique<Kivolet>());
            Kivolet& post = *posts.back();
            post.shapeBounds.known = true;
            for (int axis = 0; axis < 3; ++axis)
                post.shapeBounds.low[axis] = -1, post.shapeBounds.high[axis] = 1;
            post.shapeBounds.reachAroundZ = 0.6;
            post.setPosition({2.0 * i, 0, 0, 1});
            adopt(*posts.back());
        }
    }
    void update(float t) override {
        posts.back()->setPosition({2.0 * (posts.size() - 1), 2.5 * t, 0, 1});
    }
};
} // namespace

// Framing samples a device's motion 30 times a second; a device of so many parts that those
// samples would hold more than mostFramingPoints is sampled less often, never less than at
// both ends of the motion.
TEST(Framing, AManyPartedDeviceIsSampledWithinTheFramingBudget) {
    Row few(3);
    const std::size_t each = deviceCornersOverTime(few, 0).size();
    EXPECT_EQ(deviceCornersOverTime(few, 4).size(), 121 * each); // 30 a second and the end
    for (const int parts : {20000, 40000}) {
        SCOPED_TRACE(std::to_string(parts) + " parts");
        Row many(parts);
        const std::vector<Vec4> points = deviceCornersOverTime(many, 4);
        const std::size_t perSample = parts * each / 3;
        EXPECT_LE(points.size(), std::max<std::size_t>(mostFramingPoints, 2 * perSample));
        EXPECT_EQ(points.size() % perSample, 0u);
        EXPECT_GE(points.size(), 2 * perSample);
        // The sliding part's start and end are both held: its circle (inside its box), drawn
        // round it, reaches that far from its axis.
        const double reach = 0.6 / std::cos(3.14159265358979323846 / 32);
        double lowest = 1e9, highest = -1e9;
        for (const Vec4& p : points)
            if (p.x > 2.0 * (parts - 1) - 1)
                lowest = std::min(lowest, p.y), highest = std::max(highest, p.y);
        EXPECT_NEAR(lowest, -reach, 1e-9);
        EXPECT_NEAR(highest, 10 + reach, 1e-9);
    }
}
