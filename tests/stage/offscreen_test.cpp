// The stage drawn offscreen: a framebuffer object in an EGL context with no window, driven
// by the same set-up, frame step and capture as a window. These need no display (the
// windowed comparison is skipped without one).
#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "frame/Framebuffer.h"
#include "mechanism/Pusher.h"
#include "output/Capture.h"
#include "output/OffscreenFrame.h"
#include "scenery/Ground.h"
#include "stage/Stage.h"
#include "support/GlTest.h"

#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

// The decoder's code is compiled into this test program by render_test.cpp.
#include <stb_image.h>

using namespace kivo;
namespace fs = std::filesystem;

namespace {

int integer(GLenum what) {
    GLint value = 0;
    glGetIntegerv(what, &value);
    return value;
}

void setupOffscreen(bool textured, int groundKind = 1, int materialSet = 3) {
    useOffscreenRendering(true);
    setupStage("offscreen", textured, true, groundKind, materialSet);
}

std::vector<unsigned char> screenshotPixels() {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    if (!drawScreenshot("a test picture", width, height, rgb)) return {};
    return rgb;
}

std::size_t differingPixels(const std::vector<unsigned char>& a,
                            const std::vector<unsigned char>& b) {
    std::size_t differing = 0;
    for (std::size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3)
        differing += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return differing;
}

} // namespace

TEST(OffscreenStage, DrawsIntoAFramebufferOfTheWindowsSizeAndFormat) {
    setWindowSize(640, 360);
    setupOffscreen(true);
    ASSERT_TRUE(stageDrawsOffscreen());
    EXPECT_FALSE(stageHasWindow());
    int width = 0, height = 0;
    ASSERT_TRUE(drawingSize(width, height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);
    EXPECT_NE(stageFramebuffer, 0u);
    EXPECT_EQ(boundFramebuffer(), stageFramebuffer);
    // What the window asks for: 8 bits a colour, no alpha, a 16-bit depth buffer.
    EXPECT_EQ(integer(GL_RED_BITS), 8);
    EXPECT_EQ(integer(GL_ALPHA_BITS), 0);
    EXPECT_EQ(integer(GL_DEPTH_BITS), 16);
    EXPECT_EQ(integer(GL_READ_BUFFER), GL_COLOR_ATTACHMENT0);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 360);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(OffscreenStage, TheLoopRunsUntilItsOutputIsWrittenAndNoLonger) {
    const fs::path shot =
        fs::temp_directory_path() / ("kivo-offscreen-" + std::to_string(getpid()) + ".png");
    // Without an output nothing ends the loop but the program: no Escape, no window to close.
    setupOffscreen(true);
    {
        Pusher pusher(10, 1);
        for (int step = 0; step < 5; ++step)
            ASSERT_TRUE(frameStep()) << "step " << step;
    }

    startScreenshot(shot.string(), 1.0);
    setupOffscreen(true);
    Pusher again(10, 1);
    int steps = 0;
    while (frameStep() && steps < 10) {
        again.update(static_cast<float>(elapsedSeconds));
        ++steps;
    }
    // The first step shows set-up's view; the picture is the next, from the camera's
    // (a second set-up counts its frames afresh).
    EXPECT_EQ(steps, 1);
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(shot.c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr) << "no picture written";
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    // The metal parts are far darker than the pale floor, whose veins stay above 150, and
    // the white fog hides the floor's far edge in the top left corner.
    int dark = 0;
    for (int i = 0; i < 800 * 600; ++i)
        dark += pixels[i * 3] < 150;
    EXPECT_GT(dark, 4800) << "no device drawn";
    EXPECT_EQ(pixels[0], 255);
    stbi_image_free(pixels);
    fs::remove(shot);
    EXPECT_FALSE(screenshotFailed());
}

TEST(OffscreenStage, ARecordingAtAnotherSizePutsTheStagesFramebufferBack) {
    setupOffscreen(true);
    Pusher pusher(10, 1);
    pusher.update(0.7f);
    const std::vector<unsigned char> before = screenshotPixels();
    ASSERT_FALSE(before.empty());
    // Read from the offscreen frame's own colour buffer: asking a framebuffer object for
    // the window's back buffer is an error GL would leave behind.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::vector<unsigned char> small;
    std::string why;
    ASSERT_TRUE(drawOffscreenFrame(320, 200, small, why)) << why;
    EXPECT_EQ(boundFramebuffer(), stageFramebuffer);
    EXPECT_EQ(integer(GL_READ_BUFFER), GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(integer(GL_DRAW_BUFFER), GL_COLOR_ATTACHMENT0);
    EXPECT_EQ(differingPixels(screenshotPixels(), before), 0u);
}

TEST(OffscreenStage, ShutdownClosesItAndASecondSetUpStartsAfresh) {
    setupOffscreen(false);
    shutdownStage();
    EXPECT_FALSE(stageDrawsOffscreen());
    EXPECT_FALSE(frameStep());

    setupOffscreen(true, 2, 5);
    ASSERT_TRUE(stageDrawsOffscreen());
    ASSERT_NE(ground, nullptr);
    EXPECT_TRUE(glIsList(static_cast<GLuint>(ground->listId)));
    EXPECT_TRUE(glIsTexture(static_cast<GLuint>(bodyTexture)));
    Pusher pusher(10, 1);
    EXPECT_TRUE(frameStep());
    const std::vector<unsigned char> picture = screenshotPixels();
    ASSERT_FALSE(picture.empty());
    EXPECT_GT(differingPixels(picture, std::vector<unsigned char>(picture.size(), 255)), 10000u)
        << "the second stage drew nothing";
}

// The same stage in the window and offscreen, one after the other in one process.
class OffscreenAgainstWindow : public testing::TestWithParam<bool> {};

TEST_P(OffscreenAgainstWindow, PicturesEqualTheWindowsWithinTheReferenceTolerance) {
    if (testingOffscreen()) GTEST_SKIP() << "needs a window to compare with";
    const bool textured = GetParam();
    setupTestStage(textured, 1, 3);
    std::vector<unsigned char> window;
    {
        Pusher pusher(10, 1);
        pusher.update(1.3f);
        window = screenshotPixels();
    }
    setupOffscreen(textured);
    ASSERT_TRUE(stageDrawsOffscreen());
    Pusher pusher(10, 1);
    pusher.update(1.3f);
    const std::vector<unsigned char> offscreen = screenshotPixels();
    ASSERT_EQ(offscreen.size(), window.size());
    const double share = double(differingPixels(offscreen, window)) / (800.0 * 600.0);
    EXPECT_LT(share, 0.005) << share * 100 << "% of pixels differ";
    // Untextured, nothing depends on how the renderer lays out the window's pixels.
    if (!textured) {
        EXPECT_EQ(share, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, OffscreenAgainstWindow, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Textured") : std::string("Lines");
                         });
