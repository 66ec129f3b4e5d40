// Screenshots and recordings against the frames the stage draws, read back from the same
// context, and the animation clock as the frame step hands it on.
#include "controls/Controls.h"
#include "draw/Gl.h"
#include "mechanism/Pusher.h"
#include "output/Capture.h"
#include "stage/Stage.h"
#include "support/GlTest.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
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

// Files longer than `bytes` cannot be written while it lives: writes past it fail with
// EFBIG (SIGXFSZ, which would end the process, is ignored meanwhile), as on a full disk.
struct FileSizeLimit {
    rlimit before{};
    void (*handler)(int) = nullptr;
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &before);
        handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, handler);
    }
};

// Waits until the X server and the stage have the window at width x height.
bool windowBecomes(int width, int height) {
    glfwSetWindowSize(stageWindow, width, height);
    for (int i = 0; i < 200; ++i) {
        glfwPollEvents();
        int w = 0, h = 0;
        glfwGetFramebufferSize(stageWindow, &w, &h);
        if (w == width && h == height) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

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

TEST(Screenshot, AFileThatCannotBeWrittenWholeIsRemovedAndSaidWhy) {
    ScratchFolder folder;
    setupTestStage(true, 1, 3);
    const fs::path path = folder.path / "cut.png";
    testing::internal::CaptureStderr();
    {
        FileSizeLimit limit(1000); // a frame's PNG is far larger
        EXPECT_FALSE(saveScreenshot(path.string()));
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(path)) << "a cut file was left behind";
    EXPECT_EQ(err, "kivo: cannot write " + path.string() + ": File too large\n");
    EXPECT_TRUE(saveScreenshot(path.string())); // the next one, with room, is written
    EXPECT_EQ(loadPng(path).width, width);
}

TEST(Screenshot, TheKeysFileIsMadeAfreshAndNeverThroughALink) {
    ScratchFolder folder;
    const fs::path back = fs::current_path();
    const fs::path target = folder.path / "elsewhere.png";
    setupTestStage(true, 1, 3);
    fs::current_path(folder.path);
    fs::create_symlink(target, "kivo-0001.png"); // dangling: it leads to no file yet
    const std::string first = saveNextScreenshot();
    const std::string second = saveNextScreenshot();
    const bool linkKept = fs::is_symlink("kivo-0001.png");
    fs::current_path(back);
    EXPECT_EQ(first, "kivo-0002.png");
    EXPECT_EQ(second, "kivo-0003.png");
    EXPECT_FALSE(fs::exists(target)) << "the picture was written through the link";
    EXPECT_TRUE(linkKept);
    EXPECT_EQ(loadPng(folder.path / "kivo-0002.png").width, width);
}

TEST(Recording, AFrameThatCannotBeWrittenEndsTheRecordingWithoutACutFile) {
    ScratchFolder folder;
    startRecording(folder.path.string(), 10, 1);
    setupTestStage(true, 1, 3);
    Pusher pusher(10, 1);
    int steps = 0;
    testing::internal::CaptureStderr();
    {
        std::unique_ptr<FileSizeLimit> limit;
        while (frameStep()) {
            pusher.update(static_cast<float>(elapsedSeconds));
            // Two frames written whole (the first step's frame is not recorded), then the
            // disk is "full".
            if (++steps == 3) limit = std::make_unique<FileSizeLimit>(1000);
            ASSERT_LT(steps, 20) << "the loop did not end";
        }
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string third = recordingFrameName(folder.path.string(), 2);
    EXPECT_EQ(err, "kivo: cannot write " + third + ": File too large\n");
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(fs::exists(third));
    EXPECT_FALSE(recording());
    EXPECT_TRUE(recordingCutShort());
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(loadPng(recordingFrameName(folder.path.string(), k)).width, width) << k;
    // Already said why: the end of the program adds no second line.
    testing::internal::CaptureStderr();
    sayWhyRecordingIsCutShort();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Recording, EveryFrameHasTheSizeItStartedWith) {
    ScratchFolder folder;
    startRecording(folder.path.string(), 10, 0.6);
    setupTestStage(true, 2, 5); // the tiles floor alone: every frame shows the same
    int steps = 0;
    while (frameStep()) {
        ++steps;
        if (steps == 2) {
            ASSERT_TRUE(windowBecomes(400, 300));
        } else if (steps == 4) {
            ASSERT_TRUE(windowBecomes(1000, 500));
        }
        ASSERT_LT(steps, 20);
    }
    EXPECT_FALSE(recordingCutShort());
    const Picture first = loadPng(recordingFrameName(folder.path.string(), 0));
    ASSERT_EQ(first.width, width);
    ASSERT_EQ(first.height, height);
    for (int k = 1; k < 6; ++k) {
        const Picture frame = loadPng(recordingFrameName(folder.path.string(), k));
        EXPECT_EQ(frame.width, width) << k;
        EXPECT_EQ(frame.height, height) << k;
        // Drawn offscreen at the first size with its projection: the same picture.
        // Drawn offscreen at the first size with its projection: the same picture, but for
        // a few pixels that llvmpipe rasterises differently into a framebuffer object (46
        // bytes of 1.44 million here, where lines meet the floor's far edge).
        std::size_t differing = 0, firstAt = 0;
        int largest = 0;
        for (std::size_t i = 0; i < frame.rgb.size() && i < first.rgb.size(); ++i) {
            const int d = std::abs(frame.rgb[i] - first.rgb[i]);
            if (d > 0 && differing++ == 0) firstAt = i;
            largest = std::max(largest, d);
        }
        EXPECT_LT(differing, first.rgb.size() / 10000)
            << "frame " << k << ", first at pixel " << firstAt / 3 % width << ","
            << firstAt / 3 / width << ", largest difference " << largest;
    }
    // The window keeps the size it was given, its viewport too.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 1000);
    EXPECT_EQ(viewport[3], 500);
}

TEST(Recording, ASecondSetUpAfterAFinishedRecordingRunsAndCanRecordAgain) {
    ScratchFolder folder;
    startRecording((folder.path / "one").string(), 10, 0.2);
    setupTestStage(true, 2, 5);
    int steps = 0;
    while (frameStep())
        ASSERT_LT(++steps, 20);
    ASSERT_EQ(steps, 2); // set-up's frame, then two recorded: the second ends the loop

    setupTestStage(true, 2, 5);
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(frameStep()) << "the earlier recording ended the new stage at step " << k;
    // Back on the wall clock: time moves without frames being recorded.
    const double before = elapsedSeconds;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    ASSERT_TRUE(frameStep());
    EXPECT_GE(elapsedSeconds, before + 0.05);

    startRecording((folder.path / "two").string(), 10, 0.3);
    steps = 0;
    while (frameStep())
        ASSERT_LT(++steps, 20);
    EXPECT_EQ(steps, 2);
    EXPECT_TRUE(fs::exists(recordingFrameName((folder.path / "two").string(), 2)));
    EXPECT_FALSE(recordingCutShort());
}

TEST(AnimationTime, AnOversizedWindowKeepsHandingOnTheAnimationClock) {
    setupTestStage(true);
    setAnimationSpeed(64);
    ASSERT_TRUE(frameStep());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(frameStep());
    pauseAnimation(true);
    ASSERT_TRUE(frameStep());
    const double held = elapsedSeconds;
    ASSERT_GT(held, 10.0); // 64 times the wall clock
    GLint largest[2];
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
    const int tooWide = std::min(largest[0] + 16, 32767);
    ASSERT_GT(tooWide, largest[0]) << "this renderer draws any window X allows";
    ASSERT_TRUE(windowBecomes(tooWide, 300));
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(frameStep());
        EXPECT_EQ(elapsedSeconds, held) << "the wall clock showed through while oversized";
    }
    stepAnimation(pausedStepSeconds);
    ASSERT_TRUE(frameStep());
    EXPECT_DOUBLE_EQ(elapsedSeconds, held + pausedStepSeconds);
}
