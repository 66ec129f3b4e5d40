// A bad image costs only that image: -1 for it, while set-up and the other images go on.
#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "stage/Ground.h"
#include "stage/Stage.h"
#include "stage/Textures.h"
#include "support/GlTest.h"
#include "support/TgaSamples.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <utility>

using namespace kivo;

namespace fs = std::filesystem;

namespace {
// Truncates whatever stood at the path, so each sample replaces the one before. The stream is a
// temporary that closes at the end of the statement, so the bytes are flushed before the caller
// loads the file.
void writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A scratch working folder holding a copy of the generated images.
struct ScratchTextures {
    // The process id keeps test processes running at the same time out of each other's folders.
    fs::path root = fs::temp_directory_path() / ("kivo-bad-" + std::to_string(::getpid()));
    // Initialised before the constructor body changes folder, so it holds the starting folder: the
    // source of the copy and the place to return to.
    fs::path previous = fs::current_path();
    ScratchTextures() {
        fs::remove_all(root);
        fs::create_directories(root);
        // Without the recursive option this copies the files directly inside Textures, but not
        // those in subfolders.
        fs::copy(previous / "Textures", root / "Textures");
        fs::current_path(root);
    }
    ~ScratchTextures() {
        // Leave the folder before deleting it, or the process would be left in a working folder
        // that no longer exists.
        fs::current_path(previous);
        fs::remove_all(root);
    }
};
} // namespace

TEST(BadTextures, EverySampleFileHasItsOutcome) {
    setupTestStage(true, 1, 5);
    ScratchTextures scratch;
    for (const TgaSample& sample : tgaSamples()) {
        SCOPED_TRACE(sample.name);
        writeFile("Textures/Sample.tga", sample.bytes);
        testing::internal::CaptureStderr();
        const int id = loadTexture("Textures/Sample.tga", false);
        const std::string said = testing::internal::GetCapturedStderr();
        if (sample.loads) {
            EXPECT_GT(id, 0);
            EXPECT_EQ(said, "");
        } else {
            EXPECT_EQ(id, -1);
            // One line saying which file and why, nothing about other folders.
            const std::string head = "kivo: image Textures/Sample.tga refused: ";
            EXPECT_EQ(said.substr(0, head.size()), head);
            // The head and a newline alone make head.size() + 1 characters, so a longer text must
            // carry a reason.
            EXPECT_GT(said.size(), head.size() + 1);
            // The first newline is also the last character, hence exactly one line.
            EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        }
        // The next good image still loads.
        EXPECT_GT(loadTexture("Textures/Material_Metal.tga", false), 0);
    }
}

TEST(BadTextures, WhatIsNotARegularFileGivesMinusOneWithoutBlocking) {
    setupTestStage(true, 1, 5);
    ScratchTextures scratch;
    fs::create_directory("Textures/Folder.tga");
    ASSERT_EQ(::mkfifo("Textures/Pipe.tga", 0600), 0); // opening it to read would wait for a writer
    fs::create_symlink("/proc/self/mem", "Textures/Failing.tga"); // every read fails (EIO)
    fs::create_symlink("Missing.tga", "Textures/Dangling.tga");
    const std::pair<const char*, const char*> cases[] = {
        {"Folder", "refused: not a regular file\n"},
        {"Pipe", "refused: not a regular file\n"},
        {"Failing", "refused: read failed: Input/output error\n"},
        {"Dangling", "not found in "},
    };
    for (const auto& [name, why] : cases) {
        SCOPED_TRACE(name);
        testing::internal::CaptureStderr();
        EXPECT_EQ(loadTexture(std::string("Textures/") + name + ".tga", false), -1);
        const std::string said = testing::internal::GetCapturedStderr();
        // The newline in the refusal texts pins where the reason ends; the dangling link's text
        // stops at "not found in " because the folders tried follow it.
        EXPECT_NE(said.find(std::string(name) + ".tga " + why), std::string::npos) << said;
    }
}

TEST(BadTextures, UnreadableFileGivesMinusOne) {
    setupTestStage(true, 1, 5);
    ScratchTextures scratch;
    fs::permissions("Textures/Material_Metal.tga", fs::perms::none);
    if (std::ifstream("Textures/Material_Metal.tga"))
        GTEST_SKIP() << "this user reads any file (root); the failing-read case covers it";
    EXPECT_EQ(loadTexture("Textures/Material_Metal.tga", false), -1);
}

TEST(BadTextures, BadFloorImageCostsOnlyTheFloorImage) {
    // Unlike in the tests above, the scratch folder comes before set-up, because set-up itself
    // must meet the damaged floor image.
    ScratchTextures scratch;
    for (const TgaSample& sample : tgaSamples())
        if (sample.name == "truncated pixel data")
            writeFile("Textures/Ground_Marble.tga", sample.bytes);
    setupTestStage(true, 1, 3);
    ASSERT_NE(ground, nullptr);
    EXPECT_TRUE(mirrorFloor);
    for (int id : {bodyTexture, roundTexture, subgearTexture, gearTexture})
        EXPECT_GT(id, 0);
    EXPECT_TRUE(frameStep());
}
