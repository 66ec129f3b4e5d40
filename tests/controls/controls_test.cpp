// What the keys stand for, the camera reset, the command line and the recording's names:
// the parts of capture and control that need no window.
#include "controls/Controls.h"
#include "output/Capture.h"
#include "stage/CommandLine.h"
#include "view/Camera.h"

#include <GLFW/glfw3.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivo;

// A key arrives with its action, so one key can answer differently on press, repeat and release.
// Anything without a control has to come back as Control::None, and the table holds such rows
// beside the mapped ones.
TEST(Controls, KeysAndCharactersMapToTheirControls) {
    const struct {
        int key, action;
        Control control;
    } keys[] = {
        {GLFW_KEY_F12, GLFW_PRESS, Control::Screenshot},
        {GLFW_KEY_F12, GLFW_REPEAT, Control::None}, // one picture per press
        {GLFW_KEY_SPACE, GLFW_PRESS, Control::TogglePause},
        {GLFW_KEY_SPACE, GLFW_REPEAT, Control::None}, // held down it must not flicker
        {GLFW_KEY_RIGHT, GLFW_PRESS, Control::StepPaused},
        {GLFW_KEY_RIGHT, GLFW_REPEAT, Control::StepPaused}, // held down it steps on
        {GLFW_KEY_RIGHT, GLFW_RELEASE, Control::None},
        {GLFW_KEY_LEFT, GLFW_PRESS, Control::None},
        {GLFW_KEY_ESCAPE, GLFW_PRESS, Control::None}, // the frame step's own
        {GLFW_KEY_R, GLFW_PRESS, Control::None},      // taken from the typed character
    };
    for (const auto& k : keys)
        EXPECT_EQ(controlForKey(k.key, k.action), k.control) << k.key << " " << k.action;

    // Typed characters arrive with shift already applied, so 'r' and 'R' each need a row, and '+'
    // counts while '=' does not. Space is None here because controlForKey already answers it; if
    // both did, one press could toggle the pause twice.
    const struct {
        unsigned codepoint;
        Control control;
    } characters[] = {
        {'+', Control::Faster},      {'-', Control::Slower}, {'r', Control::ResetCamera},
        {'R', Control::ResetCamera}, {'=', Control::None},   {' ', Control::None},
    };
    for (const auto& c : characters)
        EXPECT_EQ(controlForCharacter(c.codepoint), c.control) << char(c.codepoint);
}

TEST(Controls, ResetPutsBackTheCameraStateOfProgramStart) {
    // The state a program starts with; put back first, since a framing test run earlier in
    // the same process may have chosen another start.
    setCameraStart(startCameraDistance, startCameraElevation, startCameraAzimuth);
    // Copies taken before resetCamera runs, so the checks compare with values the call cannot have
    // touched.
    const float distance = startCameraDistance, elevation = startCameraElevation,
                azimuth = startCameraAzimuth;
    cameraDistance = 300;
    cameraElevation = 1.2f;
    cameraAzimuth = -7;
    // The velocities are disturbed too: a reset that restored only distance and angles would pass
    // the first three checks and fail the last two.
    azimuthVelocity = 0.1f;
    elevationVelocity = -0.05f;
    resetCamera();
    EXPECT_EQ(cameraDistance, distance);
    EXPECT_EQ(cameraElevation, elevation);
    EXPECT_EQ(cameraAzimuth, azimuth);
    EXPECT_EQ(azimuthVelocity, 0.0f);
    EXPECT_EQ(elevationVelocity, 0.0f);
}

// The speed is process-wide and has to be 1.0 when this test starts. Each call scales what the
// last one stored: 1 to 2 to 4, then back to 2. Powers of two are exact in binary, so comparing
// doubles for equality works.
TEST(Controls, SpeedKeysDoubleAndHalveTheClock) {
    EXPECT_EQ(animationSpeed(), 1.0);
    setAnimationSpeed(2 * animationSpeed());
    setAnimationSpeed(2 * animationSpeed());
    EXPECT_EQ(animationSpeed(), 4.0);
    setAnimationSpeed(0.5 * animationSpeed());
    EXPECT_EQ(animationSpeed(), 2.0);
}

