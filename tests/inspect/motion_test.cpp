// A picked thing's speed and acceleration from the frames' samples, and their CSV.
#include "inspect/Motion.h"
#include "inspect/Panel.h"
#include "linkage/LinkageModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

using namespace kivo;

TEST(MotionHistory, ACircleAtEvenAndUnevenFramesHasItsSpeedAndAcceleration) {
    // A point on a circle of radius 2 turning at 3 radians a second: speed r w = 6,
    // acceleration r w^2 = 18, whatever the frames' lengths.
    const struct {
        const char* name;
        std::vector<double> steps; // repeated
        double tolerance;          // relative: the parabola's error grows with h^2
    } cases[] = {{"60 a second", {1.0 / 60}, 2e-3},
                 {"uneven frames", {0.01, 0.025, 0.017}, 2e-3},
                 {"fine", {1e-3}, 1e-5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MotionHistory history(10);
        double t = 0.3;
        for (int i = 0; i < 200; ++i) {
            history.add(t, {2 * std::cos(3 * t), 2 * std::sin(3 * t), 0.5, 1});
            t += c.steps[i % c.steps.size()];
        }
        const auto& samples = history.samples();
        ASSERT_EQ(samples.size(), 200u);
        EXPECT_TRUE(std::isnan(samples.front().speed)); // no sample before it
        EXPECT_TRUE(std::isnan(samples.back().speed));  // none after it yet
        for (size_t i = 1; i + 1 < samples.size(); ++i) {
            EXPECT_NEAR(samples[i].speed, 6, 6 * c.tolerance) << i;
            EXPECT_NEAR(samples[i].acceleration, 18, 18 * c.tolerance) << i;
        }
        EXPECT_EQ(history.latestWithSpeed(), &samples[samples.size() - 2]);
    }
}

TEST(MotionHistory, AFourBarJointMatchesCentralDifferencesOfSolvedPoses) {
    // The coupler joint of a crank-rocker sampled at 60 frames a second; each sample's speed
    // and acceleration against central differences of poses solved at t +- h by a second
    // model (the solver's own), for an h small enough to be the derivative.
    auto build = [](LinkageModel& model, int& c) {
        const int a = model.fixedJoint(0, 0), d = model.fixedJoint(4, 0);
        const int b = model.joint(1.5, 0);
        c = model.joint(3.5, 2);
        model.bar(b, c, 3);
        model.bar(d, c, 2.6);
        model.crank(a, b, linear(0, 120));
    };
    LinkageModel sampled("sampled"), probe("probe");
    int c = 0, pc = 0;
    build(sampled, c);
    build(probe, pc);
    MotionHistory history(10);
    const double frame = 1.0 / 60;
    for (int i = 0; i <= 120; ++i) {
        sampled.update(i * frame);
        const Point2 p = sampled.position(c);
        history.add(i * frame, {p.x, p.y, 0, 1});
    }
    auto at = [&](double t) {
        probe.update(t);
        return probe.position(pc);
    };
    const double h = 2e-3;
    // Errors against the largest speed and acceleration of the sweep: near a rocker's
    // turning point either may pass through 0.
    double worstSpeed = 0, worstAcceleration = 0, topSpeed = 0, topAcceleration = 0;
    for (const MotionSample& s : history.samples()) {
        if (std::isnan(s.speed)) continue;
        const Point2 ahead = at(s.time + h), here = at(s.time), behind = at(s.time - h);
        const double vx = (ahead.x - behind.x) / (2 * h), vy = (ahead.y - behind.y) / (2 * h);
        const double ax = (ahead.x - 2 * here.x + behind.x) / (h * h);
        const double ay = (ahead.y - 2 * here.y + behind.y) / (h * h);
        worstSpeed = std::max(worstSpeed, std::abs(s.speed - std::hypot(vx, vy)));
        worstAcceleration =
            std::max(worstAcceleration, std::abs(s.acceleration - std::hypot(ax, ay)));
        topSpeed = std::max(topSpeed, std::hypot(vx, vy));
        topAcceleration = std::max(topAcceleration, std::hypot(ax, ay));
    }
    // Frames 1/60 s apart against the derivative: the parabola's error, a few in a thousand.
    EXPECT_LT(worstSpeed, 0.005 * topSpeed);
    EXPECT_LT(worstAcceleration, 0.01 * topAcceleration);
}

TEST(MotionHistory, PausesRewindsGapsAndBadNumbers) {
    MotionHistory history(1);
    history.add(0.0, {0, 0, 0, 1});
    history.add(0.1, {1, 0, 0, 1});
    history.add(0.1, {5, 0, 0, 1}); // paused: the same time again is not a sample
    history.add(0.2, {2, 0, 0, 1});
    ASSERT_EQ(history.samples().size(), 3u);
    EXPECT_NEAR(history.samples()[1].speed, 10, 1e-9);
    EXPECT_NEAR(history.samples()[1].acceleration, 0, 1e-6);
    history.add(std::nan(""), {0, 0, 0, 1});
    history.add(0.3, {INFINITY, 0, 0, 1});
    EXPECT_EQ(history.samples().size(), 3u);
    // Scrubbed back: what was kept from then on is replaced, and the sample before it takes
    // its speed from its new neighbour (the parabola through 0, 1 and 7 at 0, 0.1, 0.15).
    history.add(0.15, {7, 0, 0, 1});
    ASSERT_EQ(history.samples().size(), 3u);
    EXPECT_EQ(history.samples()[2].time, 0.15);
    EXPECT_NEAR(history.samples()[1].speed, 250.0 / 3, 1e-9);
    // A stalled frame: kept, but no difference across it.
    const double after = 0.15 + MotionHistory::maxGap + 0.01;
    history.add(after, {0, 0, 0, 1});
    history.add(after + 0.01, {0, 0, 0, 1});
    ASSERT_EQ(history.samples().size(), 5u);
    EXPECT_TRUE(std::isnan(history.samples()[3].speed));
}

TEST(MotionHistory, KeepsTheWholeRunAndPlotsItsLastSeconds) {
    MotionHistory history(1);
    const int steps = 6 * 60; // six seconds at 60 a second
    for (int i = 0; i <= steps; ++i)
        history.add(i / 60.0, {std::cos(i / 60.0), std::sin(i / 60.0), 0, 1});
    ASSERT_EQ(history.samples().size(), static_cast<size_t>(steps + 1));
    EXPECT_EQ(history.samples().front().time, 0);
    EXPECT_NEAR(history.heldSeconds(), 6, 1e-12);
    // The plots: the samples of the last second, all of them and no more.
    const size_t first = history.plotStart();
    EXPECT_GE(history.samples()[first].time, 5 - 1e-9);
    EXPECT_LT(history.samples()[first - 1].time, 5 - 1e-9);
}

TEST(MotionHistory, UnwrapsATurnThatComesWrapped) {
    // A device that sets its spin within [0, 360) turns on and on in the samples; one that
    // sets it unwrapped is kept as it is.
    MotionHistory wrapped, unwrapped;
    for (int i = 0; i <= 100; ++i) {
        const double turn = -7.5 * i; // 750 degrees backwards over the run
        wrapped.add(i * 0.01, {0, 0, 0, 1}, std::fmod(std::fmod(turn, 360) + 360, 360));
        unwrapped.add(i * 0.01, {0, 0, 0, 1}, turn + 10);
    }
    EXPECT_NEAR(wrapped.samples().back().angle - wrapped.samples().front().angle, -750, 1e-9);
    EXPECT_NEAR(unwrapped.samples().back().angle, -740, 1e-9);
    MotionHistory joint;
    joint.add(0, {0, 0, 0, 1});
    EXPECT_TRUE(std::isnan(joint.samples().back().angle));
}

TEST(MotionCsv, HoldsEverySampleUnderTheThingsNameAndReadsBackExactly) {
    MotionHistory history(10);
    for (int i = 0; i < 5; ++i)
        history.add(0.1 * i + 1.0 / 3, {std::sin(i * 0.7) / 3, 1e-20 * i, -1234.5678 * i, 1},
                    100.0 / 3 * i);
    const std::string csv = motionCsv(history.samples(), "rocker tip", true);
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "time,rocker tip x,rocker tip y,rocker tip z,rocker tip speed,"
                    "rocker tip acceleration,rocker tip angle");
    for (const MotionSample& s : history.samples()) {
        ASSERT_TRUE(std::getline(in, line));
        std::vector<std::string> fields;
        std::istringstream row(line + ",");
        std::string field;
        while (std::getline(row, field, ','))
            fields.push_back(field);
        ASSERT_EQ(fields.size(), 7u) << line;
        const double expected[7] = {s.time, s.x, s.y, s.z, s.speed, s.acceleration, s.angle};
        for (int k = 0; k < 7; ++k) {
            if (std::isnan(expected[k]))
                EXPECT_EQ(fields[k], "") << k; // the ends' speed is not known: left empty
            else
                EXPECT_EQ(std::strtod(fields[k].c_str(), nullptr), expected[k]) << k;
        }
    }
    EXPECT_FALSE(std::getline(in, line));
    EXPECT_EQ(motionCsv({}, "", false), "time,x,y,z,speed,acceleration\n");
    // A name that holds a separator is quoted, its quotes doubled.
    EXPECT_EQ(motionCsv({}, "a,\"b\"", false),
              "time,\"a,\"\"b\"\" x\",\"a,\"\"b\"\" y\",\"a,\"\"b\"\" z\","
              "\"a,\"\"b\"\" speed\",\"a,\"\"b\"\" acceleration\"\n");
}

