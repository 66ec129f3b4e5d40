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

using namespace kivo;

namespace fs = std::filesystem;

namespace {
void writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// A scratch working folder holding a copy of the generated images.
struct ScratchTextures {
    fs::path root = fs::temp_directory_path() / ("kivo-bad-" + std::to_string(::getpid()));
    fs::path previous = fs::current_path();
    ScratchTextures() {
        fs::remove_all(root);
        fs::create_directories(root);
        fs::copy(previous / "Textures", root / "Textures");
        fs::current_path(root);
    }
    ~ScratchTextures() {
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
        const int id = loadTexture("Textures/Sample.tga", false);
        if (sample.loads) {
            EXPECT_GT(id, 0);
        } else {
            EXPECT_EQ(id, -1);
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
    for (const char* name : {"Folder", "Pipe", "Failing", "Dangling"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(loadTexture(std::string("Textures/") + name + ".tga", false), -1);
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
