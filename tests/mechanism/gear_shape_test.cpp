#include "draw/GearProfile.h"
#include "draw/Gl.h"
#include "mechanism/Gear.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace kivo;

// The Gear's display list read back through feedback mode, in its local frame.

namespace {

using Prims = std::vector<FeedbackPrimitive>;
constexpr double eps = 1e-3;
constexpr double pi = 3.141592653589793;

// 20 teeth of module 0.5: pitch radius 5, tip 5.5, root 3.75; rim 1 thick; bore 1, so a
// hub of radius 1 and 1.5 thick.
struct Sizes {
    int teeth = 20;
    float module = 0.5f, faceWidth = 1.0f, bore = 1.0f;
};

Prims drawnGear(Gear& gear) {
    return captureFeedback([&] {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        gear.draw();
    });
}

// Angle of a vertex from the nearest tooth centre (spin + k * pitch), in radians.
double offTooth(const FeedbackVertex& v, double spinDegrees, int teeth) {
    const double pitch = 2 * pi / teeth;
    const double a = std::atan2(v.y, v.x) - spinDegrees * pi / 180;
    return std::remainder(a, pitch);
}

// The tooth (0 .. teeth-1) nearest to a vertex.
int toothOf(const FeedbackVertex& v, double spinDegrees, int teeth) {
    const double pitch = 2 * pi / teeth;
    const double a = std::atan2(v.y, v.x) - spinDegrees * pi / 180;
    return ((static_cast<int>(std::lround(a / pitch)) % teeth) + teeth) % teeth;
}

// Distinct positions of the vertices at height z beyond radius `from`.
std::size_t pointsAt(const Prims& prims, double z, double from) {
    std::set<std::pair<long, long>> seen;
    for (const auto& p : prims)
        for (const auto& v : p.vertices)
            if (std::abs(v.z - z) < eps && radiusAbout(v) > from + eps)
                seen.insert({std::lround(v.x * 1e4), std::lround(v.y * 1e4)});
    return seen.size();
}

} // namespace

TEST(GearShape, TeethReachTheTipWhereTheSpinPutsThemAndTheBoreStaysOpen) {
    setupTestStage(true);
    const Sizes s;
    Gear gear(s.teeth, s.module, s.faceWidth, s.bore);
    const GearProfile profile = gear.profile();
    ASSERT_DOUBLE_EQ(profile.tipRadius(), 5.5);
    ASSERT_DOUBLE_EQ(gear.hubRadius(), 1.0);

    for (double spin : {0.0, 9.0, 100.0}) { // 9 degrees: half a tooth pitch
        SCOPED_TRACE(testing::Message() << "spin " << spin);
        gear.setSpin(spin);
        const Prims prims = drawnGear(gear);
        const Extent e = extentOf(prims);
        EXPECT_NEAR(e.minZ, -0.75, eps); // the hub's ends
        EXPECT_NEAR(e.maxZ, 0.75, eps);
        std::set<int> teethSeen;
        double innermost = 1e9, outermost = 0;
        for (const auto& p : prims) {
            for (const auto& v : p.vertices) {
                const double r = radiusAbout(v);
                innermost = std::min(innermost, r), outermost = std::max(outermost, r);
                if (std::abs(r - profile.tipRadius()) < eps) {
                    // every tip point sits on a tooth's tip, centred where the spin says
                    EXPECT_LE(std::abs(offTooth(v, spin, s.teeth)),
                              profile.halfToothAngle(profile.tipRadius()) + eps);
                    teethSeen.insert(toothOf(v, spin, s.teeth));
                }
                // the rim lies within the face width, only the hub stands out of it
                if (std::abs(v.z) > 0.5 + eps) {
                    EXPECT_LE(r, gear.hubRadius() + eps);
                }
            }
        }
        EXPECT_EQ(teethSeen.size(), 20u);
        EXPECT_NEAR(outermost, profile.tipRadius(), eps);
        EXPECT_NEAR(innermost, 0.5, eps); // the bore
        // the gaps go down to the root circle, on the tooth pitch's half-way line
        std::size_t gapBottoms = 0;
        for (const auto& p : prims)
            for (const auto& v : p.vertices)
                if (std::abs(radiusAbout(v) - profile.rootRadius()) < eps &&
                    std::abs(std::abs(offTooth(v, spin, s.teeth)) - pi / s.teeth) < eps)
                    ++gapBottoms;
        EXPECT_GE(gapBottoms, 20u);
    }
}

