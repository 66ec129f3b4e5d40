// A driver held by hand: the pose is solved for the held value as for a function's, and
// let go, the function goes on from there.
#include "linkage/LinkageModel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;

namespace {
constexpr double pi = 3.14159265358979323846;

// A crank-rocker (crank 1.5 turns all round); `angle` drives the crank.
struct FourBar {
    LinkageModel model{"four-bar"};
    int a, d, b, c, crank;
    explicit FourBar(DriverFunction angle) {
        a = model.fixedJoint(0, 0);
        d = model.fixedJoint(4, 0);
        b = model.joint(1.5, 0);
        c = model.joint(3.5, 2);
        model.bar(b, c, 3);
        model.bar(d, c, 2.6);
        crank = model.crank(a, b, std::move(angle));
    }
};

double distance(Point2 p, Point2 q) { return std::hypot(p.x - q.x, p.y - q.y); }
} // namespace

TEST(HeldDriver, APoseHeldByHandIsThePoseTheFunctionWouldGiveThere) {
    // Held values reached in jumps of every size, both ways, past whole turns: each pose is
    // the one a crank turned there steadily reaches (same assembly mode), even with the
    // animation paused (the same time every update).
    FourBar held(linear(0, 0));
    held.model.update(1);
    const double targets[] = {10, 95, 400, 179, -30, -390, 725.5};
    for (double target : targets) {
        SCOPED_TRACE(target);
        held.model.holdDriver(held.crank, target);
        EXPECT_TRUE(held.model.driverHeld(held.crank));
        held.model.update(1);
        EXPECT_NEAR(held.model.driverValue(held.crank), target, 1e-9);
        // The same crank turned there by its function, from 0, one small step at a time.
        FourBar steady([target](double t) { return target * t; });
        for (double t = 0; t <= 1.0001; t += 0.01)
            steady.model.update(t);
        for (int j : {held.b, held.c})
            EXPECT_LT(distance(held.model.position(j), steady.model.position(j)), 1e-8) << j;
    }
}

TEST(HeldDriver, LetGoTheFunctionGoesOnFromWhereTheHandLeftIt) {
    FourBar four(linear(0, 90)); // 90 degrees a second
    four.model.update(2);        // 180
    four.model.holdDriver(four.crank, 200);
    four.model.update(2.5); // time runs on; the hand holds it
    EXPECT_NEAR(four.model.driverValue(four.crank), 200, 1e-9);
    four.model.releaseDriver(four.crank);
    EXPECT_FALSE(four.model.driverHeld(four.crank));
    four.model.update(2.5); // no jump back to the function's 225
    EXPECT_NEAR(four.model.driverValue(four.crank), 200, 1e-9);
    four.model.update(3.5);
    EXPECT_NEAR(four.model.driverValue(four.crank), 290, 1e-9);
    const Point2 tip = four.model.position(four.b);
    EXPECT_NEAR(std::atan2(tip.y, tip.x) * 180 / pi, 290 - 360, 1e-6);
}

TEST(HeldDriver, HeldPastADeadPointItStopsThereAndLetGoItGoesOnFromThePose) {
    // Crank 2, coupler and rocker 1.5, ground 3: the crank reaches only to acos(1/3), about
    // 70.5 degrees either way.
    LinkageModel model("rocker");
    const int a = model.fixedJoint(0, 0), d = model.fixedJoint(3, 0);
    const int b = model.joint(2, 0), c = model.joint(2.6, 1.4);
    model.bar(b, c, 1.5);
    model.bar(d, c, 1.5);
    const int crank = model.crank(a, b, linear(0, -10));
    model.update(0);
    model.holdDriver(crank, 90); // beyond the dead point
    model.update(0);
    EXPECT_TRUE(model.holding());
    const double stopped = model.driverValue(crank);
    const Point2 tip = model.position(b);
    EXPECT_NEAR(std::atan2(tip.y, tip.x) * 180 / pi, stopped, 1e-6);
    EXPECT_GT(stopped, 65);
    EXPECT_LT(stopped, std::acos(1.0 / 3) * 180 / pi);
    EXPECT_NEAR(distance(model.position(b), model.position(c)), 1.5, 1e-9);
    // Let go, the function takes over from the pose, not from where the hand asked.
    model.releaseDriver(crank);
    model.update(0.5); // the function has moved by -5 since
    EXPECT_FALSE(model.holding());
    EXPECT_NEAR(model.driverValue(crank), stopped - 5, 1e-9);
}

TEST(HeldDriver, NoDriverOrNoNumberIsIgnored) {
    FourBar four(linear(0, 90));
    four.model.update(1);
    const Point2 before = four.model.position(four.c);
    four.model.holdDriver(7, 10);
    four.model.holdDriver(-1, 10);
    four.model.holdDriver(four.crank, std::nan(""));
    four.model.holdDriver(four.crank, INFINITY);
    four.model.releaseDriver(5);
    four.model.update(1);
    EXPECT_FALSE(four.model.driverHeld(four.crank));
    EXPECT_FALSE(four.model.driverHeld(7));
    EXPECT_EQ(four.model.position(four.c).x, before.x);
    EXPECT_NEAR(four.model.driverValue(four.crank), 90, 1e-9);
}
