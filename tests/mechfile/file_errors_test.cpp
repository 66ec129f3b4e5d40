// Broken mechanism files: each says what is wrong at the line and column where it is, in
// the form editors read (FILE:LINE:COLUMN: message), and never builds half a mechanism.
#include "mechfile/DrawingBudget.h"
#include "mechfile/MechanismFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace kivo;

namespace {

struct BrokenFile {
    const char* what;
    std::string text;
    int line, column;
    std::string says; // a part of the message
};

// A small good file to break: a gear pair and a four-bar.
const std::string good = R"(parts:
  - name: pinion
    gear: {teeth: 12, module: 0.2}
    turn: 30
  - name: wheel
    gear: {teeth: 30, module: 0.2}
    mesh: pinion
linkages:
  - name: four-bar
    fixed: {a: [0, 0], d: [4, 0]}
    joints: {b: [1, 0], c: [3, 2]}
    bars: {coupler: [b, c], rocker: [d, c]}
    cranks: {crank: {pivot: a, tip: b, rate: 90}}
)";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

std::string deepDevices(int depth) {
    std::string text, indent;
    for (int i = 0; i < depth; ++i) {
        text += indent + "devices:\n" + indent + "  - name: d" + std::to_string(i) + "\n";
        indent += "    ";
    }
    return text;
}

// An alias that names a list of 100 parts, used by 1100 devices: 110000 parts from a file
// of 30 kB (the parts are unnamed, so no name is given twice).
std::string aliasBomb() {
    std::string text = "devices:\n  - name: d0\n    parts: &p\n";
    for (int i = 0; i < 100; ++i)
        text += "      - {rail: {length: 1}}\n";
    for (int i = 1; i < 1100; ++i)
        text += "  - {name: d" + std::to_string(i) + ", parts: *p}\n";
    return text;
}

// What a file asks to be drawn, as the reader counts it.
long long facetsOf(const std::string& text) { return drawnFacets(text, "counted.yaml"); }

// The rails of aliasBomb run past the drawing budget in the device whose alias brings the
// one too many: that alias (its line from 104 on, as d1 is) is the place said.
FilePlace aliasBombPlace() {
    const long long rail = facetsOf("parts:\n  - {rail: {length: 1}}\n");
    const long long device = mostDrawnFacets / rail / 100; // the first is d0, with the list
    const std::string line = "  - {name: d" + std::to_string(device) + ", parts: *p}";
    return {103 + static_cast<int>(device), static_cast<int>(line.find("*p")) + 1};
}

// An alias that names 100 joints, used by 1000 more linkages: 100100 joints and 1001
// linkages from a file of 30 kB, none of which draws anything.
std::string jointsBomb() {
    std::string text = "linkages:\n  - name: l0\n    fixed: &j\n";
    for (int i = 0; i < 100; ++i)
        text += "      j" + std::to_string(i) + ": [" + std::to_string(i) + ", 0]\n";
    for (int i = 1; i <= 1000; ++i)
        text += "  - {name: l" + std::to_string(i) + ", fixed: *j}\n";
    return text;
}

