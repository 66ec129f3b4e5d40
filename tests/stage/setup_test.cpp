/*
 * Checks what setting up a stage and stepping one frame leave behind by querying GL directly:
 * enabled state, colours, matrices, display lists and textures, along with the stage's own
 * variables. Some tests call setupStage themselves to choose the title and background, the others
 * go through setupTestStage, which throws when it gets no stage. The queries need a current
 * context, so they come after set-up, and those about the orbit view come after frameStep as well.
 * Several tests set up a second stage in the same process, to show that nothing of the first
 * carries over.
 */
#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "scenery/Ground.h"
#include "stage/Stage.h"
#include "support/GlTest.h"
#include "view/Camera.h"

#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace kivo;

namespace {
struct Colour {
    float r, g, b, a;
};
// GL writes four consecutive floats starting at r, so the members of Colour must stay four floats
// in the order red, green, blue, alpha.
Colour floats(GLenum what) {
    Colour c{};
    glGetFloatv(what, &c.r);
    return c;
}
void expectColour(Colour c, float r, float g, float b, float a, const char* what) {
    EXPECT_FLOAT_EQ(c.r, r) << what;
    EXPECT_FLOAT_EQ(c.g, g) << what;
    EXPECT_FLOAT_EQ(c.b, b) << what;
    EXPECT_FLOAT_EQ(c.a, a) << what;
}
// Only for state that is a single integer. A query such as GL_VIEWPORT writes four values and
// needs an array of its own.
int integer(GLenum what) {
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

// The eye of a view matrix: -R^T t.
EyePosition eyeOf(const double m[16]) {
    // The matrix is stored by columns, so m[12] to m[14] hold the translation t, and each line is
    // the dot product of one rotation column with t. The eye is the point that the view moves to
    // the origin: R e + t = 0. With no rotation and t = (0, 0, -5) this gives (0, 0, 5). It holds
    // only for a rotation with a translation, not for a scaled matrix.
    return {-(m[0] * m[12] + m[1] * m[13] + m[2] * m[14]),
            -(m[4] * m[12] + m[5] * m[13] + m[6] * m[14]),
            -(m[8] * m[12] + m[9] * m[13] + m[10] * m[14])};
}
// The modelview matrix must hold the view alone here, with no object transform multiplied in.
EyePosition currentEye() {
    double m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    return eyeOf(m);
}
} // namespace

TEST(StageSetup, TexturedStyleOnLightBackground) {
    // Calling setupStage directly bypasses the choice of target that setupTestStage makes, so the
    // test makes it here, before set-up.
    useOffscreenRendering(testingOffscreen());
    setupStage("t", true, true, 1, 3);
    // An assertion rather than an expectation: the GL queries below mean nothing without a
    // context.
    ASSERT_TRUE(stageReady());
    EXPECT_TRUE(texturedStyle);
    EXPECT_FALSE(cartoonStyle);
    EXPECT_FALSE(darkBackground);
    expectColour(floats(GL_COLOR_CLEAR_VALUE), 1, 1, 1, 1, "clear colour");
    for (GLenum cap :
         {GL_DEPTH_TEST, GL_LIGHTING, GL_LIGHT0, GL_COLOR_MATERIAL, GL_NORMALIZE, GL_BLEND, GL_FOG})
        EXPECT_TRUE(glIsEnabled(cap)) << std::hex << cap;
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(integer(GL_SHADE_MODEL), GL_SMOOTH);
    EXPECT_EQ(integer(GL_FOG_MODE), GL_EXP);
    expectColour(floats(GL_FOG_COLOR), 1, 1, 1, 1, "fog colour");
    // GL never hands out texture name 0, so a positive name shows that one was assigned.
    EXPECT_GT(bodyTexture, 0);
    // The two names differ even where both hold one image. That sharing is found through
    // sameImageTexture, not by comparing names.
    EXPECT_NE(bodyTexture, roundTexture);
}

TEST(StageSetup, LineStyleEnablesNeitherBlendNorFogYetLoadsItsMaterials) {
    useOffscreenRendering(testingOffscreen());
    setupStage("t", false, true, 1, 5);
    ASSERT_TRUE(stageReady());
    EXPECT_TRUE(cartoonStyle);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_FOG));
    for (GLenum cap : {GL_DEPTH_TEST, GL_LIGHTING, GL_LIGHT0, GL_COLOR_MATERIAL, GL_NORMALIZE})
        EXPECT_TRUE(glIsEnabled(cap)) << std::hex << cap;
    expectColour(floats(GL_COLOR_CLEAR_VALUE), 1, 1, 1, 1, "clear colour");
    // A name that was reserved but never bound is not yet a texture to glIsTexture, so this asks
    // for more than a positive number.
    for (int id : {bodyTexture, roundTexture, subgearTexture, gearTexture}) {
        EXPECT_GT(id, 0);
        EXPECT_TRUE(glIsTexture(static_cast<GLuint>(id)));
    }
}

