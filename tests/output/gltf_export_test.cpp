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

// The format library's declarations only: its code is in the kivo library, built there
// without image decoding, so the images are taken as they are.
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kivo;

// An export read back with the format library: every part's mesh holds the triangles the
// part's list draws, and every node's world placement at each sample is the part's pose
// (through its device and the devices carrying it) at that sample's time.

namespace {

using Matrix = std::array<double, 16>; // column-major

Matrix identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

Matrix times(const Matrix& a, const Matrix& b) {
    Matrix out{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                out[4 * c + r] += a[4 * k + r] * b[4 * c + k];
    return out;
}

Matrix fromTrs(const double t[3], const double q[4], const double s[3]) {
    const double x = q[0], y = q[1], z = q[2], w = q[3];
    const double rot[9] = {
        1 - 2 * (y * y + z * z), 2 * (x * y + z * w),     2 * (x * z - y * w),
        2 * (x * y - z * w),     1 - 2 * (x * x + z * z), 2 * (y * z + x * w),
        2 * (x * z + y * w),     2 * (y * z - x * w),     1 - 2 * (x * x + y * y)};
    Matrix m = identity();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m[4 * c + r] = rot[3 * c + r] * s[c];
    for (int r = 0; r < 3; ++r)
        m[12 + r] = t[r];
    return m;
}

// Where the library draws a part, in its parent's frame: its pose, then its lift.
Matrix drawnPlacement(Kivolet& part) {
    part.recompute();
    Matrix lift = identity();
    lift[14] = part.lift;
    Matrix pose;
    std::copy(part.pose.m, part.pose.m + 16, pose.begin());
    return times(pose, lift);
}

// z up to y up, as a viewer of the file sees the library's scene.
Matrix yUp() { return {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}; }

const float* floatsOf(const tinygltf::Model& model, int accessor, std::size_t& count) {
    const tinygltf::Accessor& a = model.accessors.at(accessor);
    const tinygltf::BufferView& v = model.bufferViews.at(a.bufferView);
    count = a.count;
    return reinterpret_cast<const float*>(model.buffers.at(v.buffer).data.data() + v.byteOffset +
                                          a.byteOffset);
}

// The node's local placement at sample k: the animation's key where a channel moves it,
// the node's own value elsewhere.
Matrix nodeAt(const tinygltf::Model& model, int node, std::size_t k) {
    const tinygltf::Node& n = model.nodes.at(node);
    double t[3] = {0, 0, 0}, q[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
    std::copy(n.translation.begin(), n.translation.end(), t);
    std::copy(n.rotation.begin(), n.rotation.end(), q);
    std::copy(n.scale.begin(), n.scale.end(), s);
    for (const tinygltf::Animation& animation : model.animations) {
        for (const tinygltf::AnimationChannel& channel : animation.channels) {
            if (channel.target_node != node) continue;
            const tinygltf::AnimationSampler& sampler = animation.samplers.at(channel.sampler);
            EXPECT_EQ(sampler.interpolation, "LINEAR");
            std::size_t count = 0;
            const float* values = floatsOf(model, sampler.output, count);
            EXPECT_LT(k, count);
            const int n = channel.target_path == "rotation" ? 4 : 3;
            double* into = channel.target_path == "translation" ? t
                           : channel.target_path == "rotation"  ? q
                                                                : s;
            for (int c = 0; c < n; ++c)
                into[c] = values[k * n + c];
        }
    }
    return fromTrs(t, q, s);
}

std::size_t meshTriangles(const tinygltf::Model& model, int mesh) {
    if (mesh < 0) return 0;
    std::size_t count = 0;
    for (const tinygltf::Primitive& p : model.meshes.at(mesh).primitives) {
        EXPECT_EQ(p.mode, TINYGLTF_MODE_TRIANGLES);
        count += model.accessors.at(p.indices).count / 3;
    }
    return count;
}

bool noImageDecoding(tinygltf::Image*, const int, std::string*, std::string*, int, int,
                     const unsigned char*, int, void*) {
    return true;
}

tinygltf::Model readBack(const std::string& path) {
    tinygltf::TinyGLTF reader;
    reader.SetImageLoader(noImageDecoding, nullptr);
    tinygltf::Model model;
    std::string err, warn;
    const bool binary = path.size() > 4 && path.substr(path.size() - 4) == ".glb";
    const bool read = binary ? reader.LoadBinaryFromFile(&model, &err, &warn, path)
                             : reader.LoadASCIIFromFile(&model, &err, &warn, path);
    EXPECT_TRUE(read) << err;
    EXPECT_EQ(warn, "");
    return model;
}

// One node of the scene as the library draws it, beside the node of the file.
struct Visit {
    Kivolet* part;
    bool device;
    std::vector<Kivolet*> chain; // the devices it is drawn inside, outermost first
    int node;
};

// The parts in a list that draw a shape of their own: a device among them draws nothing
// there (it has its node among the devices).
std::vector<Kivolet*> drawnParts(const std::vector<Kivolet*>& list) {
    std::vector<Kivolet*> out;
    for (Kivolet* part : list)
        if (!dynamic_cast<KivoDev*>(part)) out.push_back(part);
    return out;
}

void walkDevice(const tinygltf::Model& model, KivoDev& device, std::vector<Kivolet*> chain,
                int node, std::vector<Visit>& out) {
    out.push_back({&device, true, chain, node});
    chain.push_back(&device);
    const std::vector<int>& children = model.nodes.at(node).children;
    const std::vector<Kivolet*> parts = drawnParts(device.parts);
    ASSERT_EQ(children.size(), parts.size() + device.carried.size());
    std::size_t i = 0;
    for (Kivolet* part : parts)
        out.push_back({part, false, chain, children[i++]});
    for (KivoDev* carried : device.carried)
        walkDevice(model, *carried, chain, children[i++], out);
}

// The scene's parts and devices matched to the file's nodes, in drawing order: free parts,
// then each device with its parts and carried devices as its node's children.
std::vector<Visit> matchNodes(const tinygltf::Model& model) {
    std::vector<Visit> out;
    EXPECT_EQ(model.scenes.at(0).nodes.size(), 1u);
    const int root = model.scenes.at(0).nodes.at(0);
    const std::vector<int>& top = model.nodes.at(root).children;
    const std::vector<Kivolet*> free = drawnParts(freeParts);
    EXPECT_EQ(top.size(), free.size() + devices.size());
    if (top.size() != free.size() + devices.size()) return out;
    std::size_t i = 0;
    for (Kivolet* part : free)
        out.push_back({part, false, {}, top[i++]});
    for (KivoDev* device : devices)
        walkDevice(model, *device, {}, top[i++], out);
    // Each node carries the name the library gives the part or device.
    for (const Visit& visit : out)
        EXPECT_EQ(model.nodes.at(visit.node).name, nameOf(*visit.part));
    return out;
}

// Every triangle of the file, read as a viewer reads it, winds counter-clockwise seen from
// the side its vertex normals face: its face normal (from the positions, in index order)
// points the way of the sum of its vertex normals. Triangles with no area are left out.
void expectTrianglesFaceTheirNormals(const tinygltf::Model& model) {
    std::size_t checked = 0, against = 0;
    for (const tinygltf::Mesh& mesh : model.meshes) {
        for (const tinygltf::Primitive& p : mesh.primitives) {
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

std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("kivo-export-" + std::to_string(::getpid()) + "-" + name))
        .string();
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

void updateAll(float t) {
    for (KivoDev* device : devices)
        device->update(t);
}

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
            updateAll(static_cast<float>(elapsedSeconds));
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
        // A part whose list is not one of the library's shapes (a linkage's trace, drawn
        // as lines after the floor) has no mesh: its list must then draw no triangles.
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
        updateAll(static_cast<float>(k / fps));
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
