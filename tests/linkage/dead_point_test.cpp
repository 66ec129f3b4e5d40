// Linkages driven to a dead point: what a held linkage shows, and where a crank that comes
// back the other way round ends up, against constructions the tests work out themselves.
#include "PlaneConstruction.h"
#include "linkage/LinkageModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace kivo;
using namespace kivo::testing_plane;

namespace {

// A linkage with one driver, and where its joints belong (by joint number) for a driver
// value: a crank's angle in degrees or a slider's place along its track.
struct Mechanism {
    LinkageModel model;
    DriverFunction driver;
    std::function<std::vector<Point2>(double value)> construct;
};

// The rocker: crank 2 about A = (0, 0), coupler 1.5 to C, rocker 1.5 about D = (3, 0). The
// crank reaches only where cos(angle) >= 1/3, about +-70.5 degrees. With `dyad`, a joint E
// hangs 1.5 from C and 1.25 from G = (0.5, 2.5); C moves away from G as the crank turns up
// from 0 and the dyad comes apart near 15 degrees, well before the rocker would.
Mechanism rocker(double degreesPerSecond, bool dyad) {
    const Point2 a{0, 0}, d{3, 0}, g{0.5, 2.5};
    auto construct = [=](double degrees) {
        const Point2 b = at(a, 2, degrees), c = meetLeft(b, 1.5, d, 1.5);
        std::vector<Point2> joints{a, d, b, c};
        if (dyad) joints.insert(joints.end(), {g, meetLeft(c, 1.5, g, 1.25)});
        return joints;
    };
    Mechanism m{LinkageModel("rocker"), linear(0, degreesPerSecond), construct};
    const std::vector<Point2> start = construct(0);
    for (size_t j = 0; j < start.size(); ++j) {
        if (j < 2 || j == 4)
            m.model.fixedJoint(start[j].x, start[j].y);
        else
            m.model.joint(start[j].x, start[j].y);
    }
    m.model.bar(2, 3, 1.5);
    m.model.bar(1, 3, 1.5);
    if (dyad) {
        m.model.bar(3, 5, 1.5);
        m.model.bar(4, 5, 1.25);
    }
    m.model.crank(0, 2, m.driver);
    return m;
}

// A slider driven along y = 0 from x = 6 swings an arm 2 about P = (6, 3) through a link
// (the arm's end starts at (4.8, 1.4)); a joint E hangs 1.2 from the arm's end and 1 from
// G = (3.5, 2.5), and comes apart near x = 6.68, before the block's reach ends at 8.4.
Mechanism pushedArm() {
    const Point2 left{0, 0}, right{10, 0}, p{6, 3}, g{3.5, 2.5};
    const double link = std::hypot(1.2, 1.4);
    auto construct = [=](double place) {
        const Point2 block{place, 0}, arm = meetLeft(block, link, p, 2);
        return std::vector<Point2>{left, right, p, g, block, arm, meetLeft(arm, 1.2, g, 1)};
    };
    Mechanism m{LinkageModel("pushed arm"), linear(6, 1), construct};
    const std::vector<Point2> start = construct(6);
    for (size_t j = 0; j < start.size(); ++j) {
        if (j < 4)
            m.model.fixedJoint(start[j].x, start[j].y);
        else
            m.model.joint(start[j].x, start[j].y);
    }
    m.model.bar(4, 5, link);
    m.model.bar(2, 5, 2);
    m.model.bar(5, 6, 1.2);
    m.model.bar(3, 6, 1);
    m.model.slide(4, 0, 1, m.driver);
    return m;
}

std::vector<Point2> poseOf(const LinkageModel& model) {
    std::vector<Point2> pose;
    for (size_t j = 0; j < model.joints().size(); ++j)
        pose.push_back(model.position(static_cast<int>(j)));
    return pose;
}

double worstGap(const std::vector<Point2>& a, const std::vector<Point2>& b) {
    double worst = a.size() == b.size() ? 0 : std::numeric_limits<double>::infinity();
    for (size_t j = 0; j < a.size() && j < b.size(); ++j)
        worst = std::max(worst, gap(a[j], b[j]));
    return worst;
}

// The largest departure of any bar from its length.
double worstStretch(const LinkageModel& model) {
    double worst = 0;
    for (const LinkageModel::Bar& bar : model.bars())
        worst = std::max(worst,
                         std::abs(gap(model.position(bar.a), model.position(bar.b)) - bar.length));
    return worst;
}

// Driven a little further each update until a step cannot close, the linkage holds exactly
// the pose of the last update that closed, with the driver where it was then, however far on
// it is asked to go; back within reach it follows its construction again. The dyads come
// apart in a system solved after another that still closes, so the failed step has already
// moved a joint when it fails.
TEST(LinkageDeadPoint, HeldPoseIsTheLastGoodPoseExactly) {
    struct Case {
        const char* what;
        std::function<Mechanism()> build;
        double step; // seconds an update, well under one step of the walk
        const char* says;
    };
    const Case cases[] = {
        {"rocker with a dyad that comes apart first", [] { return rocker(1, true); }, 1,
         "the crank 0 cannot reach"},
        {"driven slider with a dyad that comes apart first", pushedArm, 0.01,
         "the slide 0 cannot reach"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mechanism m = c.build();
        std::vector<Point2> lastGood;
        double lastGoodDriver = 0, lastGoodTime = 0, heldTime = -1;
        std::string said = stderrOf([&] {
            for (int k = 0; k <= 300; ++k) {
                const double t = k * c.step;
                m.model.update(t);
                if (m.model.holding()) {
                    heldTime = t;
                    return;
                }
                // Close to where the dyad comes apart its joint moves fast for a small
                // residual.
                EXPECT_LT(worstGap(poseOf(m.model), m.construct(m.driver(t))), 1e-6) << t;
                lastGood = poseOf(m.model);
                lastGoodDriver = m.model.drivers()[0].current;
                lastGoodTime = t;
            }
        });
        ASSERT_GT(heldTime, 0) << "never reached its dead point";
        EXPECT_GT(m.model.systems(), 1); // the failing system is not the first
        said += stderrOf([&] {
            for (double further : {0.0, 1.0, 5.0, 40.0}) {
                const double t = heldTime + further * c.step;
                if (further > 0) m.model.update(t);
                SCOPED_TRACE(testing::Message() << "held at t = " << t);
                EXPECT_TRUE(m.model.holding());
                const std::vector<Point2> held = poseOf(m.model);
                for (size_t j = 0; j < held.size(); ++j) {
                    EXPECT_EQ(held[j].x, lastGood[j].x) << "joint " << j;
                    EXPECT_EQ(held[j].y, lastGood[j].y) << "joint " << j;
                }
                EXPECT_EQ(m.model.drivers()[0].current, lastGoodDriver);
                EXPECT_LT(worstStretch(m.model), 1e-7);
            }
            m.model.update(lastGoodTime - 3 * c.step);
        });
        EXPECT_FALSE(m.model.holding());
        EXPECT_LT(worstGap(poseOf(m.model), m.construct(m.driver(lastGoodTime - 3 * c.step))),
                  1e-6);
        EXPECT_EQ(lines(said), 1) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
}

// A crank held at the rocker's dead point, or sent past it in one jump, comes back the other
// way round to the angle asked: the crank's own value is that angle (not a turn off it),
// its tip is there about the axle, and the pose closes as the rocker is drawn.
TEST(LinkageDeadPoint, WalkTheOtherWayRoundEndsAtTheAngleAsked) {
    struct Case {
        const char* what;
        double degreesPerSecond;
        int creepTo;                 // updated every second from 0 up to this time
        std::vector<double> jumpsTo; // then at these times; the last update asks for an
                                     // angle reachable only the other way round
    };
    const Case cases[] = {
        {"held turning up, then asked for 300 degrees", 1, 80, {300}},
        {"held turning up, a degree at a time to 290, reachable again", 1, 290, {}},
        {"held turning down, then asked for -300 degrees", -1, 80, {300}},
        {"one jump from 0 to 300 degrees", 1, 0, {300}},
        {"one jump from 0 to -300 degrees", -1, 0, {300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mechanism m = rocker(c.degreesPerSecond, false);
        std::vector<double> times;
        for (int t = 0; t <= c.creepTo; ++t)
            times.push_back(t);
        times.insert(times.end(), c.jumpsTo.begin(), c.jumpsTo.end());
        stderrOf([&] {
            for (double t : times)
                m.model.update(t);
        });
        const double asked = m.driver(times.back());
        EXPECT_FALSE(m.model.holding());
        EXPECT_NEAR(m.model.drivers()[0].current, asked * pi / 180, 1e-12);
        EXPECT_LT(gap(m.model.position(2), at({0, 0}, 2, asked)), 1e-12);
        EXPECT_LT(worstGap(poseOf(m.model), m.construct(asked)), 1e-7);
        EXPECT_LT(worstStretch(m.model), 1e-7);
    }
}

} // namespace
