#include "output/Capture.h"

#include "draw/Gl.h"
#include "draw/Report.h"
#include "frame/FrameTime.h"
#include "frame/Window.h"
#include "output/NumberedFiles.h"
#include "output/OffscreenFrame.h"
#include "output/PngFile.h"
#include "view/StageView.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kivo {

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb; // bottom row first, as GL reads it
};

Image readBackBuffer(int width, int height) {
    Image image{width, height, std::vector<unsigned char>(std::size_t(width) * height * 3)};
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPushAttrib(GL_PIXEL_MODE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(drawnColourBuffer());
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
    glPopAttrib();
    glPopClientAttrib();
    return image;
}

// Empty when written, else why not (already said in a kivo: line).
std::string writePng(const std::string& path, const Image& image, PngCreation creation) {
    const std::string why = writePngFile(path, image.width, image.height, image.rgb, creation);
    if (!why.empty()) reportProblem("cannot write " + path + ": " + why);
    return why;
}

struct Recording {
    bool asked = false;           // startRecording was called
    bool active = false;          // frames are being written
    bool ended = false;           // complete or given up: the frame step ends the loop
    bool reasonGiven = false;     // a kivo: line has said why it stopped short
    bool askedSinceSetup = false; // asked after the latest set-up (or before the first)
    std::string folder;
    int framesWanted = 0;
    int framesWritten = 0;
    int width = 0, height = 0; // of the first frame; every frame has this size
};
Recording theRecording;

void giveUpRecording() {
    theRecording.active = false;
    theRecording.ended = true;
    theRecording.reasonGiven = true;
}

// Why `folder` cannot be made (or used), or empty when it looks as if it can: it is a
// folder already, or the nearest part of its path that exists is a folder that may be
// written to.
std::string whyNoFolderCanBeMade(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path existing = folder;
    while (!existing.empty() && !fs::exists(existing, error))
        existing = existing.parent_path();
    if (existing.empty()) existing = ".";
    if (!fs::is_directory(existing, error))
        return existing == fs::path(folder) ? "not a folder" : "Not a directory";
    if (existing != fs::path(folder) && ::access(existing.c_str(), W_OK | X_OK) != 0)
        return std::strerror(errno);
    return "";
}

// Makes the recording's folder; false (said, recording given up) when it cannot be made.
bool makeRecordingFolder() {
    std::error_code error;
    std::filesystem::create_directories(theRecording.folder, error);
    if (!error && std::filesystem::is_directory(theRecording.folder, error)) return true;
    reportProblem("cannot record into " + theRecording.folder + ": " +
                  (error ? error.message() : "not a folder"));
    giveUpRecording();
    return false;
}

// The frame just drawn at the recording's size: as drawn while the window (or the
// stage's offscreen frame) has that size, else drawn again offscreen at it.
bool recordedImage(Image& image) {
    int width = 0, height = 0;
    const bool shown = drawingSize(width, height);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (theRecording.width == 0) {
        if (!shown) return false; // wait for a window to take the size from
        theRecording.width = width;
        theRecording.height = height;
    }
    image.width = theRecording.width;
    image.height = theRecording.height;
    // The back buffer holds the frame at the size of the latest resize the stage has
    // handled (the viewport's), the server may already know of a newer one.
    if (width == image.width && height == image.height && viewport[2] == image.width &&
        viewport[3] == image.height) {
        image = readBackBuffer(width, height);
        return true;
    }
    std::string why;
    if (drawOffscreenFrame(image.width, image.height, image.rgb, why)) return true;
    reportProblem("recording in " + theRecording.folder + " stopped after " +
                  std::to_string(theRecording.framesWritten) + " of " +
                  std::to_string(theRecording.framesWanted) +
                  " frames: the window was resized to " + std::to_string(width) + "x" +
                  std::to_string(height) + " and " + why);
    giveUpRecording();
    return false;
}

struct Snapshot {
    bool wanted = false;
    bool written = false;
    bool done = false;
    std::string path;
};
Snapshot theSnapshot;

NumberedFiles screenshots{screenshotName};

void (*pictureOverlay)() = nullptr;

} // namespace

