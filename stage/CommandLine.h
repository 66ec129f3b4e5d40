#pragma once

#include <string>
#include <vector>

namespace kivo {

// The options every program built on the stage understands:
//   --record FOLDER   record frames at a fixed time step into FOLDER, then end
//   --fps F           frames per second of animation time while recording (30)
//   --seconds S       length of the recording (5)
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
    std::vector<std::string> problems; // one line each, for reportProblem
};

CommandLineOptions parseCommandLine(const std::vector<std::string>& arguments);

// The text that --help prints, for the program named `program`.
std::string commandLineHelp(const std::string& program);

// Reads the program's arguments and acts on them, before setupStage: --help prints the
// text on stdout and ends the program with status 0; each option it does not know (or a
// bad value) gets one kivo: line on stderr and is otherwise ignored; --record starts a
// recording and --vsync caps the frame rate.
void useCommandLine(int argc, char** argv);

} // namespace kivo