const std::vector<BrokenFile>& brokenFiles() {
    static const std::vector<BrokenFile> files = {
        {"a map left open: said where it opens",
         replaced(good, "{teeth: 12, module: 0.2}", "{teeth: 12, module: 0.2"), 3, 11,
         "this '{' is never closed: no '}' up to line 4, column 9 (end of map flow not found)"},
        {"a list left open: said where it opens",
         "parts:\n  - pillar: {height: 3}\n    at: [0, 0, 2\n    roll: 90\n", 3, 9,
         "this '[' is never closed: no ']' up to line 4, column 9 (end of sequence flow not "
         "found)"},
        {"a list left open at the end of the file",
         "parts:\n  - pillar: {height: 3}\n    at: [0, 0, 2\n", 3, 9,
         "this '[' is never closed: no ']' up to line 4, column 1"},
        {"a list in a list, the outer one left open", "stage:\n  size: [[800, 600]\nparts: []\n", 2,
         9, "this '[' is never closed"},
        {"a list left open inside maps left open", "parts:\n  - {pillar: {height: [3, 4\n", 2, 23,
         "this '[' is never closed: no ']' up to line 3, column 1"},
        {"lists inside each other left open: the innermost", "parts: [{pillar: {height: [3, 4\n", 1,
         27, "this '[' is never closed: no ']' up to line 2, column 1"},
        {"a closing bracket too many", "parts: [{pillar: {height: 3}}]]\n", 1, 31,
         "illegal flow end"},
        {"a part of no kind there is", "parts:\n  - name: x\n    cog: {teeth: 12}\n", 3, 5,
         "a part: unknown kind 'cog'; a part is a pillar, rail, tube, beam or gear"},
        {"a kind misspelt", "parts:\n  - gearr: {teeth: 12}\n    turn: 30\n", 2, 5,
         "unknown kind 'gearr' (did you mean 'gear'?); a part is a pillar, rail, tube, beam or "
         "gear"},
        {"a slip for another key, without a kind", "parts:\n  - rid: {linkage: l, bar: b}\n", 2, 5,
         "a part: unknown key 'rid' (did you mean 'ride'?)"},
        {"a key of no part, with a kind", "parts:\n  - rail: {length: 1}\n    cog: {teeth: 12}\n",
         3, 5, "a part: unknown key 'cog'"},
        {"unknown key, with the nearest", replaced(good, "turn: 30", "trun: 30"), 4, 5,
         "unknown key 'trun' (did you mean 'turn'?)"},
        {"unknown top-level key", "part:\n  - rail: {length: 1}\n", 1, 1,
         "unknown key 'part' (did you mean 'parts'?)"},
        {"wrong type: text for a number", replaced(good, "teeth: 12", "teeth: many"), 3, 19,
         "teeth: expected a number, found 'many'"},
        {"wrong type: a number for a list", "parts: 3\n", 1, 8, "parts: expected a list of parts"},
        {"wrong type: not a flag", "parts:\n  - rail: {length: 1}\n    visible: maybe\n", 3, 14,
         "visible: expected true or false"},
        {"missing field", replaced(good, "{teeth: 30, module: 0.2}", "{module: 0.2}"), 6, 11,
         "'teeth' is missing"},
        {"a part without its kind", "parts:\n  - name: lonely\n", 2, 5, "needs its kind"},
        {"a name that refers to nothing", replaced(good, "mesh: pinion", "mesh: pinon"), 7, 11,
         "nothing is called 'pinon' (did you mean 'pinion'?)"},
        {"a joint that is not there", replaced(good, "rocker: [d, c]", "rocker: [d, e]"), 12, 41,
         "no joint is called 'e'"},
        {"a name given twice", replaced(good, "name: wheel", "name: pinion"), 5, 5,
         "the name 'pinion' is given twice (first at 2:5)"},
        {"a key given twice", replaced(good, "turn: 30", "turn: 30\n    turn: 40"), 5, 5,
         "'turn' is given twice"},
        {"gears of two modules in mesh",
         replaced(good, "{teeth: 30, module: 0.2}", "{teeth: 30, module: 0.1}"), 7, 11,
         "mesh: the modules differ, 0.1 here and 0.2 for 'pinion': only gears of one module mesh"},
        {"gears in mesh about two axes",
         replaced(good, "    mesh: pinion", "    roll: 90\n    mesh: pinion"), 8, 11,
         "mesh: this gear turns about another axis than 'pinion'"},
        {"a gear in mesh with itself", replaced(good, "mesh: pinion", "mesh: wheel"), 7, 11,
         "cannot mesh with itself"},
        {"a bar from a joint to itself", replaced(good, "coupler: [b, c]", "coupler: [b, b]"), 12,
         25, "joins two different joints"},
        {"too few teeth", replaced(good, "teeth: 12", "teeth: 3"), 3, 19,
         "teeth: 3 is out of range (8 to 400)"},
        {"a negative size", "parts:\n  - rail: {length: -1}\n", 2, 20,
         "length: -1 is out of range (above 0, up to 10000)"},
        {"not a number at all", "parts:\n  - rail: {length: .nan}\n", 2, 20,
         "expected a number, found '.nan'"},
        {"a bore wider than the teeth's roots",
         replaced(good, "{teeth: 12, module: 0.2}", "{teeth: 12, module: 0.2, bore: 2}"), 3, 42,
         "bore: 2 leaves no hub inside the teeth"},
        {"a module larger than a gear takes", replaced(good, "module: 0.2}", "module: 2000}"), 3,
         31, "module: 2000 is out of range (above 0, up to 1000)"},
        {"a colour past white", "parts:\n  - rail: {length: 1}\n    colour: [1, 2, 0]\n", 3, 17,
         "colour: 2 is out of range (0 to 1)"},
        {"a material that is none", "parts:\n  - rail: {length: 1}\n    material: gold\n", 3, 15,
         "material: 'gold' is none of metal, metric, scratch, paper, wood"},
        {"a linkage that cannot be put together",
         replaced(good, "bars: {coupler: [b, c], rocker: [d, c]}",
                  "bars: {coupler: [b, c, 0.5], rocker: [d, c, 0.5]}"),
         9, 11, "four-bar"},
        {"turns that follow each other round a loop",
         replaced(good, "turn: 30", "turn: {follow: wheel}"), 4, 11,
         "round a loop: 'pinion' -> 'wheel' -> 'pinion'"},
        {"follow names a linkage", replaced(good, "turn: 30", "turn: {follow: four-bar}"), 4, 11,
         "is no part and no crank or slide"},
        {"a crank about a free joint", replaced(good, "pivot: a", "pivot: c"), 13, 29,
         "a crank turns about a fixed joint"},
        {"a plate whose joints lie on one line",
         replaced(good, "    cranks:", "    plates: {web: [a, b, d]}\n    cranks:"), 13, 14,
         "plate 'web' has joint 'a', joint 'b' and joint 'd' all on one line"},
        {"a bar's colour past white",
         replaced(good, "coupler: [b, c]", "coupler: {joints: [b, c], colour: [1, 2, 0]}"), 12, 50,
         "colour: 2 is out of range (0 to 1)"},
        {"a bar's key misspelt",
         replaced(good, "coupler: [b, c]", "coupler: {joints: [b, c], color: [1, 0, 0]}"), 12, 38,
         "unknown key 'color' (did you mean 'colour'?)"},
        {"a bar of three joints in its map",
         replaced(good, "coupler: [b, c]", "coupler: {joints: [b, c, d]}"), 12, 30,
         "a bar joins [joint, joint]"},
        {"a linkage's colour of two numbers",
         replaced(good, "    cranks:", "    look: {colour: [0.5, 0.5]}\n    cranks:"), 13, 20,
         "colour: expected a list of 3 numbers, found 2 items"},
        {"two cranks on one loop",
         replaced(good, "rate: 90}}", "rate: 90}, rocking: {pivot: d, tip: c, rate: 10}}"), 9, 11,
         "the crank 'crank' and the crank 'rocking' work against each other"},
        {"devices nested too deep", deepDevices(mostNestedDevices + 1), 2 * mostNestedDevices,
         4 * mostNestedDevices - 1, "devices inside each other"},
        {"an alias that multiplies parts: what they draw runs past the budget first", aliasBomb(),
         aliasBombPlace().line, aliasBombPlace().column,
         "a rail (of the parts repeated from 3:12) takes the drawing past its budget of " +
             std::to_string(mostDrawnFacets) + " facets"},
        {"an alias that multiplies joints, which draw nothing", jointsBomb(), 0, 0,
         "too many to build"},
        {"a file that describes nothing", "", 1, 1, "describes nothing"},
        {"control characters stay on one line", "parts:\n  - rail: {length: \"1\\n2\"}\n", 2, 20,
         "found '1\\n2'"},
    };
    return files;
}

} // namespace

