#include "draw/Gl.h"
#include "linkage/JansenWalker.h"
#include "mechanism/Gear.h"
#include "mechanism/GearTrain.h"
#include "mechanism/KivoDev.h"
#include "mechanism/PartNames.h"
#include "mechanism/Pusher.h"
#include "mechanism/Rail.h"
#include "output/GltfExport.h"
#include "stage/Stage.h"
#include "support/GlTest.h"
#include "support/GltfReadBack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace kivo;

// An export read back with the format library: every part's mesh holds the triangles the
// part's list draws, and every node's world placement at each sample is the part's pose
// (through its device and the devices carrying it) at that sample's time.

namespace {

std::size_t meshTriangles(const tinygltf::Model& model, int mesh) {
    if (mesh < 0) return 0;
    std::size_t count = 0;
    for (const tinygltf::Primitive& p : model.meshes.at(mesh).primitives) {
        EXPECT_EQ(p.mode, TINYGLTF_MODE_TRIANGLES);
        count += model.accessors.at(p.indices).count / 3;
    }
    return count;
}

// Every triangle of the file, read as a viewer reads it, winds counter-clockwise seen from
// the side its vertex normals face: its face normal (from the positions, in index order)
// points the way of the sum of its vertex normals. Triangles with no area are left out.
void expectTrianglesFaceTheirNormals(const tinygltf::Model& model) {
    std::size_t checked = 0, against = 0;
    for (const tinygltf::Mesh& mesh : model.meshes) {
        for (const tinygltf::Primitive& p : mesh.primitives) {
            if (p.mode != TINYGLTF_MODE_TRIANGLES) continue; // a trace's line: no faces
            std::size_t vertices = 0, normalCount = 0;
            const float* position = floatsOf(model, p.attributes.at("POSITION"), vertices);
            const float* normal = floatsOf(model, p.attributes.at("NORMAL"), normalCount);
            ASSERT_EQ(vertices, normalCount);
            const tinygltf::Accessor& a = model.accessors.at(p.indices);
            ASSERT_EQ(a.componentType, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
            const tinygltf::BufferView& v = model.bufferViews.at(a.bufferView);
            const auto* index = reinterpret_cast<const std::uint32_t*>(
                model.buffers.at(v.buffer).data.data() + v.byteOffset + a.byteOffset);
            for (std::size_t i = 0; i + 2 < a.count; i += 3) {
                const float* corner[3] = {position + 3 * index[i], position + 3 * index[i + 1],
                                          position + 3 * index[i + 2]};
                double e1[3], e2[3], sum[3] = {0, 0, 0};
                for (int k = 0; k < 3; ++k) {
                    e1[k] = corner[1][k] - corner[0][k];
                    e2[k] = corner[2][k] - corner[0][k];
                    for (int c = 0; c < 3; ++c)
                        sum[k] += normal[3 * index[i + c] + k];
                }
                const double face[3] = {e1[1] * e2[2] - e1[2] * e2[1],
                                        e1[2] * e2[0] - e1[0] * e2[2],
                                        e1[0] * e2[1] - e1[1] * e2[0]};
                const double area =
                    std::sqrt(face[0] * face[0] + face[1] * face[1] + face[2] * face[2]);
                if (area < 1e-9) continue;
                ++checked;
                if (face[0] * sum[0] + face[1] * sum[1] + face[2] * sum[2] < 0) ++against;
            }
        }
    }
    EXPECT_GT(checked, 1000u);
    EXPECT_EQ(against, 0u) << "of " << checked << " triangles";
}

// A scene with a free gear, a Pusher, the gear train (whose planets ride on a carrier)
// and a linkage.
struct Scene {
    Gear gear{24, 0.2f, 0.5f, 0.3f};
    Pusher pusher{6, 1};
    GearTrain train;
    JansenWalker walker;
    Scene() {
        gear.setPosition({-6, 4, 1, 1});
        gear.setTilt(30);
        gear.setLift(0.7);
        train.setLift(0.4);
        train.setPosition({0, 8, 0, 1});
        walker.setPosition({6, -4, 0, 1});
        walker.setHeading(40);
    }
};

} // namespace

struct ExportCase {
    const char* file;
    bool textured;
    // Through the command line's way: the program's own loop of frame steps and updates
    // at the fixed step, instead of exportGltf calling the updates itself.
    bool programLoop;
};

class GltfExport : public ::testing::TestWithParam<ExportCase> {};

TEST_P(GltfExport, ReadBackHoldsEachPartsTrianglesAndPosesAtEverySample) {
    const ExportCase c = GetParam();
    keepShapesForExport();
    setupTestStage(c.textured);
    Scene scene;
    const double seconds = 1.5, fps = 8;
    const std::string path = tempPath(c.file);
    if (c.programLoop) {
        startExport(path, seconds, fps, false);
        int steps = 0;
        while (frameStep()) {
            updateDevices(static_cast<float>(elapsedSeconds));
            ASSERT_LT(++steps, 100);
        }
        ASSERT_FALSE(exportFailed());
    } else {
        ASSERT_TRUE(exportGltf(path, seconds, fps));
    }
    const tinygltf::Model model = readBack(path);
    std::remove(path.c_str());

    const std::vector<Visit> visits = matchNodes(model);
    ASSERT_FALSE(visits.empty());
    ASSERT_EQ(model.animations.size(), 1u);

    // The triangles: what each part's own list draws in the textured style. In the line
    // style the lists draw facets and outlines; the file still holds the textured shape,
    // which the same part built on a textured stage draws (checked by the textured case).
    std::size_t parts = 0;
    for (const Visit& v : visits) {
        const int mesh = model.nodes.at(v.node).mesh;
        if (v.device) {
            EXPECT_EQ(mesh, -1);
            continue;
        }
        // A linkage's trace, drawn as a line after the floor, is one line strip
        // (gltf_trace_test holds its points and colour against the window's).
        if (dynamic_cast<JointTrace*>(v.part)) {
            ASSERT_GE(mesh, 0) << "node " << v.node;
            ASSERT_EQ(model.meshes.at(mesh).primitives.size(), 1u);
            EXPECT_EQ(model.meshes.at(mesh).primitives[0].mode, TINYGLTF_MODE_LINE_STRIP);
            EXPECT_EQ(v.part->listId, 0);
            continue;
        }
        // A part whose list is not one of the library's shapes has no mesh: its list must
        // then draw no triangles.
        const std::size_t kept = v.part->capturedShape ? v.part->capturedShape->triangleCount() : 0;
        EXPECT_EQ(meshTriangles(model, mesh), kept) << "node " << v.node;
        if (c.textured) {
            const auto drawn = drawnTriangles(captureFeedback([&] {
                if (v.part->listId) glCallList(static_cast<GLuint>(v.part->listId));
            }));
            EXPECT_EQ(meshTriangles(model, mesh), drawn.size()) << "node " << v.node;
        }
        if (kept > 0) ++parts;
    }
    EXPECT_GE(parts, 20u);
    expectTrianglesFaceTheirNormals(model);

    // The placements, sample by sample.
    const int root = model.scenes.at(0).nodes.at(0);
    const std::size_t samples = static_cast<std::size_t>(std::round(seconds * fps)) + 1;
    std::map<int, int> parentOf;
    for (std::size_t n = 0; n < model.nodes.size(); ++n)
        for (int child : model.nodes[n].children)
            parentOf[child] = static_cast<int>(n);
    for (std::size_t k = 0; k < samples; ++k) {
        updateDevices(static_cast<float>(k / fps));
        for (const Visit& v : visits) {
            Matrix expected = yUp();
            for (Kivolet* outer : v.chain)
                expected = times(expected, drawnPlacement(*outer));
            expected = times(expected, drawnPlacement(*v.part));
            Matrix world = nodeAt(model, v.node, k);
            for (int up = parentOf.at(v.node); up != -1;
                 up = parentOf.count(up) ? parentOf.at(up) : -1)
                world = times(nodeAt(model, up, k), world);
            (void)root;
            for (int i = 0; i < 16; ++i)
                ASSERT_NEAR(world[i], expected[i], 1e-5)
                    << "node " << v.node << " sample " << k << " element " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, GltfExport,
                         ::testing::Values(ExportCase{"textured.glb", true, false},
                                           ExportCase{"line.gltf", false, false},
                                           ExportCase{"loop.glb", true, true}),
                         [](const auto& info) {
                             return std::string(info.param.programLoop ? "ProgramLoop"
                                                : info.param.textured  ? "Textured"
                                                                       : "LineStyle");
                         });

TEST(GltfExportLoop, ALoopEndedBeforeTheLastSampleWritesNothingAndFails) {
    setupTestStage(true);
    Pusher pusher{6, 1};
    const std::string path = tempPath("cut.glb");
    startExport(path, 1, 10, false);
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(frameStep());
        pusher.update(static_cast<float>(elapsedSeconds));
    }
    testing::internal::CaptureStderr();
    EXPECT_TRUE(exportFailed());
    EXPECT_TRUE(exportFailed()); // said once
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said,
              "kivo: " + path + " was not written: the program ended after 2 of 11 samples\n");
    EXPECT_FALSE(std::filesystem::exists(path));
}

// A device whose rail goes to NaN part-way: the export stops there, names the part and the
// time in one line, and leaves the earlier file of that name as it was.
struct GoesAstray : KivoDev {
    Rail rail{2, 0.2f, 0.4f, 0.4f};
    GoesAstray() { adopt(rail); }
    void update(float t) override { rail.setX(t >= 0.5f ? std::nan("") : t); }
};

TEST(GltfExportRefusal, ANumberThatIsNotFiniteWritesNothing) {
    keepShapesForExport();
    setupTestStage(true);
    const std::string path = tempPath("astray.glb");
    { std::ofstream(path) << "earlier"; }
    // What the export says with the scene that `build` makes (built inside, so each case
    // ends with its own parts gone again).
    auto exportSays = [&](const std::function<void(const std::function<void()>&)>& build) {
        std::string said;
        build([&] {
            testing::internal::CaptureStderr();
            EXPECT_FALSE(exportGltf(path, 1, 10));
            said = testing::internal::GetCapturedStderr();
        });
        return said;
    };
    const struct {
        const char* what;
        std::function<void(const std::function<void()>&)> build;
        std::string said;
    } cases[] = {
        {"a pose",
         [](const std::function<void()>& exportNow) {
             GoesAstray device;
             exportNow();
         },
         "Rail of GoesAstray has a placement that is not a finite number at 0.5 s"},
        {"a vertex, of a part named",
         [](const std::function<void()>& exportNow) {
             Rail rail(std::nanf(""), 0.2f, 0.4f, 0.4f);
             rail.setName("guide");
             exportNow();
         },
         "'guide' (a Rail) has a vertex that is not a finite number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(exportSays(c.build), "kivo: cannot write " + path + ": " + c.said + "\n");
        std::ifstream in(path);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "earlier");
    }
    std::remove(path.c_str());
}

// Over the limits an export is refused at once: no update is called, no sample taken.
struct CountsUpdates : KivoDev {
    int updates = 0;
    void update(float) override { ++updates; }
};

TEST(GltfExportRefusal, OverTheLimitsNothingIsSampled) {
    keepShapesForExport();
    setupTestStage(true);
    std::vector<std::unique_ptr<Rail>> rails;
    for (int i = 0; i < 299; ++i)
        rails.push_back(std::make_unique<Rail>(2, 0.2f, 0.4f, 0.4f));
    CountsUpdates counter;
    const std::string path = tempPath("huge.glb");
    const struct {
        double seconds, fps;
        std::string mentions;
    } cases[] = {
        {1e9, 30, "more than the 100000 an export may hold"},
        {5, 1e6, "5000001 samples"},
        {3000, 30, "nodes over 90001 samples could reach"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(exportGltf(path, c.seconds, c.fps));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.mentions), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(counter.updates, 0) << "refused only after sampling";
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

// The command line's export asked for from a program directly, over the sample limit: one
// line, no sample, refused rather than cut short.
TEST(GltfExportLoop, TooManySamplesAskedDirectlyAreRefused) {
    const std::string path = tempPath("too-long.glb");
    testing::internal::CaptureStderr();
    startExport(path, 1e9, 30, false);
    setupTestStage(true);
    Pusher pusher{6, 1};
    EXPECT_FALSE(frameStep());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "kivo: cannot write " + path + ": " + exportLengthProblem(1e9, 30) + "\n");
    EXPECT_TRUE(exportRefused());
    EXPECT_TRUE(exportFailed());
    EXPECT_FALSE(std::filesystem::exists(path));
}
