/*
 * Checks how a Kivolet turns heading, tilt, roll, spin and position into its 4x4 pose, and at what
 * moment. Angle and position setters raise dirty; recompute and pointAt rebuild the axes from the
 * stored angles and lower it, while advance and pointAlong read whatever axes the pose holds. The
 * order of calls therefore decides which axes a result uses. A last test covers the Vec4 z
 * helpers.
 */
#include "mechanism/Kivolet.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {
constexpr double eps = 1e-12;

// The pose is column-major: column c starts at element 4 * c, so column 2 is elements 8 to 11. The
// fourth element must be exactly 0, as an axis is a direction.
void expectColumn(const Pose& pose, int c, double x, double y, double z, const char* what) {
    EXPECT_NEAR(pose[4 * c], x, eps) << what << " column " << c;
    EXPECT_NEAR(pose[4 * c + 1], y, eps) << what << " column " << c;
    EXPECT_NEAR(pose[4 * c + 2], z, eps) << what << " column " << c;
    EXPECT_EQ(pose[4 * c + 3], 0.0) << what << " column " << c;
}

void expectVec(Vec4 v, double x, double y, double z, double w) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
    EXPECT_EQ(v.w, w);
}
} // namespace

// Angles are in degrees, and the combined rows fix the order: spin acts first, about the part's
// own z, then tilt, then heading outermost. For heading 90 + tilt 90, tilt sends z to x and
// heading sends that to y, giving column 2 = (0, 1, 0).
TEST(Pose, RotationFromAnglesTable) {
    const struct {
        const char* name;
        double heading, tilt, roll, spin;
        double axes[3][3]; // columns 0, 1, 2
    } cases[] = {
        {"tilt 90", 0, 90, 0, 0, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
        {"heading 90", 90, 0, 0, 0, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
        {"roll 90", 0, 0, 90, 0, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},
        {"heading 90 + tilt 90", 90, 90, 0, 0, {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}},
        {"heading 45 + spin 45", 45, 0, 0, 45, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
        {"spin 90 after tilt 90", 0, 90, 0, 90, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}},
    };
    for (const auto& c : cases) {
        Kivolet part;
        part.setPosition({1, 2, 3});
        part.setHeading(c.heading);
        part.setTilt(c.tilt);
        part.setRoll(c.roll);
        part.setSpin(c.spin);
        part.recompute();
        for (int col = 0; col < 3; ++col)
            expectColumn(part.pose, col, c.axes[col][0], c.axes[col][1], c.axes[col][2], c.name);
        expectVec(part.position(), 1, 2, 3, 1); // the position column is never turned
    }
}

TEST(Pose, NewPartHasIdentityPoseAndBasePointAtWalksZ) {
    Kivolet part;
    expectVec(part.position(), 0, 0, 0, 1);
    expectVec(part.pointAt(2.5), 0, 0, 2.5, 1);
    EXPECT_FALSE(part.dirty);
}

TEST(Pose, SetPositionStoresWOneAndSetXChangesXOnly) {
    Kivolet part;
    // The w of 0 passed here must be replaced by 1.
    part.setPosition({1, 2, 3, 0});
    expectVec(part.position(), 1, 2, 3, 1);
    part.setX(5);
    expectVec(part.position(), 5, 2, 3, 1);
}

TEST(Pose, TiltedPartPointsAlongX) {
    Kivolet part;
    part.setPosition({1, 2, 3});
    part.setTilt(90);
    // Tilt 90 turns local z onto world x, so walking 2 from x = 1 ends at 3.
    expectVec(part.pointAt(2), 3, 2, 3, 1);
}

TEST(Pose, SettersMarkDirtyButNothingRecomputesUntilDrawOrPointAt) {
    Kivolet part;
    part.setHeading(90);
    EXPECT_TRUE(part.dirty);
    // advance and pointAlong use the axes as stored: still the identity.
    part.advance(2);
    expectVec(part.position(), 2, 0, 0, 1);
    expectVec(part.pointAlong(1, part.pose.column(0)), 3, 0, 0, 1);
    EXPECT_TRUE(part.dirty);
    // pointAt recomputes: local x is now world y.
    part.pointAt(0);
    EXPECT_FALSE(part.dirty);
    part.advance(2);
    // Column 0 is now (0, 1, 0), so the second step of 2 goes from (2, 0, 0) to (2, 2, 0).
    expectVec(part.position(), 2, 2, 0, 1);
}

TEST(Pose, FlagRulesOfTheNonDirtyingOperations) {
    Kivolet part;
    part.setLift(3);
    part.setVisible(false);
    part.advance(1);
    part.resetRotation();
    EXPECT_FALSE(part.dirty);
    part.setHeading(30);
    part.resetRotation();
    EXPECT_TRUE(part.dirty); // resetRotation leaves the flag as it found it
}

TEST(Pose, ResetRotationOnCleanPartLastsUntilASetter) {
    Kivolet part;
    part.setHeading(90);
    part.recompute();
    part.resetRotation();
    part.recompute(); // clean: nothing to rebuild
    expectColumn(part.pose, 0, 1, 0, 0, "after reset");
    // Y is 0 already, yet the setter still marks the part dirty, and the rebuild brings back the
    // heading of 90 that resetRotation left stored.
    part.setY(0);
    part.recompute();
    expectColumn(part.pose, 0, 0, 1, 0, "after a setter");
}

TEST(Pose, SecondRecomputeChangesNothing) {
    Kivolet part;
    part.setHeading(33);
    part.setTilt(12);
    part.recompute();
    const Pose first = part.pose;
    part.recompute();
    // Compared exactly, without eps, so even rounding drift from a repeated rebuild would fail.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(part.pose[i], first[i]);
}

TEST(Pose, LiftNeverMovesPositionOrPointAt) {
    Kivolet part;
    part.setPosition({1, 1, 1});
    part.setTilt(45);
    const Vec4 before = part.pointAt(3);
    part.setLift(7);
    const Vec4 after = part.pointAt(3);
    expectVec(after, before.x, before.y, before.z, 1);
    expectVec(part.position(), 1, 1, 1, 1);
}

TEST(Pose, MidpointAndEndPointDispatchThroughPointAt) {
    Kivolet part;
    part.setPosition({0, 0, 1});
    // Halfway is pointAt(0.5), so z = 1 + 0.5; the end is pointAt(1), so z = 2.
    expectVec(part.midpoint(), 0, 0, 1.5, 1);
    expectVec(part.endPoint(), 0, 0, 2, 1);
}

TEST(Vec4, SetZAndAddZUpdateThePointAndReturnACopy) {
    Vec4 p{1, 2, 3};
    // A bare Vec4 has w 0, unlike a part's position, where w is 1.
    EXPECT_EQ(p.w, 0.0);
    const Vec4 a = p.setZ(10);
    EXPECT_EQ(p.z, 10.0);
    EXPECT_EQ(a.z, 10.0);
    const Vec4 b = p.addZ(2.5);
    EXPECT_EQ(p.z, 12.5);
    EXPECT_EQ(b.z, 12.5);
}
