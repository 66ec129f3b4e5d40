#include "stage/Capture.h"

#include "draw/Gl.h"
#include "draw/Report.h"
#include "stage/Controls.h"
#include "stage/Overlay.h"
#include "stage/Stage.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

// Kept private to this file (static), so a program that links its own stb_image_write
// alongside the library gets no clash.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace kivo {

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb; // bottom row first, as GL reads it
};

bool windowSize(int& width, int& height) {
    width = height = 0;
    if (stageWindow) glfwGetFramebufferSize(stageWindow, &width, &height);
    return width > 0 && height > 0;
}

Image readBackBuffer(int width, int height) {
    Image image{width, height, std::vector<unsigned char>(std::size_t(width) * height * 3)};
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPushAttrib(GL_PIXEL_MODE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
    glPopAttrib();
    glPopClientAttrib();
    return image;
}

bool writePng(const std::string& path, const Image& image) {
    const int stride = image.width * 3;
    // Handing stb the last row and a negative stride writes the rows top first.
    const unsigned char* top = image.rgb.data() + std::size_t(image.height - 1) * stride;
    if (stbi_write_png(path.c_str(), image.width, image.height, 3, top, -stride)) return true;
    reportProblem("cannot write " + path);
    return false;
}

struct Recording {
    bool active = false;
    bool complete = false;
    std::string folder;
    int framesWanted = 0;
    int framesWritten = 0;
};
Recording theRecording;

struct Snapshot {
    bool wanted = false;
    bool written = false;
    bool done = false;
    std::string path;
};
Snapshot theSnapshot;

int nextFreeScreenshot = 1;

} // namespace

bool saveScreenshot(const std::string& path) {
    int width = 0, height = 0;
    if (!windowSize(width, height)) {
        reportProblem("no window to take a screenshot of for " + path);
        return false;
    }
    // Everything drawing changes is put back, so the frames that follow are drawn exactly
    // as they would have been without the screenshot.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawFrame();
    if (overlayInPictures()) drawOverlay();
    const Image image = readBackBuffer(width, height);
    glPopAttrib();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return writePng(path, image);
}

std::string screenshotName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "kivo-%04d.png", std::max(number, 1));
    return name;
}

std::string nextScreenshotName() {
    std::error_code error;
    while (std::filesystem::exists(screenshotName(nextFreeScreenshot), error))
        ++nextFreeScreenshot;
    return screenshotName(nextFreeScreenshot++);
}

int recordingFrameCount(double framesPerSecond, double seconds) {
    const double frames = std::round(framesPerSecond * seconds);
    if (!(frames >= 1)) return 1;
    return frames > 1e9 ? 1000000000 : static_cast<int>(frames);
}

std::string recordingFrameName(const std::string& folder, int index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05d.png", index);
    return (std::filesystem::path(folder) / name).string();
}

void startRecording(const std::string& folder, double framesPerSecond, double seconds) {
    theRecording = Recording{};
    theRecording.folder = folder;
    theRecording.framesWanted = recordingFrameCount(framesPerSecond, seconds);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error)) {
        reportProblem("cannot record into " + folder + ": " +
                      (error ? error.message() : "not a folder"));
        theRecording.complete = true; // end at the next frame step, as a finished one would
        return;
    }
    theRecording.active = true;
    animationClock.useFixedStep(framesPerSecond);
}

bool recording() { return theRecording.active; }

void startScreenshot(const std::string& path, double seconds) {
    theSnapshot = Snapshot{true, false, false, path};
    // Held at a fixed step that never advances: every frame until the picture shows the
    // same moment, whatever the wall clock does.
    animationClock.useFixedStep(30);
    animationClock.jumpTo(seconds, currentTicks());
}

bool screenshotPending() { return theSnapshot.wanted && !theSnapshot.done; }

bool screenshotFailed() { return theSnapshot.wanted && !theSnapshot.written; }

namespace {
void takeSnapshot() {
    theSnapshot.done = true;
    int width = 0, height = 0;
    if (!windowSize(width, height)) return;
    theSnapshot.written = writePng(theSnapshot.path, readBackBuffer(width, height));
}
} // namespace

void recordDrawnFrame() {
    // The first frame from the camera's view (the one before it shows set-up's).
    if (screenshotPending() && frameCount > 0) takeSnapshot();
    // Frame steps counted so far 0: this frame shows set-up's view, not the camera's.
    if (!theRecording.active || frameCount == 0) return;
    int width = 0, height = 0;
    if (!windowSize(width, height)) return;
    const std::string path = recordingFrameName(theRecording.folder, theRecording.framesWritten);
    if (!writePng(path, readBackBuffer(width, height))) {
        theRecording.active = false;
        theRecording.complete = true;
        return;
    }
    animationClock.advanceFrame();
    if (++theRecording.framesWritten == theRecording.framesWanted) {
        theRecording.active = false;
        theRecording.complete = true;
    }
}

bool recordingComplete() { return theRecording.complete || theSnapshot.done; }

} // namespace kivo
