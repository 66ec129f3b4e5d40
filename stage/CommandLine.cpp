#include "stage/CommandLine.h"

#include "draw/Report.h"
#include "stage/Capture.h"
#include "stage/Controls.h"
#include "stage/Overlay.h"
#include "stage/Stage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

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

// A finite number of at least 0 and nothing else.
bool parseTime(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(parsed) || parsed < 0) return false;
    value = parsed;
    return true;
}

// "WxH" with two whole numbers from 1 to 32767 (X's largest window).
bool parseSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    long w = 0, h = 0;
    for (auto [part, into] :
         {std::pair{text.substr(0, x), &w}, std::pair{text.substr(x + 1), &h}}) {
        if (part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos)
            return false;
        *into = std::strtol(part.c_str(), nullptr, 10);
        if (*into < 1 || *into > 32767) return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

} // namespace

CommandLineOptions parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLineOptions options;
    bool fpsGiven = false, secondsGiven = false, atGiven = false;
    int captures = 0; // --record and --screenshot: one picture or one recording per run
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i], value;
        bool joined = false;
        const std::size_t equals = name.find('=');
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            joined = true;
        }
        const bool takesValue = name == "--record" || name == "--fps" || name == "--seconds" ||
                                name == "--screenshot" || name == "--at" || name == "--size";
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
        } else if (name == "--overlay") {
            options.overlay = true;
        } else if (name == "--screenshot") {
            if (++captures > 1) {
                options.problems.push_back("only one of --record and --screenshot, once, per run" +
                                           std::string(helpHint));
                options.usageError = true;
            } else if (value.empty()) {
                options.problems.push_back("--screenshot needs a file name" +
                                           std::string(helpHint));
                options.usageError = true;
            } else {
                options.screenshotFile = value;
            }
        } else if (name == "--at") {
            if (parseTime(value, options.screenshotSeconds)) {
                atGiven = true;
            } else {
                options.problems.push_back("--at \"" + value +
                                           "\" is not a time in seconds (0 or more)" + helpHint);
                options.usageError = true;
            }
        } else if (name == "--size") {
            if (!parseSize(value, options.width, options.height)) {
                options.problems.push_back("--size \"" + value +
                                           "\" is not a size such as 1024x768" + helpHint);
                options.usageError = true;
            }
        } else if (name == "--record") {
            if (++captures > 1) {
                options.problems.push_back("only one of --record and --screenshot, once, per run" +
                                           std::string(helpHint));
                options.usageError = true;
            } else if (value.empty())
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
    if (options.screenshotFile.empty() && atGiven)
        options.problems.push_back("--at only acts with --screenshot" + std::string(helpHint));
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
           "  --screenshot FILE  draw the scene at animation time --at, save it as FILE (PNG)\n"
           "                   and end (status 1 when it cannot be written)\n"
           "  --at T           the animation time of --screenshot in seconds (default 0)\n"
           "  --size WxH       the window's size, so that of recordings and screenshots\n"
           "                   (default 800x600; kept within the screen)\n"
           "  --overlay        show the overlay (F1) from the start, in recordings and\n"
           "                   screenshots too (its frame rate makes recordings differ)\n"
           "  --vsync          cap the frame rate at the display's refresh (default uncapped)\n"
           "  --help, -h       show this text and end\n"
           "\n"
           "Keys:\n"
           "  F12              save the frame as kivo-NNNN.png in the working folder\n"
           "  Space            pause or resume the animation\n"
           "  Right            while paused, step the animation by 1/60 s\n"
           "  + / -            double / halve the animation speed\n"
           "  R                put the camera back to its start view\n"
           "  F1, ?, H         show or hide the overlay: frame rate, time, speed, keys\n"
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
    if (options.usageError) std::exit(2);
    if (options.width > 0) setWindowSize(options.width, options.height);
    if (options.overlay) showOverlay(true, true);
    if (!options.screenshotFile.empty())
        startScreenshot(options.screenshotFile, options.screenshotSeconds);
    if (!options.recordFolder.empty())
        startRecording(options.recordFolder, options.framesPerSecond, options.seconds);
    if (options.vsync) useVsync(true);
}

} // namespace kivo
