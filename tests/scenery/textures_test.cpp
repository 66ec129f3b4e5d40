/*
 * Loads images through loadTexture, loadMaterialSet and uploadTga, then asks GL what arrived:
 * object names, filters, mipmap levels and pixels. The tests pass state through the GL_TEXTURE_2D
 * binding: a load leaves its object bound, and the helpers read whichever object that is.
 * setupTestStage must therefore come before the first load, and a parameter has to be read before
 * anything else is bound. Image paths are relative, so the tests that change the working folder
 * put it back at the end.
 */
#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "scenery/Textures.h"
#include "support/GlTest.h"
#include "support/TgaSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace kivo;

namespace fs = std::filesystem;

namespace {
// Answers for the bound texture, so call it straight after the load it should describe.
int texParameter(GLenum name) {
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
    return v;
}

int boundTexture() {
    GLint v = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &v);
    return v;
}

// Leaves id bound, so a later texParameter or boundTexture call describes this object. The pixels
// come back by value, which lets two calls stand in one comparison.
Bytes levelZeroOf(int id) {
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(id));
    return levelZeroRgba();
}

} // namespace

TEST(Textures, MaterialSetTable) {
    setupTestStage(true, 1, 5);
    // Reference images, each loaded on its own.
    const int metal = loadTexture("Textures/Material_Metal.tga", false);
    const int metalRound = loadTexture("Textures/Material_Metal_Round.tga", false);
    const int scratch = loadTexture("Textures/Material_Scratch.tga", false);
    const int wood = loadTexture("Textures/Material_Wood.tga", false);
    const int metric = loadTexture("Textures/Material_Metric.tga", false);
    const int paper = loadTexture("Textures/Material_Paper.tga", false);
    const int metricRound = loadTexture("Textures/Material_Metric_Round.tga", false);
    const int woodRound = loadTexture("Textures/Material_Wood_Round.tga", false);
    // Sets 0, 6 and -1 fall outside 1 to 5 and must give the same metal pair as set 1. Sets 3 and
    // 4 use one file for both body and round.
    const struct {
        int set;
        int body, round;
    } cases[] = {{0, metal, metalRound},  {1, metal, metalRound},   {6, metal, metalRound},
                 {-1, metal, metalRound}, {2, metric, metricRound}, {3, scratch, scratch},
                 {4, paper, paper},       {5, wood, woodRound}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        // Overwrites the four shared texture ids, so they are checked afresh for each set.
        loadMaterialSet(c.set);
        // Stops here on -1, since the cast in levelZeroOf would turn it into a valid-looking
        // texture name.
        for (int id : {bodyTexture, roundTexture, subgearTexture, gearTexture})
            ASSERT_GT(id, 0);
        // Pixels are compared because names cannot match: the set's object is a different one from
        // the reference, even for the same file.
        EXPECT_EQ(levelZeroOf(bodyTexture), levelZeroOf(c.body));
        EXPECT_EQ(levelZeroOf(roundTexture), levelZeroOf(c.round));
        // Every load makes its own object, also where a set names one file twice.
        EXPECT_NE(bodyTexture, roundTexture);
    }
}