TEST(MechanismFileErrors, EachSaysWhatAndWhereInOneLine) {
    for (const BrokenFile& file : brokenFiles()) {
        SCOPED_TRACE(file.what);
        try {
            readMechanismText(file.text, "broken.yaml");
            ADD_FAILURE() << "read without an error";
        } catch (const MechanismFileError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(file.says), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
            EXPECT_EQ(e.file, "broken.yaml");
            if (file.line > 0) {
                EXPECT_EQ(e.line, file.line) << what;
                EXPECT_EQ(e.column, file.column) << what;
                const std::string place = "broken.yaml:" + std::to_string(file.line) + ":" +
                                          std::to_string(file.column) + ": ";
                EXPECT_EQ(what.rfind(place, 0), 0u) << what;
            }
        }
    }
}

TEST(MechanismFileErrors, FilesTooLargeOrUnreadableAreRefusedBeforeParsing) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "kivo-file-errors";
    std::filesystem::remove_all(folder); // left by a run that stopped half-way
    std::filesystem::create_directories(folder);
    const std::string big = (folder / "big.yaml").string();
    {
        std::ofstream out(big);
        out << "# " << std::string(mostMechanismFileBytes, 'x') << "\n";
    }
    // A pipe, or a link to one, would wait for a writer if opened to read: refused at once.
    const std::string pipe = (folder / "pipe.yaml").string(),
                      link = (folder / "link.yaml").string();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_symlink(pipe, link);
    const struct {
        std::string path;
        const char* says;
    } refused[] = {{big, "the file is larger than 4 MiB"},
                   {(folder / "none.yaml").string(), "cannot be read"},
                   {folder.string(), "is a folder, not a file"},
                   {pipe, "is not a regular file (a pipe)"},
                   {link, "is not a regular file (a pipe)"},
                   {"/dev/null", "is not a regular file (a device)"}};
    for (const auto& file : refused) {
        SCOPED_TRACE(file.path);
        try {
            readMechanismFile(file.path);
            ADD_FAILURE() << "read";
        } catch (const MechanismFileError& e) {
            EXPECT_EQ(e.file, file.path);
            EXPECT_EQ(e.line, 1);
            EXPECT_EQ(std::string(e.what()).rfind(file.path + ":1:1: " + file.says, 0), 0u)
                << e.what();
        }
    }
    std::filesystem::remove_all(folder);
}

