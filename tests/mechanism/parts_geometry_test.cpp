#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "mechanism/Beam.h"
#include "mechanism/KivoDev.h"
#include "mechanism/Pillar.h"
#include "mechanism/Rail.h"
#include "mechanism/Tube.h"
#include "scenery/Ground.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace kivo;

// The concrete parts read back from their display lists through feedback mode, in the
// part's local frame. Mesa returns each facet as two triangles and each cap as a fan of
// one triangle per facet.

namespace {

using Prims = std::vector<FeedbackPrimitive>;
constexpr double eps = 1e-3;
constexpr double pi = 3.141592653589793;

Prims shapeOf(const Kivolet& part) {
    return captureFeedback([&] { glCallList(static_cast<GLuint>(part.listId)); });
}

// The list's own colours: unlit, so the feedback shows the current colour as is. Also
// reports the colour the list leaves current.
Prims unlitShapeOf(const Kivolet& part, float leftColour[4]) {
    return captureFeedback([&] {
        glDisable(GL_LIGHTING);
        glColor4f(0.1f, 0.2f, 0.3f, 1.0f);
        glCallList(static_cast<GLuint>(part.listId));
        glGetFloatv(GL_CURRENT_COLOR, leftColour);
        glEnable(GL_LIGHTING);
    });
}

template <typename Pred> bool allOf(const FeedbackPrimitive& p, Pred pred) {
    return std::all_of(p.vertices.begin(), p.vertices.end(), pred);
}
template <typename Pred> bool anyOf(const FeedbackPrimitive& p, Pred pred) {
    return std::any_of(p.vertices.begin(), p.vertices.end(), pred);
}

std::size_t onAxis(const Prims& prims) {
    std::size_t count = 0;
    for (const auto& p : prims)
        for (const auto& v : p.vertices)
            if (radiusAbout(v) < eps) ++count;
    return count;
}

// Triangles round the axis that touch neither the axis nor heights outside [zLow, zHigh].
Prims sideBetween(const Prims& prims, double zLow, double zHigh) {
    Prims out;
    for (const auto& p : prims) {
        const bool inside = allOf(p, [&](const FeedbackVertex& v) {
            return v.z > zLow - eps && v.z < zHigh + eps && radiusAbout(v) > eps;
        });
        if (inside) out.push_back(p);
    }
    return out;
}

struct Range {
    double low, high;
};
// The range of one texture coordinate (&FeedbackVertex::s or ::t) over every vertex.
Range texRange(const Prims& prims, double FeedbackVertex::*coordinate) {
    Range r{1e9, -1e9};
    for (const auto& p : prims)
        for (const auto& v : p.vertices)
            r.low = std::min(r.low, v.*coordinate), r.high = std::max(r.high, v.*coordinate);
    return r;
}
Range sRange(const Prims& prims) { return texRange(prims, &FeedbackVertex::s); }
Range tRange(const Prims& prims) { return texRange(prims, &FeedbackVertex::t); }

void expectColour(const FeedbackVertex& v, double r, double g, double b) {
    EXPECT_NEAR(v.r, r, 0.01);
    EXPECT_NEAR(v.g, g, 0.01);
    EXPECT_NEAR(v.b, b, 0.01);
}

// Builds a part when called and returns its shape; the part ends with the call.
template <typename Part, typename... Sizes> std::function<Prims()> built(Sizes... sizes) {
    return [=] {
        const Part part(static_cast<float>(sizes)...);
        return shapeOf(part);
    };
}

class PartsInStyle : public testing::TestWithParam<bool> {
  protected:
    bool textured() const { return GetParam(); }
    void SetUp() override { setupTestStage(textured()); }
};

} // namespace

