/*
 * Turns a program's arguments into a CommandLineOptions and then into calls on the stage,
 * recorder, exporter and inspector. A table holds one row per option, with its spelling, its help
 * and the function that checks and stores its value; parsing, the help text and the suggestions
 * for misspelt names read that table. Parsing only fills the returned struct and collects
 * complaints as text, while ending the program is left to useCommandLine, which parses, then
 * prints help or the first problem and exits, or else applies the options. Applying may set
 * recordingAskedFor, which commandLineExitStatus reads later to choose the exit status.
 */
#include "stage/CommandLine.h"

#include "controls/Controls.h"
#include "controls/Overlay.h"
#include "draw/Report.h"
#include "inspect/Inspector.h"
#include "output/Capture.h"
#include "output/GltfExport.h"
#include "output/Signals.h"
#include "stage/Stage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kivo {

namespace {

const char* const helpHint = " (--help lists the options)";

// A finite number and nothing else: above 0, or 0 too when zeroAllowed.
bool parseNumber(const std::string& text, double& value, bool zeroAllowed) {
    // strtod returns 0 for an empty text and leaves `end` on the terminator, so without this test
    // an empty value would pass as 0 where zero is allowed.
    if (text.empty()) return false;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    // `end` short of the terminator means trailing text, as in "10x". strtod also reads "inf" and
    // "nan", and turns "1e999" into infinity; isfinite keeps those out.
    if (*end != '\0' || !std::isfinite(parsed) || parsed < 0 || (parsed == 0 && !zeroAllowed))
        return false;
    // Written only on success: after a refusal the caller's variable keeps its former value.
    value = parsed;
    return true;
}

// "WxH" with two whole numbers from 1 to 32767 (X's largest window).
bool parseSize(const std::string& text, int& width, int& height) {
    // Splits at the first x only. In "800x600x2" the second part is "600x2", which the digit test
    // below refuses.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    long w = 0, h = 0;
    for (auto [part, into] :
         {std::pair{text.substr(0, x), &w}, std::pair{text.substr(x + 1), &h}}) {
        // strtol would accept signs and leading blanks, so only digits may reach it; five of them
        // at most cannot overflow a long. Leading zeros pass: "00800" is 800.
        if (part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos)
            return false;
        *into = std::strtol(part.c_str(), nullptr, 10);
        if (*into < 1 || *into > 32767) return false;
    }
    // Both results are stored together, after both parts have passed. "1024x0" therefore leaves
    // width and height as they were, not half changed.
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// One recording or one picture per run: the second is a problem, whichever it is.
bool captureTaken(const CommandLineOptions& o) {
    // A filled-in name is the only mark that an option was taken, which is why the rows below
    // refuse an empty folder or file name.
    return !o.recordFolder.empty() || !o.screenshotFile.empty();
}
const char* const oneCapture = "only one of --record and --screenshot, once, per run";
const char* const exportAlone = "--export runs alone: once, without --record or --screenshot";

// What a value option does with its value: empty when taken, else the problem.
using TakeValue = std::string (*)(CommandLineOptions&, const std::string& name,
                                  const std::string& value);

// Follows the TakeValue convention: an empty result means `target` was set, any other text is the
// complaint and `target` is untouched.
std::string takePositive(double& target, const std::string& name, const std::string& value) {
    if (parseNumber(value, target, false)) return "";
    return name + " \"" + value + "\" is not a positive number";
}

// A positive number no larger than `most` nor smaller than `least`: the animation times a
// run reaches (k / fps up to the length asked for) stay numbers the devices can take.
std::string takeWithin(double& target, const std::string& name, const std::string& value,
                       double least, double most) {
    // Parsed into a local first, so that a number out of range never reaches the option's field.
    double taken = 0;
    if (const std::string problem = takePositive(taken, name, value); !problem.empty())
        return problem;
    // Both bounds are themselves accepted. A `least` of 0, as --seconds passes, still does not let
    // 0 in, because takePositive has refused it already.
    if (taken < least || taken > most) {
        char range[80];
        // %g keeps the bounds short: for --fps this reads " is not within 0.001 and 1e+06".
        std::snprintf(range, sizeof range, " is not within %g and %g", least, most);
        return name + " \"" + value + "\"" + range;
    }
    target = taken;
    return "";
}

// One row per option: adding an option is adding a row (and its field in
// CommandLineOptions, and its effect in applyCommandLine). `value` names the value in the
// help text; options without one are flags. Help lines after the first are indented.
struct OptionRow {
    const char* name;
    const char* alias;
    // Decides which of the two functions below is called: a row with a value name needs `take`, a
    // row without one needs `set`. The parser calls the pointer without testing it, so a row must
    // fill in the matching one.
    const char* value;
    const char* help;
    TakeValue take;
    void (*set)(CommandLineOptions&); // for flags
};

// The order of the rows is the order of the help text.
const OptionRow optionTable[] = {
    {"--record", nullptr, "FOLDER",
     "draw the animation at a fixed time step (not the wall clock),\n"
     "write each frame to FOLDER as frame-00000.png, frame-00001.png,\n"
     "... and end after --seconds of animation",
     [](CommandLineOptions& o, const std::string&, const std::string& v) -> std::string {
         // The check for a clash with --export is made here and again in the --export row, since
         // either option may come first: each row looks at what earlier arguments have already
         // stored.
         if (!o.exportFile.empty()) return exportAlone;
         if (captureTaken(o)) return oneCapture;
         if (v.empty()) return "--record needs a folder";
         o.recordFolder = v;
         return "";
     },
     nullptr},
    {"--export", nullptr, "FILE",
     "write the animation as a glTF 2.0 file (FILE.glb; FILE.gltf:\n"
     "JSON with its data embedded), sampled at --fps for --seconds,\n"
     "and end (status 1 when it cannot be written)",
     [](CommandLineOptions& o, const std::string&, const std::string& v) -> std::string {
         if (captureTaken(o) || !o.exportFile.empty()) return exportAlone;
         if (v.empty()) return "--export needs a file name";
         o.exportFile = v;
         return "";
     },
     nullptr},
    {"--export-floor", nullptr, nullptr, "put the floor into the export as one textured plane",
     nullptr, [](CommandLineOptions& o) { o.exportFloor = true; }},
    {"--fps", nullptr, "F",
     "frames per second of animation while recording or exporting\n(default 30)",
     [](CommandLineOptions& o, const std::string& n, const std::string& v) {
         return takeWithin(o.framesPerSecond, n, v, leastFramesPerSecond, mostFramesPerSecond);
     },
     nullptr},
    {"--seconds", nullptr, "S",
     "length of the recording (default 5) or export (default: one\ncycle of the motion, found from "
     "the poses; 5 when none within 60)",
     [](CommandLineOptions& o, const std::string& n, const std::string& v) {
         return takeWithin(o.seconds, n, v, 0, mostAnimationSeconds);
     },
     nullptr},
    {"--screenshot", nullptr, "FILE",
     "draw the scene at animation time --at, save it as FILE (PNG)\n"
     "and end (status 1 when it cannot be written)",
     [](CommandLineOptions& o, const std::string&, const std::string& v) -> std::string {
         if (!o.exportFile.empty()) return exportAlone;
         if (captureTaken(o)) return oneCapture;
         if (v.empty()) return "--screenshot needs a file name";
         o.screenshotFile = v;
         return "";
     },
     nullptr},
    {"--at", nullptr, "T", "the animation time of --screenshot in seconds (default 0)",
     [](CommandLineOptions& o, const std::string&, const std::string& v) -> std::string {
         // Zero is a valid time here, unlike for --seconds, hence parseNumber directly instead of
         // takeWithin.
         double at = 0;
         if (parseNumber(v, at, true) && at <= mostAnimationSeconds) {
             o.screenshotSeconds = at;
             return "";
         }
         // The cast to an integer makes the bound print as 1000000000, without the six decimals
         // to_string gives a double.
         return "--at \"" + v + "\" is not a time in seconds (0 to " +
                std::to_string(static_cast<long long>(mostAnimationSeconds)) + ")";
     },
     nullptr},
    {"--size", nullptr, "WxH",
     "the window's size, so that of recordings and screenshots\n"
     "(default 800x600; kept within the screen)",
     [](CommandLineOptions& o, const std::string&, const std::string& v) -> std::string {
         if (parseSize(v, o.width, o.height)) return "";
         return "--size \"" + v + "\" is not a size such as 1024x768";
     },
     nullptr},
    {"--overlay", nullptr, nullptr,
     "show the overlay (F1) from the start, in recordings and\n"
     "screenshots too (its frame rate makes recordings differ)",
     nullptr, [](CommandLineOptions& o) { o.overlay = true; }},
    {"--inspector", nullptr, nullptr, "show the inspector's panel (I) from the start", nullptr,
     [](CommandLineOptions& o) { o.inspector = true; }},
    {"--select", nullptr, "NAME",
     "pick the part or joint of that name, as the inspector names\n"
     "it (\"Gear of GearTrain\", \"joint 3 of JansenWalker\"), once built",
     [](CommandLineOptions& o, const std::string&, const std::string& v) -> std::string {
         if (v.empty()) return "--select needs a name";
         o.selectName = v;
         return "";
     },
     nullptr},
    {"--samples", nullptr, "FILE",
     "when the program ends, write the picked thing's motion (time,\n"
     "x, y, z, speed, acceleration) as CSV to FILE (status 1 when it\n"
     "cannot, or nothing is picked)",
     [](CommandLineOptions& o, const std::string&, const std::string& v) -> std::string {
         if (v.empty()) return "--samples needs a file name";
         o.samplesFile = v;
         return "";
     },
     nullptr},
    {"--vsync", nullptr, nullptr, "cap the frame rate at the display's refresh (default uncapped)",
     nullptr, [](CommandLineOptions& o) { o.vsync = true; }},
    {"--help", "-h", nullptr, "show this text and end", nullptr,
     [](CommandLineOptions& o) { o.help = true; }},
};

const OptionRow* findOption(const std::string& name) {
    // Whole names only, no abbreviations: "--sec" finds nothing. The alias is tested for null
    // first because a std::string must not be compared with a null pointer. The returned row lives
    // in the static table, so the pointer stays valid.
    for (const OptionRow& row : optionTable)
        if (name == row.name || (row.alias && name == row.alias)) return &row;
    return nullptr;
}

// "; did you mean --seconds?" for a slip of an option's name; empty for anything else.
std::string didYouMean(const std::string& name) {
    // Suggestions come from the main names; the alias -h is not offered.
    std::vector<std::string> names;
    for (const OptionRow& row : optionTable)
        names.push_back(row.name);
    const std::string nearest = nearestName(name, names);
    return nearest.empty() ? "" : "; did you mean " + nearest + "?";
}

// Set by applyCommandLine: the exit status then tells whether the recording was made.
bool recordingAskedFor = false;

} // namespace

// Goes on after a problem, so one call gathers them all, and the options may then be only partly
// filled: look at `problems` before applying them. When a value option that may be repeated comes
// twice, the later value wins: "--fps 10 --fps 20" gives 20.
CommandLineOptions parseCommandLine(const std::vector<std::string>& arguments, bool othersAllowed) {
    CommandLineOptions options;
    // Remembered apart from the values, because a value equal to the default, such as "--fps 30"
    // or "--at 0", cannot be told from an option left out.
    bool fpsGiven = false, secondsGiven = false, atGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i], value;
        bool joined = false;
        const std::size_t equals = name.find('=');
        // Splits at the first '=', so "--select=a=b" gives the value "a=b". Arguments without the
        // leading "--" are never split.
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            joined = true;
        }
        const OptionRow* row = findOption(name);
        // A flag with a joined value, such as "--vsync=1", is handled like an unknown option.
        if (!row || (!row->value && joined)) {
            // Keeps the argument whole, with any "=value", for a program that reads it itself. A
            // separate value lands here too: "--mode fast" adds two entries.
            options.unrecognised.push_back(arguments[i]);
            if (!othersAllowed)
                options.problems.push_back("unknown option \"" + arguments[i] + "\"" +
                                           didYouMean(name) + helpHint);
            continue;
        }
        if (!row->value) {
            row->set(options);
            continue;
        }
        // A joined value skips the test below, so a name that does start with "--" can still be
        // given as "--select=--name". A single dash is no obstacle: "--fps -5" reaches the row and
        // is refused there as not positive.
        if (!joined) {
            // A value that starts with "--" is the next option: the value was left out.
            if (i + 1 >= arguments.size() || arguments[i + 1].rfind("--", 0) == 0) {
                // `i` stays where it is, so the next argument is still read as an option of its
                // own.
                options.problems.push_back(name + " needs a value" + helpHint);
                continue;
            }
            // Steps over the value, so that the loop does not read it as an option next.
            value = arguments[++i];
        }
        // The marks below are set only for a value that was taken. A refused "--fps 0" thus yields
        // one complaint, not a second one about --fps having no effect.
        const std::string problem = row->take(options, name, value);
        if (!problem.empty())
            options.problems.push_back(problem + helpHint);
        else if (name == "--fps")
            fpsGiven = true;
        else if (name == "--seconds")
            secondsGiven = options.secondsGiven = true;
        else if (name == "--at")
            atGiven = true;
    }
    // Checked after the loop because the order is free: "--fps 10 --record out" is fine. For
    // "--record --fps 10" the missing folder is reported first and this line follows it, so the
    // cause stays at the front of `problems`.
    if (options.recordFolder.empty() && options.exportFile.empty() && (fpsGiven || secondsGiven))
        options.problems.push_back("--fps and --seconds only act with --record or --export" +
                                   std::string(helpHint));
    if (options.exportFile.empty() && options.exportFloor)
        options.problems.push_back("--export-floor only acts with --export" +
                                   std::string(helpHint));
    if (options.screenshotFile.empty() && atGiven)
        options.problems.push_back("--at only acts with --screenshot" + std::string(helpHint));
    // Refused whole rather than cut short: a file that stops early would pass for the length
    // asked for.
    if (!options.exportFile.empty()) {
        // Without --seconds the export may come to its default length: that must fit too.
        const std::string tooLong = exportLengthProblem(
            options.secondsGiven ? options.seconds : defaultExportSeconds, options.framesPerSecond);
        if (!tooLong.empty())
            options.problems.push_back("--export: " + tooLong + "; lower --seconds or --fps" +
                                       helpHint);
    }
    return options;
}