TEST(MechanismFileErrors, TheGoodFileReads) {
    const MechanismDescription d = readMechanismText(good, "good.yaml");
    ASSERT_EQ(d.top.parts.size(), 2u);
    EXPECT_EQ(d.top.parts[1].meshWith, "pinion");
    ASSERT_EQ(d.top.linkages.size(), 1u);
    EXPECT_EQ(d.top.linkages[0].model.joints().size(), 4u);
}

// The names a file gives a linkage's joints and pieces are the model's; colours are kept for
// the pieces that have them, and the list and map forms of a bar or plate read alike.
TEST(MechanismFileErrors, LinkageNamesAndColoursReachTheModel) {
    const std::string text = R"(linkages:
  - name: press
    look: {colour: [0.9, 0.8, 0.1]}
    fixed: {a: [0, 0], d: [4, 0], left: [-5, -3], right: [5, -3]}
    joints: {b: [1, 0], c: [3, 2], tip: [3.5, 4], ram: [2, -3]}
    bars:
      rocker: {joints: [d, c], colour: [0.1, 0.2, 0.3]}
      link: {joints: [tip, ram], length: 7.5}
    plates:
      coupler: {joints: [b, c, tip], colour: [0.4, 0.5, 0.6]}
    sliders:
      guide: {joint: ram, line: [left, right], colour: [0.7, 0.8, 0.9]}
    cranks:
      drive: {pivot: a, tip: b, rate: 90, colour: [1, 0, 0]}
)";
    const MechanismDescription d = readMechanismText(text, "press.yaml");
    ASSERT_EQ(d.top.linkages.size(), 1u);
    const LinkageDescription& l = d.top.linkages[0];
    const LinkageModel& m = l.model;
    for (const char* joint : {"a", "d", "left", "right", "b", "c", "tip", "ram"}) {
        const int j = m.jointNamed(joint);
        ASSERT_GE(j, 0) << joint;
        EXPECT_EQ(m.jointName(j), joint);
        EXPECT_TRUE(m.hasJointName(j)) << joint;
    }
    // Bars in the order written: rocker, link, the plate's three, the crank's.
    ASSERT_EQ(m.bars().size(), 6u);
    const char* barNames[] = {"rocker", "link", "coupler", "coupler", "coupler", "drive"};
    for (int b = 0; b < 6; ++b) {
        EXPECT_EQ(m.barName(b), barNames[b]) << b;
        EXPECT_TRUE(m.hasBarName(b)) << b;
    }
    EXPECT_EQ(m.bars()[1].length, 7.5);
    EXPECT_EQ(m.bars()[0].length, std::hypot(1.0, 2.0)); // as the joints lie
    EXPECT_EQ(m.plateName(0), "coupler");
    EXPECT_EQ(m.sliderName(0), "guide");
    EXPECT_EQ(m.driverName(0), "drive");
    EXPECT_EQ(m.crankBar(0), 5);

    EXPECT_FLOAT_EQ(l.look.colour[0], 0.9f);
    EXPECT_FLOAT_EQ(l.look.colour[1], 0.8f);
    EXPECT_FLOAT_EQ(l.look.colour[2], 0.1f);
    struct Want {
        LinkageDescription::Piece piece;
        int number;
        float rgb[3];
    };
    const Want wants[] = {{LinkageDescription::bar, 0, {0.1f, 0.2f, 0.3f}},
                          {LinkageDescription::plate, 0, {0.4f, 0.5f, 0.6f}},
                          {LinkageDescription::slider, 0, {0.7f, 0.8f, 0.9f}},
                          {LinkageDescription::bar, 5, {1, 0, 0}}};
    ASSERT_EQ(l.colours.size(), std::size(wants)); // the link has none
    for (std::size_t i = 0; i < std::size(wants); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(l.colours[i].piece, wants[i].piece);
        EXPECT_EQ(l.colours[i].number, wants[i].number);
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(l.colours[i].rgb[c], wants[i].rgb[c]) << c;
    }
}