TEST_P(PartsInStyle, FacetsAroundFollowTheStyleAndTheHubSize) {
    // Each case builds its part, reads its list and counts the points on one rim.
    const struct {
        const char* name;
        std::function<Prims()> shape;
        double cx, z, radius;
        std::size_t texturedFacets, lineFacets;
    } cases[] = {
        // clang-format off
        {"pillar top",     built<Pillar>(5, 0.5f, 1, 1.5f),          0, 5,     0.25, 24, 8},
        {"pillar foot",    built<Pillar>(5, 0.5f, 1, 1.5f),          0, 0,     0.75, 24, 8},
        {"rail rod",       built<Rail>(10, 0.5f, 1, 1),              0, 10,    0.25, 24, 8},
        {"rail ball",      built<Rail>(10, 0.5f, 1, 1),              0, 10,    0.5,  24, 8},
        {"tube middle",    built<Tube>(2, 1, 0.5f, 1.5f, 0.75f),     0, 1,     0.5,  24, 8},
        {"tube cone",      built<Tube>(2, 1, 0.5f, 1.5f, 0.75f),     0, 1.75,  0.75, 24, 8},
        {"beam hub 1.8",   built<Beam>(5, 0.3f, 0.1f, 1.8f, 0.5f, 0), 0, 0.25,  0.9,  21, 16},
        {"beam hub 0.5",   built<Beam>(5, 0.3f, 0.1f, 0.5f, 0.5f, 0), 0, 0.25,  0.25, 8,  8},
        {"beam hub 0.6",   built<Beam>(5, 0.3f, 0.1f, 0.6f, 0.5f, 0), 0, 0.25,  0.3,  8,  8},
        {"beam hub 1.0",   built<Beam>(5, 0.3f, 0.1f, 1.0f, 0.5f, 0), 0, 0.25,  0.5,  12, 12},
        {"beam hub 3.0",   built<Beam>(5, 0.3f, 0.1f, 3.0f, 0.5f, 0), 0, 0.25,  1.5,  32, 16},
        {"second hub 1.8", built<Beam>(5, 0.3f, 0.1f, 1.8f, 0.5f, 0), 5, -0.25, 0.9,  21, 16},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Prims prims = c.shape();
        EXPECT_EQ(ringPoints(prims, c.cx, 0, c.z, c.radius),
                  textured() ? c.texturedFacets : c.lineFacets);
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, PartsInStyle, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Textured" : "LineStyle";
                         });

TEST(Parts, PillarStandsOnAConicalFootWhenItHasOne) {
    setupTestStage(true);
    constexpr std::size_t n = 24;
    const struct {
        float height, diameter, baseHeight, baseDiameter;
        double floorRadius; // radius at the lowest point: the foot's, or the shaft's
        bool bottomCap;     // only the foot is closed underneath
        double shaftS;      // how often the texture goes round the shaft
        Range shaftT;       // and its t range along the height
    } cases[] = {
        // the foot's cap resets the texture scale, so the shaft shows the material once round
        {5, 2, 1, 3, 1.5, true, 1, {0.159155, 0.795775}},
        // no foot: the shaft starts at the floor and keeps the repeat count round (2 here)
        {5, 2, 0, 3, 1.0, false, 2, {0, 1.591549}},
        {5, 2, -1, 3, 1.0, false, 2, {-0.159155, 1.750705}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pillar " << c.height << " / " << c.diameter << " on "
                                        << c.baseHeight << " / " << c.baseDiameter);
        const Pillar pillar(c.height, c.diameter, c.baseHeight, c.baseDiameter);
        const Prims prims = shapeOf(pillar);
        const double shaftR = c.diameter / 2;
        const double bottom = std::min(0.0, static_cast<double>(c.baseHeight));
        const double shaftFrom = c.baseHeight;

        const Extent e = extentOf(prims);
        EXPECT_NEAR(e.minZ, bottom, eps);
        EXPECT_NEAR(e.maxZ, c.height, eps);
        EXPECT_NEAR(e.maxX, c.floorRadius, eps);
        EXPECT_EQ(ringPoints(prims, 0, 0, bottom, c.floorRadius), n);
        EXPECT_EQ(fanCount(prims, 0, 0, bottom, c.floorRadius), c.bottomCap ? n : 0u);
        EXPECT_EQ(fanCount(prims, 0, 0, c.height, shaftR), n);
        // the shaft side meets the foot's top rim without a cap between them
        EXPECT_EQ(ringPoints(prims, 0, 0, shaftFrom, shaftR), n);
        EXPECT_EQ(fanCount(prims, 0, 0, shaftFrom, shaftR), 0u);
        EXPECT_EQ(prims.size(), c.bottomCap ? 6 * n : 3 * n);

        const Prims shaft = sideBetween(prims, shaftFrom, c.height);
        ASSERT_EQ(shaft.size(), 2 * n);
        EXPECT_NEAR(sRange(shaft).low, 0, eps);
        EXPECT_NEAR(sRange(shaft).high, c.shaftS, eps);
        EXPECT_NEAR(tRange(shaft).low, c.shaftT.low, eps);
        EXPECT_NEAR(tRange(shaft).high, c.shaftT.high, eps);
        if (c.bottomCap) {
            // the foot carries the repeat count round the shaft (2 for diameter 2)
            const Prims foot = sideBetween(prims, 0, c.baseHeight);
            ASSERT_EQ(foot.size(), 2 * n);
            EXPECT_NEAR(sRange(foot).high, 2, eps);
            EXPECT_NEAR(tRange(foot).high, 2 * 0.159155, eps);
        }
    }
}

