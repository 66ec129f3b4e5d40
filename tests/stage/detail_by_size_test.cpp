// Detail by size on screen, seen as the programs show it: style_gears' and style_linkage's
// scenes read back at camera distances across the whole zoom range, drawn with detail by
// size and at full detail, must look the same.
#include "draw/Gl.h"
#include "linkage/JansenWalker.h"
#include "mechanism/DetailBySize.h"
#include "mechanism/GearTrain.h"
#include "stage/Stage.h"
#include "support/GlTest.h"
#include "view/Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace kivo;

namespace {
constexpr int width = 800, height = 600;

std::vector<unsigned char> frameAt(float distance, KivoDev& device, bool bySize) {
    useDetailBySize(bySize);
    cameraDistance = distance;
    azimuthVelocity = elevationVelocity = 0;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    advanceCamera();
    device.update(1.7f);
    drawFrame();
    return backBufferRgbTopFirst(width, height);
}

// Pixels whose largest channel differs by more than the reference images allow (48).
int differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int differing = 0;
    for (std::size_t i = 0; i < a.size(); i += 3) {
        int worst = 0;
        for (std::size_t c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(a[i + c] - b[i + c]));
        differing += worst > 48;
    }
    return differing;
}

// How many of the device's own parts of the given kind (gears, or rails: the walker's pins)
// that have a coarse list draw it under the current view, and how many have one.
template <class Kind> std::pair<int, int> coarseParts(KivoDev& device) {
    int coarse = 0, withCoarse = 0;
    useDetailBySize(true);
    device.recompute();
    for (Kivolet* part : device.parts) {
        if (!dynamic_cast<Kind*>(part) || part->coarseListId == 0) continue;
        ++withCoarse;
        part->recompute();
        glPushMatrix();
        glMultMatrixd(device.pose.m);
        glMultMatrixd(part->pose.m);
        coarse += listToDraw(*part) == part->coarseListId;
        glPopMatrix();
    }
    return {coarse, withCoarse};
}
} // namespace

// From the nearest zoom to the farthest: the share of visibly differing pixels stays below
// the reference images' tolerance, and far less; the coarse lists are in use from afar. The
// gears keep their full lists from the start view in; the walker's pins, some 7 to 16 pixels
// across there, are already coarse.
TEST(DetailBySize, ScenesLookTheSameAtEveryCameraDistance) {
    setupTestStage(true, 2, 5); // style_gears' and style_linkage's stage
    const struct {
        const char* name;
        std::function<std::shared_ptr<KivoDev>()> make;
        std::pair<int, int> (*coarse)(KivoDev&);
        bool coarseAtStart;
    } scenes[] = {
        {"gears", [] { return std::make_shared<GearTrain>(); }, coarseParts<Gear>, false},
        {"walker", [] { return std::make_shared<JansenWalker>(); }, coarseParts<Rail>, true},
    };
    for (const auto& scene : scenes) {
        SCOPED_TRACE(scene.name);
        const std::shared_ptr<KivoDev> device = scene.make();
        ASSERT_TRUE(frameStep());
        for (float distance : {minCameraDistance, 14.0f, startCameraDistance, 30.0f, 45.0f, 70.0f,
                               100.0f, 150.0f, 250.0f, 400.0f, 650.0f, maxCameraDistance}) {
            SCOPED_TRACE(testing::Message() << "camera distance " << distance);
            const auto full = frameAt(distance, *device, false);
            const auto bySize = frameAt(distance, *device, true);
            const auto [coarse, withCoarse] = scene.coarse(*device);
            const int differing = differingPixels(full, bySize);
            std::printf("%s at %6.0f: %d of %d parts coarse, %d pixels differ\n", scene.name,
                        distance, coarse, withCoarse, differing);
            const double share = static_cast<double>(differing) / (width * height);
            EXPECT_LT(share, 0.005); // the reference images' tolerance
            // Teeth drawn visibly angular (all coarse from the start view in) move about
            // 0.25 % of the gears' picture; what a quarter-pixel departure moves stays far
            // below.
            EXPECT_LT(share, 0.0005);
            ASSERT_GT(withCoarse, 0);
            if (distance == maxCameraDistance) {
                EXPECT_EQ(coarse, withCoarse) << "far away every such part is coarse";
            }
            if (distance == startCameraDistance) {
                EXPECT_EQ(coarse > 0, scene.coarseAtStart);
            }
            if (distance < startCameraDistance && !scene.coarseAtStart) {
                EXPECT_EQ(coarse, 0);
            }
        }
    }
    useDetailBySize(true);
}

namespace {
// The list a gear 5.5 in tip radius draws with its centre `distance` ahead of the eye,
// under the program's projection, in the given render mode; inside a scene pass (which
// reads the view once) or reading the view itself.
int listAt(Gear& gear, double distance, GLenum mode, bool inPass) {
    std::vector<GLuint> names(64);
    std::vector<GLfloat> feedback(64);
    glSelectBuffer(static_cast<GLsizei>(names.size()), names.data());
    glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_3D, feedback.data());
    glRenderMode(mode);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslated(0, 0, -distance);
    std::optional<ScreenViewForPass> pass;
    if (inPass) pass.emplace();
    const int list = listToDraw(gear);
    pass.reset();
    glPopMatrix();
    glRenderMode(GL_RENDER);
    return list;
}
} // namespace

// Near, the full list; far, the coarse one, drawn only to the screen and only while detail by
// size is on; a feedback or selection pass always reads the full list.
TEST(DetailBySize, ListFollowsTheSizeOnScreenInRenderModeOnly) {
    setupTestStage(true);
    Gear gear(20, 0.5f, 1.0f, 1.0f);
    // The box is 11 across: below the gear's threshold from about this far (800 x 600,
    // 45 degrees high).
    ASSERT_GT(gear.coarseBelowPixels, 10);
    const double threshold =
        11 * 300 / std::tan(22.5 * 3.141592653589793 / 180) / gear.coarseBelowPixels;
    const struct {
        const char* name;
        bool bySize;
        double distance;
        GLenum mode;
        bool coarse;
    } cases[] = {
        {"near", true, 0.5 * threshold, GL_RENDER, false},
        {"far", true, 2 * threshold, GL_RENDER, true},
        {"far, detail by size off", false, 2 * threshold, GL_RENDER, false},
        {"far, feedback", true, 2 * threshold, GL_FEEDBACK, false},
        {"far, selection", true, 2 * threshold, GL_SELECT, false},
        {"eye inside the box", true, 1, GL_RENDER, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        useDetailBySize(c.bySize);
        const int expected = c.coarse ? gear.coarseListId : gear.listId;
        EXPECT_EQ(listAt(gear, c.distance, c.mode, false), expected);
        // A scene pass reads the view once for all its parts: the same choice.
        EXPECT_EQ(listAt(gear, c.distance, c.mode, true), expected);
    }
    useDetailBySize(true);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