// These defaults, 30 frames a second for 5 seconds, are what the tables below expect wherever an
// option is absent. An empty recordFolder is how the result shows that --record was not given.
TEST(CommandLine, NoOptionsChangeNothing) {
    const CommandLineOptions o = parseCommandLine({});
    EXPECT_FALSE(o.help);
    EXPECT_FALSE(o.vsync);
    EXPECT_TRUE(o.recordFolder.empty());
    EXPECT_EQ(o.framesPerSecond, 30);
    EXPECT_EQ(o.seconds, 5);
    EXPECT_TRUE(o.problems.empty());
}

// A value may follow its option as the next argument or be joined with '=', in whatever order the
// options come. Each row spells out all five results, so an option that disturbs another one's
// default is caught.
TEST(CommandLine, OptionsAndTheirValues) {
    const struct {
        std::vector<std::string> arguments;
        std::string folder;
        double fps, seconds;
        bool vsync, help;
    } cases[] = {
        {{"--record", "out"}, "out", 30, 5, false, false},
        {{"--record", "out", "--fps", "12.5", "--seconds", "2"}, "out", 12.5, 2, false, false},
        {{"--seconds=3", "--record=a b", "--fps=10"}, "a b", 10, 3, false, false},
        {{"--vsync"}, "", 30, 5, true, false},
        {{"-h"}, "", 30, 5, false, true},
        {{"--vsync", "--help"}, "", 30, 5, true, true},
    };
    for (const auto& c : cases) {
        const CommandLineOptions o = parseCommandLine(c.arguments);
        const std::string what = c.arguments.front();
        EXPECT_EQ(o.recordFolder, c.folder) << what;
        EXPECT_EQ(o.framesPerSecond, c.fps) << what;
        EXPECT_EQ(o.seconds, c.seconds) << what;
        EXPECT_EQ(o.vsync, c.vsync) << what;
        EXPECT_EQ(o.help, c.help) << what;
        // The message is evaluated only when the check fails, and then there is at least one
        // problem, so front() is valid.
        EXPECT_TRUE(o.problems.empty()) << what << ": " << o.problems.front();
    }
}

// Rows with a bad number also give --record, which keeps the "only act with --record" problem out
// of the count. The last row has two options without it and still expects one problem. "inf" is
// refused although number parsers commonly accept it.
TEST(CommandLine, EachProblemIsOneLinePointingAtHelpAndIsOtherwiseIgnored) {
    const struct {
        std::vector<std::string> arguments;
        std::string mentions;
    } cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"extra"}, "unknown option \"extra\""},
        {{"--vsync=1"}, "unknown option \"--vsync=1\""},
        {{"--record"}, "--record needs a value"},
        {{"--record="}, "--record needs a folder"},
        {{"--record", "d", "--fps", "zero"}, "--fps \"zero\" is not a positive number"},
        {{"--record", "d", "--seconds", "-1"}, "--seconds \"-1\" is not a positive number"},
        {{"--record", "d", "--fps", "inf"}, "--fps \"inf\" is not a positive number"},
        {{"--seconds", "4", "--fps", "10"}, "only act with --record"},
    };
    for (const auto& c : cases) {
        const CommandLineOptions o = parseCommandLine(c.arguments);
        // The checks below read problems[0], so a wrong count has to end the test here.
        ASSERT_EQ(o.problems.size(), 1u) << c.arguments.front();
        EXPECT_NE(o.problems[0].find(c.mentions), std::string::npos) << o.problems[0];
        EXPECT_NE(o.problems[0].find("--help"), std::string::npos) << o.problems[0];
        EXPECT_EQ(o.problems[0].find('\n'), std::string::npos) << o.problems[0];
        // Rejected numbers are picked out by their message. The last row's 4 and 10 are valid
        // numbers, so nothing is claimed about defaults there.
        if (o.problems[0].find("positive") != std::string::npos) { // bad values keep defaults
            EXPECT_EQ(o.framesPerSecond, 30) << c.arguments.front();
            EXPECT_EQ(o.seconds, 5) << c.arguments.front();
        }
    }
    // The rest of the line still counts.
    const CommandLineOptions o = parseCommandLine({"--bogus", "--record", "x", "--vsync"});
    // An unknown option takes no value with it: parsing goes on at the very next argument, so
    // --record still finds "x".
    EXPECT_EQ(o.recordFolder, "x");
    EXPECT_TRUE(o.vsync);
}

