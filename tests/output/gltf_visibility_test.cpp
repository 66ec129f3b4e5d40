#include "mechanism/Beam.h"
#include "mechanism/KivoDev.h"
#include "mechanism/Pillar.h"
#include "mechanism/Rail.h"
#include "mechanism/Tube.h"
#include "output/GltfExport.h"
#include "support/GlTest.h"
#include "support/GltfReadBack.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace kivo;

// What a viewer shows of an export at each sample is what the window draws at that time:
// the triangles of every part's mesh, placed by the file's nodes, against those the
// window's scene pass draws (read back in feedback mode). A part is hidden by its own
// visible flag only: a device's own flag is not consulted when it draws its parts, so
// hiding a device hides nothing, and a hidden part's node must draw nothing (no size)
// while its neighbours, its device and the devices it carries are still drawn.

namespace {

// A carried device, itself hidden, whose tube is always hidden and whose beam shows.
struct Hanger : KivoDev {
    Beam beam{4, 0.4f, 0.2f, 1, 0.5f, 0};
    Tube tube{2, 1, 0.3f, 0.5f, 0.3f};
    Hanger() {
        adopt(beam, tube);
        setPosition({0, 6, 1, 1});
        setHeading(30);
        tube.setPosition({2, 0, 1, 1});
        tube.setVisible(false);
        setVisible(false);
    }
};

// A hidden device whose parts come and go: the rail is hidden from 0.25 s to before
// 0.75 s, the pillar until 0.5 s, and a free part (any part a device moves) from 0.5 s on.
struct Blinker : KivoDev {
    Rail rail{6, 0.3f, 0.2f, 0.2f};
    Pillar pillar{3, 0.6f, 0.4f, 1};
    Hanger hanger;
    Kivolet& freePart;
    explicit Blinker(Kivolet& other) : freePart(other) {
        adopt(rail, pillar);
        carry(hanger);
        rail.setTilt(90);
        rail.setPosition({-3, 0, 1, 1});
        pillar.setPosition({4, -3, 0, 1});
        setPosition({1, 2, 0.5, 1});
        setVisible(false);
        update(0);
    }
    void update(float t) override {
        rail.setVisible(t < 0.25f || t >= 0.75f);
        pillar.setVisible(t >= 0.5f);
        freePart.setVisible(t < 0.5f);
        setHeading(40 * t);
    }
};

using Prims = std::vector<FeedbackPrimitive>;

FeedbackVertex at(const std::array<double, 3>& p) {
    FeedbackVertex v{};
    v.x = p[0], v.y = p[1], v.z = p[2];
    return v;
}

// The triangles of every mesh of the file at sample k, in the file's world.
Prims exportedTriangles(const tinygltf::Model& model, std::size_t k) {
    Prims out;
    for (std::size_t node = 0; node < model.nodes.size(); ++node) {
        const int mesh = model.nodes[node].mesh;
        if (mesh < 0) continue;
        const Matrix world =
            worldOf(model, static_cast<int>(node), [&](int n) { return nodeAt(model, n, k); });
        for (const tinygltf::Primitive& p : model.meshes.at(mesh).primitives) {
            std::size_t count = 0;
            const float* position = floatsOf(model, p.attributes.at("POSITION"), count);
            const tinygltf::Accessor& a = model.accessors.at(p.indices);
            const tinygltf::BufferView& v = model.bufferViews.at(a.bufferView);
            const auto* index = reinterpret_cast<const std::uint32_t*>(
                model.buffers.at(v.buffer).data.data() + v.byteOffset + a.byteOffset);
            for (std::size_t i = 0; i + 2 < a.count; i += 3) {
                FeedbackPrimitive triangle{FeedbackPrimitive::Polygon, {}};
                for (std::size_t c = 0; c < 3; ++c) {
                    const float* corner = position + 3 * index[i + c];
                    triangle.vertices.push_back(
                        at(apply(world, {corner[0], corner[1], corner[2]})));
                }
                out.push_back(triangle);
            }
        }
    }
    return out;
}

// The triangles the window's scene pass draws now, turned y up as the file's root turns
// them; their colours and texture coordinates are left out.
Prims windowTriangles() {
    Prims out = drawnTriangles(captureFeedback([] { drawScene(); }));
    for (FeedbackPrimitive& triangle : out)
        for (FeedbackVertex& v : triangle.vertices)
            v = at(apply(yUp(), {v.x, v.y, v.z}));
    return out;
}

} // namespace

TEST(GltfVisibility, EachSampleShowsWhatTheWindowDrawsAtItsTime) {
    keepShapesForExport();
    setupTestStage(true);
    Pillar alwaysHidden(2, 0.5f, 0, 1);
    alwaysHidden.setPosition({-6, -6, 0, 1});
    alwaysHidden.setVisible(false);
    Rail sometimesHidden(4, 0.3f, 0.2f, 0.2f);
    sometimesHidden.setPosition({-6, 3, 2, 1});
    Blinker blinker(sometimesHidden);
    const double seconds = 1, fps = 8;
    const std::string path = tempPath("visibility.glb");
    ASSERT_TRUE(exportGltf(path, seconds, fps));
    const tinygltf::Model model = readBack(path);
    std::remove(path.c_str());

    const std::size_t samples = static_cast<std::size_t>(std::round(seconds * fps)) + 1;
    for (std::size_t k = 0; k < samples; ++k) {
        const double t = k / fps;
        SCOPED_TRACE(testing::Message() << "at " << t << " s");
        updateDevices(static_cast<float>(t));
        const Prims drawn = windowTriangles();
        ASSERT_GT(drawn.size(), 100u);
        EXPECT_EQ(triangleDifference(exportedTriangles(model, k), drawn, 1e-3), "");
    }
}