// Every bounded number is tried at its bounds' edges, where a '<' written for a '<=' shows:
// a value of 0 where only more than 0 makes sense (a period of 0 runs with NaN motion), the
// largest value allowed, and the nearest values past each end.
TEST(MechanismFileErrors, EveryBoundHoldsAtItsEdge) {
    // A part of the good file, with '@' where the number goes.
    const std::string bars = "bars: {coupler: [b, c], rocker: [d, c]}";
    struct Bound {
        const char* what;
        std::string text;
        double low, high;
        bool lowOpen;   // the lowest value itself is refused
        bool highTried; // the highest value builds nothing out of the way, so it is read
    };
    const Bound bounds[] = {
        {"camera distance", "stage:\n  camera: {distance: @}\n" + good, 0, 1e5, true, true},
        {"stage size, width", "stage:\n  size: [@, 480]\n" + good, 16, 16384, false, true},
        {"stage size, height", "stage:\n  size: [640, @]\n" + good, 16, 16384, false, true},
        {"frame margin", "stage:\n  frame: {margin: @}\n" + good, 0, 0.45, false, true},
        {"frame seconds", "stage:\n  frame: @\n" + good, 0, 3600, false, true},
        {"camera elevation", "stage:\n  camera: {elevation: @}\n" + good, -90, 90, false, true},
        {"a swing's period", replaced(good, "turn: 30", "turn: {amplitude: 20, period: @}"), 0, 1e6,
         true, true},
        {"a pillar's height", "parts:\n  - pillar: {height: @}\n", 0, 1e4, true, true},
        {"a rail's diameter", "parts:\n  - rail: {length: 1, diameter: @}\n", 0, 1e4, true, true},
        {"a pillar's foot", "parts:\n  - pillar: {height: 1, foot-height: @}\n", 0, 1e4, false,
         true},
        {"a beam's width", "parts:\n  - beam: {length: 1, width: @}\n", 0, 1e4, true, true},
        {"a gear's module", replaced(good, "module: 0.2}\n    turn", "module: @}\n    turn"), 0,
         1000, true, false},
        {"a gear's teeth", "parts:\n  - gear: {teeth: @}\n", 8, 400, false, true},
        {"a bar's length", replaced(good, bars, "bars: {coupler: [b, c, @], rocker: [d, c]}"), 0,
         1e6, true, false},
        {"a linkage's scale", replaced(good, "    cranks:", "    look: {scale: @}\n    cranks:"), 0,
         1e4, true, false},
        {"a linkage's bar width",
         replaced(good, "    cranks:", "    look: {bar-width: @}\n    cranks:"), 0, 1e4, true,
         true},
        {"a colour", "parts:\n  - rail: {length: 1}\n    colour: [@, 0, 0]\n", 0, 1, false, true},
    };
    auto number = [](double v) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", v);
        return std::string(text);
    };
    for (const Bound& b : bounds) {
        const std::size_t at = b.text.find('@');
        ASSERT_NE(at, std::string::npos) << b.what;
        const int line =
            1 + static_cast<int>(std::count(b.text.begin(), b.text.begin() + at, '\n'));
        const int column = static_cast<int>(at - b.text.rfind('\n', at));
        auto with = [&](double v) { return std::string(b.text).replace(at, 1, number(v)); };
        auto refused = [&](double v) {
            SCOPED_TRACE(std::string(b.what) + " = " + number(v));
            try {
                readMechanismText(with(v), "edge.yaml");
                ADD_FAILURE() << "read without an error";
            } catch (const MechanismFileError& e) {
                EXPECT_NE(std::string(e.what()).find("is out of range"), std::string::npos)
                    << e.what();
                EXPECT_EQ(e.line, line) << e.what();
                EXPECT_EQ(e.column, column) << e.what();
            }
        };
        auto reads = [&](double v) {
            SCOPED_TRACE(std::string(b.what) + " = " + number(v));
            EXPECT_NO_THROW(readMechanismText(with(v), "edge.yaml"));
        };
        const double step = std::max(1e-9, 1e-9 * std::fabs(b.high)); // past the edge
        refused(b.low - (b.lowOpen ? 0 : (b.low == 0 ? 1e-9 : 1)));
        refused(b.high + (b.high == std::floor(b.high) && b.high > 1 ? 1 : step));
        if (!b.lowOpen) reads(b.low);
        if (b.highTried) reads(b.high);
    }
}

