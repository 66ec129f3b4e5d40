// Linkages solved with one-joint blocks by formula against the same linkages solved wholly
// by SolveSpace: over a whole turn and over jumps of the driver, every joint in the same
// place (to the solver's own tolerance) and in the same assembly mode.
#include "linkage/JansenWalker.h"
#include "linkage/LinkageModel.h"
#include "linkage/LoopSolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

using namespace kivo;

namespace {

double gap(Point2 p, Point2 q) { return std::hypot(p.x - q.x, p.y - q.y); }

// The driver's angle (degrees) for each update: a turn in 2-degree steps, then jumps.
double angleAt(int step) {
    static const double jumps[] = {170, -250, 35, 359, -181, 90, 720, -45};
    if (step <= 180) return 2.0 * step;
    double angle = 360;
    for (int i = 0; i < step - 180 && i < 8; ++i)
        angle += jumps[i];
    return angle;
}
constexpr int steps = 188;

std::unique_ptr<LinkageModel> fourBar(bool crossed) {
    auto m = std::make_unique<LinkageModel>(crossed ? "four-bar crossed" : "four-bar open");
    const int a = m->fixedJoint(0, 0), d = m->fixedJoint(4, 0);
    const int b = m->joint(1.5, 0), c = m->joint(3.5, crossed ? -2 : 2);
    m->bar(b, c, 3);
    m->bar(d, c, 2.6);
    m->crank(a, b, [](double t) { return angleAt(static_cast<int>(std::lround(t))); });
    return m;
}

std::unique_ptr<LinkageModel> sliderCrank() {
    auto m = std::make_unique<LinkageModel>("slider-crank");
    const int o = m->fixedJoint(0, 0), left = m->fixedJoint(-1, 0.3), right = m->fixedJoint(9, 0.3);
    const int tip = m->joint(1.2, 0), block = m->joint(5, 0.3);
    m->bar(tip, block, 4);
    m->slider(block, left, right);
    m->crank(o, tip, [](double t) { return angleAt(static_cast<int>(std::lround(t))); });
    return m;
}

// A plate tied to the ground by two bars and to a crank by a third: no joint is found from
// two known ones, so SolveSpace solves the plate's three joints together either way.
std::unique_ptr<LinkageModel> triad() {
    auto m = std::make_unique<LinkageModel>("triad");
    const int a = m->fixedJoint(0, 0), b = m->fixedJoint(4, 0), o = m->fixedJoint(5, 0.5);
    const int tip = m->joint(4.5, 0.5);
    const int p = m->joint(1, 2), q = m->joint(3, 2), s = m->joint(2, 0.5);
    m->plate({p, q, s});
    m->bar(a, p, std::sqrt(5.0));
    m->bar(b, q, std::sqrt(5.0));
    m->bar(tip, s, 2.7);
    m->crank(o, tip, [](double t) { return 180 + angleAt(static_cast<int>(std::lround(t))); });
    return m;
}

std::unique_ptr<LinkageModel> jansen() {
    // Its crank turns at 1 degree a "second", so time t gives angleAt through a rescale.
    auto m = std::make_unique<LinkageModel>(jansenWalkerModel(1, 1));
    return m;
}

} // namespace

TEST(FormulaAgreement, EveryTestLinkageSolvesTheSameByFormulaAndBySolveSpace) {
    const struct {
        const char* name;
        std::function<std::unique_ptr<LinkageModel>()> build;
        bool degreesAsTime; // the model's own driver runs at 1 degree a second
        bool byFormula;     // every joint is found by formula (else SolveSpace solves both)
    } cases[] = {{"four-bar open", [] { return fourBar(false); }, false, true},
                 {"four-bar crossed", [] { return fourBar(true); }, false, true},
                 {"slider-crank", sliderCrank, false, true},
                 {"Jansen leg pair", jansen, true, true},
                 {"triad", triad, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopSolver::solveByFormulaWherePossible(true);
        std::unique_ptr<LinkageModel> byFormula = c.build();
        LoopSolver::solveByFormulaWherePossible(false);
        std::unique_ptr<LinkageModel> bySolver = c.build();
        double longest = 0;
        for (const LinkageModel::Bar& bar : bySolver->bars())
            longest = std::max(longest, bar.length);
        double worst = 0, formulaOff = 0, solverOff = 0;
        // How far a pose's bars are from their lengths.
        auto offBars = [](const LinkageModel& m) {
            double off = 0;
            for (const LinkageModel::Bar& bar : m.bars())
                off =
                    std::max(off, std::abs(gap(m.position(bar.a), m.position(bar.b)) - bar.length));
            return off;
        };
        for (int step = 0; step <= steps; ++step) {
            const double t = c.degreesAsTime ? angleAt(step) : step;
            LoopSolver::solveByFormulaWherePossible(true);
            byFormula->update(t);
            LoopSolver::solveByFormulaWherePossible(false);
            bySolver->update(t);
            ASSERT_EQ(byFormula->holding(), bySolver->holding()) << step;
            for (size_t j = 0; j < bySolver->joints().size(); ++j)
                worst = std::max(worst, gap(byFormula->position(j), bySolver->position(j)));
            formulaOff = std::max(formulaOff, offBars(*byFormula));
            solverOff = std::max(solverOff, offBars(*bySolver));
        }
        LoopSolver::solveByFormulaWherePossible(true);
        // The same assembly mode (another would put a joint about a bar's length away), and
        // the same place to SolveSpace's own tolerance: its poses leave bars up to about
        // 1e-8 of their lengths off, the formula's to rounding.
        EXPECT_LT(worst / longest, 5e-8);
        if (c.byFormula) {
            EXPECT_LT(formulaOff / longest, 1e-12);
        } else {
            EXPECT_EQ(worst, 0) << "a triad is SolveSpace's either way";
        }
        std::printf("%s: apart by %.3g of the longest bar; bars off by %.3g (formula), %.3g "
                    "(SolveSpace)\n",
                    c.name, worst / longest, formulaOff / longest, solverOff / longest);
    }
}