TEST(Parts, RailEndsCarryABallOrElseACap) {
    setupTestStage(true);
    constexpr std::size_t n = 24;
    const struct {
        float startBall, endBall;
        bool startCap, endCap; // a ball exactly as wide as the rod is still a ball
    } cases[] = {
        {1, 1, false, false},      {0.4f, 1, true, false},   {0.5f, 0.3f, false, true},
        {0.3f, 0.5f, true, false}, {0.2f, 0.2f, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "balls " << c.startBall << " and " << c.endBall);
        const Rail rail(10, 0.5f, c.startBall, c.endBall);
        float left[4];
        const Prims prims = unlitShapeOf(rail, left);

        const Extent e = extentOf(prims);
        EXPECT_NEAR(e.minZ, c.startCap ? 0 : -c.startBall / 2, eps);
        EXPECT_NEAR(e.maxZ, c.endCap ? 10 : 10 + c.endBall / 2, eps);
        EXPECT_EQ(fanCount(prims, 0, 0, 0, 0.25), c.startCap ? n : 0u);
        EXPECT_EQ(fanCount(prims, 0, 0, 10, 0.25), c.endCap ? n : 0u);
        const std::size_t balls = (c.startCap ? 0 : 1) + (c.endCap ? 0 : 1);
        const std::size_t caps = 2 - balls;
        EXPECT_EQ(drawnTriangles(prims).size(), 2 * n + caps * n + balls * 2 * n * (n / 2));

        for (const auto& p : prims)
            for (const auto& v : p.vertices)
                expectColour(v, 0.8, 0.7, 0.6);
        EXPECT_FLOAT_EQ(left[0], 1.0f); // the list leaves the colour white
        EXPECT_FLOAT_EQ(left[1], 1.0f);
        EXPECT_FLOAT_EQ(left[2], 1.0f);
    }
}

TEST(Parts, TubeConesReachBeyondTheMiddleAndStayOpen) {
    setupTestStage(true);
    constexpr std::size_t n = 24;
    const struct {
        float length, diameter, backCone, coneEnd, frontCone;
    } cases[] = {
        {2, 1, 0.5f, 1.5f, 0.75f},
        {0, 1, 0.5f, 1.5f, 0.75f}, // no middle, cones still drawn
        {2, 1, 0, 1.5f, 0},        // cones of no length: flat rings at the ends
        {2, 1, 0.3f, 0.5f, 0.3f},  // narrowing cones, as in the demonstration
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "tube " << c.length << " / " << c.diameter << " cones " << c.backCone
                     << ", " << c.frontCone << " to " << c.coneEnd);
        const Tube tube(c.length, c.diameter, c.backCone, c.coneEnd, c.frontCone);
        const Prims prims = shapeOf(tube);
        const double half = c.length / 2.0, r = c.diameter / 2.0, tip = c.coneEnd / 2.0;
        const Extent e = extentOf(prims);
        EXPECT_NEAR(e.minZ, -half - c.backCone, eps);
        EXPECT_NEAR(e.maxZ, half + c.frontCone, eps);
        EXPECT_NEAR(e.maxX, std::max(r, tip), eps);
        EXPECT_EQ(ringPoints(prims, 0, 0, half + c.frontCone, tip), n);
        EXPECT_EQ(ringPoints(prims, 0, 0, -half - c.backCone, tip), n);
        EXPECT_EQ(ringPoints(prims, 0, 0, half, r), n);
        EXPECT_EQ(ringPoints(prims, 0, 0, -half, r), n);
        EXPECT_EQ(onAxis(prims), 0u) << "an end is capped";
        EXPECT_EQ(drawnTriangles(prims).size(), 3 * 2 * n);
    }
}

