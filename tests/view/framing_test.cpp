// Framing devices on a real stage: what GL draws of them after frameDevice, read back
// through feedback mode under the stage's own projection and view.
#include "draw/Gl.h"
#include "mechanism/DeviceBounds.h"
#include "mechanism/Gear.h"
#include "mechanism/GearMesh.h"
#include "mechanism/KivoDev.h"
#include "mechanism/PartShape.h"
#include "mechanism/Pillar.h"
#include "mechanism/Rail.h"
#include "stage/Stage.h"
#include "support/GlTest.h"
#include "view/Camera.h"
#include "view/Framing.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace kivo;

namespace {
// A post with an arm that swings half a turn over two seconds, and a gear train on a
// carried device, all scaled by `size` and placed at `at`: its motion, not one moment,
// decides what must stay in view.
struct Swinger : KivoDev {
    float size;
    Pillar post;
    Rail arm;
    Gear pinion, wheel;
    struct Riding : KivoDev {
        Gear gear;
        // Wider than the arm's sweep: only the gear's own box keeps it in view.
        explicit Riding(float size) : gear(80, 0.2f * size, 0.3f * size, 0) { adopt(gear); }
    } riding;
    GearMesh mesh;

    Swinger(float size, Vec4 at)
        : size(size), post(4 * size, 0.5f * size, 0.3f * size, 1.0f * size),
          arm(6 * size, 0.3f * size, 0.6f * size, 0.6f * size),
          pinion(17, 0.1f * size, 0.3f * size, 0), wheel(30, 0.1f * size, 0.3f * size, 0),
          riding(size), mesh(pinion, wheel, 0) {
        adopt(post, arm, pinion, wheel);
        carry(riding);
        setPosition(at);
        arm.setZ(4 * size);
        arm.setTilt(90);
        pinion.setPosition({0, 0, 0.5 * size, 1});
        wheel.setPosition(mesh.secondCentre(pinion.position()));
        riding.setPosition({0, 0, 5 * size, 1}); // up on the post: reaches above it
    }
    void update(float t) override {
        arm.setHeading(90.0 * t);
        pinion.setSpin(60.0 * t);
        wheel.setSpin(mesh.secondSpin(pinion.spin()));
    }
};

struct WindowBox {
    double minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;
    std::size_t vertices = 0;
};

// Window coordinates of every vertex the scene pass sends, under the stage's projection
// and the view the camera has placed.
void addDrawnScene(WindowBox& box) {
    std::vector<GLfloat> buffer(4 << 20);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    drawScene();
    const GLint used = glRenderMode(GL_RENDER);
    ASSERT_GT(used, 0) << "nothing drawn, or the feedback buffer overflowed";
    auto vertex = [&](GLint& i) {
        box.minX = std::min<double>(box.minX, buffer[i]);
        box.maxX = std::max<double>(box.maxX, buffer[i]);
        box.minY = std::min<double>(box.minY, buffer[i + 1]);
        box.maxY = std::max<double>(box.maxY, buffer[i + 1]);
        ++box.vertices;
        i += 3;
    };
    for (GLint i = 0; i < used;) {
        const GLint token = static_cast<GLint>(buffer[i++]);
        if (token == GL_POLYGON_TOKEN) {
            const GLint n = static_cast<GLint>(buffer[i++]);
            for (GLint k = 0; k < n; ++k)
                vertex(i);
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            vertex(i), vertex(i);
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            ++i;
        } else {
            vertex(i); // points, bitmaps, pixel operations: one vertex
        }
    }
}

// Where the device's motion over two seconds lands in the window, seen from the view the
// next frame step places.
WindowBox drawnOverTwoSeconds(KivoDev& device) {
    glLoadIdentity();
    advanceCamera(); // the view for the next frame, as the frame step places it
    WindowBox box;
    for (float t = 0; t <= 2.0f; t += 0.125f) {
        device.update(t);
        addDrawnScene(box);
    }
    return box;
}

// Checks that nothing lies within the margin (no part is cut by the view's edges) and
// returns how much of the rest the drawing fills: the larger of its width and height
// shares.
double filledWithinMargin(const WindowBox& box, int width, int height, double margin) {
    const double keepX = margin * width / 2, keepY = margin * height / 2;
    EXPECT_GE(box.minX, keepX - 1);
    EXPECT_LE(box.maxX, width - keepX + 1);
    EXPECT_GE(box.minY, keepY - 1);
    EXPECT_LE(box.maxY, height - keepY + 1);
    return std::max((box.maxX - box.minX) / (width - 2 * keepX),
                    (box.maxY - box.minY) / (height - 2 * keepY));
}
} // namespace

