#pragma once

#include <string>
#include <vector>

namespace kivo {

// The bounds of the time options: --fps from leastFramesPerSecond to mostFramesPerSecond,
// --seconds and --at up to mostAnimationSeconds (31 years), so every animation time a run
// reaches (k / fps) is a number its devices can take; beyond them the option is refused.
constexpr double leastFramesPerSecond = 1e-3;
constexpr double mostFramesPerSecond = 1e6;
constexpr double mostAnimationSeconds = 1e9;

// The options every program built on the stage understands:
//   --record FOLDER   record frames at a fixed time step into FOLDER, then end
//   --fps F           frames per second of animation time while recording (30)
//   --seconds S       length of the recording (5) or export (one cycle of the motion)
//   --screenshot FILE draw the scene at animation time --at (0), save it as FILE (PNG), end
//   --at T            the animation time of --screenshot, in seconds
//   --size WxH        the window's size (800x600), so that of recordings and screenshots
//   --overlay         show the overlay from the start, in recordings and screenshots too
//   --inspector       show the inspector's panel from the start
//   --select NAME     pick the part or joint of that name once it is built
//   --samples FILE    write the picked thing's samples as CSV when the program ends
//   --vsync           cap the frame rate with the buffer swap interval
//   --export FILE     write the animation as glTF 2.0 (FILE.glb, or FILE.gltf as JSON) and
//                     end; --seconds and --fps set its length and sampling
//   --export-floor    put the floor into the export as one textured plane
//   --help, -h        list the options and keys, and end
// Values may also be joined with '=' (--fps=10). A value that starts with "--" is taken
// for the next option, not for a value: `--record --fps 10` is a --record without its
// folder. Without options a program behaves as it always has.

// Exit statuses of a program whose command line asked for something: 0 when it was done
// (or the user ended the program), 1 when an output it asked for could not be made or
// completed, 2 when the command line itself was wrong (no window is opened then).
constexpr int failedOutputExitStatus = 1;
constexpr int usageExitStatus = 2;

struct CommandLineOptions {
    bool help = false;
    std::string recordFolder; // empty: no recording
    double framesPerSecond = 30;
    double seconds = 5;
    bool secondsGiven = false; // without --seconds an export is one cycle of the motion
    bool vsync = false;
    std::string screenshotFile; // empty: no screenshot
    double screenshotSeconds = 0;
    int width = 0, height = 0; // 0: the stage's default size
    bool overlay = false;
    bool inspector = false;
    std::string selectName;  // empty: nothing picked from the command line
    std::string samplesFile; // empty: no samples written at the end
    std::string exportFile;  // empty: no export
    bool exportFloor = false;
    // One line each, in the order met, for reportProblem: unknown options, missing or bad
    // values, options that cannot act alone, two pictures asked for.
    std::vector<std::string> problems;
    // Arguments that are no option of the stage, in order (with othersAllowed, they have
    // no line in problems): a program's own options and their values.
    std::vector<std::string> unrecognised;
};

// Reads the arguments (without the program's name). With othersAllowed, arguments that
// are no option of the stage are only listed in `unrecognised`, for a program that has
// options of its own.
CommandLineOptions parseCommandLine(const std::vector<std::string>& arguments,
                                    bool othersAllowed = false);
CommandLineOptions parseCommandLine(int argc, char** argv, bool othersAllowed = false);

// The text that --help prints, for the program named `program`.
std::string commandLineHelp(const std::string& program);

// Acts on parsed options, before setupStage: --record starts a recording, --vsync caps the
// frame rate. From then on the exit status tells whether the outputs were made: if the
// recording cannot be made or completed, shutdownStage (or the loss of the window) ends
// the program with failedOutputExitStatus after the kivo: line that says why. Neither
// --help nor the problems are acted on here: that is the caller's to do.
void applyCommandLine(const CommandLineOptions& options);

// Reads the program's arguments and acts on them, before setupStage: --help prints the
// text on stdout and ends the program with status 0; the first problem (an unknown
// option, a missing or bad value, two pictures asked for) gets one kivo: line on stderr
// pointing at --help and ends the program with usageExitStatus, before any window opens;
// otherwise as applyCommandLine (--record starts a recording, --screenshot asks for one
// picture, --size sets the window size, --overlay shows the overlay, --vsync caps the
// frame rate).
void useCommandLine(int argc, char** argv);

// The exit status that the outputs asked for through applyCommandLine call for now:
// failedOutputExitStatus when a recording ended without all its frames (said once in a
// kivo: line, unless a line has already said why), else 0. shutdownStage and the loss of
// the window end the program with it when it is not 0.
int commandLineExitStatus();

} // namespace kivo
