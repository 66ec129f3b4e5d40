#include "draw/Report.h"
#include "fourbar/FourBar.h"
#include "frame/FrameTime.h"
#include "mechanism/KivoDev.h"
#include "mechanism/PartNames.h"
#include "output/GltfExport.h"
#include "stage/Stage.h"
#include "support/GlTest.h"
#include "support/GltfReadBack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace kivo;

// A linkage's trace in an export: a node holding one line strip in the trace's colour,
// read back with the format library and held against the joint's solved places, placed as
// the window places them, and against the line the window itself draws after the same
// samples (read back in feedback mode).

namespace {

using Points = std::vector<std::array<double, 3>>;

// The four-bar of the example, tracing its coupler's point with `points` places.
class TracedFourBar : public Linkage {
  public:
    JointTrace* tipTrace;
    explicit TracedFourBar(int points) : Linkage(fourBarModel(), LinkageLook{1.0}) {
        tipTrace = &trace(tip(), points);
        setRoll(90);
        setHeading(110);
        setPosition({0.7, -1.9, 2, 1});
    }
    int tip() { return static_cast<int>(model().joints().size()) - 1; }
};

// The samples the file's animation holds.
std::size_t sampleCount(const tinygltf::Model& model) {
    if (model.animations.empty()) return 0;
    const tinygltf::AnimationSampler& s = model.animations[0].samplers.at(0);
    return model.accessors.at(s.input).count;
}

// The nodes whose mesh draws lines, with the points of each in the file's world (y up).
struct Strip {
    int node;
    int mode;
    Points world;
    std::vector<double> colour; // the material's base colour
    bool unlit;
};
std::vector<Strip> lineStrips(const tinygltf::Model& model) {
    std::vector<Strip> out;
    for (std::size_t n = 0; n < model.nodes.size(); ++n) {
        const int mesh = model.nodes[n].mesh;
        if (mesh < 0) continue;
        for (const tinygltf::Primitive& p : model.meshes.at(mesh).primitives) {
            if (p.mode == TINYGLTF_MODE_TRIANGLES) continue;
            Strip strip{static_cast<int>(n), p.mode, {}, {}, false};
            const Matrix world =
                worldOf(model, strip.node, [&](int node) { return nodeAt(model, node, 0); });
            std::size_t count = 0;
            const float* position = floatsOf(model, p.attributes.at("POSITION"), count);
            for (std::size_t i = 0; i < count; ++i)
                strip.world.push_back(
                    apply(world, {position[3 * i], position[3 * i + 1], position[3 * i + 2]}));
            const tinygltf::Material& m = model.materials.at(p.material);
            strip.colour = m.pbrMetallicRoughness.baseColorFactor;
            strip.unlit = m.extensions.count("KHR_materials_unlit") == 1 &&
                          std::find(model.extensionsUsed.begin(), model.extensionsUsed.end(),
                                    "KHR_materials_unlit") != model.extensionsUsed.end();
            out.push_back(strip);
        }
    }
    return out;
}

double linearFromSrgb(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The linkage's joint at each sample's time, in the world a viewer of the file sees (the
// device's placement, the trace's height, the turn to y up): each place once where the
// joint stood still, the latest `most` of them.
Points solvedPath(TracedFourBar& linkage, std::size_t samples, double fps, std::size_t most) {
    Points all;
    for (std::size_t k = 0; k < samples; ++k) {
        linkage.update(static_cast<float>(k / fps));
        const Vec4 p = linkage.jointPoint(linkage.tip());
        const std::array<double, 3> world =
            apply(times(yUp(), drawnPlacement(linkage)), {p.x, p.y, linkage.tipTrace->z()});
        if (all.empty() || world != all.back()) all.push_back(world);
    }
    if (all.size() > most) all.erase(all.begin(), all.end() - static_cast<long>(most));
    return all;
}

// The line the window's after-floor pass draws now, turned y up as the file's root turns
// it, and its colour; a strip comes back from feedback as segments joined end to start.
Points windowLine(std::array<double, 3>& colour) {
    Points out;
    for (const FeedbackPrimitive& p : captureFeedback([] { drawSceneAfterGround(); })) {
        if (p.kind != FeedbackPrimitive::Line || p.vertices.size() != 2) continue;
        colour = {p.vertices[0].r, p.vertices[0].g, p.vertices[0].b};
        for (std::size_t i = out.empty() ? 0 : 1; i < 2; ++i) {
            const FeedbackVertex& v = p.vertices[i];
            out.push_back(apply(yUp(), {v.x, v.y, v.z}));
        }
    }
    return out;
}

double farthest(const Points& a, const Points& b) {
    double most = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int c = 0; c < 3; ++c)
            most = std::max(most, std::abs(a[i][c] - b[i][c]));
    return most;
}

struct TraceCase {
    const char* name;
    int points;     // the trace's capacity
    double seconds; // wholeCycle: the motion's own cycle
    double fps;
    bool programLoop; // through the command line's loop of frame steps, not exportGltf
    bool recoloured;  // the trace drawn in a colour of the user's
};

class GltfTrace : public ::testing::TestWithParam<TraceCase> {};

} // namespace

TEST_P(GltfTrace, StripIsTheJointsPathWhereAndInTheColourTheWindowDrawsIt) {
    const TraceCase c = GetParam();
    keepShapesForExport();
    setupTestStage(true);
    const std::string path = tempPath(std::string(c.name) + ".glb");
    const float colour[3] = {0.2f, 0.55f, 0.9f};
    {
        TracedFourBar exported(c.points);
        if (c.recoloured) std::copy(colour, colour + 3, exported.tipTrace->colour);
        if (c.programLoop) {
            startExport(path, c.seconds, c.fps, false);
            int steps = 0;
            while (frameStep()) {
                updateDevices(static_cast<float>(elapsedSeconds));
                ASSERT_LT(++steps, 3000);
            }
            ASSERT_FALSE(exportFailed());
        } else {
            ASSERT_TRUE(exportGltf(path, c.seconds, c.fps));
        }
    }
    const tinygltf::Model model = readBack(path);
    std::remove(path.c_str());
    const std::size_t samples = sampleCount(model);
    ASSERT_GE(samples, 2u);
    if (c.seconds != wholeCycle) {
        EXPECT_EQ(samples, static_cast<std::size_t>(std::lround(c.seconds * c.fps)) + 1);
    }

    // The same span again in the window, on a linkage of its own.
    TracedFourBar shown(c.points);
    if (c.recoloured) std::copy(colour, colour + 3, shown.tipTrace->colour);
    const Points expected = solvedPath(shown, samples, c.fps, static_cast<std::size_t>(c.points));
    std::array<double, 3> drawnColour{};
    const Points drawn = windowLine(drawnColour);

    const std::vector<Strip> strips = lineStrips(model);
    ASSERT_EQ(strips.size(), 1u);
    const Strip& strip = strips[0];
    EXPECT_EQ(model.nodes.at(strip.node).name, nameOf(*shown.tipTrace));
    EXPECT_EQ(strip.mode, TINYGLTF_MODE_LINE_STRIP);
    ASSERT_EQ(strip.world.size(), expected.size());
    EXPECT_LE(farthest(strip.world, expected), 1e-6);
    // What the window shows: the same line, point for point (feedback keeps window
    // coordinates in floats, a few hundred-thousandths of a unit here).
    ASSERT_EQ(drawn.size(), strip.world.size());
    EXPECT_LE(farthest(strip.world, drawn), 1e-3);
    // Its colour: the window draws the trace unlit, so its numbers show as they are; the
    // file's base colour is the same in linear light, and unlit.
    ASSERT_EQ(strip.colour.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(drawnColour[i], c.recoloured ? colour[i] : shown.tipTrace->colour[i], 1e-6);
        EXPECT_NEAR(strip.colour[i], linearFromSrgb(drawnColour[i]), 1e-6) << i;
    }
    EXPECT_EQ(strip.colour[3], 1.0);
    EXPECT_TRUE(strip.unlit);
    // A whole cycle comes back where it started: the coupler's curve closed.
    if (c.seconds == wholeCycle) {
        EXPECT_EQ(static_cast<int>(expected.size()), static_cast<int>(samples));
        EXPECT_LE(farthest({strip.world.front()}, {strip.world.back()}), 1e-6);
    }
    for (const tinygltf::Node& node : model.nodes) {
        if (node.name.find("JointTrace") != std::string::npos) {
            EXPECT_GE(node.mesh, 0) << node.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Exports, GltfTrace,
                         ::testing::Values(
                             // 4 s a turn at 30 samples a second: 121 places, all kept.
                             TraceCase{"WholeCycle", 400, wholeCycle, 30, false, false},
                             // 91 samples, 50 kept: the latest, as the window keeps them.
                             TraceCase{"LatestOfMore", 50, 3, 30, false, false},
                             TraceCase{"ProgramLoop", 400, 2, 20, true, true},
                             // As many places as samples: none dropped at the edge.
                             TraceCase{"ExactlyFull", 31, 1, 30, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A trace whose joint never moves (a frame pivot) has no line to draw: no node, while the
// coupler's trace beside it has its strip; no node is left named as a trace without a mesh.
TEST(GltfTrace, StillJointHasNoNode) {
    keepShapesForExport();
    setupTestStage(true);
    TracedFourBar linkage(100);
    JointTrace& still = linkage.trace(0, 100);
    const std::string path = tempPath("still.glb");
    ASSERT_TRUE(exportGltf(path, 1, 10));
    const tinygltf::Model model = readBack(path);
    std::remove(path.c_str());
    int traces = 0;
    for (const tinygltf::Node& node : model.nodes) {
        EXPECT_NE(node.name, nameOf(still));
        if (node.name.find("JointTrace") == std::string::npos) continue;
        ++traces;
        EXPECT_EQ(node.name, nameOf(*linkage.tipTrace));
        EXPECT_GE(node.mesh, 0);
    }
    EXPECT_EQ(traces, 1);
    EXPECT_EQ(lineStrips(model).size(), 1u);
    // The device's node holds its parts' nodes but the still trace's.
    int deviceNodes = 0;
    for (const tinygltf::Node& node : model.nodes) {
        if (node.name != nameOf(linkage)) continue;
        ++deviceNodes;
        EXPECT_EQ(node.children.size(), linkage.parts.size() - 1);
    }
    EXPECT_EQ(deviceNodes, 1);
}

// A traced place that is not a number stops the export, as a placement does: one kivo:
// line naming the trace and the time, and no file.
TEST(GltfTrace, TracedPlaceNotFiniteStopsTheExport) {
    keepShapesForExport();
    setupTestStage(true);
    TracedFourBar linkage(100);
    const std::string path = tempPath("not-finite.glb");
    std::remove(path.c_str());
    HeldReports reports;
    startExport(path, 1, 10, false);
    int steps = 0;
    while (frameStep()) {
        updateDevices(static_cast<float>(elapsedSeconds));
        if (elapsedSeconds >= 0.45)
            linkage.tipTrace->add({std::numeric_limits<double>::quiet_NaN(), 1});
        ASSERT_LT(++steps, 100);
    }
    EXPECT_TRUE(exportFailed());
    EXPECT_FALSE(std::ifstream(path).good());
    ASSERT_EQ(reports.lines().size(), 1u);
    EXPECT_EQ(reports.lines()[0], "cannot write " + path + ": " + describePart(*linkage.tipTrace) +
                                      " has a traced place that is not a finite number at 0.5 s");
}

// A hidden trace, which the window does not draw, keeps its strip at no size, as a hidden
// part's node is.
TEST(GltfTrace, HiddenTraceDrawsNothing) {
    keepShapesForExport();
    setupTestStage(true);
    TracedFourBar linkage(100);
    linkage.tipTrace->setVisible(false);
    const std::string path = tempPath("hidden.glb");
    ASSERT_TRUE(exportGltf(path, 1, 10));
    const tinygltf::Model model = readBack(path);
    std::remove(path.c_str());
    const std::vector<Strip> strips = lineStrips(model);
    ASSERT_EQ(strips.size(), 1u);
    for (std::size_t k = 0; k < 11; ++k) {
        const NodeTrs placement = nodeTrsAt(model, strips[0].node, k);
        for (double s : placement.s)
            EXPECT_EQ(s, 0.0) << "sample " << k;
    }
    std::array<double, 3> colour{};
    EXPECT_TRUE(windowLine(colour).empty());
}