TEST(Parts, BeamIsABarBetweenTwoCappedHubsWithOptionalPlates) {
    setupTestStage(true);
    const struct {
        float plateThickness;
        std::size_t plates;
    } cases[] = {{0.1f, 4}, {0, 0}};
    constexpr float length = 6, width = 1.2f, thickness = 0.3f, hubD = 1.8f, hubH = 0.5f;
    constexpr std::size_t n = 21; // 12 x 1.8
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "plate thickness " << c.plateThickness);
        const Beam beam(length, width, thickness, hubD, hubH, c.plateThickness);
        float left[4];
        const Prims prims = unlitShapeOf(beam, left);
        const double hubR = hubD / 2.0, face = hubH / 2.0, plateR = (2.0 * width + hubD) / 6;
        const double outer = face + c.plateThickness;

        const Extent e = extentOf(prims);
        // rims start on +x; with an odd facet count no rim point lies on -x
        EXPECT_NEAR(e.minX, -hubR * std::cos(pi / n), eps);
        EXPECT_NEAR(e.maxX, length + hubR, eps);
        EXPECT_NEAR(e.minZ, -outer, eps);
        EXPECT_NEAR(e.maxZ, outer, eps);
        // hubs: 2n side and n per cap each; plates: 2n side and one outer cap each; bar: 8
        EXPECT_EQ(prims.size(), 2 * 4 * n + c.plates * 3 * n + 8);

        for (const double cx : {0.0, static_cast<double>(length)}) {
            SCOPED_TRACE(testing::Message() << "hub at x " << cx);
            for (const double side : {1.0, -1.0}) {
                EXPECT_EQ(fanCount(prims, cx, 0, side * face, hubR), n);
                EXPECT_EQ(ringPoints(prims, cx, 0, side * face, hubR), n);
                EXPECT_EQ(fanCount(prims, cx, 0, side * outer, plateR), c.plates ? n : 0u);
                // a plate is closed only on its outer face
                EXPECT_EQ(fanCount(prims, cx, 0, side * face, plateR), 0u);
            }
        }

        // the bar: four long faces between the hub centres, its corners at the box's
        auto barCorner = [&](const FeedbackVertex& v) {
            return (std::fabs(v.x) < eps || std::fabs(v.x - length) < eps) &&
                   std::fabs(std::fabs(v.y) - width / 2.0) < eps &&
                   std::fabs(std::fabs(v.z) - thickness / 2.0) < eps;
        };
        auto onPlateFace = [&](const FeedbackVertex& v) {
            return c.plates && std::fabs(std::fabs(v.z) - outer) < eps;
        };
        auto onHubFace = [&](const FeedbackVertex& v) {
            return std::fabs(std::fabs(v.z) - face) < eps;
        };
        auto onHubRim = [&](const FeedbackVertex& v) {
            return std::fabs(radiusAbout(v) - hubR) < eps ||
                   std::fabs(radiusAbout(v, length, 0) - hubR) < eps;
        };
        std::size_t bar = 0;
        for (const auto& p : prims) {
            const FeedbackVertex& first = p.vertices[0];
            if (allOf(p, barCorner)) {
                ++bar;
                EXPECT_FALSE(allOf(p, [&](const FeedbackVertex& v) {
                    return std::fabs(v.x - first.x) < eps;
                })) << "the bar has an end face";
                expectColour(first, 1, 1, 1);
            }
            // hubs in their colour, plates white, whatever colour was current before
            if (anyOf(p, onPlateFace)) expectColour(first, 1, 1, 1);
            if (allOf(p, onHubFace) && anyOf(p, onHubRim)) expectColour(first, 0.8, 0.7, 0.6);
        }
        EXPECT_EQ(bar, 8u);
        EXPECT_FLOAT_EQ(left[0], 1.0f);
        EXPECT_FLOAT_EQ(left[1], 1.0f);
        EXPECT_FLOAT_EQ(left[2], 1.0f);
    }
}

