#include "draw/GearProfile.h"
#include "mechanism/GearMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace kivo;

// Two gears placed and spun by GearMesh, turned together through a whole revolution of
// the larger one; at every step their tooth outlines, as the gears draw them, must not
// cross, and the driven gear may turn only a little either way before its teeth touch.

namespace {

constexpr double pi = 3.141592653589793;
constexpr double degree = pi / 180.0;

struct Segment {
    PlanePoint a, b;
};

// The gear's outline turned by `spin` degrees about `centre`, keeping only the segments
// that reach into the disc of `reach` about `near` (the mesh zone): teeth elsewhere cannot
// touch, and leaving them out keeps the many checks quick.
std::vector<Segment> placedOutline(const std::vector<PlanePoint>& outline, PlanePoint centre,
                                   double spin, PlanePoint near, double reach) {
    const double c = std::cos(spin * degree), s = std::sin(spin * degree);
    auto place = [&](PlanePoint p) {
        return PlanePoint{centre.x + c * p.x - s * p.y, centre.y + s * p.x + c * p.y};
    };
    auto inZone = [&](PlanePoint p) { return std::hypot(p.x - near.x, p.y - near.y) < reach; };
    std::vector<Segment> out;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const Segment seg{place(outline[i]), place(outline[(i + 1) % outline.size()])};
        if (inZone(seg.a) || inZone(seg.b)) out.push_back(seg);
    }
    return out;
}

