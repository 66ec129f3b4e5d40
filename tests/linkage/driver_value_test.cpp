// A driver's value as a program reads it to drive something else from the linkage: the
// function's own value, turns and all, and no jump while the linkage holds.
#include "linkage/LinkageModel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;

namespace {
constexpr double pi = 3.14159265358979323846;

// The crank tip's angle about its pivot in the pose, in degrees, within a turn of `near`.
double tipDegrees(const LinkageModel& model, int pivot, int tip, double near) {
    const Point2 p = model.position(pivot), q = model.position(tip);
    const double degrees = std::atan2(q.y - p.y, q.x - p.x) * 180 / pi;
    return near + std::remainder(degrees - near, 360.0);
}
} // namespace

TEST(DriverValue, CrankAngleIsTheFunctionsOwnUnwrappedAndMatchesThePose) {
    const struct {
        double start, rate; // degrees, degrees a second
    } cases[] = {{0, 90}, {30, -200}, {-45, 365}, {10, 720}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        // A crank-rocker's crank turns all round, so every angle is reachable.
        LinkageModel model("four-bar");
        const int a = model.fixedJoint(0, 0), d = model.fixedJoint(4, 0);
        const int b =
            model.joint(1.5 * std::cos(c.start * pi / 180), 1.5 * std::sin(c.start * pi / 180));
        const int joint = model.joint(3.5, 2);
        model.bar(b, joint, 3);
        model.bar(d, joint, 2.6);
        const int crank = model.crank(a, b, linear(c.start, c.rate));
        EXPECT_NEAR(model.driverValue(crank), c.start, 1e-9); // the given pose's own
        for (double t = 0; t <= 9; t += 0.25) {
            model.update(t);
            ASSERT_FALSE(model.holding());
            model.velocity(b, t); // a probe around t leaves the value as it was
            EXPECT_NEAR(model.driverValue(crank), c.start + c.rate * t, 1e-9) << t;
            EXPECT_NEAR(tipDegrees(model, a, b, model.driverValue(crank)), model.driverValue(crank),
                        1e-6)
                << t;
        }
        // The crank's bar is found without a search, and it is the crank.
        const LinkageModel::Bar& bar = model.bars().at(model.crankBar(crank));
        EXPECT_TRUE((bar.a == a && bar.b == b) || (bar.a == b && bar.b == a));
    }
}

TEST(DriverValue, HeldCrankFollowsThePoseWithoutAJumpAndSlidesReadTheirPlace) {
    // Crank 2, coupler and rocker 1.5, ground 3: the crank reaches only about +-47 degrees.
    LinkageModel model("rocker");
    const int a = model.fixedJoint(0, 0), d = model.fixedJoint(3, 0);
    const int b = model.joint(2, 0), c = model.joint(2.6, 1.4);
    model.bar(b, c, 1.5);
    model.bar(d, c, 1.5);
    const int crank = model.crank(a, b, linear(0, 10));
    const int block = model.joint(1, -3), trackStart = model.fixedJoint(0, -3);
    const int slide = model.slide(block, trackStart, model.fixedJoint(10, -3), linear(1, 0.5));
    double last = model.driverValue(crank);
    bool held = false, wasHolding = false;
    testing::internal::CaptureStderr();
    for (double t = 0; t <= 60; t += 0.5) { // asked for 0 to 600 degrees
        model.update(t);
        held = held || model.holding();
        const double value = model.driverValue(crank);
        // Held on, it stays where it stood, not a turn away (where the pose holds it
        // modulo a turn).
        if (wasHolding && model.holding()) {
            EXPECT_NEAR(value, last, 1e-9) << t;
        }
        EXPECT_NEAR(tipDegrees(model, a, b, value), value, 1e-6) << t;
        const double place = model.position(block).x - model.position(trackStart).x;
        EXPECT_NEAR(model.driverValue(slide), place, 1e-9) << t;
        if (!model.holding()) {
            EXPECT_NEAR(value, 10 * t, 1e-9) << t;
            EXPECT_NEAR(place, 1 + 0.5 * t, 1e-9) << t;
        }
        last = value;
        wasHolding = model.holding();
    }
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(held);
    EXPECT_EQ(model.crankBar(slide), -1);
    EXPECT_EQ(model.crankBar(7), -1);
    EXPECT_EQ(model.driverValue(-1), 0);
}
