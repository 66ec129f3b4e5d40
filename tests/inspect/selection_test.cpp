// The selection as a program reads and sets it: its callback, parts that go, names, and the
// samples written as CSV.
#include "inspect/Inspector.h"
#include "mechanism/Kivolet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <vector>

using namespace kivo;

TEST(Selection, TheCallbackHearsEachChangeOnceAndAPartThatGoesIsForgotten) {
    std::vector<Picked> heard;
    onSelectionChanged([&](const Picked& p) { heard.push_back(p); });
    auto part = std::make_unique<Kivolet>();
    Kivolet other;
    select({part.get(), -1});
    select({part.get(), -1}); // the same again: no change
    select({part.get(), 4});  // a joint of a part that is no linkage: nothing
    select({&other, -1});
    select({part.get(), -1});
    part.reset(); // destroyed while picked
    EXPECT_TRUE(selection().empty());
    ASSERT_EQ(heard.size(), 5u);
    EXPECT_EQ(heard[0].part, heard[3].part);
    EXPECT_TRUE(heard[1].empty());
    EXPECT_EQ(heard[2].part, &other);
    EXPECT_TRUE(heard[4].empty());
    EXPECT_EQ(pickedName({&other, -1}), "Kivolet");
    EXPECT_EQ(pickedKind({&other, -1}), "Kivolet");
    EXPECT_EQ(pickedDevice({&other, -1}), "");
    onSelectionChanged(nullptr);
    select({});
}

TEST(Selection, SamplesAreWrittenWholeOrNotAtAll) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("kivo-samples-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string kept = (dir / "kept.csv").string();
    std::ofstream(kept) << "earlier\n";

    testing::internal::CaptureStderr();
    EXPECT_FALSE(saveSelectionSamples(kept)); // nothing picked
    Kivolet part;
    select({&part, -1});
    EXPECT_FALSE(saveSelectionSamples((dir / "no-such-folder" / "a.csv").string()));
    EXPECT_FALSE(saveSelectionSamples("/dev/full"));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("kivo: cannot write " + kept + ": nothing is picked"), std::string::npos);
    EXPECT_NE(said.find("kivo: cannot write /dev/full: No space left on device"), std::string::npos)
        << said;
    std::stringstream before;
    before << std::ifstream(kept).rdbuf();
    EXPECT_EQ(before.str(), "earlier\n");

    // Picked (no frame sampled yet): the header alone, over the earlier file.
    EXPECT_TRUE(saveSelectionSamples(kept));
    std::stringstream after;
    after << std::ifstream(kept).rdbuf();
    EXPECT_EQ(after.str(), "time,Kivolet x,Kivolet y,Kivolet z,Kivolet speed,Kivolet "
                           "acceleration,Kivolet angle\n");
    select({});
    fs::remove_all(dir);
}
