/*
 * Checks how a Pusher joins the global lists, places its pillars, beam, tube and rail, and moves
 * them with the clock. Construction alone must leave the parts placed; update then sets the shared
 * height of beam, tube and rail and the rail's x. Each test sets up the stage first, because the
 * expected list ids and global lists depend on its starting state.
 */
#include "mechanism/Pusher.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;

namespace {
// Wider than double rounding needs, because speed and time are floats and a value such as pi / 2
// arrives rounded.
constexpr double tol = 1e-5;

void expectPoint(Vec4 p, double x, double y, double z) {
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
    EXPECT_EQ(p.w, 1.0);
}
} // namespace

TEST(Pusher, ConstructionRegistersTheDeviceAndAdoptsItsFiveParts) {
    setupTestStage(true);
    Pusher pusher(10, 1);
    // Only the device itself is free; its five adopted parts must not appear here.
    EXPECT_EQ(freeParts, (std::vector<Kivolet*>{&pusher}));
    EXPECT_EQ(devices, (std::vector<KivoDev*>{&pusher}));
    // The order matters too: the parts stand in reverse of their declaration, last one first.
    EXPECT_EQ(pusher.parts, (std::vector<Kivolet*>{&pusher.rail, &pusher.tube, &pusher.beam,
                                                   &pusher.pillarB, &pusher.pillarA}));
    // The floor holds lists 1 and 2; the members record theirs in declaration order.
    EXPECT_EQ(pusher.listId, 0);
    EXPECT_EQ(pusher.pillarA.listId, 3);
    EXPECT_EQ(pusher.pillarB.listId, 4);
    EXPECT_EQ(pusher.beam.listId, 5);
    EXPECT_EQ(pusher.tube.listId, 6);
    EXPECT_EQ(pusher.rail.listId, 7);
}

TEST(Pusher, PlacesItsPartsBeforeTheFirstUpdate) {
    setupTestStage(true);
    Pusher pusher(10, 1);
    expectPoint(pusher.pillarA.position(), 0, -5, 0);
    expectPoint(pusher.pillarB.position(), 0, 5, 0);
    // The argument is a fraction of the pillar's length, so 1 gives the far end at z = 6.
    expectPoint(pusher.pillarA.pointAt(1), 0, -5, 6);
    // The beam runs from one pillar axis to the other at height 3.
    expectPoint(pusher.beam.pointAt(0), 0, -5, 3);
    expectPoint(pusher.beam.pointAt(1), 0, 5, 3);
    // Tube and rail lie along +x at the device origin until the first update.
    expectPoint(pusher.tube.position(), 0, 0, 0);
    expectPoint(pusher.tube.pointAt(1), 1, 0, 0);
    expectPoint(pusher.rail.pointAt(1), 10, 0, 0);
    EXPECT_FLOAT_EQ(pusher.beam.hubDiameter, 1.8f);
    EXPECT_FLOAT_EQ(pusher.beam.hubHeight, 0.5f);
}

TEST(Pusher, UpdateFollowsTheClock) {
    setupTestStage(true);
    Pusher pusher(10, 1);
    const double pi = 3.141592653589793;
    // Expected values follow z = 3 + 1.5 sin(speed * t) and x = 3 sin(5 * speed * t) - 5. At speed
    // 2 and t = pi/4 the product is pi/2, so z = 4.5 and x = -2.
    const struct {
        const char* name;
        float speed, t;
        double beamZ, railX;
    } cases[] = {
        {"t = 0", 1, 0, 3, -5},
        {"t = pi/2", 1, static_cast<float>(pi / 2), 4.5, -2},
        {"t = 3pi/2", 1, static_cast<float>(3 * pi / 2), 1.5, -8},
        {"speed 0", 0, 123.4f, 3, -5},
        {"speed 2, t = pi/4", 2, static_cast<float>(pi / 4), 4.5, -2},
        {"t = 0.1", 1, 0.1f, 3 + 1.5 * std::sin(0.1), 3 * std::sin(0.5) - 5},
    };
    // One pusher runs through all rows while time jumps forwards and back, so update must work
    // from the given time and not add to the previous pose.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pusher.setSpeed(c.speed);
        pusher.update(c.t);
        expectPoint(pusher.beam.position(), 0, -5, c.beamZ);
        expectPoint(pusher.tube.position(), 0, 0, c.beamZ);
        expectPoint(pusher.rail.position(), c.railX, 0, c.beamZ);
        // the far ball rides 10 further along +x
        expectPoint(pusher.rail.pointAt(1), c.railX + 10, 0, c.beamZ);
        expectPoint(pusher.beam.pointAt(1), 0, 5, c.beamZ);
        // the pillars never move
        expectPoint(pusher.pillarA.position(), 0, -5, 0);
    }
}