void setPictureOverlay(void (*draw)()) { pictureOverlay = draw; }

bool saveScreenshot(const std::string& path) {
    Image image;
    if (!drawScreenshot(path, image.width, image.height, image.rgb)) return false;
    return writePng(path, image, PngCreation::Replace).empty();
}

bool drawScreenshot(const std::string& path, int& width, int& height,
                    std::vector<unsigned char>& rgb) {
    if (!drawingSize(width, height)) {
        reportProblem("nothing drawn (no window) to take a screenshot of for " + path);
        return false;
    }
    // Everything drawing changes is put back, so the frames that follow are drawn exactly
    // as they would have been without the screenshot.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawFrame();
    if (pictureOverlay) pictureOverlay();
    rgb = readBackBuffer(width, height).rgb;
    glPopAttrib();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

std::string saveNextScreenshot() {
    Image image;
    if (!drawScreenshot("a screenshot", image.width, image.height, image.rgb)) return "";
    return screenshots.write(
        [&](const std::string& name) {
            return writePngFile(name, image.width, image.height, image.rgb, PngCreation::OnlyNew);
        },
        "a screenshot");
}

std::string screenshotName(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "kivo-%04d.png", std::max(number, 1));
    return name;
}

std::string nextScreenshotName() { return screenshots.nextName(); }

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
    theRecording.asked = true;
    theRecording.askedSinceSetup = true;
    theRecording.folder = folder;
    theRecording.framesWanted = recordingFrameCount(framesPerSecond, seconds);
    // The folder is made with the first frame, once drawing is known to work: a run that
    // cannot draw leaves nothing behind. What already shows it cannot be made is said now.
    const std::string why = whyNoFolderCanBeMade(folder);
    if (!why.empty()) {
        reportProblem("cannot record into " + folder + ": " + why);
        giveUpRecording(); // end at the next frame step
        return;
    }
    theRecording.active = true;
    animationClock.useFixedStep(framesPerSecond);
}

bool recording() { return theRecording.active; }

bool recordingCutShort() {
    return theRecording.asked && theRecording.framesWritten < theRecording.framesWanted;
}

void sayWhyRecordingIsCutShort() {
    if (!recordingCutShort() || theRecording.reasonGiven) return;
    theRecording.reasonGiven = true;
    reportProblem("recording in " + theRecording.folder + " ended after " +
                  std::to_string(theRecording.framesWritten) + " of " +
                  std::to_string(theRecording.framesWanted) + " frames");
}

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
    if (!drawingSize(width, height)) return;
    theSnapshot.written =
        writePng(theSnapshot.path, readBackBuffer(width, height), PngCreation::Replace).empty();
}
} // namespace

void recordDrawnFrame() {
    // The first frame from the camera's view (the one before it shows set-up's).
    if (screenshotPending() && frameCount > 0) takeSnapshot();
    // Frame steps counted so far 0: this frame shows set-up's view, not the camera's.
    if (!theRecording.active || frameCount == 0) return;
    Image image;
    if (!recordedImage(image)) return;
    if (theRecording.framesWritten == 0 && !makeRecordingFolder()) return;
    const std::string path = recordingFrameName(theRecording.folder, theRecording.framesWritten);
    if (!writePng(path, image, PngCreation::Replace).empty()) {
        giveUpRecording();
        return;
    }
    animationClock.advanceFrame();
    if (++theRecording.framesWritten == theRecording.framesWanted) {
        theRecording.active = false;
        theRecording.ended = true;
    }
}

bool recordingComplete() { return theRecording.ended || theSnapshot.done; }

void abandonRecording() {
    if (theRecording.asked && !theRecording.ended) giveUpRecording();
}

void forgetEarlierRecording() {
    if (!theRecording.askedSinceSetup) {
        if (theRecording.asked) animationClock.useWallClock();
        theRecording = Recording{};
    }
    theRecording.askedSinceSetup = false;
    // A picture taken under an earlier set-up is done with; one asked for since is kept.
    if (theSnapshot.done) {
        animationClock.useWallClock();
        theSnapshot = Snapshot{};
    }
}

} // namespace kivo