TEST(Textures, FiltersAndTheFullMipmapChain) {
    setupTestStage(true, 1, 5);
    const int plain = loadTexture("Textures/Material_Metal.tga", false);
    ASSERT_GT(plain, 0);
    EXPECT_EQ(boundTexture(), plain);
    // Without the filter flag GL takes the nearest texel in each of two mipmap levels and blends
    // them; with it, as checked below, texels within a level are blended too.
    EXPECT_EQ(texParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_LINEAR);
    EXPECT_EQ(texParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(texParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    GLint w = 0, top = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    int levels = 0;
    // Counts the halvings down to one texel: a width of 256 gives level 8, as 256 >> 8 is 1.
    while ((w >> levels) > 1)
        ++levels;
    // A level that was never defined reports width 0, and an incomplete chain would leave a
    // mipmapped texture unusable for drawing.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, levels, GL_TEXTURE_WIDTH, &top);
    EXPECT_EQ(top, 1) << "mipmap level " << levels << " missing";

    const int filtered = loadTexture("Textures/Material_Metal.tga", true);
    EXPECT_EQ(texParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(texParameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    // Loading the same file again makes a second object, so ids are not shared between loads.
    EXPECT_NE(filtered, plain);
}

TEST(Textures, ParentFolderFallbackAndMissingFile) {
    setupTestStage(true, 1, 5);
    const fs::path sub = fs::current_path() / "kivo-fallback-test";
    fs::create_directories(sub);
    fs::current_path(sub); // Textures/ is now only in the parent
    const int viaParent = loadTexture("Textures/Material_Wood.tga", true);
    EXPECT_GT(viaParent, 0);
    EXPECT_EQ(texParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);

    testing::internal::CaptureStderr();
    const int missing = loadTexture("Textures/No_Such_Image.tga", true);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(missing, -1);
    // One short line naming the image, the first two folders tried (the working folder's
    // first) and a hint; KIVO_VERBOSE=1 lists every folder.
    const std::string head = "kivo: image Textures/No_Such_Image.tga not found in " +
                             (sub / "Textures").string() + ", " +
                             (sub.parent_path() / "Textures").string() + " and ";
    // Only the start is compared, because the number of remaining folders depends on the
    // environment.
    EXPECT_EQ(said.substr(0, head.size()), head);
    EXPECT_NE(said.find("; set KIVO_TEXTURES or run kivo_texgen FOLDER\n"), std::string::npos)
        << said;
    // The installed folder is among those merely counted in the short message; its path appears in
    // the verbose one.
    EXPECT_EQ(said.find("/share/kivo/Textures"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    // Set between two loads in one process, so the variable has to be read when the message is
    // made.
    setenv("KIVO_VERBOSE", "1", 1);
    testing::internal::CaptureStderr();
    loadTexture("Textures/No_Such_Image.tga", true);
    const std::string verbose = testing::internal::GetCapturedStderr();
    unsetenv("KIVO_VERBOSE");
    // The last 5 characters of head are " and ", which the verbose message replaces with further
    // folders.
    EXPECT_EQ(verbose.substr(0, head.size() - 5), head.substr(0, head.size() - 5));
    EXPECT_NE(verbose.find("/share/kivo/Textures; set KIVO_TEXTURES"), std::string::npos)
        << verbose;
    EXPECT_EQ(std::count(verbose.begin(), verbose.end(), '\n'), 1) << verbose;
    // The object made for it stays bound, without an image or a filter change.
    EXPECT_GT(boundTexture(), viaParent);
    // The failed loads asked for the smoother filter, yet GL's initial value is still there.
    EXPECT_EQ(texParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_LINEAR);
    // Step out before deleting, or the process would be left in a removed folder and relative
    // paths would stop working.
    fs::current_path(sub.parent_path());
    fs::remove_all(sub);
}

TEST(Textures, WholeMaterialSetThroughTheParentFolder) {
    const fs::path sub = fs::current_path() / "kivo-fallback-set";
    fs::create_directories(sub);
    // Must come before set-up, which loads the material set relative to the working folder.
    fs::current_path(sub);
    setupTestStage(true, 1, 2);
    for (int id : {bodyTexture, roundTexture, subgearTexture, gearTexture})
        EXPECT_GT(id, 0);
    fs::current_path(sub.parent_path());
    fs::remove_all(sub);
}

TEST(Textures, GeneratedSetIncludesRleImagesThatLoad) {
    setupTestStage(true, 1, 5);
    int rleImages = 0;
    for (const auto& entry : fs::directory_iterator("Textures")) {
        std::ifstream in(entry.path(), std::ios::binary);
        // Zeroed, so a file shorter than three bytes counts as type 0 and is skipped.
        char header[3] = {};
        in.read(header, 3);
        if (header[2] != 10) continue; // run-length encoded true colour
        ++rleImages;
        EXPECT_GT(loadTexture(entry.path().string(), false), 0) << entry.path();
    }
    // Without this the test would pass even if the folder held no run-length image.
    EXPECT_GT(rleImages, 0);
}

TEST(Textures, TgaVariantsLandBottomRowFirst) {
    setupTestStage(true, 1, 5);
    // Two rows of two pixels: top row red then green, bottom row blue then white.
    const Bytes red = {0, 0, 255}, green = {0, 255, 0}, blue = {255, 0, 0}, white = {255, 255, 255};
    // TGA stores blue, green, red, so red is 0, 0, 255. With extra set, an opaque alpha byte
    // follows each pixel, and a row of two grows from 6 bytes to 8.
    auto rowOf = [](const Bytes& a, const Bytes& b, int extra) {
        Bytes row = a;
        if (extra) row.push_back(255);
        row.insert(row.end(), b.begin(), b.end());
        if (extra) row.push_back(255);
        return row;
    };
    struct Case {
        const char* name;
        int depth;
        bool grey, rle, topOrigin;
    } cases[] = {{"24-bit bottom origin", 24, false, false, false},
                 {"24-bit top origin", 24, false, false, true},
                 {"32-bit top origin", 32, false, false, true},
                 {"24-bit RLE bottom origin", 24, false, true, false},
                 {"32-bit RLE top origin", 32, false, true, true},
                 {"8-bit grey", 8, true, false, false},
                 {"8-bit grey RLE top origin", 8, true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Bytes> rows;
        Bytes expectBottomRow;
        if (c.grey) {
            // RLE rows here are one raw pixel then a run, so keep each row's tail uniform.
            rows = {{10, 20}, {200, 200}};
            // a grey image stays luminance: read back as RGBA it is (L, 0, 0, 1)
            expectBottomRow = {200, 0, 0, 255, 200, 0, 0, 255};
        } else {
            const int extra = c.depth == 32;
            // Rows are listed top first whatever the case; topOrigin only tells makeTga how to
            // store them.
            rows = {rowOf(red, green, extra), rowOf(blue, c.rle ? blue : white, extra)};
            // The read-back is RGBA, so stored blue 255, 0, 0 is expected as 0, 0, 255, 255.
            expectBottomRow = c.rle ? Bytes{0, 0, 255, 255, 0, 0, 255, 255}
                                    : Bytes{0, 0, 255, 255, 255, 255, 255, 255};
        }
        const Bytes file = makeTga(2, rows, c.depth, c.grey, c.rle, c.topOrigin);
        GLuint id = 0;
        glGenTextures(1, &id);
        // uploadTga is given no id and fills the bound texture, so the object has to be bound
        // first.
        glBindTexture(GL_TEXTURE_2D, id);
        ASSERT_TRUE(uploadTga(file.data(), file.size()));
        const Bytes pixels = levelZeroOf(static_cast<int>(id));
        ASSERT_EQ(pixels.size(), 16u);
        // GL returns the bottom row first, so the first 8 of the 2 x 2 x 4 = 16 bytes are that row
        // for either origin.
        EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 8), expectBottomRow);
    }
}
