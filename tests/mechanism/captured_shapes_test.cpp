#include "draw/Gl.h"
#include "draw/ShapeCapture.h"
#include "mechanism/Beam.h"
#include "mechanism/Gear.h"
#include "mechanism/Pillar.h"
#include "mechanism/Rail.h"
#include "mechanism/Tube.h"
#include "output/GltfExport.h"
#include "support/GlTest.h"
#include "support/PartMaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace kivo;

// The shape an export keeps of a part against what the part's textured list draws, read
// back in feedback mode: every surface's triangles index only its own vertices, and the
// triangles of all its surfaces are the list's, each corner alike in position, normal,
// texture coordinates and the colour of its surface. The line style's parts keep the same
// shape, recorded once more in the textured style.

namespace {

// A corner as compared: position, normal, texture coordinates, colour.
using Corner = std::array<double, 12>;
using Triangle = std::array<Corner, 3>;

bool alike(const Corner& a, const Corner& b, double eps) {
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i] - b[i]) > eps) return false;
    return true;
}

bool sameTriangle(const Triangle& a, const Triangle& b, double eps) {
    static const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                     {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto& o : orders)
        if (alike(a[0], b[o[0]], eps) && alike(a[1], b[o[1]], eps) && alike(a[2], b[o[2]], eps))
            return true;
    return false;
}

std::string describe(const Triangle& t) {
    std::string text;
    for (const Corner& c : t) {
        text += "(";
        for (double v : c)
            text += std::to_string(v).substr(0, 7) + " ";
        text += ") ";
    }
    return text;
}

// Empty when both hold the same triangles, each matched once, corners in any order.
std::string difference(const std::vector<Triangle>& kept, const std::vector<Triangle>& drawn) {
    if (kept.size() != drawn.size())
        return std::to_string(kept.size()) + " triangles kept, " + std::to_string(drawn.size()) +
               " drawn";
    std::vector<bool> used(drawn.size(), false);
    for (const Triangle& t : kept) {
        std::size_t k = 0;
        while (k < drawn.size() && (used[k] || !sameTriangle(t, drawn[k], 2e-4)))
            ++k;
        if (k == drawn.size()) return "kept but not drawn: " + describe(t);
        used[k] = true;
    }
    return "";
}

// The kept shape's triangles; each surface's indices must lie within its own vertices.
std::vector<Triangle> keptTriangles(const CapturedShape& shape) {
    std::vector<Triangle> out;
    for (const CapturedSurface& s : shape.surfaces) {
        EXPECT_EQ(s.indices.size() % 3, 0u);
        for (std::uint32_t index : s.indices)
            if (index >= s.vertices.size()) {
                ADD_FAILURE() << "index " << index << " past the " << s.vertices.size()
                              << " vertices of its surface";
                return {};
            }
        for (std::size_t i = 0; i + 2 < s.indices.size(); i += 3) {
            Triangle t;
            for (int c = 0; c < 3; ++c) {
                const CapturedVertex& v = s.vertices[s.indices[i + c]];
                t[c] = {v.position[0], v.position[1], v.position[2], v.normal[0],
                        v.normal[1],   v.normal[2],   v.texCoord[0], v.texCoord[1],
                        s.colour[0],   s.colour[1],   s.colour[2],   s.colour[3]};
            }
            out.push_back(t);
        }
    }
    return out;
}

