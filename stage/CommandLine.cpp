#include "stage/CommandLine.h"

#include "draw/Report.h"
#include "stage/Capture.h"
#include "stage/Controls.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kivo {

namespace {

const char* const helpHint = " (--help lists the options)";

// A positive, finite number and nothing else.
bool parsePositive(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(parsed) || parsed <= 0) return false;
    value = parsed;
    return true;
}

} // namespace

CommandLineOptions parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLineOptions options;
    bool fpsGiven = false, secondsGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i], value;
        bool joined = false;
        const std::size_t equals = name.find('=');
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            joined = true;
        }
        const bool takesValue = name == "--record" || name == "--fps" || name == "--seconds";
        if (takesValue && !joined) {
            if (i + 1 >= arguments.size()) {
                options.problems.push_back(name + " needs a value" + helpHint);
                continue;
            }
            value = arguments[++i];
        } else if (!takesValue && joined) {
            options.problems.push_back("unknown option \"" + arguments[i] + "\" ignored" +
                                       helpHint);
            continue;
        }

        if (name == "--help" || name == "-h") {
            options.help = true;
        } else if (name == "--vsync") {
            options.vsync = true;
        } else if (name == "--record") {
            if (value.empty())
                options.problems.push_back("--record needs a folder" + std::string(helpHint));
            else
                options.recordFolder = value;
        } else if (name == "--fps" || name == "--seconds") {
            double& target = name == "--fps" ? options.framesPerSecond : options.seconds;
            if (parsePositive(value, target))
                (name == "--fps" ? fpsGiven : secondsGiven) = true;
            else
                options.problems.push_back(name + " \"" + value +
                                           "\" is not a positive number, ignored" + helpHint);
        } else {
            options.problems.push_back("unknown option \"" + arguments[i] + "\" ignored" +
                                       helpHint);
        }
    }
    if (options.recordFolder.empty() && (fpsGiven || secondsGiven))
        options.problems.push_back("--fps and --seconds only act with --record" +
                                   std::string(helpHint));
    return options;
}

std::string commandLineHelp(const std::string& program) {
    return "Usage: " + program +
           " [options]\n"
           "\n"
           "Options:\n"
           "  --record FOLDER  draw the animation at a fixed time step (not the wall clock),\n"
           "                   write each frame to FOLDER as frame-00000.png, frame-00001.png,\n"
           "                   ... and end after --seconds of animation\n"
           "  --fps F          frames per second of animation while recording (default 30)\n"
           "  --seconds S      length of the recording in seconds (default 5)\n"
           "  --vsync          cap the frame rate at the display's refresh (default uncapped)\n"
           "  --help, -h       show this text and end\n"
           "\n"
           "Keys:\n"
           "  F12              save the frame as kivo-NNNN.png in the working folder\n"
           "  Space            pause or resume the animation\n"
           "  Right            while paused, step the animation by 1/60 s\n"
           "  + / -            double / halve the animation speed\n"
           "  R                put the camera back to its start view\n"
           "  Escape           quit\n"
           "Mouse: left drag turns the camera, right drag moves it away (down) or nearer (up).\n";
}

void useCommandLine(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    const CommandLineOptions options = parseCommandLine(arguments);
    if (options.help) {
        const std::string text = commandLineHelp(
            argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "program");
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::exit(0);
    }
    for (const std::string& problem : options.problems)
        reportProblem(problem);
    if (!options.recordFolder.empty())
        startRecording(options.recordFolder, options.framesPerSecond, options.seconds);
    if (options.vsync) useVsync(true);
}

} // namespace kivo
