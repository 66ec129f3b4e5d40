// Screenshots and recordings against the frames the stage draws, read back from the same
// context, and the animation clock as the frame step hands it on.
#include "draw/Gl.h"
#include "mechanism/Pusher.h"
#include "stage/Capture.h"
#include "stage/Controls.h"
#include "stage/Stage.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

// The decoder's code is compiled into this test program by render_test.cpp.
#include <stb_image.h>

using namespace kivo;
namespace fs = std::filesystem;

namespace {
constexpr int width = 800, height = 600;

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb; // top row first
};

Picture readDrawnFrame() { return {width, height, backBufferRgbTopFirst(width, height)}; }

// The frame as the frame step would draw it now.
Picture drawnFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawFrame();
    return readDrawnFrame();
}

Picture loadPng(const fs::path& path) {
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &n, 3);
    if (!pixels) return {};
    Picture picture{w, h, std::vector<unsigned char>(pixels, pixels + w * h * 3)};
    stbi_image_free(pixels);
    return picture;
}

// A fresh folder for one test's files, removed afterwards.
struct ScratchFolder {
    fs::path path = fs::temp_directory_path() / ("kivo-capture-" + std::to_string(getpid()));
    ScratchFolder() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchFolder() { fs::remove_all(path); }
};

int integer(GLenum what) {
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}
} // namespace

TEST(Screenshot, WritesTheFrameAsDrawnAndLeavesTheStageAsItWas) {
    ScratchFolder folder;
    setupTestStage(true, 1, 3);
    Pusher pusher(10, 1);
    // Right after set-up fog is on; drawing the floor switches it off. The screenshot must
    // not leave it off, or the first frame would lose the fog on its parts.
    ASSERT_TRUE(glIsEnabled(GL_FOG));
    const int alignment = integer(GL_PACK_ALIGNMENT);
    double viewBefore[16], viewAfter[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, viewBefore);

    const fs::path first = folder.path / "first.png";
    ASSERT_TRUE(saveScreenshot(first.string()));
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE0));
    EXPECT_EQ(integer(GL_PACK_ALIGNMENT), alignment);
    glGetDoublev(GL_MODELVIEW_MATRIX, viewAfter);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(viewAfter[i], viewBefore[i]) << i;
    const Rgb cleared = pixelAt(400, 300); // the buffers are left cleared for the next step
    EXPECT_EQ(cleared.r + cleared.g + cleared.b, 3 * 255);

    ASSERT_TRUE(frameStep());
    pusher.update(0.7f);
    const fs::path later = folder.path / "later.png";
    ASSERT_TRUE(saveScreenshot(later.string()));
    const Picture saved = loadPng(later);
    ASSERT_EQ(saved.width, width);
    ASSERT_EQ(saved.height, height);
    const Picture drawn = drawnFrame();
    EXPECT_TRUE(saved.rgb == drawn.rgb) << "the PNG is not the frame drawn (or upside down)";
    EXPECT_FALSE(loadPng(first).rgb == saved.rgb) << "set-up's view and the orbit's look alike";
}

TEST(Screenshot, NoWindowNoFile) {
    ScratchFolder folder;
    const fs::path path = folder.path / "none.png";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(saveScreenshot(path.string()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("kivo: ", 0), 0u) << err;
    EXPECT_FALSE(fs::exists(path));
}

TEST(Screenshot, NextNameSkipsFilesThatExist) {
    ScratchFolder folder;
    const fs::path back = fs::current_path();
    fs::current_path(folder.path);
    std::ofstream("kivo-0001.png") << "taken";
    std::ofstream("kivo-0003.png") << "taken";
    const std::string a = nextScreenshotName();
    std::ofstream(a) << "taken";
    const std::string b = nextScreenshotName();
    fs::current_path(back);
    EXPECT_EQ(a, "kivo-0002.png");
    EXPECT_EQ(b, "kivo-0004.png");
}

TEST(Recording, FramesAtAFixedStepThenTheLoopEnds) {
    ScratchFolder folder;
    startRecording(folder.path.string(), 10, 0.5); // before set-up, as the command line does
    setupTestStage(true, 1, 3);
    Pusher pusher(10, 1);
    std::vector<double> handed;
    while (frameStep()) {
        handed.push_back(elapsedSeconds);
        pusher.update(static_cast<float>(elapsedSeconds));
        // A slow frame now and then must not show in the time.
        if (handed.size() % 2) std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    ASSERT_EQ(handed.size(), 5u);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(handed[k], k / 10.0) << k;
    EXPECT_FALSE(recording());
    EXPECT_FALSE(fs::exists(recordingFrameName(folder.path.string(), 5)));

    // Frame k shows the device at k / 10 s from the camera's view (which stands still).
    for (int k = 0; k < 5; ++k) {
        const Picture saved = loadPng(recordingFrameName(folder.path.string(), k));
        ASSERT_EQ(saved.width, width) << k;
        ASSERT_EQ(saved.height, height) << k;
        pusher.update(static_cast<float>(k / 10.0));
        EXPECT_TRUE(saved.rgb == drawnFrame().rgb) << "frame " << k;
    }
}

TEST(Recording, AFolderThatCannotBeMadeEndsTheLoopAtOnce) {
    ScratchFolder folder;
    std::ofstream(folder.path / "file") << "not a folder";
    testing::internal::CaptureStderr();
    startRecording((folder.path / "file" / "frames").string(), 30, 5);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("kivo: cannot record into ", 0), 0u) << err;
    setupTestStage(true);
    EXPECT_FALSE(frameStep());
    EXPECT_EQ(frameCount, 1);
}

TEST(AnimationTime, PausedTheFrameStepHandsOnTheSameTimeUntilStepped) {
    setupTestStage(true);
    ASSERT_TRUE(frameStep());
    pauseAnimation(true);
    ASSERT_TRUE(frameStep());
    const double held = elapsedSeconds;
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    ASSERT_TRUE(frameStep());
    EXPECT_EQ(elapsedSeconds, held);
    stepAnimation(pausedStepSeconds);
    ASSERT_TRUE(frameStep());
    EXPECT_DOUBLE_EQ(elapsedSeconds, held + 1.0 / 60);
    pauseAnimation(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    ASSERT_TRUE(frameStep());
    EXPECT_GE(elapsedSeconds, held + 1.0 / 60 + 0.119);
}