TEST(GearShape, RimFacesSpreadTheGearImageOverTheTipCircle) {
    setupTestStage(true);
    const Sizes s;
    Gear gear(s.teeth, s.module, s.faceWidth, s.bore);
    gear.setSpin(30); // the texture is in the list: it turns with the gear
    std::size_t checked = 0;
    for (const auto& p : drawnGear(gear)) {
        // rim face triangles: every vertex at the same face height, beyond the hub
        bool rimFace = std::abs(std::abs(p.vertices[0].z) - 0.5) < eps;
        for (const auto& v : p.vertices)
            rimFace = rimFace && std::abs(v.z - p.vertices[0].z) < eps && radiusAbout(v) > 1 - eps;
        if (!rimFace) continue;
        for (const auto& v : p.vertices) {
            const double a = -30 * pi / 180; // back into the gear's own frame
            const double x = v.x * std::cos(a) - v.y * std::sin(a);
            const double y = v.x * std::sin(a) + v.y * std::cos(a);
            EXPECT_NEAR(v.s, 0.5 + 0.5 * x / 5.5, 1e-4);
            EXPECT_NEAR(v.t, 0.5 + 0.5 * y / 5.5, 1e-4);
            ++checked;
        }
    }
    EXPECT_GT(checked, 2 * 20 * 17u); // both faces, every outline point of every tooth
}

// Each rim face covers the ring between the hub's 24-sided polygon and the tooth outline
// exactly once, facing its own side, in as few triangles as that ring can be cut into (one
// per corner of its two boundaries): no thin triangles from the hub up to every tooth point,
// which cost the rasterizer far more than their area.
TEST(GearShape, RimFacesCoverTheRingOnceInTheFewestTriangles) {
    setupTestStage(true);
    const Sizes s;
    for (double spin : {0.0, 100.0}) {
        SCOPED_TRACE(testing::Message() << "spin " << spin);
        Gear gear(s.teeth, s.module, s.faceWidth, s.bore);
        gear.setSpin(spin);
        const std::vector<PlanePoint> outline = gearOutline(gear.profile(), 7);
        double outlineArea = 0;
        for (std::size_t i = 0; i < outline.size(); ++i) {
            const PlanePoint& a = outline[i];
            const PlanePoint& b = outline[(i + 1) % outline.size()];
            outlineArea += 0.5 * (a.x * b.y - b.x * a.y);
        }
        const double hubArea =
            0.5 * 24 * std::sin(2 * pi / 24) * gear.hubRadius() * gear.hubRadius();
        for (double z : {0.5, -0.5}) {
            SCOPED_TRACE(testing::Message() << "face at z " << z);
            double area = 0;
            std::size_t triangles = 0, wrongWay = 0;
            for (const auto& p : drawnTriangles(drawnGear(gear))) {
                bool onFace = p.vertices.size() == 3;
                for (const auto& v : p.vertices)
                    onFace = onFace && std::abs(v.z - z) < eps;
                if (!onFace) continue;
                const FeedbackVertex &a = p.vertices[0], &b = p.vertices[1], &c = p.vertices[2];
                const double signedArea = 0.5 *
                                          ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) *
                                          (z > 0 ? 1 : -1);
                if (signedArea < 0) ++wrongWay;
                area += std::abs(signedArea);
                ++triangles;
            }
            EXPECT_EQ(wrongWay, 0u);
            EXPECT_NEAR(area, outlineArea - hubArea, 2e-3);
            EXPECT_EQ(triangles, outline.size() + 24);
        }
    }
}