// An option standing where a value belongs is left to be parsed in its own right. A leading dash
// alone does not make an option: the table above has "-1" taken as the value of --seconds and
// refused as a number.
TEST(CommandLine, AValueThatIsAnOptionIsAMissingValue) {
    const struct {
        std::vector<std::string> arguments;
        std::string mentions;
    } cases[] = {
        {{"--record", "--fps", "10"}, "--record needs a value"},
        {{"--record", "out", "--fps", "--seconds", "2"}, "--fps needs a value"},
        {{"--record", "out", "--seconds"}, "--seconds needs a value"},
    };
    for (const auto& c : cases) {
        const CommandLineOptions o = parseCommandLine(c.arguments);
        ASSERT_FALSE(o.problems.empty()) << c.mentions;
        // rfind with position 0 tries only the start of the string, so this asks whether the first
        // problem begins with the text. Later problems are not checked, since the leftover options
        // may add their own.
        EXPECT_EQ(o.problems.front().rfind(c.mentions, 0), 0u) << o.problems.front();
        EXPECT_NE(o.recordFolder, "--fps"); // never a folder named after an option
    }
    // Joined with '=', the value is what the user wrote, whatever it starts with.
    EXPECT_EQ(parseCommandLine({"--record=--odd"}).recordFolder, "--odd");
}

TEST(CommandLine, AProgramWithOptionsOfItsOwnGetsThemBackWithoutProblems) {
    const std::vector<std::string> arguments = {"--teeth", "40", "--record",
                                                "out",     "-v", "--fps=12"};
    const CommandLineOptions mine = parseCommandLine(arguments, true);
    EXPECT_TRUE(mine.problems.empty()) << mine.problems.front();
    // The parser cannot know that "40" belongs to --teeth, so it hands both back as separate
    // entries in their original order. "out" is missing because --record used it.
    EXPECT_EQ(mine.unrecognised, (std::vector<std::string>{"--teeth", "40", "-v"}));
    EXPECT_EQ(mine.recordFolder, "out");
    EXPECT_EQ(mine.framesPerSecond, 12);
    // Without othersAllowed the same arguments are problems, in the order met.
    const CommandLineOptions strict = parseCommandLine(arguments);
    // One problem each for --teeth, 40 and -v. The unrecognised list is filled in this mode too.
    ASSERT_EQ(strict.problems.size(), 3u);
    EXPECT_NE(strict.problems[0].find("\"--teeth\""), std::string::npos) << strict.problems[0];
    EXPECT_EQ(strict.unrecognised, mine.unrecognised);

    // Writable arrays, because argv holds char* and a string literal does not convert to that. The
    // count of 4 includes the program name, which must be skipped and not returned as
    // unrecognised.
    char program[] = "prog", record[] = "--record", folder[] = "frames", own[] = "--mine";
    char* argv[] = {program, record, folder, own, nullptr};
    const CommandLineOptions fromArgv = parseCommandLine(4, argv, true);
    EXPECT_EQ(fromArgv.recordFolder, "frames");
    EXPECT_EQ(fromArgv.unrecognised, std::vector<std::string>{"--mine"});
}

// The list is kept by hand: a new option or key is checked only once its word is added here.
// Placeholders such as FOLDER are part of the text looked for.
TEST(CommandLine, HelpNamesEveryOptionAndKey) {
    const std::string help = commandLineHelp("style_scratch");
    for (const char* word :
         {"style_scratch", "--record FOLDER", "--fps F", "--seconds S", "--vsync", "--help, -h",
          "F12", "Space", "Right", "+ / -", "R ", "Exit status"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

TEST(Recording, FrameCountAndNames) {
    EXPECT_EQ(recordingFrameCount(30, 5), 150);
    EXPECT_EQ(recordingFrameCount(10, 0.25), 3); // 2.5 rounds away from zero
    // 24 * 0.01 is 0.24, which rounds to 0 and is raised to 1.
    EXPECT_EQ(recordingFrameCount(24, 0.01), 1); // never nothing
    // Numbers are padded to five digits so that names sort in frame order; a longer number widens
    // the name and loses no digit. A folder that already ends in a slash gets no second one.
    EXPECT_EQ(recordingFrameName("out", 7), "out/frame-00007.png");
    EXPECT_EQ(recordingFrameName("out/", 123456), "out/frame-123456.png");
    EXPECT_EQ(screenshotName(1), "kivo-0001.png");
    EXPECT_EQ(screenshotName(12345), "kivo-12345.png");
}
