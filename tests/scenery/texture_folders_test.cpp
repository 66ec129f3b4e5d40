// Where an image is looked for: plain strings in and out, no GL context.
#include "scenery/Textures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivo;

namespace {
struct SearchCase {
    const char* what;
    const char* path;
    // Filled in the order named, environment, program, installed; an empty string adds no
    // candidate.
    TextureFolders folders;
    std::vector<std::string> expected;
};
} // namespace

// A named or environment folder stands in for Textures/ itself, so Textures/A.tga becomes
// /mine/A.tga. The program's folder gives three candidates: below itself, below its parent, and
// below the parent's share/kivo.
TEST(TextureFolders, CandidatesInOrder) {
    const SearchCase cases[] = {
        {"working folder and its parent only",
         "Textures/A.tga",
         {},
         {"Textures/A.tga", "../Textures/A.tga"}},
        {"every folder set: named, environment, working, program, installed",
         "Textures/A.tga",
         {"/mine", "/env", "/opt/kivo/bin", "/usr/share/kivo"},
         {"/mine/A.tga", "/env/A.tga", "Textures/A.tga", "../Textures/A.tga",
          "/opt/kivo/bin/Textures/A.tga", "/opt/kivo/Textures/A.tga",
          "/opt/kivo/share/kivo/Textures/A.tga", "/usr/share/kivo/Textures/A.tga"}},
        {"a path outside Textures/ keeps its folders in a named folder",
         "images/B.tga",
         {"/mine", "", "", ""},
         {"/mine/images/B.tga", "images/B.tga", "../images/B.tga"}},
        {"an absolute path is tried only as it is",
         "/data/C.tga",
         {"/mine", "/env", "/opt/kivo/bin", "/usr/share/kivo"},
         {"/data/C.tga"}},
        {"the installed program's own share folder is not tried twice",
         "Textures/A.tga",
         {"", "", "/usr/bin", "/usr/share/kivo"},
         {"Textures/A.tga", "../Textures/A.tga", "/usr/bin/Textures/A.tga", "/usr/Textures/A.tga",
          "/usr/share/kivo/Textures/A.tga"}},
    };
    // Comparing whole vectors also catches a wrong order, a duplicate or an extra candidate.
    for (const SearchCase& c : cases)
        EXPECT_EQ(imageCandidates(c.path, c.folders), c.expected) << c.what;
}

TEST(TextureFolders, NamedFolderAndEnvironmentAreRead) {
    // Both settings belong to the process and outlast this test, so they are cleared again below.
    setTextureFolder("/named");
    ::setenv("KIVO_TEXTURES", "/from-env", 1);
    const TextureFolders folders = textureFolders();
    EXPECT_EQ(folders.named, "/named");
    EXPECT_EQ(folders.environment, "/from-env");
    // The program's folder depends on where the test binary runs, so only its presence is checked.
    EXPECT_FALSE(folders.program.empty());
    // 11 is the length of /share/kivo; a shorter string would make substr throw and fail the test.
    EXPECT_EQ(folders.installed.substr(folders.installed.size() - 11), "/share/kivo");
    setTextureFolder("");
    ::unsetenv("KIVO_TEXTURES");
    // The second call must see the cleared values, so the result cannot be kept from the first.
    EXPECT_EQ(textureFolders().named, "");
    EXPECT_EQ(textureFolders().environment, "");
}
