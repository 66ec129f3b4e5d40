#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "mechanism/Beam.h"
#include "mechanism/Pillar.h"
#include "output/GltfExport.h"
#include "scenery/Ground.h"
#include "scenery/Textures.h"
#include "stage/Stage.h"
#include "support/GlTest.h"
#include "support/GltfReadBack.h"
#include "support/TgaSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace kivo;

// Each exported material blends in a viewer exactly where the window lets what lies behind
// show through, and carries the alpha of the colour the window draws with: an opaque part,
// a part of a translucent image, and the floor, a translucent mirror or opaque ground.

namespace {

constexpr int side = 200; // pixels of the read-back square

// The part of the pixels `draw` covers through which the background shows, drawn alone as
// the window draws it, seen from above over `centre` +- `half`: drawn over black and over
// white, a pixel covered shows the background where the two differ.
double seeThrough(const std::function<void()>& draw, double cx, double cy, double half) {
    std::vector<unsigned char> over[2];
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // The window's fog thins as the camera moves away; here it must not hide the part.
    glFogf(GL_FOG_DENSITY, 0.001f);
    glViewport(0, 0, side, side);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(cx - half, cx + half, cy - half, cy + half, -50, 50);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    for (int background = 0; background < 2; ++background) {
        const float level = static_cast<float>(background);
        glClearColor(level, level, level, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw();
        over[background] = backBufferRgbTopFirst(side, side);
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
    int covered = 0, through = 0;
    for (std::size_t i = 0; i < over[0].size(); i += 3) {
        bool drawn = false, differs = false;
        for (std::size_t c = i; c < i + 3; ++c) {
            drawn = drawn || over[0][c] > 2 || over[1][c] < 253;
            differs = differs || std::abs(over[0][c] - over[1][c]) > 8;
        }
        covered += drawn;
        through += drawn && differs;
    }
    EXPECT_GT(covered, side * side / 20) << "the thing is in view";
    return covered ? double(through) / covered : 0;
}

// The alphas of the colours the window draws `draw` with, read back in feedback mode.
std::set<double> drawnAlphas(const std::function<void()>& draw) {
    std::set<double> alphas;
    for (const FeedbackPrimitive& p : drawnTriangles(captureFeedback(draw)))
        for (const FeedbackVertex& v : p.vertices)
            alphas.insert(std::round(v.a * 1000) / 1000);
    return alphas;
}

// Every material the node's mesh uses, against the window's drawing of its part.
void expectMaterialsAsDrawn(const tinygltf::Model& model, int node,
                            const std::function<void()>& draw, double cx, double cy, double half) {
    const bool blends = seeThrough(draw, cx, cy, half) > 0.5;
    const std::set<double> alphas = drawnAlphas(draw);
    ASSERT_EQ(alphas.size(), 1u);
    const int mesh = model.nodes.at(node).mesh;
    ASSERT_GE(mesh, 0);
    for (const tinygltf::Primitive& p : model.meshes.at(mesh).primitives) {
        const tinygltf::Material& m = model.materials.at(p.material);
        EXPECT_EQ(m.alphaMode, blends ? "BLEND" : "OPAQUE");
        EXPECT_NEAR(m.pbrMetallicRoughness.baseColorFactor.at(3), *alphas.begin(), 1e-3);
    }
}

// A small image whose every pixel is half transparent, made the material of the parts
// built while `build` runs, as a program does that loads images of its own between parts.
void withGlassImage(const std::function<void()>& build) {
    const Bytes row = {200, 220, 240, 128, 180, 200, 220, 128};
    const Bytes file = makeTga(2, {row, row}, 32, false, false, false);
    GLuint glass = 0;
    glGenTextures(1, &glass);
    glBindTexture(GL_TEXTURE_2D, glass);
    ASSERT_TRUE(uploadTga(file.data(), file.size()));
    const int body = bodyTexture, round = roundTexture;
    bodyTexture = roundTexture = static_cast<int>(glass);
    build();
    bodyTexture = body, roundTexture = round;
}

} // namespace

TEST(GltfMaterials, EachBlendsWhereTheWindowShowsTheBackgroundThroughWithItsAlpha) {
    const struct {
        const char* name;
        int ground;
    } floors[] = {{"translucent mirror floor", grounds::marble},
                  {"opaque floor", grounds::asphalt}};
    for (const auto& f : floors) {
        SCOPED_TRACE(f.name);
        keepShapesForExport();
        setupTestStage(true, f.ground, materials::wood);
        Pillar wood(3, 1, 0.5f, 2);
        wood.setPosition({-5, 0, 0, 1});
        std::unique_ptr<Pillar> glass;
        withGlassImage([&] { glass = std::make_unique<Pillar>(3, 1, 0.5f, 2); });
        glass->setPosition({5, 0, 0, 1});
        const std::string path = tempPath("materials.glb");
        ASSERT_TRUE(exportGltf(path, 1, 2, true));
        const tinygltf::Model model = readBack(path);
        std::remove(path.c_str());
        const std::vector<Visit> visits = matchNodes(model);
        ASSERT_EQ(visits.size(), 2u);
        const int floorNode = model.nodes.at(model.scenes.at(0).nodes.at(0)).children.at(0);
        ASSERT_EQ(model.nodes.at(floorNode).name, "floor");

        const struct {
            const char* what;
            int node;
            std::function<void()> draw;
            double x, half;
        } things[] = {
            {"opaque part", visits[0].node, [&] { wood.draw(); }, -5, 1.5},
            {"translucent part", visits[1].node, [&] { glass->draw(); }, 5, 1.5},
            {"floor", floorNode, [] { ground->draw(); }, 0, 20},
        };
        for (const auto& thing : things) {
            SCOPED_TRACE(thing.what);
            expectMaterialsAsDrawn(model, thing.node, thing.draw, thing.x, 0, thing.half);
        }
    }
}

namespace {
// sRGB numbers to linear light, as glTF's base colour is given.
double linearLight(double srgb) {
    return srgb <= 0.04045 ? srgb / 12.92 : std::pow((srgb + 0.055) / 1.055, 2.4);
}
} // namespace

// A part's colour multiplies every colour the window lights it with (the colours its list
// sets itself too: a beam's plates), and its export's materials carry the same product.
TEST(GltfMaterials, APartsColourMultipliesWhatTheWindowDrawsAndWhatTheFileSays) {
    keepShapesForExport();
    setupTestStage(true, grounds::asphalt, materials::metal);
    const float tint[3] = {0.9f, 0.3f, 0.2f};
    // Plates on: the list sets a colour of its own for them.
    Beam plain(3, 0.6f, 0.25f, 0.9f, 0.5f, 0.05f), tinted(3, 0.6f, 0.25f, 0.9f, 0.5f, 0.05f);
    plain.setPosition({-4, 0, 1, 1});
    tinted.setPosition({-4, 0, 1, 1});
    tinted.setTint(tint[0], tint[1], tint[2]);
    const std::vector<FeedbackPrimitive> a = drawnTriangles(captureFeedback([&] { plain.draw(); }));
    const std::vector<FeedbackPrimitive> b =
        drawnTriangles(captureFeedback([&] { tinted.draw(); }));
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 10u);
    int compared = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t v = 0; v < a[i].vertices.size(); ++v) {
            const FeedbackVertex &p = a[i].vertices[v], &q = b[i].vertices[v];
            const double plainRgb[3] = {p.r, p.g, p.b}, tintedRgb[3] = {q.r, q.g, q.b};
            for (int c = 0; c < 3; ++c) {
                if (plainRgb[c] > 0.99) continue; // clamped: the product is not seen
                EXPECT_NEAR(tintedRgb[c], tint[c] * plainRgb[c], 2e-3) << "vertex " << v;
                ++compared;
            }
        }
    EXPECT_GT(compared, 100);
    // The lights are as they were for whatever is drawn next.
    float diffuse[4];
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[1], 1.0f);

    const std::string path = tempPath("tint.glb");
    ASSERT_TRUE(exportGltf(path, 1, 2, false));
    const tinygltf::Model model = readBack(path);
    std::remove(path.c_str());
    const std::vector<Visit> visits = matchNodes(model);
    ASSERT_EQ(visits.size(), 2u);
    const tinygltf::Mesh& plainMesh = model.meshes.at(model.nodes.at(visits[0].node).mesh);
    const tinygltf::Mesh& tintedMesh = model.meshes.at(model.nodes.at(visits[1].node).mesh);
    ASSERT_EQ(plainMesh.primitives.size(), tintedMesh.primitives.size());
    ASSERT_GE(plainMesh.primitives.size(), 2u); // the plates' colour and the body's
    for (std::size_t i = 0; i < plainMesh.primitives.size(); ++i) {
        const std::vector<double>& p =
            model.materials.at(plainMesh.primitives[i].material).pbrMetallicRoughness.baseColorFactor;
        const std::vector<double>& q =
            model.materials.at(tintedMesh.primitives[i].material).pbrMetallicRoughness.baseColorFactor;
        for (int c = 0; c < 3; ++c) {
            // Back from linear light to the window's numbers, multiplied, and forward again.
            double srgb = p[c];
            for (double lo = 0, hi = 1, k = 0; k < 60; ++k) {
                srgb = (lo + hi) / 2;
                (linearLight(srgb) < p[c] ? lo : hi) = srgb;
            }
            EXPECT_NEAR(q[c], linearLight(tint[c] * srgb), 1e-5) << "primitive " << i;
        }
        EXPECT_EQ(q[3], p[3]);
    }
}