TEST(StageSetup, DarkBackgroundClearsOpaqueBlackUnderTransparentBlackFog) {
    useOffscreenRendering(testingOffscreen());
    setupStage("t", true, false, 2, 5);
    ASSERT_TRUE(stageReady());
    EXPECT_TRUE(darkBackground);
    expectColour(floats(GL_COLOR_CLEAR_VALUE), 0, 0, 0, 1, "clear colour");
    // Fog blends red, green and blue but leaves a fragment's alpha alone, so the zero alpha here
    // does not make fogged parts transparent.
    expectColour(floats(GL_FOG_COLOR), 0, 0, 0, 0, "fog colour");
}

TEST(StageSetup, ViewportProjectionAndFirstView) {
    setupTestStage(true);
    GLint view[4];
    glGetIntegerv(GL_VIEWPORT, view);
    EXPECT_EQ(view[2], 800);
    EXPECT_EQ(view[3], 600);
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
    double p[16];
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    // The cotangent of half the view height, about 2.414. The horizontal scale is this times 600 /
    // 800, about 1.811, and the depth term is -2001 / 1999, about -1.001.
    const double f = 1.0 / std::tan(22.5 * M_PI / 180.0); // 45 degrees high
    EXPECT_NEAR(p[5], f, 1e-6);
    EXPECT_NEAR(p[0], f * 600.0 / 800.0, 1e-6);
    EXPECT_NEAR(p[10], -(2000.0 + 1.0) / (2000.0 - 1.0), 1e-6); // near 1, far 2000
    // Before any frameStep the eye still stands at the first view, 10 units along negative y. The
    // orbit view takes over with the first step.
    const EyePosition eye = currentEye();
    EXPECT_NEAR(eye.x, 0, 1e-5);
    EXPECT_NEAR(eye.y, -10, 1e-5);
    EXPECT_NEAR(eye.z, 0, 1e-5);
}

TEST(StageSetup, GroundTakesListsOneAndTwo) {
    setupTestStage(true);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->listId, 2);
    // After set-up the counter equals the list the floor holds, so it stands at the last number
    // taken and not at the next free one.
    EXPECT_EQ(nextListId, 2);
    EXPECT_TRUE(glIsList(1));
    EXPECT_TRUE(glIsList(2));
    EXPECT_TRUE(mirrorFloor);
}

TEST(FrameStep, PlacesTheOrbitViewAndFogForTheNextFrame) {
    setupTestStage(true);
    ASSERT_TRUE(frameStep());
    EXPECT_EQ(frameCount, 1);
    const EyePosition eye = currentEye();
    // This eye is 20 units from the origin, turned 0.4 radians round and raised 0.4 radians: 20
    // cos 0.4 cos 0.4 = 16.967, 20 cos 0.4 sin 0.4 = 7.174 and 20 sin 0.4 = 7.788.
    EXPECT_NEAR(eye.x, 16.967, 1e-3);
    EXPECT_NEAR(eye.y, 7.174, 1e-3);
    EXPECT_NEAR(eye.z, 7.788, 1e-3);
    GLfloat density = 0;
    glGetFloatv(GL_FOG_DENSITY, &density);
    // The 20 is the same eye distance, so the expected density is 0.22 / 4.472, about 0.0492.
    EXPECT_NEAR(density, 0.22 / std::sqrt(20.0), 1e-6);
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
    // A clip plane left enabled would cut away parts of whatever is drawn next.
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
}