CommandLineOptions parseCommandLine(int argc, char** argv, bool othersAllowed) {
    std::vector<std::string> arguments;
    // Starts at 1 to leave out the program's name; an argc of 0 or 1 gives an empty list.
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return parseCommandLine(arguments, othersAllowed);
}

std::string commandLineHelp(const std::string& program) {
    const std::size_t column = 19; // where the descriptions start
    std::string text = "Usage: " + program + " [options]\n\nOptions:\n";
    for (const OptionRow& row : optionTable) {
        std::string left = std::string("  ") + row.name;
        if (row.alias) left += std::string(", ") + row.alias;
        if (row.value) left += std::string(" ") + row.value;
        // Pads to the column, but leaves at least one space: "  --screenshot FILE" fills all 19
        // characters and becomes 20.
        left.resize(std::max(left.size() + 1, column), ' ');
        text += left;
        for (const char* c = row.help; *c; ++c) {
            text += *c;
            // Indents the continuation lines of a row, so the strings in the table carry no
            // padding of their own.
            if (*c == '\n') text += std::string(column, ' ');
        }
        text += '\n';
    }
    // The keys and exit statuses are written out by hand, not drawn from the table: a change to
    // either has to be repeated here.
    text += "\n"
            "Keys:\n"
            "  F12              save the frame as kivo-NNNN.png in the working folder\n"
            "  Space            pause or resume the animation\n"
            "  Right            while paused, step the animation by 1/60 s\n"
            "  + / -            double / halve the animation speed\n"
            "  R                put the camera back to its start view\n"
            "  F1, ?, H         show or hide the overlay: frame rate, time, speed, keys\n"
            "  I                show or hide the inspector: click a part or joint to see\n"
            "                   its motion, drag a crank or driving gear to turn it\n"
            "  C                save the picked thing's samples as kivo-samples-NNNN.csv\n"
            "  Escape           quit\n"
            "Mouse: left drag turns the camera, right drag moves it away (down) or nearer (up).\n"
            "\n"
            "Exit status: 0 when done, 1 when an output asked for could not be made or\n"
            "completed, 2 when the command line is wrong.\n";
    return text;
}

