/*
 * Draws cylinders, spheres and boxes through GL feedback and checks the facets, texture
 * coordinates, lit colours and GL state that result. captureList and captureFeedback turn a
 * drawing callback into a list of primitives, which the helpers then filter, count and measure.
 * The facet count and the texture scale and matrix are shared by the whole process, so a test sets
 * up the stage first, and the tests of solids then call startDrawing before they draw. The
 * SolidsInStyle tests run once textured and once in the line style; the others run textured only.
 */
#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/Solids.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace kivo;

// The solids as GL records them, read back through feedback mode. Mesa hands every
// polygon back as triangles: a four-vertex facet as two, a cap fan as one per facet.
// In the line style the outline pass comes back as four line segments per facet.

namespace {

using Prims = std::vector<FeedbackPrimitive>;
// Tolerance for coordinates that have been through GL as floats.
constexpr double eps = 1e-3;
constexpr double pi = 3.141592653589793;

Prims ofKind(const Prims& prims, FeedbackPrimitive::Kind kind) {
    Prims out;
    std::copy_if(prims.begin(), prims.end(), std::back_inserter(out),
                 [kind](const FeedbackPrimitive& p) { return p.kind == kind; });
    return out;
}

// Tells a cap triangle, which has the centre as a corner, from a side triangle, whose corners lie
// on the rims. This works only while both radii are above zero: the sides of a full cone reach the
// axis too, so the lighting test, which has a top ratio of 0, sorts by height instead.
bool touchesAxis(const FeedbackPrimitive& p) {
    return std::any_of(p.vertices.begin(), p.vertices.end(),
                       [](const FeedbackVertex& v) { return radiusAbout(v) < eps; });
}

// Nothing of the drawing state may carry over from whatever ran before in this process.
void startDrawing(int segments) {
    segmentCount = segments;
    // The scale comes before the transform because setTextureTransform multiplies the current
    // scale into the matrix. With scale 1, the values (1, 1, 0) then leave texture coordinates
    // unchanged.
    setTextureScale(1.0);
    setTextureTransform(1, 1, 0);
}

// Heights at which vertices lie, each counted once.
std::vector<double> distinctHeights(const Prims& prims, double tolerance) {
    // A height is added only if no height kept so far lies within the tolerance. The tolerance
    // must therefore be smaller than the closest real spacing, or two levels merge and the count
    // comes out short.
    std::vector<double> zs;
    for (const auto& p : prims)
        for (const auto& v : p.vertices)
            if (std::none_of(zs.begin(), zs.end(),
                             [&](double z) { return std::fabs(z - v.z) < tolerance; }))
                zs.push_back(v.z);
    std::sort(zs.begin(), zs.end());
    return zs;
}

// The parameter is true for the textured style and false for the line style. The stage is set up
// again before each test body, so the two styles do not inherit each other's state.
class SolidsInStyle : public testing::TestWithParam<bool> {
  protected:
    bool textured() const { return GetParam(); }
    void SetUp() override { setupTestStage(textured()); }
};

// GoogleTest appends this to the test's name in place of a bare index. It accepts only letters,
// digits and underscores here, and the names must differ.
std::string styleName(const testing::TestParamInfo<bool>& info) {
    return info.param ? "Textured" : "LineStyle";
}

} // namespace

