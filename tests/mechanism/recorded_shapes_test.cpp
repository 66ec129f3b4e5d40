#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/ShapeRecorder.h"
#include "mechanism/Beam.h"
#include "mechanism/Gear.h"
#include "mechanism/KivoDev.h"
#include "mechanism/PartShape.h"
#include "mechanism/Pillar.h"
#include "mechanism/Rail.h"
#include "mechanism/Tube.h"
#include "scenery/Ground.h"
#include "scenery/Textures.h"
#include "support/GlTest.h"
#include "support/PartMaker.h"
#include "support/TgaSamples.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace kivo;

// The ways of recording (strips, transforms applied while recording, one floor primitive,
// shared images, blending and clipping only where needed) against the literal recording of
// every command: each must draw the same triangles with the same normals, colours and
// texture coordinates, and leave what the parts' draw relies on.

namespace {

using Prims = std::vector<FeedbackPrimitive>;
constexpr double eps = 1e-3;

const RecordingChoices literal{false, false, false, false, false, false, false, false};

// Three coloured lights from three directions: red, green and blue each read the normal
// along one of them, so a wrong normal shows in the colour.
void lightByNormal() {
    const GLfloat none[4] = {0, 0, 0, 1};
    const GLfloat colours[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    const GLfloat directions[3][4] = {
        {0.8f, 0.2f, 0.5f, 0}, {-0.3f, 0.9f, 0.2f, 0}, {0.1f, -0.4f, 0.9f, 0}};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    for (int i = 0; i < 3; ++i) {
        const GLenum light = GL_LIGHT0 + static_cast<GLenum>(i);
        glEnable(light);
        glLightfv(light, GL_POSITION, directions[i]);
        glLightfv(light, GL_DIFFUSE, colours[i]);
        glLightfv(light, GL_AMBIENT, none);
        glLightfv(light, GL_SPECULAR, none);
    }
    glEnable(GL_LIGHTING);
}

// What the part's recorded commands draw, lit, read as they are recorded
// (GL_COMPILE_AND_EXECUTE); the render-mode and reference-image tests replay the lists
// themselves.
template <typename Make> Prims litShapeOf(const Make& make) {
    shapeListMode = GL_COMPILE_AND_EXECUTE;
    const Prims prims = captureFeedback([&] {
        lightByNormal();
        glColor4f(1, 1, 1, 1);
        make();
    });
    shapeListMode = GL_COMPILE;
    return prims;
}

const std::vector<NamedPart>& parts = everyPartKind();

RecordingChoices only(bool RecordingChoices::*choice) {
    RecordingChoices c = literal;
    c.*choice = true;
    return c;
}

const struct {
    const char* name;
    RecordingChoices choices;
} ways[] = {
    {"strips", only(&RecordingChoices::strips)},
    {"blend", only(&RecordingChoices::opaqueWithoutBlend)},
    {"shared images", only(&RecordingChoices::sharedImageBinding)},
    {"baked transforms", only(&RecordingChoices::bakedTransforms)},
    {"baked, grouped by texture",
     [] {
         RecordingChoices c = only(&RecordingChoices::bakedTransforms);
         c.groupedByTexture = true;
         return c;
     }()},
    {"all", RecordingChoices{}},
};

class RecordedShapes : public testing::TestWithParam<int> {
  protected:
    void SetUp() override { setupTestStage(true, 1, GetParam()); }
    void TearDown() override { recordingChoices = RecordingChoices{}; }
};

std::string setName(const testing::TestParamInfo<int>& info) {
    return info.param == 3 ? "SharedImage" : "OwnImages";
}

} // namespace

TEST_P(RecordedShapes, EveryWayDrawsTheLiteralTriangles) {
    for (const auto& part : parts) {
        recordingChoices = literal;
        const Prims expected = litShapeOf(part.make);
        ASSERT_FALSE(expected.empty()) << part.name;
        for (const auto& way : ways) {
            SCOPED_TRACE(testing::Message() << part.name << ", " << way.name);
            recordingChoices = way.choices;
            const Prims actual = litShapeOf(part.make);
            EXPECT_EQ(triangleDifference(actual, expected), "");
        }
    }
}

TEST_P(RecordedShapes, BakedListsHoldNoMatrixAndLeaveColourBlendingAndTheSharedBinding) {
    const bool shared = GetParam() == 3;
    ASSERT_NE(roundTexture, bodyTexture) << "both objects stay, even from one file";
    ASSERT_TRUE(glIsTexture(static_cast<GLuint>(roundTexture)));
    for (const auto& part : parts) {
        SCOPED_TRACE(part.name);
        for (const RecordingChoices& choices : {literal, RecordingChoices{}}) {
            recordingChoices = choices;
            const bool baked = choices.bakedTransforms;
            const auto built = part.make();
            GLdouble modelView[16], texture[16];
            GLfloat colour[4];
            GLint bound = 0;
            GLboolean blending = GL_FALSE;
            // Rendered, not read back: only the state the list leaves matters here.
            glMatrixMode(GL_TEXTURE);
            glPushMatrix();
            glLoadIdentity();
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glLoadIdentity();
            {
                glColor4f(0.1f, 0.2f, 0.3f, 1.0f);
                glBindTexture(GL_TEXTURE_2D, 0);
                glCallList(static_cast<GLuint>(built->listId));
                glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
                glGetDoublev(GL_TEXTURE_MATRIX, texture);
                glGetFloatv(GL_CURRENT_COLOR, colour);
                glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
                blending = glIsEnabled(GL_BLEND);
            }
            glMatrixMode(GL_TEXTURE);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
            EXPECT_EQ(blending, GL_TRUE) << "blending stays on for what is drawn next";
            const bool ownColours =
                dynamic_cast<Rail*>(built.get()) || dynamic_cast<Beam*>(built.get());
            EXPECT_FLOAT_EQ(colour[0], ownColours ? 1.0f : 0.1f)
                << "colour left as the builder left it";
            if (baked) {
                for (int i = 0; i < 16; ++i) {
                    EXPECT_EQ(modelView[i], i % 5 == 0 ? 1.0 : 0.0) << "model-view element " << i;
                    EXPECT_EQ(texture[i], i % 5 == 0 ? 1.0 : 0.0) << "texture element " << i;
                }
            }
            // pillars end on a cap and beams on a plate's cap; rails bind the body for their
            // balls after any cap, and tubes have no caps
            const bool capped =
                dynamic_cast<Pillar*>(built.get()) || dynamic_cast<Beam*>(built.get());
            const bool gear = dynamic_cast<Gear*>(built.get());
            const int expectedBinding =
                gear ? (choices.sharedImageBinding ? sameImageTexture(subgearTexture)
                                                   : subgearTexture)
                : capped && !(shared && choices.sharedImageBinding) ? roundTexture
                                                                    : bodyTexture;
            EXPECT_EQ(bound, expectedBinding);
            EXPECT_TRUE(built->shapeBounds.known);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MaterialSets, RecordedShapes, testing::Values(3, 5), setName);

// A list replayed must draw what its commands drew as they were recorded: Mesa joins
// primitives that no state command separates, and replayed in feedback or selection such a
// join keeps only its first primitive's mode.
TEST_P(RecordedShapes, ListsReplayWhatTheirCommandsDrewInBothStyles) {
    for (const bool textured : {true, false}) {
        setupTestStage(textured, 1, GetParam());
        for (const auto& part : parts) {
            SCOPED_TRACE(testing::Message() << part.name << (textured ? ", textured" : ", lines"));
            std::shared_ptr<Kivolet> built;
            const Prims recorded = litShapeOf([&] { built = part.make(); });
            const Prims replayed = captureFeedback([&] {
                lightByNormal();
                glColor4f(1, 1, 1, 1);
                built->draw();
            });
            ASSERT_FALSE(recorded.empty());
            // The line style's flat colours come out of feedback otherwise for a list
            // replayed than as it is recorded; its triangles and outlines are counted.
            if (textured) {
                EXPECT_EQ(triangleDifference(replayed, recorded), "");
            }
            EXPECT_EQ(drawnTriangles(replayed).size(), drawnTriangles(recorded).size());
            EXPECT_EQ(countKind(replayed, FeedbackPrimitive::Line),
                      countKind(recorded, FeedbackPrimitive::Line));
        }
    }
}

TEST(RecordedFloor, OnePrimitiveDrawsTheTilesTriangles) {
    setupTestStage(true, 2); // tiles: 1.25 repeats, so every tile restarts the texture
    recordingChoices.oneFloorPrimitive = false;
    const Ground tiles(2);
    recordingChoices.oneFloorPrimitive = true;
    const Ground once(2);
    const auto floorOf = [](const Ground& g) { return captureFeedback([&] { g.draw(); }); };
    EXPECT_EQ(triangleDifference(floorOf(once), floorOf(tiles)), "");
    EXPECT_EQ(drawnTriangles(floorOf(once)).size(), 800u);
}

TEST(RecordedDevice, ClipPlaneStillCutsADeviceAcrossTheFloorAndIsBackOnAfterOneAbove) {
    setupTestStage(true);
    struct Stand : KivoDev {
        Pillar pillar{4, 1, 0, 1};
        Stand() { adopt(1); }
    } stand;
    const double floorPlane[4] = {0, 0, 1, 0};
    for (const double z : {-2.0, 0.0, 3.0}) {
        SCOPED_TRACE(testing::Message() << "device at z " << z);
        stand.setZ(z);
        GLboolean clipAfter = GL_FALSE;
        const Prims prims = captureFeedback([&] {
            glEnable(GL_CLIP_PLANE0);
            glClipPlane(GL_CLIP_PLANE0, floorPlane);
            stand.draw();
            clipAfter = glIsEnabled(GL_CLIP_PLANE0);
            glDisable(GL_CLIP_PLANE0);
        });
        EXPECT_EQ(clipAfter, GL_TRUE);
        const Extent e = extentOf(prims);
        EXPECT_NEAR(e.minZ, std::max(z, 0.0), eps) << "nothing below the floor";
        EXPECT_NEAR(e.maxZ, z + 4, eps);
    }
}

TEST(TextureOpacity, LoaderNotesWhichImagesNeedBlending) {
    setupTestStage(true, 1, 3);
    EXPECT_TRUE(isOpaqueTexture(bodyTexture));
    EXPECT_TRUE(isOpaqueTexture(-1));
    EXPECT_EQ(sameImageTexture(roundTexture), bodyTexture) << "Scratch loads one image twice";
    const struct {
        unsigned char alpha; // of the second of two pixels; the first is opaque
        int depth;
        bool opaque;
    } cases[] = {{255, 32, true}, {254, 32, false}, {0, 32, false}, {0, 24, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "alpha " << int(c.alpha) << " depth " << c.depth);
        const Bytes row = c.depth == 32 ? Bytes{10, 20, 30, 255, 40, 50, 60, c.alpha}
                                        : Bytes{10, 20, 30, 40, 50, 60};
        const Bytes file = makeTga(2, {row}, c.depth, false, false, false);
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        ASSERT_TRUE(uploadTga(file.data(), file.size()));
        EXPECT_EQ(isOpaqueTexture(static_cast<int>(id)), c.opaque);
    }
}
