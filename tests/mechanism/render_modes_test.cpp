#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/ShapeRecorder.h"
#include "mechanism/Beam.h"
#include "mechanism/Gear.h"
#include "mechanism/GearTrain.h"
#include "mechanism/Pillar.h"
#include "mechanism/Pusher.h"
#include "mechanism/Rail.h"
#include "mechanism/Tube.h"
#include "scenery/Ground.h"
#include "stage/Stage.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace kivo;

// The library's lists replayed as the library records them (GL_COMPILE) in the two render
// modes besides GL_RENDER: selection, the classic way to pick what is under the mouse, and
// feedback. Every case runs in a child process, so a crash inside the GL library shows as
// this test failing, with the case it died in, instead of ending the test program.

namespace {

using Prims = std::vector<FeedbackPrimitive>;

// Something built and drawn as a program would: `build` makes it (the lists are recorded
// then), the returned function draws it.
struct Case {
    const char* name;
    std::function<std::function<void()>()> build;
    bool sameTriangles = true; // else only as many
};

template <typename Part, typename... Sizes>
std::function<std::function<void()>()> part(Sizes... s) {
    return [=] {
        auto made = std::make_shared<Part>(static_cast<float>(s)...);
        made->setHeading(30);
        made->setTilt(20);
        return std::function<void()>([made] { made->draw(); });
    };
}

const Case cases[] = {
    {"pillar", part<Pillar>(6, 1, 1, 2)},
    {"pillar without foot", part<Pillar>(5, 0.5f, 0, 1)},
    {"rail with balls", part<Rail>(10, 0.5f, 1, 1)},
    {"rail with caps", part<Rail>(10, 0.5f, 0.2f, 0.3f)},
    {"tube", part<Tube>(2, 1, 0.3f, 0.5f, 0.3f)},
    {"beam", part<Beam>(10, 1.2f, 0.3f, 1.8f, 0.5f, 0.1f)},
    {"beam without plates", part<Beam>(5, 0.3f, 0.1f, 1, 0.5f, 0)},
    {"gear",
     [] {
         auto gear = std::make_shared<Gear>(20, 0.5f, 0.6f, 0.5f);
         gear->setSpin(7);
         return std::function<void()>([gear] { gear->draw(); });
     }},
    {"pusher",
     [] {
         auto pusher = std::make_shared<Pusher>(10, 1);
         pusher->update(1.3f);
         return std::function<void()>([pusher] { pusher->draw(); });
     }},
    {"gear train",
     [] {
         auto train = std::make_shared<GearTrain>();
         train->update(2.1f);
         return std::function<void()>([train] { train->draw(); });
     }},
    {"floor", [] { return std::function<void()>([] { ground->draw(); }); }},
    {"scene",
     [] {
         auto pusher = std::make_shared<Pusher>(10, 1);
         auto train = std::make_shared<GearTrain>();
         train->setX(-20);
         pusher->update(0.7f);
         train->update(0.7f);
         return std::function<void()>([pusher, train] {
             drawScene();
             ground->draw();
             drawSceneAfterGround();
         });
     },
     // Whole, the literal recording leaves the colour and lighting of some vertices of the
     // gear train otherwise than the recording in use: the triangles are counted instead.
     false},
};

// Replays in selection mode under one name; returns the hit count, -1 for an overflow.
int selectionHits(const std::function<void()>& draw) {
    std::vector<GLuint> hits(4096);
    glSelectBuffer(static_cast<GLsizei>(hits.size()), hits.data());
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(0, 0, -40);
    draw();
    glPopMatrix();
    return glRenderMode(GL_RENDER);
}

// One style and one state of the images, every case in both modes. In feedback mode each
// case must draw the triangles of the same case recorded literally (every recording choice
// off: state and matrix commands between all primitives), which draws what the solids
// describe; in selection mode it must hit. Returns the failures, one a line.
std::string replayEveryCase(bool textured, bool imagesFound) {
    setupTestStage(textured, 2, 5);
    std::string failures;
    for (const Case& c : cases) {
        std::fprintf(stderr, "case %s\n", c.name); // names the case a crash happens in
        // Clipping only where the floor cuts changes no triangle; it stays as in every frame.
        recordingChoices = RecordingChoices{false, false, false, false, false, true, false, false};
        Prims expected;
        {
            const auto draw = c.build();
            expected = captureFeedback(draw);
        }
        recordingChoices = RecordingChoices{};
        const auto draw = c.build();
        Prims actual = captureFeedback(draw);
        if (!imagesFound) {
            // Untextured surfaces: the texture coordinates are not drawn, and the literal
            // recording leaves some of them untransformed.
            for (Prims* set : {&expected, &actual})
                for (auto& p : *set)
                    for (auto& v : p.vertices)
                        v.s = v.t = 0;
        }
        const std::size_t drawn = drawnTriangles(actual).size();
        if (actual.empty()) failures += std::string(c.name) + ": nothing drawn\n";
        const std::string difference = c.sameTriangles ? triangleDifference(actual, expected, 2e-3)
                                       : drawn == drawnTriangles(expected).size()
                                           ? ""
                                           : std::to_string(drawn) + " triangles drawn, " +
                                                 std::to_string(drawnTriangles(expected).size()) +
                                                 " expected";
        if (!difference.empty()) failures += std::string(c.name) + ": " + difference + "\n";
        const int hits = selectionHits(draw);
        if (hits != 1)
            failures += std::string(c.name) + ": " + std::to_string(hits) + " selection hits\n";
        if (const GLenum error = glGetError())
            failures += std::string(c.name) + ": GL error " + std::to_string(error) + "\n";
    }
    return failures;
}

struct Setting {
    const char* name;
    bool textured;
    bool imagesFound;
};

// Named in test listings by name, not by bytes (ctest's test names come from them).
void PrintTo(const Setting& value, std::ostream* out) { *out << value.name; }

class RenderModes : public testing::TestWithParam<Setting> {};

} // namespace

TEST_P(RenderModes, EveryListReplaysInSelectionAndFeedback) {
    const Setting setting = GetParam();
    testing::FLAGS_gtest_death_test_style = "fast";
    EXPECT_EXIT(
        {
            // The working folder holds Textures/; an empty one makes every image missing,
            // as for a program started away from its images.
            char folder[] = "/tmp/kivo-no-images-XXXXXX";
            if (!setting.imagesFound && (!mkdtemp(folder) || chdir(folder) != 0)) std::_Exit(3);
            const std::string failures = replayEveryCase(setting.textured, setting.imagesFound);
            if (!setting.imagesFound) rmdir(folder);
            std::fprintf(stderr, "%s", failures.c_str());
            std::fflush(stderr);
            std::_Exit(failures.empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Styles, RenderModes,
                         testing::Values(Setting{"TexturedImagesFound", true, true},
                                         Setting{"TexturedImagesMissing", true, false},
                                         Setting{"LineImagesFound", false, true},
                                         Setting{"LineImagesMissing", false, false}),
                         [](const testing::TestParamInfo<Setting>& info) {
                             return std::string(info.param.name);
                         });