TEST_P(SolidsInStyle, CappedCylinderHasSideFacetsTwoCapFansAndOutlinesOnlyTheSide) {
    constexpr int n = 32;
    startDrawing(n);
    glDisable(GL_LIGHTING); // so the fill shows the current colour unlit
    glColor4f(0.2f, 0.4f, 0.6f, 1.0f);
    const Prims prims = captureList([] { drawCylinder(0, 0, 1, 1, 1, true, true); });

    const Prims triangles = ofKind(prims, FeedbackPrimitive::Polygon);
    // With 32 facets the side gives 64 triangles and each cap 32, so 128 in all.
    ASSERT_EQ(triangles.size(), 4u * n);
    std::size_t side = 0;
    for (const auto& t : triangles) {
        ASSERT_EQ(t.vertices.size(), 3u);
        if (!touchesAxis(t)) ++side;
        for (const auto& v : t.vertices) {
            // the solid sets no fill colour of its own
            EXPECT_NEAR(v.r, 0.2, 0.01);
            EXPECT_NEAR(v.g, 0.4, 0.01);
            EXPECT_NEAR(v.b, 0.6, 0.01);
        }
    }
    EXPECT_EQ(side, 2u * n);
    EXPECT_EQ(fanCount(prims, 0, 0, 0, 1), std::size_t{n});
    EXPECT_EQ(fanCount(prims, 0, 0, 1, 1), std::size_t{n});
    // caps walk the same rim points as the side, so each rim has n points, not 2n
    EXPECT_EQ(ringPoints(prims, 0, 0, 0, 1), std::size_t{n});
    EXPECT_EQ(ringPoints(prims, 0, 0, 1, 1), std::size_t{n});

    const Prims lines = ofKind(prims, FeedbackPrimitive::Line);
    if (textured()) {
        EXPECT_TRUE(lines.empty());
        return;
    }
    // Four edges for each of the 32 facets, 128 in all. Neighbouring facets each draw the edge
    // they share, so shared edges count twice.
    ASSERT_EQ(lines.size(), 4u * n);
    std::size_t alongAxis = 0;
    for (const auto& l : lines) {
        for (const auto& v : l.vertices) {
            EXPECT_NEAR(radiusAbout(v), 1.0, eps) << "a cap outline reaches the centre";
            EXPECT_NEAR(v.r + v.g + v.b, 0.0, 0.01) << "outlines are black";
        }
        // The cylinder is 1 long, so an edge along the side differs by 1 in z and an edge round a
        // rim by 0; 0.5 separates them.
        if (std::fabs(l.vertices[0].z - l.vertices[1].z) > 0.5) ++alongAxis;
    }
    EXPECT_EQ(alongAxis, 2u * n); // each facet's two side edges; the other 2n run round a rim
}

TEST_P(SolidsInStyle, SphereOutlinesEveryBandFacetAndBoxOnlyItsTopAndBottom) {
    startDrawing(8);
    const Prims sphere = captureList([] { drawSphere(0, 1, false); });
    // Facets at the poles count as two triangles like the rest, although two of their corners
    // coincide there.
    EXPECT_EQ(drawnTriangles(sphere).size(), 4u * 8 * 2); // 4 bands of 8 facets
    EXPECT_EQ(countKind(sphere, FeedbackPrimitive::Line), textured() ? 0u : 4u * 8 * 4);

    const Prims box = captureList([] { drawBox(10, 1, 2); });
    const Prims triangles = ofKind(box, FeedbackPrimitive::Polygon);
    ASSERT_EQ(triangles.size(), 8u); // four long faces, no end faces
    for (const auto& t : triangles) {
        // The box runs from x = 0 to x = 10. A triangle of a long face has corners at both ends,
        // so one lying wholly at either end could only belong to an end face.
        const bool allAtStart = std::all_of(t.vertices.begin(), t.vertices.end(),
                                            [](const FeedbackVertex& v) { return v.x < eps; });
        const bool allAtEnd = std::all_of(t.vertices.begin(), t.vertices.end(),
                                          [](const FeedbackVertex& v) { return v.x > 10 - eps; });
        EXPECT_FALSE(allAtStart || allAtEnd) << "the box has an end face";
    }

    const Prims lines = ofKind(box, FeedbackPrimitive::Line);
    if (textured()) {
        EXPECT_TRUE(lines.empty());
        return;
    }
    // Four edges each for the rectangles at z = -1 and z = 1, half the height of 2 either way. The
    // side faces are filled but get no outline of their own.
    ASSERT_EQ(lines.size(), 8u);
    int bottom = 0, top = 0;
    for (const auto& l : lines) {
        // the bottom and top rectangles only: no edge runs up or down
        EXPECT_NEAR(l.vertices[0].z, l.vertices[1].z, eps);
        if (std::fabs(l.vertices[0].z + 1) < eps) ++bottom;
        if (std::fabs(l.vertices[0].z - 1) < eps) ++top;
    }
    EXPECT_EQ(bottom, 4);
    EXPECT_EQ(top, 4);
}