// Each key of the stage section lands in its own setting (a width read for the height, or an
// elevation for the azimuth, would pass a file that gives both alike).
TEST(MechanismFileErrors, TheStageSectionReadsEachKeyIntoItsSetting) {
    const MechanismDescription d = readMechanismText(R"(stage:
  title: Everything
  style: lines
  background: dark
  floor: marble
  materials: metric
  size: [640, 480]
  camera: {distance: 30, elevation: 25, azimuth: 40}
  target: [1, 2, 3]
  frame: {device: rig, seconds: 2, margin: 0.15}
devices:
  - name: rig
    parts: [{rail: {length: 1}}]
)",
                                                     "stage.yaml");
    const StageSettings& s = d.stage;
    EXPECT_EQ(s.title, "Everything");
    EXPECT_FALSE(s.textured);
    EXPECT_FALSE(s.lightBackground);
    EXPECT_EQ(s.floor, 1);     // plain, marble, tiles, ...
    EXPECT_EQ(s.materials, 2); // metal, metric, ...
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 480);
    EXPECT_TRUE(s.cameraGiven);
    EXPECT_TRUE(s.cameraAnglesGiven);
    EXPECT_EQ(s.cameraDistance, 30);
    EXPECT_EQ(s.cameraElevation, 25);
    EXPECT_EQ(s.cameraAzimuth, 40);
    EXPECT_TRUE(s.targetGiven);
    EXPECT_EQ(s.target[0], 1);
    EXPECT_EQ(s.target[1], 2);
    EXPECT_EQ(s.target[2], 3);
    EXPECT_TRUE(s.frame);
    EXPECT_EQ(s.frameDevice, "rig");
    EXPECT_EQ(s.frameSeconds, 2);
    EXPECT_EQ(s.frameMargin, 0.15);
}