TEST(FrameStep, LineStyleSetsNoFogDensity) {
    setupTestStage(false);
    GLfloat before = 0, after = 0;
    glGetFloatv(GL_FOG_DENSITY, &before);
    ASSERT_TRUE(frameStep());
    glGetFloatv(GL_FOG_DENSITY, &after);
    // Exact equality is right here, since an untouched value reads back bit for bit.
    EXPECT_EQ(before, after);
}

TEST(FrameStep, ElapsedTimeFollowsTheWallClock) {
    setupTestStage(true);
    // A sleeping process uses no processor time, so a CPU-time clock would stand still.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The sleep lasts at least the time asked for, so the lower bound holds if the clock started
    // by the end of set-up. The upper bound is wide to allow for a slow machine.
    ASSERT_TRUE(frameStep());
    EXPECT_GE(elapsedSeconds, 0.3);
    EXPECT_LT(elapsedSeconds, 30.0);
    EXPECT_EQ(elapsedSeconds * 1000, std::round(elapsedSeconds * 1000)); // whole milliseconds
}

TEST(FrameStep, ClosedWindowEndsTheLoop) {
    setupTestStage(true);
    ASSERT_TRUE(frameStep());
    glfwSetWindowShouldClose(stageWindow, 1);
    EXPECT_FALSE(frameStep());
    EXPECT_EQ(frameCount, 2); // the step still ran to its end
}

TEST(FrameStep, FloorAloneWhenNothingIsRegistered) {
    setupTestStage(true, 2, 5);
    const auto prims = captureFeedback([] { drawFrame(); });
    // Feedback records one polygon for each triangle, and the next check rules out lines and
    // points among the 800.
    EXPECT_EQ(prims.size(), 800u); // 400 tiles of two triangles each, nothing else
    EXPECT_EQ(countKind(prims, FeedbackPrimitive::Polygon), prims.size());
}

// Run under LeakSanitizer (scripts/test-sanitized.sh), this also finds a floor object that
// the second set-up lost instead of freeing.
TEST(StageSetup, SecondSetupClosesTheFirstStage) {
    setupTestStage(true, 1, 3);
    // Taken now because stageX11Window follows stageWindow, which the second set-up replaces.
    const unsigned long first = stageX11Window();
    ASSERT_TRUE(x11WindowExists(first));

    setupStage("again", false, true, 2, 5);
    // Must hold before stageX11Window passes the pointer on to GLFW.
    ASSERT_NE(stageWindow, nullptr);
    const unsigned long second = stageX11Window();
    EXPECT_NE(second, first);
    EXPECT_FALSE(x11WindowExists(first)) << "the first window is still open";
    EXPECT_TRUE(x11WindowExists(second));
    // The new stage is whole: its own floor in the new context, the new style's state.
    ASSERT_NE(ground, nullptr);
    EXPECT_TRUE(glIsList(static_cast<GLuint>(ground->listId)));
    EXPECT_FALSE(mirrorFloor);
    // The first stage was textured, a style that enables blending, so this shows that the setting
    // did not carry over.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_GT(bodyTexture, 0);
    EXPECT_TRUE(frameStep());
}

TEST(StageSetup, SecondSetupForgetsTheFirstStagesSharedImages) {
    // Scratch loads one image for body and caps; the new context hands out the same texture
    // names again, now for wood's own round image, which must not be taken for the body's.
    setupTestStage(true, 1, 3);
    // Establishes the case under test: unless the first stage recorded a shared image, the last
    // check could pass without proving anything.
    ASSERT_EQ(sameImageTexture(roundTexture), bodyTexture);
    setupStage("again", true, true, 1, 5);
    ASSERT_GT(roundTexture, 0);
    // An image that stands for itself gives back its own name. A leftover record from the first
    // stage would give another.
    EXPECT_EQ(sameImageTexture(roundTexture), roundTexture);
}

TEST(StageSetup, SetupAfterShutdownStartsAfresh) {
    setupTestStage(true, 1, 3);
    // Here the first stage is closed explicitly, where the tests above leave that to the second
    // set-up.
    shutdownStage();
    setupTestStage(true, 2, 5);
    ASSERT_NE(ground, nullptr);
    EXPECT_TRUE(glIsList(static_cast<GLuint>(ground->listId)));
    EXPECT_TRUE(frameStep());
}
