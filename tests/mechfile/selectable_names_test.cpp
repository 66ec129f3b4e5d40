// What --select may name in a file, known before anything is built: the file's names, a
// linkage's named joints alone or with their linkage, the names a linkage gives its parts,
// and names made for what is unnamed ("joint 3 of shaft", "Gear 2 of press"), checked
// against the file's linkages and owners.
#include "mechfile/MechanismFile.h"
#include "mechfile/SelectableNames.h"

#include <gtest/gtest.h>

#include <string>

using namespace kivo;

namespace {

const std::string press = R"(name: press
parts:
  - name: motor
    gear: {teeth: 12, module: 0.2}
    turn: 30
  - gear: {teeth: 36, module: 0.2}
    mesh: motor
linkages:
  - name: shaft
    fixed: {axle: [0, 0], guide low: [0, 2], guide high: [0, 6]}
    joints: {pin: [1, 0], ram: [0, 3.4]}
    bars: {rod: [pin, ram, 3.5]}
    sliders: {ram guide: {joint: ram, line: [guide low, guide high]}}
    cranks: {crank: {pivot: axle, tip: pin, rate: 60}}
  - name: rocker
    fixed: {pivot: [10, 0]}
    joints: {pin: [11, 0]}
    cranks: {swing: {pivot: pivot, tip: pin, rate: 30}}
)";

} // namespace

TEST(SelectableNames, EveryNameTheFileGivesOrMakesAndNothingElse) {
    const MechanismDescription file = readMechanismText(press, "press.yaml");
    const struct {
        const char* name;
        bool known;
    } cases[] = {
        {"motor", true},           {"press", true},           {"shaft", true},
        {"pin", true},             {"shaft/pin", true},       {"rocker/pin", true},
        {"pin pin", true},         {"rod", true},             {"crank", true},
        {"ram guide", true},       {"ram guide track", true}, {"swing", true},
        {"joint 4 of shaft", true}, {"joint 5 of shaft", false}, {"joint 0 of rocker", true},
        {"joint 1 of rocker", true}, {"joint 2 of rocker", false}, {"joint 0 of nothing", false},
        {"Gear 2 of press", true},  {"Beam of shaft", true},   {"Rail 3 of shaft", true},
        {"Gear of nowhere", false}, {"gear 2 of press", false}, {"shaft/ram guide", false},
        {"nothing/pin", false},    {"pn", false},             {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileCanName(file, c.name), c.known) << c.name;
}

TEST(SelectableNames, TheNearestNamesComeFirst) {
    const MechanismDescription file = readMechanismText(press, "press.yaml");
    const std::vector<std::string> nearest = nearestNamesInFile(file, "rmo guide", 2);
    ASSERT_EQ(nearest.size(), 2u);
    EXPECT_EQ(nearest[0], "ram guide");
    EXPECT_EQ(nearestNamesInFile(file, "motr", 1), std::vector<std::string>{"motor"});
    EXPECT_TRUE(nearestNamesInFile(MechanismDescription{}, "x").empty());
}
