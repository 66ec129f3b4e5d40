#pragma once

#include <string>

namespace kivo {

// Pictures of the stage as PNG files: single screenshots and recordings at a fixed time
// step. Images are at the window's size, rows top first.

// Draws the stage as it stands now and writes it to `path`. Called between frame steps it
// is the frame that the next step shows; on F12 the frame step calls it before placing the
// next view, when it is the frame on screen. Leaves the GL state and the cleared buffers
// as it found them. False, with a kivo: line on stderr, when there is no window or the
// file cannot be written.
bool saveScreenshot(const std::string& path);

// "kivo-0001.png", "kivo-0002.png", ...: the first name from `number` on (at least 1)
// that no file in the working folder has.
std::string screenshotName(int number);
std::string nextScreenshotName();

// Records the frames from the next frame step on into `folder` (created when missing) as
// frame-00000.png, frame-00001.png, ...: round(framesPerSecond * seconds) frames, at
// least one, each drawn at the animation time of the one before plus 1 / framesPerSecond
// (times the animation speed), whatever the wall clock does. After the last one the frame
// step returns false, so the program ends as if Escape had been pressed. The frame drawn
// from set-up's view, before the orbit camera has placed its first view, is left out. May
// be called before setupStage.
void startRecording(const std::string& folder, double framesPerSecond = 30, double seconds = 5);
bool recording();
int recordingFrameCount(double framesPerSecond, double seconds);
std::string recordingFrameName(const std::string& folder, int index);

// One picture in one run: the stage's first frame drawn from the camera's view, with the
// animation clock held at `seconds` (as a recording at a fixed step shows that time), is
// written to `path`, and the frame step then returns false. When it could not be written
// (or no window opened) shutdownStage ends the program with status 1. May be called
// before setupStage.
void startScreenshot(const std::string& path, double seconds = 0);
bool screenshotPending();
// True once a screenshot asked for by startScreenshot was not written by the end.
bool screenshotFailed();

// Stage side: the frame step hands each frame it has drawn, before presenting it, and
// ends once the recording is complete (or could not be written).
void recordDrawnFrame();
bool recordingComplete();

} // namespace kivo