void applyCommandLine(const CommandLineOptions& options) {
    // Called here too for programs that parse for themselves and come straight to this function.
    ignoreBrokenPipes();
    if (!options.recordFolder.empty()) {
        // Nothing clears this again, so the exit status covers the recording for the rest of the
        // run.
        recordingAskedFor = true;
        startRecording(options.recordFolder, options.framesPerSecond, options.seconds);
    }
    // The default of 5 in `seconds` is meant for recordings; an export without --seconds gets
    // wholeCycle in its place.
    if (!options.exportFile.empty())
        startExport(options.exportFile, options.secondsGiven ? options.seconds : wholeCycle,
                    options.framesPerSecond, options.exportFloor);
    if (!options.screenshotFile.empty())
        startScreenshot(options.screenshotFile, options.screenshotSeconds);
    // Testing the width is enough, as parseSize sets both numbers or neither.
    if (options.width > 0) setWindowSize(options.width, options.height);
    if (options.overlay) showOverlay(true, true);
    if (options.vsync) useVsync(true);
    if (options.inspector) showInspector(true);
    if (!options.selectName.empty()) selectWhenBuilt(options.selectName);
    if (!options.samplesFile.empty()) saveSamplesAtEnd(options.samplesFile);
}

void useCommandLine(int argc, char** argv) {
    // Before anything is written: a reader that has gone must not end the program.
    ignoreBrokenPipes();
    const CommandLineOptions options = parseCommandLine(argc, argv);
    // Help comes before the problems: "--help --bogus" prints the text and ends with 0.
    if (options.help) {
        // Only the last part of the path is shown, "demo" for "/usr/bin/demo"; argc can be 0, and
        // then there is no argv[0] to read.
        const std::string text = commandLineHelp(
            argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "program");
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::exit(0);
    }
    if (!options.problems.empty()) {
        // One line only: later problems are often consequences of the first.
        reportProblem(options.problems.front());
        std::exit(usageExitStatus);
    }
    applyCommandLine(options);
}

// Stays 0 for a recording that was not started through applyCommandLine, even if it was cut short.
int commandLineExitStatus() {
    if (!recordingAskedFor || !recordingCutShort()) return 0;
    sayWhyRecordingIsCutShort();
    return failedOutputExitStatus;
}

} // namespace kivo
