// The command line's picture, size and overlay options: plain strings in, options out.
#include "scenery/Textures.h"
#include "stage/CommandLine.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {
// A command line with one problem in it, and what its one line must mention.
struct ProblemCase {
    std::vector<std::string> arguments;
    std::string mentions;
};

// Taking the array by reference lets N be deduced from the table, so a new row needs no count.
template <std::size_t N> void expectOneLineEach(const ProblemCase (&cases)[N]) {
    for (const auto& c : cases) {
        const CommandLineOptions o = parseCommandLine(c.arguments);
        // Must stop here on a mismatch: the next lines read problems[0], which does not exist when
        // the list is empty. Stopping leaves the helper, so later rows go unchecked.
        ASSERT_EQ(o.problems.size(), 1u) << c.arguments.back();
        EXPECT_NE(o.problems[0].find(c.mentions), std::string::npos) << o.problems[0];
        EXPECT_NE(o.problems[0].find("--help"), std::string::npos) << o.problems[0];
    }
}
} // namespace

TEST(CommandLine, ScreenshotSizeAndOverlay) {
    // An empty file, a time of 0 and a size of 0 by 0 are what the options hold when not given, so
    // each row also checks that those it leaves out keep these values. The rows cover both "--name
    // value" and "--name=value", --at ahead of the --screenshot it belongs to, and a capital X in
    // a size.
    const struct {
        std::vector<std::string> arguments;
        std::string file;
        double at;
        int width, height;
        bool overlay;
    } cases[] = {
        {{"--screenshot", "a.png"}, "a.png", 0, 0, 0, false},
        {{"--at", "2.5", "--screenshot=b.png"}, "b.png", 2.5, 0, 0, false},
        {{"--size", "1024x768"}, "", 0, 1024, 768, false},
        {{"--size=32767X1", "--overlay"}, "", 0, 32767, 1, true},
        {{"--screenshot", "c.png", "--at", "0", "--size", "640x480", "--overlay"},
         "c.png",
         0,
         640,
         480,
         true},
    };
    for (const auto& c : cases) {
        const CommandLineOptions o = parseCommandLine(c.arguments);
        const std::string what = c.arguments.front();
        EXPECT_EQ(o.screenshotFile, c.file) << what;
        // Comparing doubles exactly works because 2.5 and 0 have exact binary forms.
        EXPECT_EQ(o.screenshotSeconds, c.at) << what;
        EXPECT_EQ(o.width, c.width) << what;
        EXPECT_EQ(o.height, c.height) << what;
        EXPECT_EQ(o.overlay, c.overlay) << what;
        // Calling front() on an empty vector is undefined, but the streamed text is evaluated only
        // when the expectation fails, that is, when there is a problem to show.
        EXPECT_TRUE(o.problems.empty()) << what << ": " << o.problems.front();
    }
}

TEST(CommandLine, BadPictureOptionsEndTheRunWithOneLine) {
    // Two outputs clash in either order, and also when the same option comes twice. A width of
    // 40000 lies above the 32767 accepted in the test before. A near miss such as "--overlya" gets
    // a suggestion, while "--bogus" resembles no option and goes straight to the --help hint.
    const ProblemCase cases[] = {
        {{"--record", "d", "--screenshot", "a.png"}, "only one of --record and --screenshot"},
        {{"--screenshot", "a.png", "--record", "d"}, "only one of --record and --screenshot"},
        {{"--screenshot", "a.png", "--screenshot", "b.png"}, "only one of"},
        {{"--record", "d", "--record", "e"}, "only one of"},
        {{"--screenshot="}, "--screenshot needs a file name"},
        {{"--screenshot", "a.png", "--at", "-1"}, "--at \"-1\" is not a time"},
        {{"--screenshot", "a.png", "--at", "nan"}, "--at \"nan\" is not a time"},
        {{"--size", "800"}, "--size \"800\" is not a size"},
        {{"--size", "0x600"}, "--size \"0x600\""},
        {{"--size", "800x-6"}, "--size \"800x-6\""},
        {{"--size", "40000x600"}, "--size \"40000x600\""},
        {{"--size", "x600"}, "--size \"x600\""},
        {{"--at", "3"}, "--at only acts with --screenshot"},
        {{"--overlya"}, "unknown option \"--overlya\"; did you mean --overlay?"},
        {{"--screenshot=a.png", "--at=1", "--sreenshot"}, "did you mean --screenshot?"},
        {{"--bogus"}, "unknown option \"--bogus\" (--help"},
        {{"--select"}, "--select needs a value"},
        {{"--samples="}, "--samples needs a file name"},
    };
    expectOneLineEach(cases);
}

