#pragma once

#include <string>
#include <vector>

namespace kivo {

// Pictures of the stage as PNG files: single screenshots and recordings at a fixed time
// step. Images are at the window's size, rows top first.

// Draws the stage as it stands now and writes it to `path`. Called between frame steps it
// is the frame that the next step shows; on F12 the frame step calls it before placing the
// next view, when it is the frame on screen. Leaves the GL state and the cleared buffers
// as it found them. False, with a kivo: line on stderr, when there is no window or the
// file cannot be written whole (no partial file is left then). An existing file of that
// name is replaced.
bool saveScreenshot(const std::string& path);
// The same picture, not written: RGB rows bottom first. `path` only names it in the
// kivo: line when there is no window.
bool drawScreenshot(const std::string& path, int& width, int& height,
                    std::vector<unsigned char>& rgb);
// What F12 does: saves the picture as the next free kivo-NNNN.png in the working folder,
// created only where no file or link has the name (a link there is never followed), and
// returns the name; empty, after a kivo: line, when it cannot be written.
std::string saveNextScreenshot();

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
// be called before setupStage. Every frame has the size of the first: while the window
// has another, frames are drawn offscreen at that size. A frame that cannot be written
// whole (a full disk) ends the recording after a kivo: line, with no partial file left;
// so does a renderer that cannot draw offscreen when the window is resized.
void startRecording(const std::string& folder, double framesPerSecond = 30, double seconds = 5);
bool recording();
// A recording was asked for and has not written all its frames (yet, or ever).
bool recordingCutShort();
// Says in a kivo: line how far a recording that was cut short got, unless a line has
// already said why it stopped.
void sayWhyRecordingIsCutShort();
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

// What is drawn over the scene in every screenshot, after it: the room that owns such a
// layer sets it (the overlay does while it is asked into pictures); null draws nothing.
void setPictureOverlay(void (*draw)());

// Stage side: the frame step hands each frame it has drawn, before presenting it, and
// ends once the recording is complete (or could not be written).
void recordDrawnFrame();
bool recordingComplete();
// Set-up could not open a window (and has said so): the recording cannot be made.
void abandonRecording();
// A new set-up forgets a recording asked for before an earlier one, finished or not, so
// its end does not end the new stage's loop; one asked for since is kept.
void forgetEarlierRecording();

} // namespace kivo