// A solid may leave the polygon mode, texturing and, in the line style, the polygon offset as its
// style needs them. Lighting, the current colour and the model-view matrix must come back as the
// caller had them.
TEST_P(SolidsInStyle, EverySolidLeavesTheStateOfItsStyle) {
    const struct {
        const char* name;
        std::function<void()> draw;
    } solids[] = {
        {"cylinder", [] { drawCylinder(0, 0, 1, 2, 0.5, true, true); }},
        {"sphere", [] { drawSphere(1, 1, false); }},
        {"dome", [] { drawSphere(1, 1, true); }},
        {"box", [] { drawBox(4, 1, 1); }},
    };
    for (const auto& solid : solids) {
        SCOPED_TRACE(solid.name);
        startDrawing(12);
        GLint mode[2] = {0, 0};
        GLfloat colour[4] = {0, 0, 0, 0};
        GLboolean texturing = GL_FALSE, offset = GL_FALSE, lighting = GL_FALSE;
        GLdouble before[16], after[16];
        const Prims prims = captureFeedback([&] {
            // the opposite of what the style leaves, so each setting has to be made
            glPolygonMode(GL_FRONT_AND_BACK, textured() ? GL_LINE : GL_FILL);
            if (textured()) {
                glDisable(GL_TEXTURE_2D);
            } else {
                glEnable(GL_TEXTURE_2D);
            }
            glDisable(GL_POLYGON_OFFSET_FILL);
            glDisable(GL_LIGHTING);
            glColor4f(0.3f, 0.6f, 0.9f, 1.0f);
            // Moves the matrix away from the identity, so a solid that reset it instead of
            // restoring it would be noticed.
            glTranslatef(1, 2, 3);
            glGetDoublev(GL_MODELVIEW_MATRIX, before);
            const GLuint list = glGenLists(1);
            // Compile-and-execute runs the commands while recording them. With plain GL_COMPILE
            // the state would not change, and the queries below would read the values set above.
            glNewList(list, GL_COMPILE_AND_EXECUTE);
            solid.draw();
            glEndList();
            glDeleteLists(list, 1);
            // Read inside the callback, straight after drawing, before the end of the capture or
            // the lines below it can change anything.
            glGetIntegerv(GL_POLYGON_MODE, mode);
            glGetFloatv(GL_CURRENT_COLOR, colour);
            texturing = glIsEnabled(GL_TEXTURE_2D);
            offset = glIsEnabled(GL_POLYGON_OFFSET_FILL);
            lighting = glIsEnabled(GL_LIGHTING);
            glGetDoublev(GL_MODELVIEW_MATRIX, after);
        });
        // Put back ahead of the checks, so that it happens even if the ASSERT below ends the test.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glEnable(GL_LIGHTING);

        const GLint expectedMode = textured() ? GL_FILL : GL_LINE;
        EXPECT_EQ(mode[0], expectedMode);
        EXPECT_EQ(mode[1], expectedMode);
        EXPECT_EQ(texturing, textured() ? GL_TRUE : GL_FALSE);
        // The offset pushes fills back in depth so that outlines on the same plane show. The
        // textured style draws no outlines, so nothing is expected of it there.
        if (!textured()) {
            EXPECT_EQ(offset, GL_TRUE);
        }
        EXPECT_EQ(lighting, GL_FALSE) << "lighting is restored as it was";
        // The outline pass draws in black, so the line style has to set the caller's colour again
        // afterwards.
        EXPECT_FLOAT_EQ(colour[0], 0.3f);
        EXPECT_FLOAT_EQ(colour[1], 0.6f);
        EXPECT_FLOAT_EQ(colour[2], 0.9f);
        // Compared exactly: pushing and popping the matrix returns the same numbers, while undoing
        // a move with the opposite move could leave rounding errors.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(after[i], before[i]) << "model-view element " << i;

        ASSERT_FALSE(prims.empty());
        for (const auto& p : prims) {
            const bool line = p.kind == FeedbackPrimitive::Line;
            // Feedback reports the vertex colour before texturing, so fills show the caller's
            // colour in both styles.
            for (const auto& v : p.vertices) {
                EXPECT_NEAR(v.r, line ? 0.0 : 0.3, 0.01);
                EXPECT_NEAR(v.g, line ? 0.0 : 0.6, 0.01);
                EXPECT_NEAR(v.b, line ? 0.0 : 0.9, 0.01);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, SolidsInStyle, testing::Bool(), styleName);

TEST(Solids, CylinderSpansItsShiftedLengthBetweenBothRadii) {
    setupTestStage(true);
    constexpr int n = 32;
    // The shift is a fraction of the length, added to z. In the first row 2 - 0.5 * 4 puts the
    // bottom at 0 and the top at 4. In the third, 1 - 1 * 2 gives -1 and 1, and the ratio of 2
    // widens the radius from 0.5 to 1.
    const struct {
        double z, shift, radius, length, topRatio;
        bool topCap, bottomCap;
        double bottomZ, topZ, bottomRadius, topRadius;
    } cases[] = {
        {2, -0.5, 0.3, 4, 1, true, true, 0, 4, 0.3, 0.3},
        {0, 0, 1, 1, 0.5, true, false, 0, 1, 1, 0.5},
        {1, -1, 0.5, 2, 2, false, true, -1, 1, 0.5, 1},
        {-3, 0, 2, 1, 1, false, false, -3, -2, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "z " << c.z << " shift " << c.shift << " radius "
                                        << c.radius << " length " << c.length);
        startDrawing(n);
        const Prims prims = captureList([&] {
            drawCylinder(c.z, c.shift, c.radius, c.length, c.topRatio, c.topCap, c.bottomCap);
        });
        const Extent e = extentOf(prims);
        EXPECT_NEAR(e.minZ, c.bottomZ, eps);
        EXPECT_NEAR(e.maxZ, c.topZ, eps);
        // The full radius is reached in x because one rim point lies exactly on the +x axis.
        EXPECT_NEAR(e.maxX, std::max(c.bottomRadius, c.topRadius), eps);
        EXPECT_EQ(ringPoints(prims, 0, 0, c.bottomZ, c.bottomRadius), std::size_t{n});
        EXPECT_EQ(ringPoints(prims, 0, 0, c.topZ, c.topRadius), std::size_t{n});
        EXPECT_EQ(fanCount(prims, 0, 0, c.bottomZ, c.bottomRadius), c.bottomCap ? n : 0u);
        EXPECT_EQ(fanCount(prims, 0, 0, c.topZ, c.topRadius), c.topCap ? n : 0u);
        const std::size_t caps = (c.topCap ? 1 : 0) + (c.bottomCap ? 1 : 0);
        // Two triangles per side facet and one per facet of each cap, so a closed cylinder of 32
        // facets has 128 and an open one 64.
        EXPECT_EQ(prims.size(), 2u * n + caps * n);
        for (const auto& p : prims)
            for (const auto& v : p.vertices)
                EXPECT_TRUE(std::fabs(v.z - c.bottomZ) < eps || std::fabs(v.z - c.topZ) < eps)
                    << "vertex at z " << v.z;
    }
}

TEST(Solids, CylinderTextureRunsOnceAroundFromPlusXAndCapsMapTheInscribedCircle) {
    setupTestStage(true);
    startDrawing(16);
    const Prims prims = captureList([] { drawCylinder(0, 0, 1, 3, 1, true, false); });
    std::size_t checked = 0;
    for (const auto& p : prims) {
        const bool cap = touchesAxis(p);
        for (const auto& v : p.vertices) {
            if (cap) {
                // The centre of the cap maps to the middle of the image, (0.5, 0.5), and the rim
                // point (1, 0) to (1, 0.5), so the rim touches the image's edges.
                EXPECT_NEAR(v.s, 0.5 + 0.5 * v.x, eps);
                EXPECT_NEAR(v.t, 0.5 + 0.5 * v.y, eps);
                continue;
            }
            EXPECT_NEAR(v.t, v.z / 3, eps); // 0 at the bottom rim, 1 at the top
            // counter-clockwise from +x; the last facet ends at s = 1 on the +x axis
            double around = std::atan2(v.y, v.x) / (2 * pi);
            // atan2 gives negative angles for the lower half of the circle. A quarter turn below
            // +x comes out as -0.25 and belongs at 0.75.
            if (around < -eps) around += 1;
            // The +x axis is both the start and the end of the texture, and the angle alone cannot
            // tell which. A large s means the vertex closes the last facet, so 1 is expected there
            // and not 0.
            if (v.s > 0.5 && around < eps) around = 1;
            EXPECT_NEAR(v.s, around, eps) << "at (" << v.x << ", " << v.y << ")";
            ++checked;
        }
    }
    // Guards against a loop that took every triangle for a cap and so checked no side at all.
    EXPECT_EQ(checked, 16u * 6); // two triangles of three vertices per side facet
}

TEST(Solids, CapsFaceOutwardAndConeSidesLeanByHalfTheirSlope) {
    setupTestStage(true);
    startDrawing(16);
    // One white light straight down the z axis, no other light: with colour c a surface
    // shows c * (0.2 + max(0, n.z)), n the unit normal, so the lit colour reads the normal.
    const GLfloat down[4] = {0, 0, 1, 0}, white[4] = {1, 1, 1, 1}, none[4] = {0, 0, 0, 1};
    const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1};
    const struct {
        double topRatio;
        double sideNz; // the normal's z before normalising: half of 1 - topRatio
    } cases[] = {{1, 0}, {0.5, 0.25}, {0, 0.5}, {2, -0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "top ratio " << c.topRatio);
        const Prims prims = captureFeedback([&] {
            glEnable(GL_LIGHTING);
            glEnable(GL_LIGHT0);
            // GL scales the normals to unit length before lighting, which the formula for the
            // expected colour relies on.
            glEnable(GL_NORMALIZE);
            glEnable(GL_COLOR_MATERIAL);
            glLightfv(GL_LIGHT0, GL_POSITION, down);
            glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
            glLightfv(GL_LIGHT0, GL_AMBIENT, none);
            glLightfv(GL_LIGHT0, GL_SPECULAR, none);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
            glColor4f(0.5f, 0.5f, 0.5f, 1);
            drawCylinder(0, 0, 1, 1, c.topRatio, true, true);
        });
        // For ratio 0.5 the normal's z is 0.25 / 1.031, about 0.243, so the side shows 0.5 *
        // 0.443, about 0.22. For ratio 2 it points downward, the light adds nothing, and only the
        // ambient 0.1 remains.
        const double sideLight = 0.5 * (0.2 + std::max(0.0, c.sideNz / std::hypot(1.0, c.sideNz)));
        std::size_t top = 0, bottom = 0, side = 0;
        for (const auto& p : prims) {
            const double z0 = p.vertices[0].z;
            // A cap triangle has all its corners at one height, while a side triangle reaches from
            // one rim to the other.
            const bool cap =
                std::all_of(p.vertices.begin(), p.vertices.end(),
                            [&](const FeedbackVertex& v) { return std::fabs(v.z - z0) < eps; });
            const bool atTop = cap && z0 > 1 - eps;
            const double expected = !cap ? sideLight : atTop ? 0.5 * 1.2 : 0.5 * 0.2;
            (!cap ? side : atTop ? top : bottom) += 1;
            for (const auto& v : p.vertices)
                EXPECT_NEAR(v.r, expected, 0.01);
        }
        // At ratio 0 the top cap shrinks to a point, yet its 16 triangles are still expected back.
        EXPECT_EQ(top, 16u);
        EXPECT_EQ(bottom, 16u);
        EXPECT_EQ(side, 32u);
    }
}

TEST(Solids, SpheresAndDomesSpanTheirBands) {
    setupTestStage(true);
    // A sphere's bands each span 2 pi / segments of latitude from the upper pole, a dome's half
    // that, with the height flattened to 0.175 of the radius. Nine segments give the sphere 4
    // bands of 40 degrees, ending at latitude -70, and the dome 4 of 20, ending at 10. In both,
    // the widest level lies at 10 degrees, hence cos(pi / 18).
    const struct {
        double z, radius;
        bool dome;
        int segments;
        double minZ, maxZ, maxX;
    } cases[] = {
        {3, 2, false, 32, 1, 5, 2},
        {0, 1, true, 32, 0, 0.175, 1},
        {0, 1, false, 8, -1, 1, 1},
        // 9 facets give 4 bands: the sphere stops short of its lower pole, the dome of its rim
        {0, 1, false, 9, std::sin(pi / 2 - 8 * pi / 9), 1, std::cos(pi / 18)},
        {0, 1, true, 9, 0.175 * std::sin(pi / 18), 0.175, std::cos(pi / 18)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "z " << c.z << " radius " << c.radius << " dome "
                                        << c.dome << " segments " << c.segments);
        startDrawing(c.segments);
        const Prims prims = captureList([&] { drawSphere(c.z, c.radius, c.dome); });
        const int bands = c.segments / 2;
        EXPECT_EQ(drawnTriangles(prims).size(), 2u * bands * c.segments);
        const Extent e = extentOf(prims);
        EXPECT_NEAR(e.minZ, c.minZ, eps);
        EXPECT_NEAR(e.maxZ, c.maxZ, eps);
        EXPECT_NEAR(e.maxX, c.maxX, eps);
        // Finer than eps because the dome is so flat: with 32 segments its first level lies only
        // 0.175 * (1 - cos(pi / 32)), about 0.0008, below the top, and eps would merge the two.
        const std::vector<double> levels = distinctHeights(prims, 2e-4);
        EXPECT_EQ(levels.size(), static_cast<std::size_t>(bands + 1));

        // texture coordinates are whole facet and band numbers
        double maxS = 0, maxT = 0;
        for (const auto& p : prims) {
            for (const auto& v : p.vertices) {
                EXPECT_NEAR(v.s, std::round(v.s), eps);
                EXPECT_NEAR(v.t, std::round(v.t), eps);
                maxS = std::max(maxS, v.s), maxT = std::max(maxT, v.t);
            }
        }
        // Coordinates run up to the number of facets and bands, so the texture matrix decides how
        // often the image really repeats.
        EXPECT_NEAR(maxS, c.segments, eps);
        EXPECT_NEAR(maxT, bands, eps);
    }
}

TEST(Solids, BoxFacesRepeatAlongTheLengthAndMeetAroundTheCrossSection) {
    setupTestStage(true);
    // The repeats along the bar fit length / (width + height), rounded: 10 / 2 is 5, 3 / 2 becomes
    // 2 and 6 / 3 is 2. In t, one bottom and one side together take one repeat, shared by their
    // widths: for 2 by 1 the bottom takes 2/3.
    const struct {
        double length, width, height;
        int repeatsAlong;
        double bottomT[2]; // t at y = -width/2 and y = +width/2
        double sideT[2];   // on the side y = +width/2: t at z = -height/2 and z = +height/2
    } cases[] = {
        {10, 1, 1, 5, {0, 0.5}, {0.5, 1}},
        {1, 1, 1, 1, {0, 0.5}, {0.5, 1}}, // 0.5 repeats round up to 1
        {3, 1, 1, 2, {0, 0.5}, {0.5, 1}},
        {6, 2, 1, 2, {0, 2.0 / 3}, {2.0 / 3, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "box " << c.length << " x " << c.width << " x " << c.height);
        startDrawing(8);
        const Prims prims = captureList([&] { drawBox(c.length, c.width, c.height); });
        ASSERT_EQ(prims.size(), 8u);
        const Extent e = extentOf(prims);
        EXPECT_NEAR(e.minX, 0, eps);
        EXPECT_NEAR(e.maxX, c.length, eps);
        EXPECT_NEAR(e.minY, -c.width / 2, eps);
        EXPECT_NEAR(e.maxY, c.width / 2, eps);
        EXPECT_NEAR(e.minZ, -c.height / 2, eps);
        EXPECT_NEAR(e.maxZ, c.height / 2, eps);

        const double y0 = -c.width / 2, y1 = c.width / 2, z0 = -c.height / 2, z1 = c.height / 2;
        auto on = [](double a, double b) { return std::fabs(a - b) < eps; };
        // Names the long face whose plane holds all the corners of the triangle, or -1 if there is
        // none, as for an end face.
        auto faceOf = [&](const FeedbackPrimitive& p) {
            auto all = [&](auto pred) {
                return std::all_of(p.vertices.begin(), p.vertices.end(), pred);
            };
            if (all([&](const FeedbackVertex& v) { return on(v.z, z0); })) return 0; // bottom
            if (all([&](const FeedbackVertex& v) { return on(v.z, z1); })) return 1; // top
            if (all([&](const FeedbackVertex& v) { return on(v.y, y0); })) return 2; // side -y
            if (all([&](const FeedbackVertex& v) { return on(v.y, y1); })) return 3; // side +y
            return -1;
        };
        // t of each face at each of the four long edges, to compare where faces meet
        struct EdgeT {
            int face;
            double y, z, t;
        };
        std::vector<EdgeT> edges;
        int perFace[4] = {0, 0, 0, 0};
        for (const auto& p : prims) {
            const int face = faceOf(p);
            ASSERT_GE(face, 0) << "a triangle on no long face";
            ++perFace[face];
            for (const auto& v : p.vertices) {
                EXPECT_NEAR(v.s, c.repeatsAlong * v.x / c.length, eps);
                // Only the bottom and the +y side have their t values spelled out. The top and the
                // -y side are tied to them by the edge comparison below.
                if (face == 0) {
                    const double at = (v.y - y0) / c.width;
                    EXPECT_NEAR(v.t, c.bottomT[0] + at * (c.bottomT[1] - c.bottomT[0]), eps);
                }
                if (face == 3) {
                    const double at = (v.z - z0) / c.height;
                    EXPECT_NEAR(v.t, c.sideT[0] + at * (c.sideT[1] - c.sideT[0]), eps);
                }
                if ((on(v.y, y0) || on(v.y, y1)) && (on(v.z, z0) || on(v.z, z1)))
                    edges.push_back({face, v.y, v.z, v.t});
            }
        }
        for (int count : perFace)
            EXPECT_EQ(count, 2);
        // with a repeating texture the four faces join edge to edge round the bar
        for (const auto& a : edges) {
            for (const auto& b : edges) {
                if (a.face == b.face || !on(a.y, b.y) || !on(a.z, b.z)) continue;
                // A repeating texture looks the same at t and t + 1, so faces join without a seam
                // when their values differ by a whole number, not only when they are equal.
                const double apart = a.t - b.t;
                EXPECT_NEAR(apart, std::round(apart), eps)
                    << "faces " << a.face << " and " << b.face << " at y " << a.y << " z " << a.z;
            }
        }
    }
}

TEST(TextureSpace, TransformScalesByTheCommonFactorThenShiftsAlongT) {
    setupTestStage(true);
    // The common scale multiplies s and t but not the shift: with scale 2, (1, 1) gives s = 2 * 3
    // = 6 and t = 2 * 1 + 0.5 = 2.5.
    const struct {
        double scale, sx, sy, ty;
        double in[2], out[2];
    } cases[] = {
        {2, 3, 1, 0.5, {1, 1}, {6, 2.5}},
        {2, 3, 1, 0.5, {0, 0}, {0, 0.5}},
        {1, 1, -0.5, 0.5, {1, 1}, {1, 0}}, // a negative sy mirrors t
        {0.5, 4, 2, -1, {2, 3}, {4, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "scale " << c.scale << " (" << c.sx << ", " << c.sy << ", " << c.ty << ")");
        setTextureScale(c.scale);
        glMatrixMode(GL_TEXTURE); // the transform must hand the model-view back either way
        setTextureTransform(c.sx, c.sy, c.ty);
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        GLdouble m[16];
        glGetDoublev(GL_TEXTURE_MATRIX, m);
        // GL stores matrices by column, so the row for s is elements 0, 4 and 12, and the row for
        // t is 1, 5 and 13.
        const double s = m[0] * c.in[0] + m[4] * c.in[1] + m[12];
        const double t = m[1] * c.in[0] + m[5] * c.in[1] + m[13];
        EXPECT_NEAR(s, c.out[0], 1e-6);
        EXPECT_NEAR(t, c.out[1], 1e-6);
    }
    // The scale outlives the test, so it is set back to 1 for whatever runs next.
    setTextureScale(1.0);
}

TEST(TextureSpace, CapsResetTheScaleAndLeaveTheRoundTextureAtUnitScale) {
    setupTestStage(true);
    // The checks below tell the two textures apart by their ids, which proves something only if
    // the round one exists and differs from the body's.
    ASSERT_GT(roundTexture, 0);
    ASSERT_NE(roundTexture, bodyTexture);
    const struct {
        bool topCap, bottomCap;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "top cap " << c.topCap << " bottom cap " << c.bottomCap);
        const bool capped = c.topCap || c.bottomCap;
        segmentCount = 8;
        bindTexture(bodyTexture);
        // A scale other than 1, so that a reset by the caps can be seen.
        setTextureScale(3.0);
        setTextureTransform(2, 1, 0.25); // s x6, t x3 shifted by 0.25
        const GLuint list = glGenLists(1);
        glNewList(list, GL_COMPILE_AND_EXECUTE);
        drawCylinder(0, 0, 1, 1, 1, c.topCap, c.bottomCap);
        glEndList();
        glDeleteLists(list, 1);

        // A cap leaves its own texture bound at scale 1, so a caller that goes on with the body
        // texture has to bind it and set its scale and transform again. Without caps nothing is
        // touched.
        EXPECT_EQ(textureScale, capped ? 1.0 : 3.0);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, capped ? roundTexture : bodyTexture);
        GLdouble m[16];
        glGetDoublev(GL_TEXTURE_MATRIX, m);
        // Without caps the matrix still holds 3 * 2 = 6 for s, 3 * 1 = 3 for t and the unscaled
        // shift of 0.25.
        EXPECT_NEAR(m[0], capped ? 1 : 6, 1e-6);
        EXPECT_NEAR(m[5], capped ? 1 : 3, 1e-6);
        EXPECT_NEAR(m[13], capped ? 0 : 0.25, 1e-6);
    }
    setTextureScale(1.0);
}