// An export longer than the limit is refused whole, at the command line, however the length
// is asked for; one at the limit is taken.
TEST(CommandLine, ExportsOverTheSampleLimitAreRefused) {
    // The count is length times rate plus one, for the sample at time 0: 3333.4 s at 30 a second
    // gives 100002 + 1 = 100003. The 5000001 samples at a rate of 1e6 come from a length of 5 s,
    // used when --seconds is left out.
    const ProblemCase cases[] = {
        {{"--export", "a.glb", "--seconds", "1e9"}, "more than the 100000 an export may hold"},
        {{"--export", "a.glb", "--fps", "1e6"}, "5000001 samples"},
        {{"--export", "a.glb", "--seconds", "3333.4", "--fps", "30"}, "100003 samples"},
    };
    expectOneLineEach(cases);
    // 3333.3 * 30 + 1 is 100000, so this would be refused if the limit itself were excluded.
    const CommandLineOptions atLimit =
        parseCommandLine({"--export", "a.glb", "--seconds", "3333.3", "--fps", "30"});
    EXPECT_TRUE(atLimit.problems.empty());
}

TEST(CommandLine, HelpNamesThePictureOptionsAndTheOverlayKey) {
    const std::string help = commandLineHelp("p");
    for (const char* word : {"--screenshot FILE", "--at T", "--size WxH", "--overlay", "F1"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

TEST(ImageNotFound, OneShortLineWithTheFirstFoldersAndAHint) {
    // The short form names the first two of these six folders and counts the other 6 - 2 = 4;
    // passing true instead lists them all.
    const std::vector<std::string> tried = {
        "/home/me/work/Textures",       "/home/me/Textures",
        "/opt/app/bin/Textures",        "/opt/app/Textures",
        "/opt/app/share/kivo/Textures", "/usr/local/share/kivo/Textures"};
    const std::string brief = imageNotFoundMessage("Textures/Ground_Marble.tga", tried, false);
    EXPECT_EQ(brief, "image Textures/Ground_Marble.tga not found in /home/me/work/Textures, "
                     "/home/me/Textures and 4 more folders (KIVO_VERBOSE=1 lists them); set "
                     "KIVO_TEXTURES or run kivo_texgen FOLDER");
    const std::string full = imageNotFoundMessage("Textures/Ground_Marble.tga", tried, true);
    for (const std::string& folder : tried)
        EXPECT_NE(full.find(folder), std::string::npos) << folder;
    // "more folder" is common to the singular and plural wording, so this rules out both.
    EXPECT_EQ(full.find("more folder"), std::string::npos);
    EXPECT_NE(full.find("set KIVO_TEXTURES or run kivo_texgen FOLDER"), std::string::npos);
    // Three folders leave 3 - 2 = 1 uncounted by name, which takes the singular.
    EXPECT_EQ(imageNotFoundMessage("X.tga", {"/a", "/b", "/c"}, false),
              "image X.tga not found in /a, /b and 1 more folder (KIVO_VERBOSE=1 lists them); "
              "set KIVO_TEXTURES or run kivo_texgen FOLDER");
    // With no folder left out, the count and the KIVO_VERBOSE hint both disappear.
    EXPECT_EQ(imageNotFoundMessage("X.tga", {"/a"}, false),
              "image X.tga not found in /a; set KIVO_TEXTURES or run kivo_texgen FOLDER");
}

TEST(CommandLine, ExportTakesItsFileLengthRateAndFloor) {
    const CommandLineOptions o =
        parseCommandLine({"--export", "out.glb", "--seconds", "2.5", "--fps=12", "--export-floor"});
    EXPECT_TRUE(o.problems.empty()) << o.problems.front();
    EXPECT_EQ(o.exportFile, "out.glb");
    EXPECT_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.framesPerSecond, 12);
    EXPECT_TRUE(o.exportFloor);
    EXPECT_NE(commandLineHelp("p").find("--export FILE"), std::string::npos);
    EXPECT_NE(commandLineHelp("p").find("--export-floor"), std::string::npos);
}

TEST(CommandLine, BadExportOptionsEndTheRunWithOneLine) {
    // An export clashes with another output, or a second export, whichever comes first. A length
    // of 0 is refused for --seconds, although --at accepts 0. The bounds are probed just outside
    // the range: 0.000999 is under 0.001, and 1000001 is over 1e6.
    const ProblemCase cases[] = {
        {{"--export"}, "--export needs a value"},
        {{"--export="}, "--export needs a file name"},
        {{"--export", "a.glb", "--record", "d"}, "--export runs alone"},
        {{"--record", "d", "--export", "a.glb"}, "--export runs alone"},
        {{"--screenshot", "a.png", "--export", "a.glb"}, "--export runs alone"},
        {{"--export", "a.glb", "--export", "b.glb"}, "--export runs alone"},
        {{"--export", "a.glb", "--seconds", "0"}, "--seconds \"0\" is not a positive number"},
        {{"--export", "a.glb", "--fps", "-3"}, "--fps \"-3\" is not a positive number"},
        {{"--export", "a.glb", "--fps", "inf"}, "--fps \"inf\""},
        // The time options' bounds, at their edges: the animation times stay numbers.
        {{"--export", "a.glb", "--fps", "1e-300"},
         "--fps \"1e-300\" is not within 0.001 and 1e+06"},
        {{"--record", "d", "--fps", "0.000999"}, "--fps \"0.000999\" is not within"},
        {{"--record", "d", "--fps", "1000001"}, "--fps \"1000001\" is not within"},
        {{"--record", "d", "--seconds", "1.000001e9"}, "--seconds \"1.000001e9\" is not within"},
        {{"--screenshot", "a.png", "--at", "1e300"},
         "--at \"1e300\" is not a time in seconds (0 to 1000000000)"},
        {{"--screenshot", "a.png", "--at", "1000000000.5"}, "is not a time in seconds"},
        {{"--export-floor"}, "--export-floor only acts with --export"},
        {{"--fps", "10"}, "only act with --record or --export"},
    };
    // The accepted edges use --record because the sample limit applies to exports: 0.001 frames a
    // second for 1e9 s is about a million frames, which an export would refuse.
    expectOneLineEach(cases);
    // The edges themselves are taken.
    for (const std::vector<std::string>& edge :
         {std::vector<std::string>{"--record", "d", "--fps", "0.001", "--seconds", "1e9"},
          std::vector<std::string>{"--record", "d", "--fps", "1e6"},
          std::vector<std::string>{"--screenshot", "a.png", "--at", "1e9"}})
        EXPECT_TRUE(parseCommandLine(edge).problems.empty()) << edge[2] << " " << edge[3];
}

TEST(CommandLine, InspectorSelectionAndSamples) {
    // The part's name, spaces included, is a single list element, as a shell hands over a quoted
    // argument.
    const CommandLineOptions o = parseCommandLine(std::vector<std::string>{
        "--inspector", "--select", "joint 3 of Jansen walker", "--samples=out.csv"});
    EXPECT_TRUE(o.problems.empty());
    EXPECT_TRUE(o.inspector);
    EXPECT_EQ(o.selectName, "joint 3 of Jansen walker");
    EXPECT_EQ(o.samplesFile, "out.csv");
    const std::string help = commandLineHelp("style_linkage");
    for (const char* named : {"--inspector", "--select NAME", "--samples FILE", "  I ", "  C "})
        EXPECT_NE(help.find(named), std::string::npos) << named;
}