namespace {

// `copies` of one part, each written out and named NAME0, NAME1, ... or, with no name, the
// first written and the rest repeated by an alias: line 2 + i holds copy i.
std::string copiesOf(const std::string& part, int copies, const std::string& name = {}) {
    std::string text = "parts:\n";
    for (int i = 0; i < copies; ++i)
        text += !name.empty() ? "  - {name: " + name + std::to_string(i) + ", " + part + "}\n"
                : i == 0      ? "  - &p {" + part + "}\n"
                              : "  - *p\n";
    return text;
}

// A chain of bars from a fixed joint: bar bI joins jI to jI+1, each joint after the first a
// pin where two bars meet. Nothing drives it: the file is refused either way, by its budget
// while its pieces are read or, within it, as a linkage that cannot be put together.
std::string barChain(int bars) {
    std::string text = "linkages:\n  - name: chain\n    fixed: {j0: [0, 0]}\n    joints:\n";
    for (int i = 1; i <= bars; ++i)
        text += "      j" + std::to_string(i) + ": [" + std::to_string(i) + ", 0]\n";
    text += "    bars:\n";
    for (int i = 0; i < bars; ++i)
        text += "      b" + std::to_string(i) + ": [j" + std::to_string(i) + ", j" +
                std::to_string(i + 1) + "]\n";
    return text;
}

// A linkage of fixed joints t0, t1, ..., each traced with `points`.
std::string traces(int count, int points) {
    std::string text = "linkages:\n  - name: tracer\n    fixed:\n";
    for (int i = 0; i < count; ++i)
        text += "      t" + std::to_string(i) + ": [" + std::to_string(i) + ", 0]\n";
    text += "    trace:\n";
    for (int i = 0; i < count; ++i)
        text += "      t" + std::to_string(i) + ": " + std::to_string(points) + "\n";
    return text;
}

// The line (from 1) of the first line of `text` that starts with `start`, 0 if none does.
int lineStarting(const std::string& text, const std::string& start) {
    int line = 1;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1, ++line) {
        if (text.compare(at, start.size(), start) == 0) return line;
        if (text.find('\n', at) == std::string::npos) break;
    }
    return 0;
}

} // namespace