TEST(FrameDevice, DevicesOfVeryDifferentSizesFillTheViewWithinTheMargin) {
    setupTestStage(false);
    int width = 0, height = 0;
    drawingSize(width, height);
    const double margin = 0.1;
    const struct {
        float size;
        Vec4 at;
    } cases[] = {{0.01f, {0, 0, 0, 1}}, {1.0f, {5, -3, 0, 1}}, {150.0f, {300, 200, 0, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size);
        Swinger device(c.size, c.at);
        frameDevice(device, 2.0, margin);
        const WindowBox box = drawnOverTwoSeconds(device);
        ASSERT_GT(box.vertices, 1000u);
        // Nothing within the margin, and the device fills most of the rest's width or
        // height.
        EXPECT_GT(filledWithinMargin(box, width, height, margin), 0.75);
        // The camera can come nearer than its framed view, and farther.
        EXPECT_LE(cameraNearest(), cameraDistance / 4 + 1e-6f);
        EXPECT_GE(cameraFarthest(), cameraDistance * 4 - 1e-3f);
    }
}

TEST(FrameDevice, GearBoundsHoldTheDrawnGearTightly) {
    setupTestStage(true);
    Gear gear(20, 0.5f, 1.0f, 1.0f); // tip radius 5.5, hub 1.5 thick
    ASSERT_TRUE(gear.shapeBounds.known);
    const Extent e = extentOf(captureFeedback([&] {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        gear.draw();
    }));
    // 20 teeth: at spin 0 tips point along +x, -x, +y and -y.
    const double drawn[2][3] = {{e.minX, e.minY, e.minZ}, {e.maxX, e.maxY, e.maxZ}};
    // The box holds all of it, and no more than the tips' own rounding (their corners sit
    // a little off the centre line, so just inside the tip circle along each axis).
    for (int i = 0; i < 3; ++i) {
        EXPECT_LE(gear.shapeBounds.low[i], drawn[0][i] + 1e-4) << i;
        EXPECT_GE(gear.shapeBounds.high[i], drawn[1][i] - 1e-4) << i;
        EXPECT_LT(drawn[0][i] - gear.shapeBounds.low[i], 0.005) << i;
        EXPECT_LT(gear.shapeBounds.high[i] - drawn[1][i], 0.005) << i;
    }
}

TEST(GearMeshFromGears, ReadsTheTeethAndSaysWhenTheModulesDiffer) {
    setupTestStage(true);
    Gear pinion(17, 0.2f, 0.4f, 0.3f), wheel(40, 0.2f, 0.4f, 0.3f), odd(30, 0.25f, 0.4f, 0.3f);
    testing::internal::CaptureStderr();
    const GearMesh mesh(pinion, wheel, -30);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(mesh.firstTeeth, 17);
    EXPECT_EQ(mesh.secondTeeth, 40);
    EXPECT_NEAR(mesh.centreDistance(), (17 + 40) * 0.2 / 2, 1e-6);
    EXPECT_EQ(mesh.direction, -30);
    testing::internal::CaptureStderr();
    const GearMesh bad(pinion, odd, 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("kivo: gears of module 0.2", 0), 0u) << said;
    EXPECT_NE(said.find("cannot mesh"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

namespace {
// One big gear turning on its axis, lying flat, its lowest face `above` the floor.
struct Turntable : KivoDev {
    Gear gear{40, 0.25f, 0.5f, 0.5f}; // tip radius 5.25
    explicit Turntable(double above) {
        adopt(gear);
        gear.setZ(above - gear.shapeBounds.low[2]);
    }
    void update(float t) override { gear.setSpin(45.0 * t); }
};
} // namespace

// A turning gear is framed by its circle, not by the square its box sweeps (which leaves a
// third of the view empty); a part that dips through the floor is named, one resting on it
// is not.
TEST(FrameDevice, TurningGearFillsTheViewAndPartsBelowTheFloorAreNamed) {
    setupTestStage(false);
    int width = 0, height = 0;
    drawingSize(width, height);
    const double margin = 0.1;
    {
        Turntable table(0); // resting on the floor
        testing::internal::CaptureStderr();
        frameDevice(table, 2.0, margin);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_GT(filledWithinMargin(drawnOverTwoSeconds(table), width, height, margin), 0.9);
    }
    {
        Turntable sunk(-1);
        sunk.gear.setName("turntable");
        testing::internal::CaptureStderr();
        frameDevice(sunk, 2.0, margin);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "kivo: frameDevice: 'turntable' (a Gear) goes 1 below the floor (z = 0) "
                        "at 0 s of the motion framed; raise the device (setZ) to stand it on the "
                        "floor\n");
    }
}

namespace {
// A carrier that shows nothing itself and moves the device it carries: the carried
// device's place and turn come from the carrier's update alone.
struct Carrier : KivoDev {
    struct Carried : KivoDev {
        Gear gear{40, 0.2f, 0.4f, 0};
        Carried() { adopt(gear); }
    } carried;
    Carrier() {
        carry(carried);
        setPosition({30, 10, 0, 1});
        setHeading(90);
    }
    void update(float t) override {
        carried.setPosition({3.0 * t, 0, 1, 1}); // slides 6 along the carrier's x in 2 s
        carried.gear.setSpin(45.0 * t);
    }
};
} // namespace

TEST(FrameDevice, ACarriedDeviceIsFramedWhereItsCarriersPutItAsTheyMoveIt) {
    setupTestStage(false);
    int width = 0, height = 0;
    drawingSize(width, height);
    const double margin = 0.1;
    Carrier carrier;
    frameDevice(carrier.carried, 2.0, margin);
    EXPECT_GT(filledWithinMargin(drawnOverTwoSeconds(carrier), width, height, margin), 0.9);
}
