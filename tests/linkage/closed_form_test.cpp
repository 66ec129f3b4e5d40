// A joint found from two known ones by formula: the meeting points, the branch nearest the
// previous pose, the cases where nothing meets, and agreement with SolveSpace's solver.
#include "linkage/ClosedForm.h"
#include "linkage/LoopSolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace kivo;

namespace {
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
double gap(Point2 p, Point2 q) { return std::hypot(p.x - q.x, p.y - q.y); }
} // namespace

TEST(ClosedForm, TwoCirclesMeetOnTheBranchNearestThePreviousPoint) {
    const struct {
        const char* name;
        Circle first, second;
        Point2 previous;
        bool meets;
        Point2 expected;
    } cases[] = {
        {"3-4-5, upper", {{0, 0}, 3}, {{5, 0}, 4}, {1, 5}, true, {1.8, 2.4}},
        {"3-4-5, lower", {{0, 0}, 3}, {{5, 0}, 4}, {1, -0.1}, true, {1.8, -2.4}},
        {"turned and moved", {{1, 1}, 3}, {{1, 6}, 4}, {-9, 0}, true, {-1.4, 2.8}},
        {"touching outside", {{0, 0}, 2}, {{5, 0}, 3}, {0, 1}, true, {2, 0}},
        {"touching inside", {{0, 0}, 5}, {{2, 0}, 3}, {0, 1}, true, {5, 0}},
        {"apart", {{0, 0}, 2}, {{5, 0}, 2.9}, {0, 0}, false, {}},
        {"nested", {{0, 0}, 5}, {{1, 0}, 3}, {0, 0}, false, {}},
        {"same centre", {{2, 2}, 1}, {{2, 2}, 1}, {0, 0}, false, {}},
        {"no number", {{0, 0}, notANumber}, {{5, 0}, 4}, {0, 0}, false, {}},
        {"no previous", {{0, 0}, 3}, {{5, 0}, 4}, {notANumber, 0}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Point2 joint{-77, -77};
        ASSERT_EQ(meetCircles(c.first, c.second, c.previous, joint), c.meets);
        if (!c.meets) continue;
        EXPECT_LT(gap(joint, c.expected), 1e-12);
        EXPECT_NEAR(gap(joint, c.first.centre), c.first.radius, 1e-12);
        EXPECT_NEAR(gap(joint, c.second.centre), c.second.radius, 1e-12);
    }
}

TEST(ClosedForm, ACircleMeetsALineAndTwoLinesMeetOnce) {
    const struct {
        const char* name;
        Circle circle;
        Line line;
        Point2 previous;
        bool meets;
        Point2 expected;
    } cases[] = {
        {"across, ahead", {{0, 0}, 5}, {{-9, 3}, {9, 3}}, {9, 9}, true, {4, 3}},
        {"across, behind", {{0, 0}, 5}, {{-9, 3}, {9, 3}}, {-1, 0}, true, {-4, 3}},
        {"slanted", {{1, 2}, 5}, {{1, 2}, {4, 6}}, {0, 0}, true, {-2, -2}},
        {"touching", {{0, 0}, 3}, {{-1, 3}, {1, 3}}, {5, 5}, true, {0, 3}},
        {"missing", {{0, 0}, 2.9}, {{-1, 3}, {1, 3}}, {0, 0}, false, {}},
        {"no line", {{0, 0}, 5}, {{1, 1}, {1, 1}}, {0, 0}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Point2 joint{-77, -77};
        ASSERT_EQ(meetCircleLine(c.circle, c.line, c.previous, joint), c.meets);
        if (c.meets) {
            EXPECT_LT(gap(joint, c.expected), 1e-12);
        }
    }
    Point2 joint{};
    ASSERT_TRUE(meetLines({{0, 0}, {2, 2}}, {{0, 4}, {4, 0}}, joint));
    EXPECT_LT(gap(joint, {2, 2}), 1e-12);
    EXPECT_FALSE(meetLines({{0, 0}, {2, 2}}, {{0, 1}, {3, 4}}, joint)); // parallel
    EXPECT_FALSE(meetLines({{0, 0}, {0, 0}}, {{0, 1}, {3, 4}}, joint)); // no line
}

TEST(ClosedForm, AgreesWithTheConstraintSolverFromANearbyPose) {
    // Random triangles, each solved by SolveSpace from a point near one of its two answers
    // (as a linkage's previous pose is near its next), and by formula from the same point:
    // the same branch every time, within the solver's own tolerance.
    std::mt19937 random(33);
    std::uniform_real_distribution<double> place(-10, 10), reach(0.5, 8), nudge(-0.05, 0.05);
    int compared = 0;
    double worst = 0;
    for (int i = 0; i < 400; ++i) {
        const Point2 a{place(random), place(random)}, b{place(random), place(random)};
        const double r1 = reach(random), r2 = reach(random);
        Point2 answer{};
        const bool slider = i % 2 == 1; // odd cases: a bar to a and a slider on a line a-b
        const Line line{a, b};
        const Point2 far{place(random), place(random)};
        if (slider ? !meetCircleLine({b, r2}, line, far, answer)
                   : !meetCircles({a, r1}, {b, r2}, far, answer))
            continue;
        const Point2 previous{answer.x + nudge(random), answer.y + nudge(random)};
        std::vector<Point2> joints = {a, b, previous};
        std::vector<LoopSolver::Distance> distances;
        std::vector<LoopSolver::OnLine> onLines;
        if (slider) {
            distances.push_back({1, 2, r2, "bar 1-2"});
            onLines.push_back({2, 0, 1, "slider 2"});
        } else {
            distances.push_back({0, 2, r1, "bar 0-2"});
            distances.push_back({1, 2, r2, "bar 1-2"});
        }
        LoopSolver solver({2}, {0, 1}, distances, onLines);
        // Asked for the failing constraints, a loop of one joint is handed to SolveSpace
        // itself rather than to the formula.
        if (solver.solve(joints, true) != SLVS_RESULT_OKAY) continue; // a near-tangent start
        Point2 formula{};
        ASSERT_TRUE(slider ? meetCircleLine({b, r2}, line, previous, formula)
                           : meetCircles({a, r1}, {b, r2}, previous, formula));
        const double longest = std::max({r1, r2, gap(a, b)});
        const double off = gap(formula, joints[2]) / longest;
        // The formula's answer lies on its bars to rounding; the solver stops once its
        // residual is below its own tolerance, about 1e-8 of these lengths.
        const double onBars =
            slider ? std::abs(gap(formula, b) - r2)
                   : std::max(std::abs(gap(formula, a) - r1), std::abs(gap(formula, b) - r2));
        EXPECT_LT(onBars, 1e-13 * longest) << i;
        worst = std::max(worst, off);
        ++compared;
    }
    EXPECT_GT(compared, 200);
    EXPECT_LT(worst, 1e-8) << "of the longest bar, over " << compared << " cases";
}