// Every size within its own limit, but together more than a file may ask to be drawn: each
// is refused at the piece that takes the total past the budget, while it is read and long
// before anything is built.
TEST(MechanismFileErrors, FilesThatAskTooMuchDrawingAreRefusedWhereItRunsOut) {
    const long long gear = facetsOf(copiesOf("gear: {teeth: 400, module: 1000}", 1));
    const long long rail = facetsOf(copiesOf("rail: {length: 10000}", 1));
    // The chain's first bar meets no other; each later one brings the pin where it meets the
    // one before.
    const long long bar = barFacets(LinkageLook{});
    const long long pinnedBar = bar + pinFacets(LinkageLook{});
    // The copy, bar or trace (from 0) whose facets take the total past the budget.
    const int gearPast = static_cast<int>(mostDrawnFacets / gear);
    const int railPast = static_cast<int>(mostDrawnFacets / rail);
    const int barPast = static_cast<int>(1 + (mostDrawnFacets - bar) / pinnedBar);
    const int tracePast = static_cast<int>(mostDrawnFacets / 100000);
    const std::string budget = "takes the drawing past its budget of " +
                               std::to_string(mostDrawnFacets) + " facets (this file asks for ";
    struct Bomb {
        const char* what;
        std::string text;
        int line, column;
        std::string says;
    };
    const std::string chain = barChain(barPast + 10), traced = traces(tracePast + 10, 100000);
    const Bomb bombs[] = {
        {"2000 gears of 400 teeth at module 1000 in 14 kB, by an alias",
         copiesOf("gear: {teeth: 400, module: 1000}", 2000), 2 + gearPast, 5,
         "a gear (repeating the one at 2:5) " + budget + std::to_string((gearPast + 1) * gear) +
             " so far)"},
        {"2000 named gears of 400 teeth", copiesOf("gear: {teeth: 400}", 2000, "g"), 2 + gearPast,
         5, "gear 'g" + std::to_string(gearPast) + "' " + budget},
        {"99991 rails of length 10000, by an alias", copiesOf("rail: {length: 10000}", 99991),
         2 + railPast, 5,
         "a rail (repeating the one at 2:5) " + budget + std::to_string((railPast + 1) * rail)},
        {"a linkage of bars and pins", chain,
         lineStarting(chain, "      b" + std::to_string(barPast) + ":"), 7,
         "bar 'b" + std::to_string(barPast) + "' of linkage 'chain' " + budget},
        {"traces of the most points each", traced,
         lineStarting(traced, "      t" + std::to_string(tracePast) + ": 100000"), 7,
         "the trace of joint 't" + std::to_string(tracePast) + "' of linkage 'tracer' " + budget},
    };
    for (const Bomb& bomb : bombs) {
        SCOPED_TRACE(bomb.what);
        const auto start = std::chrono::steady_clock::now();
        try {
            readMechanismText(bomb.text, "bomb.yaml");
            ADD_FAILURE() << "read without an error";
        } catch (const MechanismFileError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind("bomb.yaml:" + std::to_string(bomb.line) + ":" +
                                     std::to_string(bomb.column) + ": ",
                                 0),
                      0u)
                << what;
            EXPECT_NE(what.find(bomb.says), std::string::npos) << what;
        }
        // Refused as it is read: in a few hundredths of a second here, far from the minutes
        // building them took.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                  5.0);
    }
}

// The budget's edge: a file that asks for exactly the budget reads, one facet more does not,
// and neither does one more gear. Gears fill the budget to within one gear and a trace's
// points, counted one by one, make up the rest.
TEST(MechanismFileErrors, AFileAtTheDrawingBudgetReadsAndOneFacetMoreDoesNot) {
    const long long gear = facetsOf(copiesOf("gear: {teeth: 400}", 1));
    const int gears = static_cast<int>((mostDrawnFacets - 2) / gear);
    const long long points = mostDrawnFacets - gears * gear;
    ASSERT_GE(points, 2);
    ASSERT_LE(points, 100000); // a trace's most
    auto file = [&](int gearCount, long long tracePoints) {
        return copiesOf("gear: {teeth: 400}", gearCount) +
               "linkages:\n  - name: tracer\n    fixed: {t: [0, 0]}\n    trace: {t: " +
               std::to_string(tracePoints) + "}\n";
    };
    const int traceLine = gears + 5; // after the gears, "linkages:", its name and joints
    EXPECT_EQ(facetsOf(file(gears, points)), mostDrawnFacets);
    try {
        readMechanismText(file(gears, points + 1), "edge.yaml");
        ADD_FAILURE() << "one facet past the budget was read";
    } catch (const MechanismFileError& e) {
        EXPECT_EQ(e.line, traceLine) << e.what();
        EXPECT_EQ(e.column, 13) << e.what();
        EXPECT_NE(e.message.find("the trace of joint 't' of linkage 'tracer' takes the drawing "
                                 "past its budget of " +
                                 std::to_string(mostDrawnFacets) + " facets (this file asks for " +
                                 std::to_string(mostDrawnFacets + 1) + " so far)"),
                  std::string::npos)
            << e.what();
    }
    try {
        readMechanismText(copiesOf("gear: {teeth: 400}", gears + 1, "g"), "edge.yaml");
        ADD_FAILURE() << "one gear past the budget was read";
    } catch (const MechanismFileError& e) {
        EXPECT_EQ(e.line, 2 + gears) << e.what();
        EXPECT_NE(e.message.find("gear 'g" + std::to_string(gears) + "'"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(facetsOf(copiesOf("gear: {teeth: 400}", gears, "g")), gears * gear);
}
