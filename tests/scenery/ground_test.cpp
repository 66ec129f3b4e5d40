/*
 * Draws the floor in GL feedback mode and compares the returned vertices as numbers: extent,
 * texture repeats, colour and alpha. setupTestStage has to run first, and it leaves a floor in
 * ground, while the table test builds Ground objects of its own. Building one also writes the
 * shared mirrorFloor flag, so the flag describes the floor built last.
 */
#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "scenery/Ground.h"
#include "stage/Stage.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace kivo;

namespace {
using Kind = FeedbackPrimitive::Kind;

std::vector<FeedbackPrimitive> floorPrimitives(const Ground& floor) {
    return captureFeedback([&] { floor.draw(); });
}

double maxTexS(const std::vector<FeedbackPrimitive>& prims) {
    double s = 0;
    for (const auto& p : prims)
        for (const auto& v : p.vertices)
            s = std::max(s, v.s);
    return s;
}
} // namespace

TEST(Ground, TexturedKindsTable) {
    setupTestStage(true, 1, 5);
    // Kinds 1 to 5 have an image; 0, 6 and -1 lie outside that range and must all end as the plain
    // mirror.
    const struct {
        int kind;
        double repeats;
        bool mirror;
        bool image;
    } cases[] = {{1, 1, true, true},  {2, 1.25, true, true}, {3, 2, false, true},
                 {4, 1, false, true}, {5, 5, false, true},   {0, 1, true, false},
                 {6, 1, true, false}, {-1, 1, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Starts from the opposite value, so the check passes only if the constructor writes the
        // flag.
        mirrorFloor = !c.mirror;
        GLuint before = 0;
        glGenTextures(1, &before);
        const Ground floor(c.kind);
        EXPECT_EQ(mirrorFloor, c.mirror);
        // A kind with an image made one texture object for it, a plain floor none.
        GLuint after = 0;
        // The name generated as before counts too: with no image the next name is 1 higher, with
        // one image 2 higher.
        glGenTextures(1, &after);
        EXPECT_EQ(after - before, c.image ? 2u : 1u);

        const auto prims = floorPrimitives(floor);
        ASSERT_EQ(prims.size(), 800u); // 400 tiles, two triangles each
        const Extent e = extentOf(prims);
        EXPECT_NEAR(e.minX, -100, 1e-3);
        EXPECT_NEAR(e.maxX, 100, 1e-3);
        EXPECT_NEAR(e.minY, -100, 1e-3);
        EXPECT_NEAR(e.maxY, 100, 1e-3);
        EXPECT_NEAR(e.minZ, 0, 1e-3);
        EXPECT_NEAR(e.maxZ, 0, 1e-3);
        // For kind 2 the largest s is 1.25; coordinates running on across 20 tiles would reach 25.
        EXPECT_NEAR(maxTexS(prims), c.repeats, 1e-6); // each tile restarts at its corner
        for (const auto& p : prims)
            for (const auto& v : p.vertices)
                ASSERT_NEAR(v.a, c.mirror ? 0.75 : 1.0, 1e-6);
    }
}

TEST(Ground, ReplayLeavesLightingAndFogOffAndTheOffsetOn) {
    setupTestStage(true, 1, 5);
    // Switched on beforehand, so finding it off afterwards is the work of draw().
    glEnable(GL_LIGHTING);
    ground->draw();
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    // The state is not restored after drawing, so whatever is drawn next inherits the offset.
    // Positive values push filled polygons back in depth.
    EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
    GLfloat factor = 0, units = 0;
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
    EXPECT_EQ(factor, 2.0f);
    EXPECT_EQ(units, 1.0f);
}

TEST(Ground, LineStyleIsALightBlueGridWithoutImageOrMirror) {
    setupTestStage(false, 1, 5);
    EXPECT_FALSE(mirrorFloor);
    // No ground image was read: the material set got the first texture names.
    EXPECT_EQ(bodyTexture, 1);
    const auto prims = floorPrimitives(*ground);
    // In line mode feedback returns polygon edges as lines, and an edge shared by two squares
    // comes back twice: 400 x 4 = 1600.
    EXPECT_EQ(countKind(prims, Kind::Polygon), 0u);
    ASSERT_EQ(countKind(prims, Kind::Line), 1600u); // 400 squares of four edges
    for (const auto& p : prims) {
        for (const auto& v : p.vertices) {
            ASSERT_NEAR(v.r, 0.8, 1e-6);
            ASSERT_NEAR(v.g, 0.8, 1e-6);
            ASSERT_NEAR(v.b, 1.0, 1e-6);
            ASSERT_NEAR(v.z, 0, 1e-3);
            // grid lines lie on multiples of 10
            const bool onGrid = std::fabs(std::remainder(v.x, 10.0)) < 1e-3 &&
                                std::fabs(std::remainder(v.y, 10.0)) < 1e-3;
            // remainder measures from the nearest multiple, so 9.9996 gives -0.0004 and passes.
            ASSERT_TRUE(onGrid) << v.x << "," << v.y;
        }
    }
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    GLint mode[2];
    glGetIntegerv(GL_POLYGON_MODE, mode);
    EXPECT_EQ(mode[0], GL_LINE);
}

TEST(Ground, MissingImageGivesAPlainTranslucentMirror) {
    // Two new levels, because the parent of the working folder is searched as well.
    const auto empty = std::filesystem::temp_directory_path() / "kivo-no-textures" / "run";
    std::filesystem::create_directories(empty);
    std::filesystem::current_path(empty);
    // Set-up loads the images, so the folder change has to come before it.
    setupTestStage(true, 1, 3);
    EXPECT_TRUE(mirrorFloor);
    for (int id : {bodyTexture, roundTexture, subgearTexture, gearTexture})
        EXPECT_EQ(id, -1);
    const auto prims = floorPrimitives(*ground);
    ASSERT_EQ(prims.size(), 800u);
    EXPECT_NEAR(prims.front().vertices.front().a, 0.75, 1e-6);
    EXPECT_TRUE(frameStep()); // set-up went on; frames still run
}