TEST(GearShape, LineStyleOutlinesTheTeethWithFewerFlankPoints) {
    // Per tooth: the gap's middle, two points down to the root below the base circle, and
    // the flank points up one flank and down the other (7 textured, 4 in the line style).
    const struct {
        bool textured;
        std::size_t perTooth;
    } cases[] = {{true, 3 + 2 * 7}, {false, 3 + 2 * 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textured ? "textured" : "line style");
        setupTestStage(c.textured);
        const Sizes s;
        Gear gear(s.teeth, s.module, s.faceWidth, s.bore);
        const Prims prims = drawnGear(gear);
        EXPECT_EQ(pointsAt(prims, 0.5, gear.hubRadius()), 20 * c.perTooth);
        EXPECT_EQ(pointsAt(prims, -0.5, gear.hubRadius()), 20 * c.perTooth);
        // the black outline: each flank quad's four edges, and the hub's and bore's facets
        std::size_t black = 0;
        for (const auto& p : prims)
            if (p.kind == FeedbackPrimitive::Line && p.vertices[0].r < 0.01 &&
                radiusAbout(p.vertices[0]) > gear.hubRadius() + eps)
                ++black;
        EXPECT_EQ(black, c.textured ? 0u : 4 * 20 * c.perTooth);
    }
}

TEST(GearShape, PointAtRunsAlongTheAxisToTheHubEnds) {
    setupTestStage(true);
    Gear gear(20, 0.5f, 1.0f, 1.0f);
    gear.setPosition({1, 2, 3});
    gear.setTilt(90); // axis along +x
    const Vec4 end = gear.pointAt(1), other = gear.pointAt(-1);
    EXPECT_NEAR(end.x, 1.75, 1e-9);
    EXPECT_NEAR(other.x, 0.25, 1e-9);
    EXPECT_NEAR(end.y, 2, 1e-9);
    EXPECT_NEAR(end.z, 3, 1e-9);
    EXPECT_EQ(end.w, 1.0);
}

// Sizes a gear cannot be drawn with: each is bounded or refused with one line, and what is
// drawn stays within the tip circle of the teeth it has.
TEST(GearShape, EverySizeIsBoundedWithOneLine) {
    setupTestStage(true);
    const float nan = std::nanf(""), inf = HUGE_VALF;
    const struct {
        int teeth;
        float module, faceWidth, bore;
        int drawnTeeth;
        bool shows;
        float drawnBore;
        const char* line; // empty: nothing said
    } cases[] = {
        {20, 0.5f, 1, 1, 20, true, 1, ""},
        {400, 0.05f, 1, 0, 400, true, 0, ""},
        {5, 0.5f, 1, 1, 8, true, 1, "kivo: a gear needs at least 8 teeth, not 5: drawn with 8\n"},
        {100000, 0.01f, 1, 0, 400, true, 0,
         "kivo: a gear needs at most 400 teeth, not 100000: drawn with 400\n"},
        {1000000000, 0.01f, 1, 0, 400, true, 0,
         "kivo: a gear needs at most 400 teeth, not 1000000000: drawn with 400\n"},
        {20, inf, 1, 1, 20, false, 1, "kivo: a gear's module must be above 0 and at most 1000"},
        {20, nan, 1, 1, 20, false, 1, "kivo: a gear's module must be above 0 and at most 1000"},
        {20, 0, 1, 1, 20, false, 1, "kivo: a gear's module must be above 0 and at most 1000"},
        {20, 0.5f, inf, 1, 20, false, 1, "kivo: a gear's face width must be above 0"},
        {20, 0.5f, 1e30f, 1, 20, false, 1, "kivo: a gear's face width must be above 0"},
        {20, 0.5f, -1, 1, 20, false, 1, "kivo: a gear's face width must be above 0"},
        {20, 0.5f, 1, -100, 20, true, 0, "kivo: a gear's bore must be 0 or more, not -100"},
        {20, 0.5f, 1, nan, 20, true, 0, "kivo: a gear's bore must be 0 or more, not nan"},
        {20, 0.5f, 1, 9, 20, true, 0, "kivo: a gear's bore of 9"},
        {20, 0.5f, 1, inf, 20, true, 0, "kivo: a gear's bore of inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.teeth << " teeth, module " << c.module << ", face "
                                        << c.faceWidth << ", bore " << c.bore);
        testing::internal::CaptureStderr();
        Gear gear(c.teeth, c.module, c.faceWidth, c.bore);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(gear.teeth, c.drawnTeeth);
        EXPECT_EQ(gear.bore, c.drawnBore);
        if (*c.line == 0) {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(said.rfind(c.line, 0), 0u) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        }
        const Prims prims = drawnGear(gear);
        EXPECT_EQ(!prims.empty(), c.shows);
        if (c.shows) {
            const double tip = gear.profile().tipRadius();
            const Extent e = extentOf(prims);
            for (double v : {e.minX, e.minY, e.maxX, e.maxY})
                EXPECT_LE(std::abs(v), tip + eps);
            EXPECT_LE(e.maxZ, 0.75 * c.faceWidth + eps);
        }
    }
}

