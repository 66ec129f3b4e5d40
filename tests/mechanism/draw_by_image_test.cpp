// Parts drawn image by image (every part's facets of one image, then of the next) must look
// exactly as parts drawn one by one, and a part's image runs must hold its whole shape.
#include "draw/Gl.h"
#include "draw/ShapeRecorder.h"
#include "linkage/JansenWalker.h"
#include "mechanism/GearTrain.h"
#include "mechanism/KivoDev.h"
#include "mechanism/PartShape.h"
#include "stage/Stage.h"
#include "support/GlTest.h"
#include "support/PartMaker.h"
#include "view/Camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <vector>

using namespace kivo;

namespace {
constexpr int width = 800, height = 600;

// The frame as the stage draws it, of a scene built with drawing by image on (its parts'
// images in lists of their own, drawn image by image) or off (each part's list holds its
// facets itself, drawn part by part).
std::vector<unsigned char> frameDrawn(const std::function<std::shared_ptr<KivoDev>()>& make,
                                      bool byImage, float distance) {
    recordingChoices.drawnByImage = byImage;
    const std::shared_ptr<KivoDev> device = make();
    cameraDistance = distance;
    frameStep();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    advanceCamera();
    device->update(1.7f);
    drawFrame();
    recordingChoices.drawnByImage = true;
    return backBufferRgbTopFirst(width, height);
}

// Pixels whose largest channel differs by more than `by`.
int differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b,
                    int by = 0) {
    int differing = 0;
    for (std::size_t i = 0; i < a.size(); i += 3) {
        int worst = 0;
        for (std::size_t c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(a[i + c] - b[i + c]));
        differing += worst > by;
    }
    return differing;
}
} // namespace

// The gear train and the walker (one bar tinted, one pin hidden, so that parts of every kind
// of state are among those drawn by image), near and far (coarse lists): the same picture
// however the parts are drawn.
TEST(DrawByImage, ScenesLookExactlyAsDrawnPartByPart) {
    setupTestStage(true, 2, 5);
    azimuthVelocity = elevationVelocity = 0;
    const struct {
        const char* name;
        std::function<std::shared_ptr<KivoDev>()> make;
    } scenes[] = {
        {"gears", [] { return std::make_shared<GearTrain>(); }},
        {"walker",
         [] {
             auto walker = std::make_shared<JansenWalker>();
             walker->beamOfBar(3).setTint(1.0f, 0.3f, 0.3f);
             for (Kivolet* part : walker->parts)
                 if (dynamic_cast<Rail*>(part)) {
                     part->setVisible(false);
                     break;
                 }
             return walker;
         }},
    };
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene.name);
        {
            const std::shared_ptr<KivoDev> device = scene.make();
            int byImage = 0;
            for (const Kivolet* part : device->parts)
                byImage += part->drawnByImageRuns();
            // Most of each scene is drawn by image (posts without a foot and the walker's
            // hidden pin are not).
            EXPECT_GT(byImage, static_cast<int>(device->parts.size()) / 2);
        }
        for (float distance : {startCameraDistance, 100.0f}) {
            SCOPED_TRACE(testing::Message() << "camera distance " << distance);
            const auto byImage = frameDrawn(scene.make, true, distance);
            const auto byPart = frameDrawn(scene.make, false, distance);
            std::printf("%s at %.0f: %d pixels differ, %d by more than 48\n", scene.name, distance,
                        differingPixels(byImage, byPart), differingPixels(byImage, byPart, 48));
            // From afar, where surfaces of different parts meet within the depth buffer's step,
            // the one drawn first may win a few pixels: by less than the reference images'
            // step, and so few that nothing shows.
            if (distance == startCameraDistance) {
                EXPECT_EQ(differingPixels(byImage, byPart), 0);
            }
            EXPECT_EQ(differingPixels(byImage, byPart, 48), 0);
            EXPECT_LT(differingPixels(byImage, byPart), width * height / 10000);
        }
    }
}

// Every kind of part: the runs' lists together draw the very triangles of the same part
// recorded without image lists, each run with its own image.
TEST(DrawByImage, ImageRunsHoldTheWholeShapeOnceEach) {
    setupTestStage(true);
    for (const NamedPart& kind : everyPartKind()) {
        SCOPED_TRACE(kind.name);
        recordingChoices.drawnByImage = false;
        const std::shared_ptr<Kivolet> plain = kind.make();
        recordingChoices.drawnByImage = true;
        const std::shared_ptr<Kivolet> part = kind.make();
        EXPECT_TRUE(plain->imageRuns.empty());
        for (bool coarse : {false, true}) {
            const auto& runs = coarse ? part->coarseImageRuns : part->imageRuns;
            if (runs.empty()) continue;
            std::set<int> images;
            for (const recorder::ImageRun& run : runs)
                images.insert(run.texture);
            EXPECT_EQ(images.size(), runs.size()) << "an image in two runs";
            const int list = coarse ? plain->coarseListId : plain->listId;
            const auto whole = drawnTriangles(captureFeedback([&] { glCallList(list); }));
            const auto byRuns = drawnTriangles(captureFeedback([&] {
                for (const recorder::ImageRun& run : runs)
                    glCallList(static_cast<GLuint>(run.list));
            }));
            ASSERT_FALSE(whole.empty());
            EXPECT_EQ(triangleDifference(byRuns, whole), "");
        }
    }
    // Lists compiled and executed at once (as tests reading the commands record them) keep
    // their facets inline: a run's list would be called before it was written.
    shapeListMode = GL_COMPILE_AND_EXECUTE;
    const Beam beam(10, 1.2f, 0.3f, 1.8f, 0.5f, 0.1f);
    shapeListMode = GL_COMPILE;
    EXPECT_TRUE(beam.imageRuns.empty());
    EXPECT_FALSE(beam.drawnByImageRuns());
}
