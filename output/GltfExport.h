#pragma once

#include <string>

namespace kivo {

// The scene as a glTF 2.0 file: every part's textured shape as a mesh with its materials
// and images, devices as nodes holding their parts' nodes (carried devices inside their
// carriers), one root node turning the library's z-up into glTF's y-up, and one looping
// animation of every node that moves.

// What an export may hold: more samples (seconds x fps + 1) than this, or a file that could
// grow past this many bytes (every node moving at every sample), is refused with a kivo:
// line, never cut short. An hour at 25 samples a second is 90 001 samples.
constexpr int maxExportSamples = 100000;
constexpr double maxExportBytes = 1e9;

// An export's length when none is asked for: the motion's own cycle, found from the poses
// (every node's placement back where it was, checked over a second cycle), so the file
// loops without a jump, for any device; sampled for at most longestCycleSeconds. A motion
// that does not repeat within that is exported for defaultExportSeconds, and a kivo: line
// says its loop will jump.
constexpr double wholeCycle = 0;
constexpr double longestCycleSeconds = 60;
constexpr double defaultExportSeconds = 5;

// The samples of an export of `seconds` at `fps`: one at each k / fps, both ends included
// (2 at least).
double exportSampleCount(double seconds, double fps);
// Empty when such an export is within maxExportSamples, else why not, for a kivo: line.
std::string exportLengthProblem(double seconds, double fps);

// Parts built from now on keep their shapes for an export; call it before building them
// (the --export option does, before set-up).
void keepShapesForExport();

// Samples the devices at time k / fps for k = 0 .. round(seconds * fps) (seconds:
// wholeCycle, or a length above 0), calling each device's update itself, and writes the file:
// binary (.glb) unless the name ends in .gltf, which holds JSON with its buffers embedded. The
// floor goes in as one textured plane when `withFloor`. Call it after set-up, once the devices
// exist. False, after a kivo: line, when it cannot be written (no partial file is left, and an
// earlier file of that name is kept): over the limits above, a placement or vertex that is not a
// finite number (the line names the part and the time), or a failed write. The devices are left at
// time 0.
bool exportGltf(const std::string& path, double seconds = wholeCycle, double fps = 30,
                bool withFloor = false);

// The command line's export (seconds: wholeCycle unless --seconds is given): the program's
// own loop runs at the fixed step of 1 / fps and
// the frame step takes each frame's poses instead of drawing, then writes the file and
// ends the loop. Call it before setupStage.
void startExport(const std::string& path, double seconds, double fps, bool withFloor);
bool exportAskedFor();
// Frame step side: takes the poses the program's update has just set (none before the
// first update) and moves the clock on; false once the file is written or could not be.
// Escape and closing the window end the program's loop before the last sample, which
// leaves no file.
bool exportFrameStep();
// The export was refused before its first sample: its file could outgrow maxExportBytes.
bool exportRefused();
// An export was asked for and its file was not written. Says why in a kivo: line when the
// program's loop ended before the last sample (a failed write or set-up has said so).
bool exportFailed();

} // namespace kivo