double cross(PlanePoint o, PlanePoint a, PlanePoint b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

bool crosses(const Segment& p, const Segment& q) {
    const double d1 = cross(q.a, q.b, p.a), d2 = cross(q.a, q.b, p.b);
    const double d3 = cross(p.a, p.b, q.a), d4 = cross(p.a, p.b, q.b);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// The centres are farther apart than either tip radius plus the other's root radius, so
// neither outline can hold the other whole: overlapping teeth always cross outlines.
bool overlap(const std::vector<Segment>& first, const std::vector<Segment>& second) {
    for (const Segment& p : first)
        for (const Segment& q : second)
            if (crosses(p, q)) return true;
    return false;
}

struct Pair {
    int firstTeeth, secondTeeth;
    double module, direction;
};

// Turns a pair through a revolution of its larger gear and measures, at each step, how far
// the second gear can turn forwards and backwards (as arc on its pitch circle) before its
// teeth touch the first's.
class MeshWalk {
  public:
    double leastPlay = 1e9;   // the smaller of the two, over every step
    double mostBacklash = 0;  // both together, over every step
    int overlappingSteps = 0; // steps where the teeth already cross as placed
    int steps = 0;

    MeshWalk(const Pair& pair, int flankPoints)
        : pair(pair), mesh{pair.firstTeeth, pair.secondTeeth, pair.module, pair.direction},
          first(gearOutline({pair.firstTeeth, pair.module}, flankPoints)),
          second(gearOutline({pair.secondTeeth, pair.module}, flankPoints)) {
        const Vec4 c = mesh.secondCentre({0, 0, 0, 1});
        secondCentre = {c.x, c.y};
        const double rp = 0.5 * pair.firstTeeth * pair.module;
        pitchPoint = {rp * std::cos(pair.direction * degree),
                      rp * std::sin(pair.direction * degree)};
    }

    void run(double largerGearStep) {
        const int larger = std::max(pair.firstTeeth, pair.secondTeeth);
        // The first gear's turn for a whole turn of the larger one, in degrees.
        const double firstTurn = 360.0 * larger / pair.firstTeeth;
        const double firstStep = largerGearStep * larger / pair.firstTeeth;
        for (double spin = 0; spin < firstTurn; spin += firstStep)
            measure(spin);
    }

  private:
    Pair pair;
    GearMesh mesh;
    std::vector<PlanePoint> first, second;
    PlanePoint secondCentre{}, pitchPoint{};

    bool touches(double firstSpin, double secondSpin) const {
        const double reach = 4.0 * pair.module;
        return overlap(placedOutline(first, {0, 0}, firstSpin, pitchPoint, reach),
                       placedOutline(second, secondCentre, secondSpin, pitchPoint, reach));
    }

    // Degrees the second gear turns in `sign` direction before touching, by bisection
    // between no turn and half a tooth pitch (where teeth surely cross).
    double freeTurn(double firstSpin, double secondSpin, int sign) const {
        double low = 0, high = 180.0 / pair.secondTeeth;
        EXPECT_TRUE(touches(firstSpin, secondSpin + sign * high))
            << "no contact within half a pitch";
        for (int i = 0; i < 24; ++i) {
            const double mid = 0.5 * (low + high);
            (touches(firstSpin, secondSpin + sign * mid) ? high : low) = mid;
        }
        return low;
    }

    void measure(double firstSpin) {
        ++steps;
        const double secondSpin = mesh.secondSpin(firstSpin);
        if (touches(firstSpin, secondSpin)) {
            ++overlappingSteps;
            return;
        }
        const double arc = 0.5 * pair.secondTeeth * pair.module * degree;
        const double forwards = freeTurn(firstSpin, secondSpin, +1) * arc;
        const double backwards = freeTurn(firstSpin, secondSpin, -1) * arc;
        leastPlay = std::min({leastPlay, forwards, backwards});
        mostBacklash = std::max(mostBacklash, forwards + backwards);
    }
};

const Pair pairs[] = {
    {17, 40, 0.25, 0},   // the smallest pinion without undercut, driving a large wheel
    {36, 17, 0.18, -20}, // the large wheel driving it
    {24, 18, 0.2, 135},
    {20, 20, 0.5, 73.3},
};

} // namespace

TEST(GearMesh, CentreDistanceAndPlacement) {
    const GearMesh mesh{18, 30, 0.5, 90};
    EXPECT_DOUBLE_EQ(mesh.centreDistance(), 12.0);
    const Vec4 c = mesh.secondCentre({1, 2, 3, 1});
    EXPECT_NEAR(c.x, 1.0, 1e-12);
    EXPECT_NEAR(c.y, 14.0, 1e-12);
    EXPECT_EQ(c.z, 3.0);
    EXPECT_EQ(c.w, 1.0);
    // ratio -18/30: a tooth of the first on 18 teeth is 20 degrees, 12 of the second
    EXPECT_NEAR(mesh.secondSpin(20) - mesh.secondSpin(0), -12.0, 1e-12);
}

TEST(GearMesh, TeethNeverOverlapAndKeepLittleBacklashThroughAWholeTurn) {
    for (const Pair& pair : pairs) {
        // The textured and the line style's outlines: the fewer flank points, the more the
        // chords cut into the flanks (measured at most 0.114 and 0.153 modules).
        for (const auto& [flankPoints, mostAllowed] : {std::pair{7, 0.125}, std::pair{4, 0.165}}) {
            SCOPED_TRACE(testing::Message()
                         << pair.firstTeeth << " driving " << pair.secondTeeth << " at "
                         << pair.direction << " degrees, module " << pair.module << ", "
                         << flankPoints << " flank points");
            MeshWalk walk(pair, flankPoints);
            walk.run(0.5);
            ASSERT_GE(walk.steps, 720);
            EXPECT_EQ(walk.overlappingSteps, 0);
            // Both flanks keep about their designed 2 * flankClearance at every step (the gap
            // is centred on the tooth; measured at least 0.050 modules) ...
            EXPECT_GT(walk.leastPlay, 0.04 * pair.module);
            // ... and together leave little more than the designed 4 * flankClearance.
            EXPECT_LT(walk.mostBacklash, mostAllowed * pair.module);
            EXPECT_GT(walk.mostBacklash, 4 * flankClearance * pair.module);
        }
    }
}

// The mesh places and turns the gears that are drawn: a Gear clamps its tooth count, and so
// does the mesh, with the same bounds.
TEST(GearMesh, ClampsToothCountsAsTheGearDoes) {
    const struct {
        int asked, drawn;
    } counts[] = {{0, 8}, {-3, 8}, {5, 8}, {8, 8}, {17, 17}, {400, 400}, {100000, 400}};
    for (const auto& c : counts) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(drawnGearTeeth(c.asked), c.drawn);
        const GearMesh asked{17, c.asked, 0.5, 30}, drawn{17, c.drawn, 0.5, 30};
        EXPECT_DOUBLE_EQ(asked.centreDistance(), drawn.centreDistance());
        EXPECT_TRUE(std::isfinite(asked.secondSpin(12)));
        EXPECT_DOUBLE_EQ(asked.secondSpin(12), drawn.secondSpin(12));
        const GearMesh reversed{c.asked, 17, 0.5, 30}, reversedDrawn{c.drawn, 17, 0.5, 30};
        EXPECT_DOUBLE_EQ(reversed.secondSpin(12), reversedDrawn.secondSpin(12));
    }
    EXPECT_DOUBLE_EQ((GearMesh{5, 40, 0.5, 0}.centreDistance()), 12.0); // (8 + 40) * 0.5 / 2
}

