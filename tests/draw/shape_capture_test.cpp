#include "draw/Gl.h"
#include "draw/ShapeCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

using namespace kivo;

// GL's primitives cut into the triangles GL draws of them, with vertices shared only where
// every attribute is alike. Vertex i of a primitive lies at (i, i * i, 0), so no three are
// in line and each triangle is known by its three vertex numbers.

namespace {

const float white[4] = {1, 1, 1, 1};

CapturedVertex numbered(int i, float s = 0) {
    return {{float(i), float(i * i), 0}, {0, 0, 1}, {s, 0}};
}

// Each triangle as the numbers of its vertices, in the order given.
std::vector<std::array<int, 3>> trianglesOf(unsigned mode, int count) {
    ShapeCapture capture;
    capture.begin(mode, 0, white);
    for (int i = 0; i < count; ++i)
        capture.vertex(numbered(i));
    capture.end();
    const CapturedShape shape = capture.take();
    std::vector<std::array<int, 3>> out;
    if (shape.surfaces.empty()) return out;
    const CapturedSurface& s = shape.surfaces[0];
    for (std::size_t i = 0; i + 2 < s.indices.size(); i += 3)
        out.push_back({int(s.vertices[s.indices[i]].position[0]),
                       int(s.vertices[s.indices[i + 1]].position[0]),
                       int(s.vertices[s.indices[i + 2]].position[0])});
    return out;
}

using T = std::vector<std::array<int, 3>>;

} // namespace

TEST(ShapeCapture, EachModeBecomesTheTrianglesGlDrawsWoundAlike) {
    const struct {
        unsigned mode;
        int count;
        T triangles;
    } cases[] = {
        {GL_TRIANGLES, 7, {{0, 1, 2}, {3, 4, 5}}}, // the odd vertex draws nothing
        {GL_TRIANGLE_STRIP, 5, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}},
        {GL_TRIANGLE_FAN, 5, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}},
        {GL_POLYGON, 4, {{0, 1, 2}, {0, 2, 3}}},
        {GL_QUADS, 9, {{0, 1, 3}, {1, 2, 3}, {4, 5, 7}, {5, 6, 7}}},
        {GL_QUAD_STRIP, 6, {{0, 1, 3}, {0, 3, 2}, {2, 3, 5}, {2, 5, 4}}},
        {GL_LINES, 4, {}},
        {GL_LINE_STRIP, 4, {}},
        {GL_POINTS, 3, {}},
        {GL_TRIANGLE_STRIP, 2, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trianglesOf(c.mode, c.count), c.triangles) << "mode " << c.mode;
}

TEST(ShapeCapture, SharesOnlyVerticesAlikeInEveryAttributeAndDropsEmptyTriangles) {
    ShapeCapture capture;
    // Two quads sharing an edge, the second with other texture coordinates on one corner
    // of that edge: three of the four shared corners are shared, that one is not.
    capture.begin(GL_QUADS, 0, white);
    for (int i : {0, 1, 2, 3})
        capture.vertex(numbered(i));
    capture.vertex(numbered(1));
    capture.vertex(numbered(2, 0.5f));
    capture.vertex(numbered(5));
    capture.vertex(numbered(6));
    capture.end();
    // A strip that doubles a vertex (a join between strips): its empty triangles go.
    capture.begin(GL_TRIANGLE_STRIP, 0, white);
    for (int i : {7, 8, 8, 9, 10})
        capture.vertex(numbered(i));
    capture.end();
    const CapturedShape shape = capture.take();
    ASSERT_EQ(shape.surfaces.size(), 1u);
    EXPECT_EQ(shape.surfaces[0].vertices.size(), 7u + 4u);
    // The strip: 7,8,8 and 8,8,9 cover nothing; 8,9,10 stays.
    EXPECT_EQ(shape.triangleCount(), 4u + 1u);
}

TEST(ShapeCapture, OneSurfacePerTextureAndColour) {
    ShapeCapture capture;
    const float red[4] = {1, 0, 0, 1};
    const struct {
        int texture;
        const float* colour;
    } draws[] = {{3, white}, {4, white}, {3, red}, {3, white}, {-1, white}, {0, white}};
    for (const auto& d : draws) {
        capture.begin(GL_TRIANGLES, d.texture, d.colour);
        for (int i = 0; i < 3; ++i)
            capture.vertex(numbered(i));
        capture.end();
    }
    const CapturedShape shape = capture.take();
    // (3, white) twice, and no image (-1) is the same as none (0).
    ASSERT_EQ(shape.surfaces.size(), 4u);
    std::set<int> textures;
    for (const CapturedSurface& s : shape.surfaces)
        textures.insert(s.texture);
    EXPECT_EQ(textures, (std::set<int>{0, 3, 4}));
    EXPECT_EQ(shape.surfaces[0].indices.size(), 6u);
    // The same corners met under another material, as where two materials meet, are that
    // surface's own: each surface holds them once and its triangles index only them.
    for (const CapturedSurface& s : shape.surfaces) {
        SCOPED_TRACE(testing::Message() << "texture " << s.texture << ", green " << s.colour[1]);
        ASSERT_EQ(s.vertices.size(), 3u);
        for (std::size_t i = 0; i < s.indices.size(); ++i) {
            ASSERT_LT(s.indices[i], s.vertices.size());
            EXPECT_EQ(s.vertices[s.indices[i]].position[0], float(i % 3));
        }
    }
}