TEST(Parts, BeamRaisesItsHubsToTheirMinimumSizes) {
    setupTestStage(true);
    const struct {
        float width, thickness, hubDiameter, hubHeight, plateThickness;
        float keptDiameter, keptHeight;
        std::size_t facets; // 12 x the hub diameter actually used
    } cases[] = {
        // the demonstration's beam keeps its sizes: 0.3 + 0.1 + 0.1 exceeds 0.5 only in double
        {1.2f, 0.3f, 1.8f, 0.5f, 0.1f, 1.8f, 0.5f, 21},
        {1, 0.3f, 0.5f, 0.2f, 0.1f, 1.2f, 0.5f, 14},
        {1, 0.3f, 0.5f, 0.2f, 0, 1.1f, 0.4f, 13},
        {1, 0.3f, 0.5f, 0.1f, -0.2f, 0.9f, 0.2f, 10}, // a negative plate lowers the minimums
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "width " << c.width << " thickness " << c.thickness << " hub "
                     << c.hubDiameter << " x " << c.hubHeight << " plate " << c.plateThickness);
        const Beam beam(6, c.width, c.thickness, c.hubDiameter, c.hubHeight, c.plateThickness);
        EXPECT_FLOAT_EQ(beam.hubDiameter, c.keptDiameter);
        EXPECT_FLOAT_EQ(beam.hubHeight, c.keptHeight);
        const Prims prims = shapeOf(beam);
        EXPECT_EQ(fanCount(prims, 0, 0, c.keptHeight / 2.0, c.keptDiameter / 2.0), c.facets);
        EXPECT_EQ(fanCount(prims, 6, 0, -c.keptHeight / 2.0, c.keptDiameter / 2.0), c.facets);
        if (c.plateThickness <= 0) {
            EXPECT_EQ(prims.size(), 8 * c.facets + 8) << "plates drawn";
        }
    }
}

TEST(Parts, PartsBuiltInARowTakeConsecutiveListIds) {
    const int before = nextListId; // 0 in a fresh process
    setupTestStage(true);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->listId, before + 2); // the floor takes two ids
    const Pillar pillar(5, 1, 1, 2);
    const Rail rail(10, 0.5f, 1, 1);
    const KivoDev device; // builds no list
    const Tube tube(2, 1, 0.3f, 0.5f, 0.3f);
    const Beam beam(10, 1.2f, 0.3f, 1.8f, 0.5f, 0.1f);
    EXPECT_EQ(pillar.listId, before + 3);
    EXPECT_EQ(rail.listId, before + 4);
    EXPECT_EQ(device.listId, 0);
    EXPECT_EQ(tube.listId, before + 5);
    EXPECT_EQ(beam.listId, before + 6);
    EXPECT_EQ(nextListId, before + 6);
    for (const Kivolet* part : std::vector<const Kivolet*>{&pillar, &rail, &tube, &beam})
        EXPECT_TRUE(glIsList(static_cast<GLuint>(part->listId))) << part->listId;
}

TEST(Parts, PointAtWalksEachPartsOwnAxisByItsOwnLength) {
    setupTestStage(true);
    Pillar pillar(5, 1, 1, 2);
    Rail rail(10, 0.5f, 1, 1);
    Tube tube(2, 1, 0.3f, 0.5f, 0.3f);
    Beam beam(6, 1.2f, 0.3f, 1.8f, 0.5f, 0.1f);
    // heading 90 then tilt 90: local x points down (0, 0, -1), local z along +y
    for (Kivolet* part : std::vector<Kivolet*>{&pillar, &rail, &tube, &beam}) {
        part->setPosition({1, 2, 3});
        part->setHeading(90);
        part->setTilt(90);
        part->setLift(7); // lift is for drawing only
    }
    const struct {
        const char* name;
        Kivolet* part;
        double t;
        double x, y, z;
    } cases[] = {
        {"pillar", &pillar, 0, 1, 2, 3},   {"pillar", &pillar, 0.5, 1, 4.5, 3},
        {"pillar", &pillar, -1, 1, -3, 3}, {"rail", &rail, 1, 1, 12, 3},
        {"rail", &rail, 0.25, 1, 4.5, 3},  {"tube", &tube, 1, 1, 3, 3},
        {"tube", &tube, 0.5, 1, 2.5, 3},   {"tube", &tube, -1, 1, 1, 3},
        {"beam", &beam, 0.5, 1, 2, 0},     {"beam", &beam, 1, 1, 2, -3},
        {"beam", &beam, -1, 1, 2, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " at t " << c.t);
        const Vec4 p = c.part->pointAt(c.t);
        EXPECT_NEAR(p.x, c.x, 1e-9);
        EXPECT_NEAR(p.y, c.y, 1e-9);
        EXPECT_NEAR(p.z, c.z, 1e-9);
        EXPECT_EQ(p.w, 1.0);
    }
}