// The coarse outline strays from the full one by a part of a module that does not depend on
// the module (a tenth with few teeth, less with many, whose flanks are short and nearly
// straight), less with more flank points, not at all with as many.
TEST(GearOutline, DepartureOfACoarserOutlineScalesWithTheModule) {
    for (int teeth : {8, 17, 36, 400}) {
        SCOPED_TRACE(testing::Message() << teeth << " teeth");
        const double two = outlineDeparture({teeth, 1.0}, 2, 7);
        EXPECT_GT(two, 0.005);
        EXPECT_LT(two, 0.2);
        EXPECT_NEAR(outlineDeparture({teeth, 0.1}, 2, 7), 0.1 * two, 1e-9);
        EXPECT_LT(outlineDeparture({teeth, 1.0}, 4, 7), two);
        EXPECT_NEAR(outlineDeparture({teeth, 1.0}, 7, 7), 0, 1e-12);
    }
}

// A mesh whose module or direction is not finite would place and turn the second gear
// nowhere: it says so in one line and hands back a gear as built (at the origin, unturned),
// since a mesh given by numbers knows no gear of its own.
TEST(GearMesh, ModuleOrDirectionNotFiniteIsRefusedWithOneLine) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double module, direction;
        const char* names; // what the line must name
    } cases[] = {
        {nan, 30, "module nan"},     {inf, 30, "module inf"},
        {-inf, 30, "module -inf"},   {0.2, nan, "direction nan"},
        {0.2, inf, "direction inf"}, {0.2, -inf, "direction -inf"},
        {0, 30, "module 0"},         {-0.2, 30, "module -0.2"},
        {0.2, 30, nullptr}, // finite: meshes, nothing said
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "module " << c.module << ", direction " << c.direction);
        testing::internal::CaptureStderr();
        const GearMesh mesh{17, 40, c.module, c.direction};
        const std::string said = testing::internal::GetCapturedStderr();
        const Vec4 centre = mesh.secondCentre({1, 2, 3, 1});
        const double spin = mesh.secondSpin(25);
        if (!c.names) {
            EXPECT_EQ(said, "");
            EXPECT_TRUE(mesh.usable());
            EXPECT_NEAR(std::hypot(centre.x - 1, centre.y - 2), mesh.centreDistance(), 1e-12);
            EXPECT_TRUE(std::isfinite(spin));
            continue;
        }
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(said.rfind("kivo: ", 0), 0u) << said;
        EXPECT_NE(said.find(c.names), std::string::npos) << said;
        EXPECT_FALSE(mesh.usable());
        EXPECT_EQ(centre.x, 0);
        EXPECT_EQ(centre.y, 0);
        EXPECT_EQ(centre.z, 0);
        EXPECT_EQ(centre.w, 1);
        EXPECT_EQ(spin, 0);
    }
}