// What the list draws, unlit so that each corner keeps its colour, the colour the parts'
// draw starts from current; drawn twice, the second time with the texture coordinates
// generated from the normals, which gives each corner's normal (unit length, as
// GL_NORMALIZE makes it, in the part's frame since the model-view is the identity).
std::vector<Triangle> listTriangles(int list) {
    const auto draw = [list](bool normalsAsCoordinates) {
        return captureFeedback([&] {
            glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
            glDisable(GL_LIGHTING);
            glEnable(GL_NORMALIZE);
            glMatrixMode(GL_TEXTURE);
            glLoadIdentity();
            glMatrixMode(GL_MODELVIEW);
            if (normalsAsCoordinates) {
                glEnable(GL_TEXTURE_2D); // coordinates are generated for a texture in use
                for (GLenum coordinate : {GL_S, GL_T, GL_R})
                    glTexGeni(coordinate, GL_TEXTURE_GEN_MODE, GL_NORMAL_MAP);
                for (GLenum generate : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R})
                    glEnable(generate);
            }
            glColor4f(1, 1, 1, 1);
            glCallList(static_cast<GLuint>(list));
            glPopAttrib();
        });
    };
    const std::vector<FeedbackPrimitive> plain = draw(false), normals = draw(true);
    EXPECT_EQ(plain.size(), normals.size());
    std::vector<Triangle> out;
    for (std::size_t i = 0; i < std::min(plain.size(), normals.size()); ++i) {
        const FeedbackPrimitive& p = plain[i];
        if (p.kind != FeedbackPrimitive::Polygon) continue;
        EXPECT_EQ(p.vertices.size(), 3u);
        if (p.vertices.size() != 3) continue;
        Triangle t;
        for (int c = 0; c < 3; ++c) {
            const FeedbackVertex& v = p.vertices[c];
            const FeedbackVertex& n = normals[i].vertices[c];
            t[c] = {v.x, v.y, v.z, n.s, n.t, n.p, v.s, v.t, v.r, v.g, v.b, v.a};
        }
        // A strip's join, a corner given twice, covers nothing; the kept shape leaves it out.
        if (alike(t[0], t[1], 1e-9) || alike(t[1], t[2], 1e-9) || alike(t[0], t[2], 1e-9)) continue;
        out.push_back(t);
    }
    return out;
}

const std::vector<NamedPart>& parts = everyPartKind();

// Scratch binds one image for bodies and caps, Wood its own for each.
class CapturedShapes : public testing::TestWithParam<int> {};

std::string setName(const testing::TestParamInfo<int>& info) {
    return info.param == 3 ? "SharedImage" : "OwnImages";
}

} // namespace

TEST_P(CapturedShapes, EverySurfaceHoldsTheTrianglesItsListDraws) {
    keepShapesForExport();
    // The line style's shapes first: they are kept apart from their lists.
    std::vector<std::shared_ptr<const CapturedShape>> lineStyle;
    setupTestStage(false, 1, GetParam());
    for (const auto& part : parts)
        lineStyle.push_back(part.make()->capturedShape);
    setupTestStage(true, 1, GetParam());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(parts[i].name);
        const auto built = parts[i].make();
        ASSERT_TRUE(built->capturedShape && lineStyle[i]);
        const std::vector<Triangle> drawn = listTriangles(built->listId);
        EXPECT_GT(drawn.size(), 20u);
        EXPECT_EQ(difference(keptTriangles(*built->capturedShape), drawn), "") << "textured";
        EXPECT_EQ(difference(keptTriangles(*lineStyle[i]), drawn), "") << "line style";
    }
}

INSTANTIATE_TEST_SUITE_P(MaterialSets, CapturedShapes, testing::Values(3, 5), setName);

// GL's own triangles for each mode, against the capture's of the same corners: a quad is
// cut on its diagonal from the second corner to the fourth.
TEST(ShapeCaptureModes, EachModeIsCutAsGlCutsIt) {
    setupTestStage(true);
    for (unsigned mode :
         {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_QUADS, GL_QUAD_STRIP, GL_POLYGON}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        // Corners no three of which are in line, each with a texture coordinate of its own.
        std::vector<CapturedVertex> corners;
        for (int i = 0; i < 8; ++i) {
            const float x = static_cast<float>(i), y = 0.1f * static_cast<float>(i * i);
            corners.push_back({{x, mode == GL_QUAD_STRIP && i % 2 ? y + 5 : y, 0},
                               {0, 0, 1},
                               {static_cast<float>(i), 0}});
        }
        ShapeCapture capture;
        const float white[4] = {1, 1, 1, 1};
        capture.begin(mode, 0, white);
        for (const CapturedVertex& v : corners)
            capture.vertex(v);
        capture.end();
        const int list = static_cast<int>(glGenLists(1));
        glNewList(static_cast<GLuint>(list), GL_COMPILE);
        glNormal3f(0, 0, 1);
        glBegin(mode);
        for (const CapturedVertex& v : corners) {
            glTexCoord2fv(v.texCoord);
            glVertex3fv(v.position);
        }
        glEnd();
        glEndList();
        EXPECT_EQ(difference(keptTriangles(capture.take()), listTriangles(list)), "");
        glDeleteLists(static_cast<GLuint>(list), 1);
    }
}
