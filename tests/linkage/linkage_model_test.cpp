// The linkage model against constructions the tests work out themselves: circle
// intersections for mechanisms solvable joint by joint, a small Newton iteration for one
// that is not.
#include "linkage/ClosedForm.h"
#include "linkage/LinkageModel.h"
#include "linkage/LoopSolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace kivo;

namespace {

constexpr double pi = 3.14159265358979323846;

Point2 at(Point2 c, double r, double radians) {
    return {c.x + r * std::cos(radians), c.y + r * std::sin(radians)};
}

// The intersection of circle (a, ra) with circle (b, rb) on the side `side` (+1: left of
// the direction a -> b, -1: right), as a linkage drawn on paper is closed.
Point2 meet(Point2 a, double ra, Point2 b, double rb, int side) {
    const double dx = b.x - a.x, dy = b.y - a.y, d = std::hypot(dx, dy);
    const double along = (ra * ra - rb * rb + d * d) / (2 * d);
    const double h = std::sqrt(std::max(0.0, ra * ra - along * along));
    return {a.x + (along * dx - side * h * dy) / d, a.y + (along * dy + side * h * dx) / d};
}

double gap(Point2 a, Point2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::string stderrOf(const std::function<void()>& run) {
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

int lines(const std::string& text, const std::string& part = "kivo:") {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A four-bar: fixed A at the origin and D at (ground, 0), crank A-B, coupler B-C, rocker
// D-C, the crank turning at `rate` degrees a second from 0, C on `side` of B -> D.
struct FourBar {
    struct Lengths {
        double ground, crank, coupler, rocker;
    };
    // A crank-rocker whose coupler and rocker almost line up near 180 degrees (5.5 against
    // 5.6), where the two assemblies come close.
    static constexpr Lengths rocking{4, 1.5, 3, 2.6};
    // A drag link: both cranks turn all round, so half a turn on, the given joints lie
    // nearer the other assembly; only a solve from the last pose stays in this one.
    static constexpr Lengths dragLink{1, 3, 3.5, 3};

    Lengths size;
    Point2 ground1{0, 0}, ground2;
    int side;
    LinkageModel model{"four-bar"};
    int a, b, c, d;

    FourBar(int side, double rate, Lengths size = rocking)
        : size(size), ground2{size.ground, 0}, side(side) {
        const Point2 tip = at(ground1, size.crank, 0);
        const Point2 free = meet(tip, size.coupler, ground2, size.rocker, side);
        a = model.fixedJoint(ground1.x, ground1.y);
        d = model.fixedJoint(ground2.x, ground2.y);
        b = model.joint(tip.x, tip.y);
        // The given position only picks the assembly: off by a tenth, it is still found.
        c = model.joint(free.x + 0.1, free.y - 0.1 * side);
        model.bar(b, c, size.coupler);
        model.bar(d, c, size.rocker);
        model.crank(a, b, linear(0, rate));
    }
    // The largest distance of a joint from its construction at crank angle `degrees`.
    double error(double degrees) const {
        const Point2 tip = at(ground1, size.crank, degrees * pi / 180);
        const Point2 free = meet(tip, size.coupler, ground2, size.rocker, side);
        return std::max(gap(model.position(b), tip), gap(model.position(c), free));
    }
};

constexpr double tolerance = 1e-7 * 3.5; // the longest bar

TEST(LinkageModel, FourBarFollowsItsConstructionInBothAssemblyModes) {
    for (FourBar::Lengths size : {FourBar::rocking, FourBar::dragLink}) {
        for (int side : {+1, -1}) {
            FourBar bar(side, 1, size); // one degree a second: one degree an update
            double worst = 0;
            for (int k = 0; k <= 360; ++k) {
                bar.model.update(k);
                worst = std::max(worst, bar.error(k));
            }
            EXPECT_LT(worst, tolerance) << "ground " << size.ground << " side " << side;
            EXPECT_FALSE(bar.model.holding());
        }
    }
}

TEST(LinkageModel, StaysInItsAssemblyModeAtEverySpeedForManyTurns) {
    // 60 frames a second at 60 degrees a second times the speed: speed 64 turns the crank
    // 64 degrees between frames.
    for (FourBar::Lengths size : {FourBar::rocking, FourBar::dragLink}) {
        for (int side : {+1, -1}) {
            for (int speed : {1, 2, 4, 8, 16, 32, 64}) {
                FourBar bar(side, 60.0 * speed, size);
                double worst = 0;
                for (int frame = 0; frame <= 3 * 360 / speed + 7; ++frame) {
                    const double t = frame / 60.0;
                    bar.model.update(t);
                    worst = std::max(worst, bar.error(60.0 * speed * t));
                }
                EXPECT_LT(worst, tolerance)
                    << "ground " << size.ground << " side " << side << " speed " << speed;
            }
        }
    }
}

TEST(LinkageModel, PausedSolvesNothingAndStepsAndJumpsKeepTheMode) {
    for (int side : {+1, -1}) {
        FourBar bar(side, 60);
        bar.model.update(0.5);
        const long before = bar.model.solves();
        for (int frame = 0; frame < 10; ++frame)
            bar.model.update(0.5); // paused: the clock hands the same time
        EXPECT_EQ(bar.model.solves(), before);
        bar.model.update(0.5 + 1 / 60.0); // one step
        EXPECT_LT(bar.error(60 * (0.5 + 1 / 60.0)), tolerance);
        for (double t : {1000.3, 3.7, -250.9, 12345.6}) { // the driver set far away, both ways
            bar.model.update(t);
            EXPECT_LT(bar.error(60 * t), tolerance) << "side " << side << " t " << t;
        }
    }
}

TEST(LinkageModel, FirstPoseIsTheAssemblyNearestTheGivenJoints) {
    for (int side : {+1, -1}) {
        FourBar bar(side, 60);
        bar.model.update(100); // far from the given crank angle, first update
        EXPECT_LT(bar.error(6000), tolerance) << "side " << side;
    }
}

TEST(LinkageModel, SliderCrankFollowsItsConstruction) {
    // Crank 1 about the origin, rod 3 to a slider on the x axis (the line through two
    // fixed joints); the slider on the right of the crank.
    constexpr double r = 1, rod = 3;
    LinkageModel model("slider-crank");
    const int o = model.fixedJoint(0, 0);
    const int left = model.fixedJoint(-5, 0), right = model.fixedJoint(5, 0);
    const int pin = model.joint(r, 0);
    const int block = model.joint(r + rod + 0.2, 0.1);
    model.bar(pin, block, rod);
    model.slider(block, left, right);
    model.crank(o, pin, linear(0, 90));
    double worst = 0;
    for (int k = 0; k <= 4 * 360; ++k) {
        const double t = k / 90.0 / 4, angle = 90 * t * pi / 180;
        model.update(t);
        const double x =
            r * std::cos(angle) + std::sqrt(rod * rod - std::pow(r * std::sin(angle), 2));
        worst = std::max({worst, gap(model.position(block), {x, 0}),
                          gap(model.position(pin), at({0, 0}, r, angle))});
    }
    EXPECT_LT(worst, 1e-7 * rod);
}

// Theo Jansen's leg, with its published lengths, to the left of the crank axle.
struct JansenLeg {
    double a = 38, b = 41.5, c = 39.3, d = 40.1, e = 55.8, f = 39.4, g = 36.7, h = 65.7, i = 49,
           j = 50, k = 61.9, l = 7.8, m = 15;
    Point2 axle{0, 0}, pivot{-38, -7.8};
    struct Joints {
        Point2 crank, upper, lower, back, knee, foot;
    };
    Joints construct(double radians) const {
        Joints p;
        p.crank = at(axle, m, radians);
        p.upper = meet(p.crank, j, pivot, b, -1); // above the crank-pivot line
        p.lower = meet(p.crank, k, pivot, c, +1); // below it
        p.back = meet(p.upper, e, pivot, d, -1);  // behind the pivot
        p.knee = meet(p.back, f, p.lower, g, -1);
        p.foot = meet(p.knee, h, p.lower, i, -1);
        return p;
    }
};

TEST(LinkageModel, JansenLegFollowsItsConstruction) {
    const JansenLeg leg;
    const JansenLeg::Joints start = leg.construct(0);
    LinkageModel model("Jansen leg");
    const int o = model.fixedJoint(0, 0), p = model.fixedJoint(leg.pivot.x, leg.pivot.y);
    const int m = model.joint(start.crank.x, start.crank.y);
    const int upper = model.joint(start.upper.x, start.upper.y);
    const int lower = model.joint(start.lower.x, start.lower.y);
    const int back = model.joint(start.back.x, start.back.y);
    const int knee = model.joint(start.knee.x, start.knee.y);
    const int foot = model.joint(start.foot.x, start.foot.y);
    model.bar(m, upper, leg.j);
    model.bar(m, lower, leg.k);
    model.bar(p, lower, leg.c);
    model.plate({p, upper, back}); // b, e, d
    model.bar(back, knee, leg.f);
    model.plate({lower, knee, foot}); // g, h, i
    model.crank(o, m, linear(0, 1));
    for (int speed : {1, 64}) {
        double worst = 0;
        for (int deg = 0; deg <= 3 * 360; deg += speed) {
            model.update(deg);
            const JansenLeg::Joints want = leg.construct(deg * pi / 180);
            worst = std::max(
                {worst, gap(model.position(upper), want.upper),
                 gap(model.position(lower), want.lower), gap(model.position(back), want.back),
                 gap(model.position(knee), want.knee), gap(model.position(foot), want.foot)});
        }
        EXPECT_LT(worst, 1e-7 * leg.h) << "speed " << speed;
    }
    EXPECT_EQ(model.loops(), 1);
    // Solvable joint by joint: five blocks of one joint each, in order.
    EXPECT_EQ(model.systems(), 5);
}

TEST(LinkageModel, RockerDrivenPastItsDeadPointHoldsAndSaysSoOnce) {
    // Crank 2, coupler 1.5, rocker 1.5, ground 3: the "crank" reaches only about +-47
    // degrees, so turning it on stops at a dead point.
    LinkageModel model("rocker");
    const int a = model.fixedJoint(0, 0), d = model.fixedJoint(3, 0);
    const int b = model.joint(2, 0);
    const Point2 c0 = meet({2, 0}, 1.5, {3, 0}, 1.5, +1);
    const int c = model.joint(c0.x, c0.y);
    model.bar(b, c, 1.5);
    model.bar(d, c, 1.5);
    model.crank(a, b, linear(0, 1));
    std::vector<Point2> lastGood;
    const std::string said = stderrOf([&] {
        for (int deg = 0; deg <= 120; ++deg) {
            model.update(deg);
            if (!model.holding()) lastGood = {model.position(b), model.position(c)};
            // Never a torn bar: whatever it shows keeps its lengths.
            EXPECT_NEAR(gap(model.position(b), model.position(c)), 1.5, 1e-7);
            EXPECT_NEAR(gap(model.position(d), model.position(c)), 1.5, 1e-7);
        }
    });
    EXPECT_TRUE(model.holding());
    EXPECT_EQ(lines(said), 1) << said;
    EXPECT_NE(said.find("linkage 'rocker'"), std::string::npos) << said;
    EXPECT_NE(said.find("cannot reach"), std::string::npos) << said;
    EXPECT_EQ(gap(model.position(b), lastGood[0]), 0);
    EXPECT_EQ(gap(model.position(c), lastGood[1]), 0);
    // Back within reach it moves again, and a second episode says so again, once.
    const std::string again = stderrOf([&] {
        model.update(-10);
        EXPECT_FALSE(model.holding());
        EXPECT_LT(gap(model.position(b), at({0, 0}, 2, -10 * pi / 180)), 1e-9);
        for (int deg = -10; deg <= 100; ++deg)
            model.update(deg + 0.5);
    });
    EXPECT_EQ(lines(again), 1) << again;
}

// A six-bar with a ternary link tied to the frame at two places and to the crank at a
// third: no joint has two known neighbours, so all three are found at once.
TEST(LinkageModel, TriadThatNoJointByJointConstructionSolves) {
    // The plate's third joint hangs well below the coupler's instant centre, so the crank
    // moves it firmly all round.
    const Point2 g1{0, 0}, g2{4, 0}, axle{5, 0.5};
    const double l1 = std::sqrt(5.0), l2 = std::sqrt(5.0), l3 = 2.7, r = 0.5;
    const Point2 p0{1, 2}, q0{3, 2}, s0{2, 0.5};
    LinkageModel model("triad");
    const int a = model.fixedJoint(g1.x, g1.y), b = model.fixedJoint(g2.x, g2.y);
    const int o = model.fixedJoint(axle.x, axle.y);
    const int tip = model.joint(axle.x - r, axle.y);
    const int p = model.joint(p0.x, p0.y), q = model.joint(q0.x, q0.y), s = model.joint(s0.x, s0.y);
    model.plate({p, q, s});
    model.bar(a, p, l1);
    model.bar(b, q, l2);
    model.bar(tip, s, l3);
    const std::string said = stderrOf([&] {
        model.crank(o, tip, linear(0, 1));
        model.update(180);
    });
    EXPECT_EQ(said, "");

    // The test's own solution: the plate's place (x, y) and turn phi by Newton's method
    // with a numeric Jacobian, from the previous degree's solution.
    std::array<double, 3> plate{0, 0, 0}; // offsets from the given pose, turned about p0
    auto place = [&](const std::array<double, 3>& v, Point2 given) {
        const double cx = given.x - p0.x, cy = given.y - p0.y;
        return Point2{p0.x + v[0] + cx * std::cos(v[2]) - cy * std::sin(v[2]),
                      p0.y + v[1] + cx * std::sin(v[2]) + cy * std::cos(v[2])};
    };
    auto residual = [&](const std::array<double, 3>& v, Point2 t) {
        return std::array<double, 3>{gap(place(v, p0), g1) - l1, gap(place(v, q0), g2) - l2,
                                     gap(place(v, s0), t) - l3};
    };
    double worst = 0, worstResidual = 0;
    for (int deg = 180; deg <= 540; ++deg) {
        const Point2 t = at(axle, r, deg * pi / 180);
        for (int it = 0; it < 30; ++it) {
            const auto f = residual(plate, t);
            double jac[3][4];
            for (int col = 0; col < 3; ++col) {
                auto v = plate;
                v[col] += 1e-7;
                const auto g = residual(v, t);
                for (int row = 0; row < 3; ++row)
                    jac[row][col] = (g[row] - f[row]) / 1e-7;
            }
            for (int row = 0; row < 3; ++row)
                jac[row][3] = -f[row];
            for (int col = 0; col < 3; ++col) { // Gaussian elimination with pivoting
                int best = col;
                for (int row = col + 1; row < 3; ++row)
                    if (std::abs(jac[row][col]) > std::abs(jac[best][col])) best = row;
                std::swap(jac[col], jac[best]);
                for (int row = 0; row < 3; ++row) {
                    if (row == col) continue;
                    const double factor = jac[row][col] / jac[col][col];
                    for (int k = col; k < 4; ++k)
                        jac[row][k] -= factor * jac[col][k];
                }
            }
            for (int col = 0; col < 3; ++col)
                plate[col] += jac[col][3] / jac[col][col];
        }
        model.update(deg);
        for (double e : residual(plate, t))
            worstResidual = std::max(worstResidual, std::abs(e));
        worst = std::max({worst, gap(model.position(p), place(plate, p0)),
                          gap(model.position(q), place(plate, q0)),
                          gap(model.position(s), place(plate, s0))});
    }
    EXPECT_EQ(model.systems(), 1);   // the plate's three joints at once
    EXPECT_LT(worstResidual, 1e-12); // the test's own method converged
    EXPECT_LT(worst, 1e-7 * l1);
    EXPECT_FALSE(model.holding());
}

TEST(LinkageModel, IndependentLoopsAreSolvedApart) {
    // Two legs on one crank tip, mirrored: each is a loop of its own.
    LinkageModel model("pair");
    const int o = model.fixedJoint(0, 0), tip = model.joint(1, 0);
    for (int side : {-1, +1}) {
        const int g = model.fixedJoint(3 * side, 0);
        const Point2 c = meet({1, 0}, 3, {3.0 * side, 0}, 2, side);
        const int j = model.joint(c.x, c.y);
        model.bar(tip, j, 3);
        model.bar(g, j, 2);
    }
    model.crank(o, tip, linear(0, 1));
    model.update(0);
    EXPECT_EQ(model.loops(), 2);
}

TEST(LinkageModel, SaysWhatItCannotBuild) {
    struct Case {
        const char* what;
        std::function<void(LinkageModel&)> build;
        const char* says;
    };
    const Case cases[] = {
        {"zero length",
         [](LinkageModel& m) {
             const int a = m.fixedJoint(0, 0), b = m.joint(1, 0);
             EXPECT_EQ(m.bar(a, b, 0), -1);
         },
         "refused"},
        {"not finite",
         [](LinkageModel& m) {
             const int a = m.fixedJoint(0, 0), b = m.joint(1, 0);
             EXPECT_EQ(m.bar(a, b, std::nan("")), -1);
         },
         "refused"},
        {"no such joint", [](LinkageModel& m) { EXPECT_EQ(m.bar(0, 7), -1); }, "does not exist"},
        {"undriven",
         [](LinkageModel& m) {
             const int a = m.fixedJoint(0, 0), b = m.joint(1, 0);
             m.bar(a, b);
             m.update(0);
         },
         "1 degrees of freedom but 0 drivers"},
        {"driven twice",
         [](LinkageModel& m) {
             // The coupler of a four-bar between a crank and a driven rocker.
             const int a = m.fixedJoint(0, 0), d = m.fixedJoint(4, 0), b = m.joint(1.5, 0);
             const Point2 c = meet({1.5, 0}, 3, {4, 0}, 2.6, 1);
             const int j = m.joint(c.x, c.y);
             m.bar(b, j, 3);
             m.crank(a, b, linear(0, 1));
             m.crank(d, j, linear(60, 1));
             m.update(0);
         },
         "1 degrees of freedom but 2 drivers"},
        {"driver not finite",
         [](LinkageModel& m) {
             const int a = m.fixedJoint(0, 0), b = m.joint(1, 0);
             m.crank(a, b, [](double t) { return t < 1 ? 10 * t : std::nan(""); });
             m.update(0.5);
             const Point2 held = m.position(b);
             m.update(2);
             m.update(3);
             EXPECT_TRUE(m.holding());
             EXPECT_EQ(gap(m.position(b), held), 0);
             m.update(0.7);
             EXPECT_FALSE(m.holding());
         },
         "the crank 0 gave nan"},
        {"duplicate bar",
         [](LinkageModel& m) {
             const int a = m.fixedJoint(0, 0), d = m.fixedJoint(4, 0), b = m.joint(1.5, 0);
             const Point2 c = meet({1.5, 0}, 4, {4, 0}, 3, 1);
             const int j = m.joint(c.x, c.y);
             m.bar(b, j, 4);
             m.bar(d, j, 3);
             m.bar(d, j, 3); // consistent, but one too many
             m.crank(a, b, linear(0, 1));
             m.update(0);
             m.update(90);
             EXPECT_FALSE(m.holding()); // left out, the rest still moves
         },
         "redundant"},
        {"plate braced once more",
         [](LinkageModel& m) {
             // A four-bar whose coupler is a plate of four joints, with one more bar across
             // it than it needs: the solver finds it only as one too many.
             const int a = m.fixedJoint(0, 0), d = m.fixedJoint(4, 0), b = m.joint(1.5, 0);
             const Point2 c = meet({1.5, 0}, 3, {4, 0}, 2.6, 1);
             const int j = m.joint(c.x, c.y), e = m.joint(2, 3), f = m.joint(1, 2);
             m.plate({b, j, e, f});
             m.bar(f, b);
             m.bar(d, j, 2.6);
             m.crank(a, b, linear(0, 1));
             m.update(0);
             m.update(90);
             EXPECT_FALSE(m.holding()); // left out, the rest still moves
         },
         "redundant"},
    };
    for (const Case& c : cases) {
        LinkageModel model(std::string("case ") + c.what);
        const std::string said = stderrOf([&] { c.build(model); });
        EXPECT_EQ(lines(said), 1) << c.what << ": " << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
        EXPECT_NE(said.find(model.name()), std::string::npos) << c.what << ": " << said;
    }
}

TEST(LinkageModel, PlateOfNJointsHasTwoNMinusThreeBars) {
    for (int n = 3; n <= 6; ++n) {
        LinkageModel model("plate");
        std::vector<int> joints;
        for (int k = 0; k < n; ++k)
            joints.push_back(model.joint(std::cos(k * 1.1) * 2, std::sin(k * 1.3) + k));
        const int fixedA = model.fixedJoint(-3, 0), fixedB = model.fixedJoint(-3, 2);
        model.plate(joints);
        EXPECT_EQ(static_cast<int>(model.bars().size()), 2 * n - 3);
        // Pinned at two joints it is rigid: no freedom left, nothing redundant.
        model.bar(fixedA, joints[0]);
        model.bar(fixedB, joints[0]);
        model.bar(fixedA, joints[1]);
        const std::string said = stderrOf([&] { model.update(0); });
        EXPECT_EQ(said, "") << n;
    }
}

TEST(LinkageModel, VelocityMatchesTheSliderCranksDerivative) {
    constexpr double r = 1, rod = 3, rate = 90; // degrees a second
    LinkageModel model("slider-crank");
    const int o = model.fixedJoint(0, 0);
    const int left = model.fixedJoint(-5, 0), right = model.fixedJoint(5, 0);
    const int pin = model.joint(r, 0), block = model.joint(r + rod, 0);
    model.bar(pin, block, rod);
    model.slider(block, left, right);
    model.crank(o, pin, linear(0, rate));
    model.update(0.2);
    const Point2 before = model.position(block);
    for (double t : {0.2, 0.5, 1.3, 3.1}) {
        const double w = rate * pi / 180, th = w * t, s = std::sin(th), c = std::cos(th);
        const double want = -r * w * s - r * r * w * s * c / std::sqrt(rod * rod - r * r * s * s);
        const Point2 v = model.velocity(block, t);
        EXPECT_NEAR(v.x, want, 1e-4 * std::abs(w)) << t;
        EXPECT_NEAR(v.y, 0, 1e-9) << t;
        const Point2 vp = model.velocity(pin, t);
        EXPECT_NEAR(vp.x, -r * w * s, 1e-5) << t;
        EXPECT_NEAR(vp.y, r * w * c, 1e-5) << t;
    }
    EXPECT_EQ(gap(model.position(block), before), 0); // the pose is left as it was
}

TEST(LinkageModel, DrivenSliderMovesAlongItsTrack) {
    // A slider driven along x pushes a crank round: an inverted slider-crank.
    LinkageModel model("pushed");
    const int left = model.fixedJoint(0, 0), right = model.fixedJoint(10, 0);
    const int block = model.joint(6, 0);
    const int pivot = model.fixedJoint(6, 3);
    const int arm = model.joint(4.8, 1.4);
    const double link = std::hypot(1.2, 1.4);
    model.bar(pivot, arm, 2);
    model.bar(block, arm);
    model.slide(block, left, right, linear(6, 0.5));
    for (double t = 0; t <= 2; t += 0.1) {
        model.update(t);
        EXPECT_LT(gap(model.position(block), {6 + 0.5 * t, 0}), 1e-12);
        EXPECT_NEAR(gap(model.position(arm), model.position(pivot)), 2, 1e-8);
        EXPECT_NEAR(gap(model.position(arm), model.position(block)), link, 1e-8);
    }
}

// The rocker of RockerDrivenPastItsDeadPointHoldsAndSaysSoOnce: crank 2, coupler 1.5, rocker
// 1.5, ground 3, so the crank reaches only where cos(angle) >= 1/3, about +-70.5 degrees.
struct Rocker {
    static constexpr double reach = 70.528779; // degrees: acos(1/3)
    LinkageModel model{"rocker"};
    int a, d, b, c;
    explicit Rocker(double rate) {
        a = model.fixedJoint(0, 0), d = model.fixedJoint(3, 0);
        b = model.joint(2, 0);
        const Point2 c0 = meet({2, 0}, 1.5, {3, 0}, 1.5, +1);
        c = model.joint(c0.x, c0.y);
        model.bar(b, c, 1.5);
        model.bar(d, c, 1.5);
        model.crank(a, b, linear(0, rate));
    }
};

// The largest departure of any bar from its length, relative to it.
double worstStretch(const LinkageModel& model) {
    double worst = 0;
    for (const LinkageModel::Bar& bar : model.bars())
        worst = std::max(worst,
                         std::abs(gap(model.position(bar.a), model.position(bar.b)) - bar.length) /
                             bar.length);
    return worst;
}

// Past a dead point the line names the driver value the update asked for, not where a walk
// towards it stopped; and while held, an update costs no more solves than a free one.
TEST(LinkageModel, HeldDriverNamesTheValueAskedAndHeldUpdatesStayCheap) {
    struct Case {
        const char* what;
        std::function<LinkageModel()> build;
        double asked;                  // the time, with the drivers below its driver value
        std::vector<double> heldTimes; // later updates, all still out of reach
        const char* says;
    };
    const Case cases[] = {
        {"crank turned past the rocker's dead point",
         [] { return std::move(Rocker(1).model); },
         131,
         {140, 150, 200, 250, 280},
         "the crank 0 cannot reach 131 degrees"},
        {"crank asked for less than a turn back",
         [] { return std::move(Rocker(1).model); },
         -100,
         {-110, -180, -250, -280},
         "the crank 0 cannot reach 260 degrees"},
        {"slider pushed past its reach",
         [] {
             // The inverted slider-crank of DrivenSliderMovesAlongItsTrack: the block reaches
             // only 2.4 either side of the pivot's foot at x = 6.
             LinkageModel model("pushed");
             const int left = model.fixedJoint(0, 0), right = model.fixedJoint(10, 0);
             const int block = model.joint(6, 0), pivot = model.fixedJoint(6, 3);
             const int arm = model.joint(4.8, 1.4);
             model.bar(pivot, arm, 2);
             model.bar(block, arm);
             model.slide(block, left, right, linear(6, 1));
             return model;
         },
         3.5,
         {3.6, 3.9, 4.5},
         "the slide 0 cannot reach 9.5 along its track"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkageModel model = c.build();
        model.update(0);
        long before = model.solves();
        model.update(0.05); // less than one step of the walk
        const long freeSolves = model.solves() - before;
        EXPECT_EQ(freeSolves, model.systems());
        const std::string said = stderrOf([&] { model.update(c.asked); });
        EXPECT_TRUE(model.holding());
        EXPECT_EQ(lines(said), 1) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        const std::string later = stderrOf([&] {
            for (double t : c.heldTimes) {
                before = model.solves();
                model.update(t);
                EXPECT_TRUE(model.holding()) << t;
                EXPECT_LE(model.solves() - before, freeSolves) << t;
            }
        });
        EXPECT_EQ(later, "");
        EXPECT_LT(worstStretch(model), 1e-7);
    }
}

// Held at one dead point, a crank turning on comes back as soon as its angle is reachable
// the other way round, turn after turn.
TEST(LinkageModel, CrankHeldAtADeadPointComesBackTheOtherWayRoundEveryTurn) {
    Rocker rocker(1);
    const std::string said = stderrOf([&] {
        for (int deg = 0; deg <= 3 * 360; ++deg) {
            rocker.model.update(deg);
            const double within = std::remainder(deg, 360.0); // -180 to 180
            if (std::abs(within) < Rocker::reach - 2) {
                EXPECT_FALSE(rocker.model.holding()) << deg;
                EXPECT_LT(gap(rocker.model.position(rocker.b), at({0, 0}, 2, deg * pi / 180)), 1e-9)
                    << deg;
            } else if (std::abs(within) > Rocker::reach + 1) {
                EXPECT_TRUE(rocker.model.holding()) << deg;
            }
            EXPECT_LT(worstStretch(rocker.model), 1e-7) << deg;
        }
    });
    EXPECT_EQ(lines(said), 3) << said; // one each turn
}

// Bars that cannot meet at all: the line that says so is the only one, and the linkage
// holds from the first update on.
TEST(LinkageModel, BarsThatNeverMeetSayItOnceAndHold) {
    struct Case {
        const char* what;
        std::function<void(LinkageModel&)> build;
    };
    const Case cases[] = {
        {"four-bar with a ground too long",
         [](LinkageModel& m) {
             const int a = m.fixedJoint(0, 0), d = m.fixedJoint(10, 0);
             const int b = m.joint(1, 0), c = m.joint(5, 1);
             m.bar(b, c, 1);
             m.bar(d, c, 1);
             m.crank(a, b, linear(0, 10));
         }},
        {"slider-crank with a rod too short for its track",
         [](LinkageModel& m) {
             const int o = m.fixedJoint(0, 0), left = m.fixedJoint(-5, 4),
                       right = m.fixedJoint(5, 4);
             const int pin = m.joint(1, 0), block = m.joint(1, 4);
             m.bar(pin, block, 1);
             m.slider(block, left, right);
             m.crank(o, pin, linear(0, 30));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkageModel model("never");
        std::vector<Point2> given;
        const std::string said = stderrOf([&] {
            c.build(model);
            for (const LinkageModel::Joint& j : model.joints())
                given.push_back(j.given);
            for (int frame = 0; frame <= 20; ++frame) {
                model.update(frame / 10.0);
                EXPECT_TRUE(model.holding()) << frame;
            }
        });
        EXPECT_EQ(lines(said), 1) << said;
        EXPECT_NE(said.find("cannot be put together"), std::string::npos) << said;
        for (size_t j = 0; j < given.size(); ++j)
            EXPECT_EQ(gap(model.position(static_cast<int>(j)), given[j]), 0) << j;
    }
}

// Elements added once the linkage moves are solved from where it is: the drag link stays in
// the assembly it was turned in.
TEST(LinkageModel, AddingAnElementLaterKeepsTheAssemblyMode) {
    struct Case {
        const char* what;
        std::function<void(LinkageModel&)> add;
    };
    const Case cases[] = {
        {"a fixed joint", [](LinkageModel& m) { m.fixedJoint(9, 9); }},
        {"a rigid dyad of its own",
         [](LinkageModel& m) {
             const int e = m.fixedJoint(9, 9), f = m.fixedJoint(11, 9), g = m.joint(10, 10);
             m.bar(e, g);
             m.bar(f, g);
         }},
    };
    for (const Case& c : cases) {
        for (int side : {+1, -1}) {
            SCOPED_TRACE(testing::Message() << c.what << ", side " << side);
            FourBar bar(side, 1, FourBar::dragLink);
            for (int deg = 0; deg <= 165; ++deg)
                bar.model.update(deg);
            ASSERT_LT(bar.error(165), tolerance);
            const std::string said = stderrOf([&] {
                c.add(bar.model);
                for (int deg = 166; deg <= 200; ++deg) {
                    bar.model.update(deg);
                    EXPECT_LT(bar.error(deg), tolerance) << deg;
                }
            });
            EXPECT_EQ(said, "");
        }
    }
}

// Drivers that work against each other: after the line that refuses them, the linkage holds
// as first put together and no bar is ever stretched.
TEST(LinkageModel, DriversThatFightAreRefusedAndNoBarStretches) {
    struct Case {
        const char* what;
        std::function<void(LinkageModel&)> build;
    };
    const Case cases[] = {
        {"two cranks on one coupler",
         [](LinkageModel& m) {
             const int a = m.fixedJoint(0, 0), d = m.fixedJoint(4, 0), b = m.joint(1.5, 0);
             const Point2 c = meet({1.5, 0}, 3, {4, 0}, 2.6, 1);
             const int j = m.joint(c.x, c.y);
             m.bar(b, j, 3);
             m.crank(a, b, linear(0, 10));
             m.crank(d, j, linear(60, 30));
         }},
        {"a crank's tip also tied to the frame",
         [](LinkageModel& m) {
             const int a = m.fixedJoint(0, 0), d = m.fixedJoint(3, 1), b = m.joint(1, 0);
             m.bar(d, b);
             m.crank(a, b, linear(0, 45));
         }},
        {"a crank and a driven slider on one rod",
         [](LinkageModel& m) {
             const int o = m.fixedJoint(0, 0), left = m.fixedJoint(-5, 0),
                       right = m.fixedJoint(5, 0);
             const int pin = m.joint(1, 0), block = m.joint(4, 0);
             m.bar(pin, block, 3);
             m.crank(o, pin, linear(0, 90));
             m.slide(block, left, right, linear(9, -1));
         }},
        {"four-bar loop with its rocker driven too",
         [](LinkageModel& m) {
             // Crank, coupler and a free rocker tip, plus a second crank turning the rocker:
             // the loop itself is solvable, the drivers are one too many.
             const int a = m.fixedJoint(0, 0), d = m.fixedJoint(4, 0), b = m.joint(1.5, 0);
             const Point2 c0 = meet({1.5, 0}, 3, {4, 0}, 2.6, 1);
             const int c = m.joint(c0.x, c0.y), e = m.joint(c0.x + 1, c0.y + 1);
             m.bar(b, c, 3);
             m.bar(c, e);
             m.bar(b, e);
             m.crank(a, b, linear(0, 20));
             m.crank(d, c, linear(std::atan2(c0.y, c0.x - 4) * 180 / pi, 20));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkageModel model("fighting");
        double worst = 0;
        const std::string said = stderrOf([&] {
            c.build(model);
            for (int frame = 0; frame <= 40; ++frame) {
                model.update(frame / 10.0);
                worst = std::max(worst, worstStretch(model));
                EXPECT_TRUE(model.holding()) << frame;
            }
        });
        EXPECT_LT(worst, 1e-7);
        EXPECT_EQ(lines(said), 1) << said;
        EXPECT_NE(said.find("work against each other"), std::string::npos) << said;
    }
}

// A strip of triangles: each joint after the first two tied by two bars to the two before
// it, running square to the line through the first two, `pitch` further along with each
// pair, `joints` joints in all. Driven, it rides on a crank-rocker's coupler (its first two
// joints, the crank turning the first); otherwise its first two joints are fixed. The free
// joints are first guessed `off` from where they belong, and joints can be numbered from
// the strip's far end.
struct Truss {
    static constexpr Point2 pivot{0, 0}, rockerPivot{4, 0}, tip{1.5, 0}; // crank 1.5
    static constexpr double coupler = 3.5, rocker = 3;
    LinkageModel model{"truss"};
    std::vector<Point2> exact; // each strip joint where it belongs at the start
    std::vector<int> strip;

    Truss(int joints, double pitch, bool driven, bool fromFarEnd, Point2 off) {
        const Point2 top = meet(tip, coupler, rockerPivot, rocker, +1);
        const double across = gap(tip, top);
        const Point2 step{-(top.y - tip.y) / across * pitch, (top.x - tip.x) / across * pitch};
        for (int k = 0; k < joints; ++k) {
            const Point2 base = k % 2 ? top : tip;
            exact.push_back({base.x + step.x * (k / 2), base.y + step.y * (k / 2)});
        }
        const int a = model.fixedJoint(pivot.x, pivot.y);
        const int d = model.fixedJoint(rockerPivot.x, rockerPivot.y);
        strip.resize(joints);
        for (int i = 0; i < joints; ++i) {
            const int k = fromFarEnd ? joints - 1 - i : i;
            const bool fixed = !driven && k < 2;
            const Point2 p = exact[k], guess{p.x + off.x, p.y + off.y};
            strip[k] = fixed ? model.fixedJoint(p.x, p.y)
                             : model.joint(k == 0 ? p.x : guess.x, k == 0 ? p.y : guess.y);
        }
        for (int k = 1; k < joints; ++k)
            for (int back = 1; back <= std::min(k, 2); ++back)
                model.bar(strip[k], strip[k - back], gap(exact[k], exact[k - back]));
        if (!driven) return;
        model.bar(d, strip[1], rocker);
        model.bar(a, strip[0], gap(pivot, tip));
        model.crank(a, strip[0], linear(0, 90));
    }

    // Where strip joint k belongs with the crank at `degrees`: the whole strip is one rigid
    // body with the coupler, which the four-bar's construction places.
    Point2 expected(int k, double degrees) const {
        const Point2 b = at(pivot, gap(pivot, tip), degrees * pi / 180);
        const Point2 c = meet(b, coupler, rockerPivot, rocker, +1);
        const Point2 b0 = exact[0], c0 = exact[1];
        const double turned =
            std::atan2(c.y - b.y, c.x - b.x) - std::atan2(c0.y - b0.y, c0.x - b0.x);
        const double x = exact[k].x - b0.x, y = exact[k].y - b0.y;
        return {b.x + x * std::cos(turned) - y * std::sin(turned),
                b.y + x * std::sin(turned) + y * std::cos(turned)};
    }
};

// A loop of more joints than SolveSpace takes at once is put together and moved block after
// block, each joint from the two placed before it, nearest its first guess.
TEST(LinkageModel, TrussIsSolvedBlockByBlockAndMovesWithoutFolding) {
    struct Case {
        const char* what;
        int joints;
        double pitch;
        bool driven, fromFarEnd;
    };
    const Case cases[] = {
        {"2000 joints on a crank", 2000, 1, true, false},
        // Small enough for the solver at once: its first pose is the whole solve's, and it
        // moves block by block all the same.
        {"300 joints on a crank", 300, 1, true, false},
        {"5000 joints on a crank, numbered from the far end", 5000, 1, true, true},
        {"2000 joints, the first two fixed", 2000, 1, false, false},
        // Each joint about 0.03 off the line through the two it hangs from, which lie 3.5
        // apart: a step's turn of the coupler swings it about them by more than that, so
        // shifted along but not turned with them it would start nearer the other assembly.
        {"3000 flat triangles on a crank", 3000, 0.03, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Truss truss(c.joints, c.pitch, c.driven, c.fromFarEnd, {0.02 * c.pitch, -0.01 * c.pitch});
        const int far = truss.strip.back();
        double worst = 0, furthest = 0, moved = 0;
        const std::string said = stderrOf([&] {
            for (double t : {0.0, 0.5, 1.5, 2.6, 3.7}) {
                truss.model.update(t);
                EXPECT_FALSE(truss.model.holding()) << t;
                worst = std::max(worst, worstStretch(truss.model));
                const double degrees = c.driven ? 90 * t : 0;
                for (int k = 0; k < c.joints; ++k)
                    furthest = std::max(furthest, gap(truss.model.position(truss.strip[k]),
                                                      truss.expected(k, degrees)));
                moved = std::max(moved, gap(truss.model.position(far), truss.exact.back()));
            }
        });
        EXPECT_EQ(said, "");
        EXPECT_EQ(truss.model.loops(), 1);
        EXPECT_EQ(truss.model.systems(), c.joints - (c.driven ? 1 : 2)); // a block a joint
        EXPECT_LT(worst, 1e-6);    // every bar, the far joint's too, keeps its length
        EXPECT_LT(furthest, 1e-6); // every joint where the construction puts it
        if (c.driven) {
            // The far end swings round with the coupler: by more than a tenth of the strip.
            EXPECT_GT(moved, c.joints / 2 * c.pitch / 10);
        } else {
            EXPECT_LT(moved, 1e-9);
        }
    }
}

// A loop of more free joints than SolveSpace's solver takes at once is refused, naming what
// is too large: the loop when it does not split into blocks, or the block of joints that
// depend on each other when it does. The joints stay as given and the build is not tried
// again.
TEST(LinkageModel, LoopOrBlockTooLargeForTheSolverSaysSo) {
    struct Case {
        const char* what;
        int before; // joints of a truss (its first two fixed) that the plate hangs from
        const char* says;
        const char* notSays;
    };
    const Case cases[] = {
        // A plate tied to the frame at three places apart moves as one.
        {"a plate of 1030 joints tied to the frame", 0, "a loop of 1030 free joints", "block"},
        {"the same plate of 1100 joints behind a truss", 10,
         "a block of 1100 joints that depend on each other", "1108"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int joints = c.before ? 1100 : 1030;
        LinkageModel model("large");
        const int fixedA = model.fixedJoint(-3, 0), fixedB = model.fixedJoint(-3, 2);
        std::vector<int> truss;
        auto place = [](int k) { return Point2{-5.0 - 0.5 * k, 0.7 * (k % 2)}; };
        for (int k = 0; k < c.before; ++k) {
            const Point2 p = place(k);
            // The free joints a little off: put together, they would move.
            truss.push_back(k < 2 ? model.fixedJoint(p.x, p.y) : model.joint(p.x + 0.1, p.y));
            for (int back = 1; back <= std::min(k, 2); ++back)
                model.bar(truss[k], truss[k - back], gap(p, place(k - back)));
        }
        std::vector<int> plate;
        for (int k = 0; k < joints; ++k)
            plate.push_back(model.joint(0.5 * k, 0.7 * (k % 2)));
        model.plate(plate);
        model.bar(c.before ? truss.back() : fixedB, plate[0]);
        model.bar(fixedA, plate[joints / 2]);
        model.bar(fixedA, plate[joints - 1]);
        std::vector<Point2> given;
        for (const LinkageModel::Joint& j : model.joints())
            given.push_back(j.given);
        long solves = 0;
        const std::string said = stderrOf([&] {
            model.update(0);
            solves = model.solves();
            model.update(1);
            model.update(2);
        });
        EXPECT_EQ(lines(said), 1) << said;
        EXPECT_NE(said.find("linkage 'large'"), std::string::npos) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_EQ(said.find(c.notSays), std::string::npos) << said;
        EXPECT_NE(said.find("more than the solver"), std::string::npos) << said;
        EXPECT_EQ(said.find("near the joints"), std::string::npos) << said;
        EXPECT_TRUE(model.holding());
        EXPECT_EQ(model.solves(), solves); // refused once for all
        double moved = 0;
        for (size_t j = 0; j < given.size(); ++j)
            moved = std::max(moved, gap(model.position(static_cast<int>(j)), given[j]));
        EXPECT_EQ(moved, 0);
    }
}

// A loop the solver takes at once is put together by one solve of the whole, as it always
// was: from rough first guesses, solving its blocks one after another may settle on another
// assembly. A four-bar's coupler point c carries a dyad e (to fixed f); in both cases here
// block after block puts e on the other side of the line c-f than the whole solve does.
TEST(LinkageModel, LoopTheSolverTakesKeepsTheWholeSolvesFirstPose) {
    struct Case {
        Point2 c, e; // first guesses
    };
    const Case cases[] = {{{1, 0.5}, {2.5, 1.5}}, {{0, 3}, {3, 2.5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "c (" << c.c.x << ", " << c.c.y << ")");
        LinkageModel model("dyads");
        const int a = model.fixedJoint(0, 0), d = model.fixedJoint(4, 0);
        const int f = model.fixedJoint(6, 3), b = model.joint(1.5, 0);
        const int jc = model.joint(c.c.x, c.c.y), je = model.joint(c.e.x, c.e.y);
        model.bar(b, jc, 3);
        model.bar(d, jc, 2.6);
        model.bar(jc, je, 3);
        model.bar(f, je, 2.5);
        model.crank(a, b, linear(0, 90));
        // SolveSpace on the whole loop, as the model hands it over.
        std::vector<Point2> whole;
        for (const LinkageModel::Joint& j : model.joints())
            whole.push_back(j.given);
        LoopSolver solver(
            {jc, je}, {b, d, f},
            {{b, jc, 3, "bc"}, {d, jc, 2.6, "dc"}, {jc, je, 3, "ce"}, {f, je, 2.5, "fe"}}, {});
        ASSERT_EQ(solver.solve(whole, true), SLVS_RESULT_OKAY);
        // Block after block: c from b and d, then e from c and f, each nearest its guess.
        Point2 blockC, blockE;
        ASSERT_TRUE(meetCircles({{1.5, 0}, 3}, {{4, 0}, 2.6}, c.c, blockC));
        ASSERT_TRUE(meetCircles({blockC, 3}, {{6, 3}, 2.5}, c.e, blockE));
        ASSERT_GT(gap(blockE, whole[je]), 1); // the case tells the two apart

        const std::string said = stderrOf([&] { model.update(0); });
        EXPECT_EQ(said, "");
        EXPECT_EQ(model.systems(), 2); // and then solved in blocks, from that pose
        EXPECT_LT(gap(model.position(jc), whole[jc]), 1e-9);
        EXPECT_LT(gap(model.position(je), whole[je]), 1e-9);
    }
}

} // namespace