TEST(PathInBox, SeenAlongTheFlattestAxisFittedAndInProportion) {
    // A circle of radius 2 in the xz plane (y constant), drawn in a 200 x 100 box: seen
    // along y, x across and z up, 100 pixels tall and as wide, in the middle.
    MotionHistory history(10);
    for (int i = 0; i <= 64; ++i) {
        const double a = i * 3.14159265358979323846 / 32;
        history.add(i * 0.01, {1 + 2 * std::cos(a), 7, 2 * std::sin(a), 1});
    }
    const int n = static_cast<int>(history.samples().size());
    std::vector<float> xs(n), ys(n);
    pathInBox(history, 200, 100, xs.data(), ys.data(), n);
    const auto [xlo, xhi] = std::minmax_element(xs.begin(), xs.end());
    const auto [ylo, yhi] = std::minmax_element(ys.begin(), ys.end());
    EXPECT_NEAR(*xlo, 50, 1e-3);
    EXPECT_NEAR(*xhi, 150, 1e-3);
    EXPECT_NEAR(*ylo, 0, 1e-3);
    EXPECT_NEAR(*yhi, 100, 1e-3);
    EXPECT_NEAR(ys[16], 0, 1e-3); // the top of the circle (z = 2) is at the top (y down)
    // One point: in the middle, not a division by nothing.
    MotionHistory still(10);
    still.add(0, {3, 3, 3, 1});
    float x = -1, y = -1;
    pathInBox(still, 200, 100, &x, &y, 1);
    EXPECT_FLOAT_EQ(x, 100);
    EXPECT_FLOAT_EQ(y, 50);
}
