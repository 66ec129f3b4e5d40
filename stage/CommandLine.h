#pragma once

#include <string>
#include <vector>

namespace kivo {

// The options every program built on the stage understands:
//   --record FOLDER   record frames at a fixed time step into FOLDER, then end
//   --fps F           frames per second of animation time while recording (30)
//   --seconds S       length of the recording (5)
//   --screenshot FILE draw the scene at animation time --at (0), save it as FILE (PNG), end
//   --at T            the animation time of --screenshot, in seconds
//   --size WxH        the window's size (800x600), so that of recordings and screenshots
//   --overlay         show the overlay from the start, in recordings and screenshots too
//   --vsync           cap the frame rate with the buffer swap interval
//   --help, -h        list the options and keys, and end
// Values may also be joined with '=' (--fps=10). Without options a program behaves as
// it always has.

struct CommandLineOptions {
    bool help = false;
    std::string recordFolder; // empty: no recording
    double framesPerSecond = 30;
    double seconds = 5;
    bool vsync = false;
    std::string screenshotFile; // empty: no screenshot
    double screenshotSeconds = 0;
    int width = 0, height = 0; // 0: the stage's default size
    bool overlay = false;
    std::vector<std::string> problems; // one line each, for reportProblem
    // Set with a problem that leaves the run without a sensible meaning (two pictures
    // asked for, a bad size or time): the program ends with status 2.
    bool usageError = false;
};

CommandLineOptions parseCommandLine(const std::vector<std::string>& arguments);

// The text that --help prints, for the program named `program`.
std::string commandLineHelp(const std::string& program);

// Reads the program's arguments and acts on them, before setupStage: --help prints the
// text on stdout and ends the program with status 0; each option it does not know (or a
// bad value) gets one kivo: line on stderr and is otherwise ignored, except those that
// set usageError, which end the program with status 2; --record starts a recording,
// --screenshot asks for one picture, --size sets the window size, --overlay shows the
// overlay, --vsync caps the frame rate.
void useCommandLine(int argc, char** argv);

} // namespace kivo