namespace {
// Triangles the list draws, a quad or polygon counted as the triangles it is cut into.
std::size_t trianglesOf(int list) {
    std::size_t triangles = 0;
    for (const auto& p :
         drawnTriangles(captureFeedback([&] { glCallList(static_cast<GLuint>(list)); })))
        triangles += p.vertices.size() - 2;
    return triangles;
}

// Per face the outline's points plus the hub's facets; two quads' worth of triangles per
// outline point round the flanks; per hub facet two on each ring, two on each of the three
// walls (hub out of both faces, bore).
std::size_t gearTriangles(int teeth, int flankPoints, int segments) {
    const std::size_t outline = static_cast<std::size_t>(teeth * (3 + 2 * flankPoints));
    return 2 * (outline + segments) + 2 * outline + 2 * 2 * segments + 3 * 2 * segments;
}
} // namespace

// The coarse list is the same gear with the least flank points and half the hub's facets;
// the full list, listId, draws what it drew before there was a coarse one.
TEST(GearShape, CoarseListDrawsFewerTrianglesInsideTheFullListsBounds) {
    setupTestStage(true);
    const Sizes s;
    Gear gear(s.teeth, s.module, s.faceWidth, s.bore);
    ASSERT_NE(gear.coarseListId, 0);
    ASSERT_NE(gear.coarseListId, gear.listId);
    EXPECT_EQ(trianglesOf(gear.listId), gearTriangles(20, 7, 24));
    EXPECT_EQ(trianglesOf(gear.coarseListId),
              gearTriangles(20, Gear::coarseFlankPoints, Gear::coarseSegments));
    EXPECT_LT(2 * trianglesOf(gear.coarseListId), trianglesOf(gear.listId));
    // Feedback reads the full list whatever the size: here the gear is 11 of 500 units.
    std::size_t drawn = 0;
    for (const auto& p : drawnTriangles(drawnGear(gear)))
        drawn += p.vertices.size() - 2;
    EXPECT_EQ(drawn, gearTriangles(20, 7, 24));
    const ShapeBounds& box = gear.shapeBounds;
    ASSERT_TRUE(box.known);
    const Extent coarse =
        extentOf(captureFeedback([&] { glCallList(static_cast<GLuint>(gear.coarseListId)); }));
    EXPECT_GE(coarse.minX, box.low[0] - eps);
    EXPECT_LE(coarse.maxX, box.high[0] + eps);
    EXPECT_GE(coarse.minY, box.low[1] - eps);
    EXPECT_LE(coarse.maxY, box.high[1] + eps);
    EXPECT_GE(coarse.minZ, box.low[2] - eps);
    EXPECT_LE(coarse.maxZ, box.high[2] + eps);
}

TEST(GearShape, LineStyleKeepsOneList) {
    setupTestStage(false);
    const Sizes s;
    Gear gear(s.teeth, s.module, s.faceWidth, s.bore);
    EXPECT_NE(gear.listId, 0);
    EXPECT_EQ(gear.coarseListId, 0);
}
