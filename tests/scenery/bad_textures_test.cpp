// A bad image costs only that image: -1 for it, while set-up and the other images go on.
#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "scenery/Ground.h"
#include "scenery/Textures.h"
#include "stage/Stage.h"
#include "support/GlTest.h"
#include "support/TgaSamples.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <utility>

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

// The most memory this process has held so far, in MB.
double peakResidentMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Address space this process has mapped now, in bytes.
rlim_t mappedBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    rlim_t kilobytes = 0;
    while (status >> key)
        if (key == "VmSize:") status >> kilobytes;
    return kilobytes * 1024;
}

// A run-length file of width x height white pixels, one packet per 128 of them, as small
// as a file announcing that many pixels can be.
Bytes whiteRuns(int width, int height) {
    Bytes out = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int v : {width, height})
        out.insert(out.end(),
                   {static_cast<unsigned char>(v & 0xff), static_cast<unsigned char>(v >> 8)});
    out.insert(out.end(), {24, 0});
    const long pixels = static_cast<long>(width) * height;
    out.resize(out.size() + static_cast<std::size_t>((pixels + 127) / 128 * 4), 0xff);
    return out;
}

// An uncompressed 32-bit file of width x height grey pixels.
Bytes plainPixels(int width, int height) {
    Bytes out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int v : {width, height})
        out.insert(out.end(),
                   {static_cast<unsigned char>(v & 0xff), static_cast<unsigned char>(v >> 8)});
    out.insert(out.end(), {32, 8});
    out.resize(out.size() + static_cast<std::size_t>(width) * height * 4, 0x80);
    return out;
}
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
            if (id > 0 && !sample.pixels.empty()) {
                EXPECT_EQ(levelZeroRgba(), sample.pixels);
            }
        } else {
            EXPECT_EQ(id, -1);
            // One line saying which file and why, nothing about other folders.
            const std::string head = "kivo: image Textures/Sample.tga refused: ";
            EXPECT_EQ(said.substr(0, head.size()), head);
            EXPECT_GT(said.size(), head.size() + 1);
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

TEST(BadTextures, ImageAboveThePixelBudgetIsRefusedFromItsHeader) {
    setupTestStage(true, 1, 5);
    ScratchTextures scratch;
    // 8 MB of run-length data for 16384 x 16384 pixels, 1 GB as RGBA once decoded.
    writeFile("Textures/Huge.tga", whiteRuns(16384, 16384));
    const double before = peakResidentMb();
    testing::internal::CaptureStderr();
    EXPECT_EQ(loadTexture("Textures/Huge.tga", false), -1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "kivo: image Textures/Huge.tga refused: 16384 x 16384 is above the pixel "
                    "budget of 4096 x 4096\n");
    // Neither the image nor the file's pixel data was taken into memory.
    EXPECT_LT(peakResidentMb() - before, 4.0);
}

TEST(BadTextures, ReadsNoMoreOfAFileThanItsHeaderCanNeed) {
    setupTestStage(true, 1, 5);
    ScratchTextures scratch;
    // A good image followed by a gigabyte that is never stored (a sparse tail).
    fs::resize_file("Textures/Material_Metal.tga", (std::uintmax_t{1} << 30) + 4096);
    const double before = peakResidentMb();
    testing::internal::CaptureStderr();
    EXPECT_GT(loadTexture("Textures/Material_Metal.tga", false), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_LT(peakResidentMb() - before, 64.0);
}

TEST(BadTextures, MemoryThatCannotBeHadCostsOnlyThatImage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's allocator ends the process instead of failing";
#else
    setupTestStage(true, 1, 5);
    ScratchTextures scratch;
    // A 32 MB file to read, and 655 kB that decode to 64 MB.
    writeFile("Textures/Long.tga", plainPixels(4096, 2048));
    writeFile("Textures/Wide.tga", whiteRuns(4096, 4096));
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &was), 0);
    const std::pair<const char*, const char*> cases[] = {{"Long", "reading the file"},
                                                         {"Wide", "decoding"}};
    for (const auto& [name, stage] : cases) {
        SCOPED_TRACE(stage);
        const std::string path = std::string("Textures/") + name + ".tga";
        testing::internal::CaptureStderr();
        // Room for the messages, not for the image.
        rlimit tight = was;
        tight.rlim_cur = mappedBytes() + (24u << 20);
        ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
        const int id = loadTexture(path, false);
        ASSERT_EQ(setrlimit(RLIMIT_AS, &was), 0);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(id, -1);
        EXPECT_EQ(said, "kivo: image " + path + " refused: out of memory\n");
        // With the memory back, the same file loads.
        EXPECT_GT(loadTexture(path, false), 0);
    }
#endif
}

TEST(BadTextures, BrokenImageSharedByTwoObjectsIsReportedOnce) {
    // Scratch's caps show its body image: one file, two texture objects, one problem.
    ScratchTextures scratch;
    for (const TgaSample& sample : tgaSamples())
        if (sample.name == "truncated pixel data")
            writeFile("Textures/Material_Scratch.tga", sample.bytes);
    testing::internal::CaptureStderr();
    setupTestStage(true, 1, 3);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(bodyTexture, -1);
    EXPECT_EQ(roundTexture, -1);
    EXPECT_GT(subgearTexture, 0);
    std::size_t lines = 0;
    for (char c : err)
        lines += c == '\n';
    EXPECT_EQ(lines, 1u) << err;
    EXPECT_NE(err.find("Material_Scratch.tga refused"), std::string::npos) << err;
}

TEST(BadTextures, ANewlineInAFailingNameStaysOnOneLine) {
    setupTestStage(true, 1, 5);
    testing::internal::CaptureStderr();
    EXPECT_EQ(loadTexture("Textures/no\nsuch\x1b[2J.tga", false), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
    EXPECT_NE(err.find("no\\nsuch\\x1b[2J.tga"), std::string::npos) << err;
}

// A part whose material image is missing binds -1: that object shows one orange texel, so
// the part stands out from a white floor, while an image that loaded keeps its own.
TEST(BadTextures, MissingMaterialImageShowsItsColourNotWhite) {
    ScratchTextures scratch;
    fs::remove("Textures/Material_Scratch.tga");
    testing::internal::CaptureStderr();
    setupTestStage(true, 1, 3);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(bodyTexture, -1);
    ASSERT_GT(gearTexture, 0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(-1));
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    ASSERT_EQ(width, 1);
    unsigned char texel[4] = {0, 0, 0, 0};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(texel[i], missingImageColour[i] * 255, 1) << i;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(gearTexture));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_GT(width, 1);
    glBindTexture(GL_TEXTURE_2D, 0);
}
