// A second bar between two joints already joined, given either way round or as a plate's
// edge: named once as redundant, left out, and the linkage moves as it would without it.
#include "PlaneConstruction.h"
#include "linkage/LinkageModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace kivo;
using namespace kivo::testing_plane;

namespace {

// A crank-rocker (ground A = (0, 0) to D = (4, 0), crank 1.5 to B, coupler 3 to C, rocker
// 2.6) with a dyad hung from C: E is 3 from C and 3 from G = (5.5, 3.5), which C never comes
// nearer than 2 or further than 5.1, so it turns all round. H, when a case adds it, rides on
// C and E as a plate: 1.2 from C, 2.2 from E.
enum Joint { A, D, G, B, C, E, H };

std::vector<Point2> construct(double degrees) {
    const Point2 a{0, 0}, d{4, 0}, g{5.5, 3.5};
    const Point2 b = at(a, 1.5, degrees), c = meetLeft(b, 3, d, 2.6), e = meetLeft(c, 3, g, 3);
    return {a, d, g, b, c, e, meetLeft(c, 1.2, e, 2.2)};
}

LinkageModel crankRockerWithDyad() {
    const std::vector<Point2> start = construct(0);
    LinkageModel model("braced");
    for (int j : {A, D, G})
        model.fixedJoint(start[j].x, start[j].y);
    for (int j : {B, C, E})
        model.joint(start[j].x, start[j].y);
    model.bar(B, C, 3);
    model.bar(D, C, 2.6);
    model.bar(C, E, 3);
    model.bar(G, E, 3);
    model.crank(A, B, linear(0, 1));
    return model;
}

TEST(RedundantBar, NamedOnceLeftOutAndTheLinkageMovesAsWithoutIt) {
    struct Case {
        const char* what;
        std::function<void(LinkageModel&)> add;
        int p, q; // the joints it joins a second time
    };
    auto addH = [](LinkageModel& m) { m.joint(construct(0)[H].x, construct(0)[H].y); };
    const Case cases[] = {
        {"a second coupler given the same way", [](LinkageModel& m) { m.bar(B, C, 3); }, B, C},
        {"a second coupler given the other way", [](LinkageModel& m) { m.bar(C, B, 3); }, B, C},
        {"a plate whose edge E-C runs the other way to bar C-E",
         [&](LinkageModel& m) {
             addH(m);
             m.plate({C, E, H});
         },
         C, E},
        {"a plate whose edge C-E runs the same way as bar C-E",
         [&](LinkageModel& m) {
             addH(m);
             m.plate({E, C, H});
         },
         C, E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkageModel model = crankRockerWithDyad();
        c.add(model);
        double worstJoint = 0, worstStretch = 0;
        testing::internal::CaptureStderr();
        for (int degrees = 0; degrees <= 360; degrees += 10) {
            model.update(degrees);
            EXPECT_FALSE(model.holding()) << degrees;
            const std::vector<Point2> want = construct(degrees);
            for (size_t j = 0; j < model.joints().size(); ++j)
                worstJoint =
                    std::max(worstJoint, gap(model.position(static_cast<int>(j)), want[j]));
            for (const LinkageModel::Bar& bar : model.bars())
                worstStretch = std::max(
                    worstStretch,
                    std::abs(gap(model.position(bar.a), model.position(bar.b)) - bar.length));
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_LT(worstJoint, 1e-7);
        EXPECT_LT(worstStretch, 1e-7);
        EXPECT_EQ(lines(said), 1) << said;
        EXPECT_NE(said.find("redundant"), std::string::npos) << said;
        const std::string one = "joint " + std::to_string(c.p) + " to joint " + std::to_string(c.q);
        const std::string other =
            "joint " + std::to_string(c.q) + " to joint " + std::to_string(c.p);
        EXPECT_TRUE(said.find(one) != std::string::npos || said.find(other) != std::string::npos)
            << said;
        // Each free joint here is placed from two joints known before it, so left out, the
        // second bar leaves the loop solved one joint at a time, as it would be without it.
        EXPECT_EQ(model.systems(), static_cast<int>(model.joints().size()) - 4);
    }
}

} // namespace
