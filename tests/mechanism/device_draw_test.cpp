#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "mechanism/KivoDev.h"
#include "mechanism/Pillar.h"
#include "stage/Stage.h"
#include "support/GlTest.h"
#include "view/Camera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace kivo;

// The scene passes over free parts and devices, read back through feedback mode, and
// one real frame read back from the window.

namespace {

using Prims = std::vector<FeedbackPrimitive>;
constexpr double eps = 1e-3;

// A part whose shape is four points: its origin and the tips of its unit axes. The part's
// tag rides in the texture s coordinate, so a capture tells the parts apart.
struct Marker : Kivolet {
    explicit Marker(int tag) {
        listId = takeListId();
        glNewList(static_cast<GLuint>(listId), GL_COMPILE);
        glBegin(GL_POINTS);
        const float s = static_cast<float>(tag);
        glTexCoord2f(s, 0), glVertex3f(0, 0, 0);
        glTexCoord2f(s, 1), glVertex3f(1, 0, 0);
        glTexCoord2f(s, 2), glVertex3f(0, 1, 0);
        glTexCoord2f(s, 3), glVertex3f(0, 0, 1);
        glEnd();
        glEndList();
    }
};

// A concrete device in the usual way: builds its parts, then adopts them (newest first).
struct Carrier : KivoDev {
    Marker first{2}, second{3};
    Carrier() { adopt(2); }
};

struct Vec3 {
    double x, y, z;
};

// Where a marker was drawn: its origin and its three axes, in the capture's frame.
struct Drawn {
    int tag;
    Vec3 origin, xAxis, yAxis, zAxis;
};

std::vector<Drawn> drawnMarkers(const Prims& prims) {
    std::vector<Drawn> out;
    for (std::size_t i = 0; i + 3 < prims.size(); i += 4) {
        const FeedbackVertex* v[4];
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(prims[i + k].kind, FeedbackPrimitive::Point);
            v[k] = &prims[i + k].vertices[0];
        }
        auto minus = [](const FeedbackVertex* a, const FeedbackVertex* b) {
            return Vec3{a->x - b->x, a->y - b->y, a->z - b->z};
        };
        out.push_back({static_cast<int>(std::lround(v[0]->s)),
                       {v[0]->x, v[0]->y, v[0]->z},
                       minus(v[1], v[0]),
                       minus(v[2], v[0]),
                       minus(v[3], v[0])});
    }
    EXPECT_EQ(prims.size() % 4, 0u);
    return out;
}

// Runs the scene pass with texture coordinates as recorded.
std::vector<Drawn> drawnScene() {
    return drawnMarkers(captureFeedback([] {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        drawScene();
    }));
}

std::vector<int> tagsOf(const std::vector<Drawn>& drawn) {
    std::vector<int> tags;
    for (const auto& d : drawn)
        tags.push_back(d.tag);
    return tags;
}

void expectNear(const Vec3& actual, const Vec3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, eps) << what;
    EXPECT_NEAR(actual.y, expected.y, eps) << what;
    EXPECT_NEAR(actual.z, expected.z, eps) << what;
}

// Free marker 1, a device carrying markers 2 and 3, and marker 4 built after the adoption.
// The device lies on its side (tilt 90): its local x points down, its local z along +x.
// The lifted parts are turned or carried so that a lift along the wrong axis shows.
void placeScene(Marker& free, Carrier& device, Marker& late) {
    free.setPosition({-5, 0, 0});
    free.setHeading(90);
    free.setTilt(90); // local z along world +y, so the lift must follow the pose
    free.setLift(1);
    device.setPosition({10, 0, 0});
    device.setTilt(90);
    device.setLift(2);
    device.first.setPosition({1, 0, 0});
    device.first.setLift(0.5);
    device.second.setPosition({0, 3, 0});
    device.second.setHeading(90);
    late.setPosition({0, 0, 7});
}

} // namespace

TEST(DeviceDraw, FreePartsFirstThenDevicePartsThroughDevicePoseLiftPartPoseAndLift) {
    setupTestStage(true);
    Marker free(1);
    Carrier device;
    Marker late(4); // built after the adoption: stays free
    placeScene(free, device, late);

    const std::vector<Drawn> drawn = drawnScene();
    // the device's own free entry draws nothing; its parts follow, newest first
    ASSERT_EQ(tagsOf(drawn), (std::vector<int>{1, 4, 3, 2}));
    const struct {
        Vec3 origin, xAxis, yAxis, zAxis;
    } expected[] = {
        {{-5, 1, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{0, 0, 7}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        // (0, 3, 0) in the device, raised 2 along the device's z, which is world +x
        {{12, 3, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        // (1, 0, 0) in the device, the part's lift 0.5 and the device's 2 both along world +x
        {{12.5, 0, -1}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "part " << drawn[i].tag);
        expectNear(drawn[i].origin, expected[i].origin, "origin");
        expectNear(drawn[i].xAxis, expected[i].xAxis, "x axis");
        expectNear(drawn[i].yAxis, expected[i].yAxis, "y axis");
        expectNear(drawn[i].zAxis, expected[i].zAxis, "z axis");
    }
}

TEST(DeviceDraw, DeviceLiftMovesOnlyItsPartsAlongTheDeviceAxisAndNoPosition) {
    setupTestStage(true);
    Marker free(1);
    Carrier device;
    Marker late(4);
    placeScene(free, device, late);
    const std::vector<Drawn> before = drawnScene();
    const Vec4 firstAt = device.first.position(), secondAt = device.second.position();
    const Vec4 firstTip = device.first.pointAt(1);

    device.setLift(5); // 3 more along the device's z, world +x
    const std::vector<Drawn> after = drawnScene();
    ASSERT_EQ(tagsOf(after), tagsOf(before));
    for (std::size_t i = 0; i < after.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "part " << after[i].tag);
        const bool inDevice = after[i].tag == 2 || after[i].tag == 3;
        const Vec3& o = before[i].origin;
        expectNear(after[i].origin, inDevice ? Vec3{o.x + 3, o.y, o.z} : o, "origin");
        expectNear(after[i].zAxis, before[i].zAxis, "z axis");
    }
    for (const auto& [was, now] : {std::pair{firstAt, device.first.position()},
                                   std::pair{secondAt, device.second.position()},
                                   std::pair{firstTip, device.first.pointAt(1)}}) {
        EXPECT_EQ(now.x, was.x);
        EXPECT_EQ(now.y, was.y);
        EXPECT_EQ(now.z, was.z);
    }
}

TEST(DeviceDraw, HiddenPartsAreSkippedButAHiddenDeviceStillDrawsItsParts) {
    setupTestStage(true);
    const struct {
        bool hideDevice, hideFree, hideFirst;
        std::vector<int> tags;
    } cases[] = {
        {false, false, false, {1, 4, 3, 2}}, {true, false, false, {1, 4, 3, 2}},
        {false, true, false, {4, 3, 2}},     {false, false, true, {1, 4, 3}},
        {true, true, true, {4, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hidden: device " << c.hideDevice << " free part "
                                        << c.hideFree << " device part " << c.hideFirst);
        Marker free(1);
        Carrier device;
        Marker late(4);
        placeScene(free, device, late); // every pose is dirty now
        device.setVisible(!c.hideDevice);
        free.setVisible(!c.hideFree);
        device.first.setVisible(!c.hideFirst);

        EXPECT_EQ(tagsOf(drawnScene()), c.tags);
        // a skipped part is not recomputed; the device always is, to place its parts
        EXPECT_EQ(free.dirty, c.hideFree);
        EXPECT_EQ(device.first.dirty, c.hideFirst);
        EXPECT_FALSE(device.second.dirty);
        EXPECT_FALSE(device.dirty);
    }
}

TEST(DeviceDraw, HiddenPartMakesNoGlCallAtAll) {
    setupTestStage(true);
    Marker hidden(1), shown(2);
    hidden.setVisible(false);
    hidden.setPosition({1, 2, 3});
    shown.setPosition({1, 2, 3});

    // A state that a drawing part would change in several places.
    auto preset = [] {
        glDisable(GL_LIGHTING);
        glShadeModel(GL_FLAT);
        glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
        glMatrixMode(GL_PROJECTION);
    };
    struct State {
        GLboolean lighting;
        GLint shade, matrixMode;
        GLfloat colour[4];
        GLenum error;
    };
    auto read = [] {
        State s{};
        s.lighting = glIsEnabled(GL_LIGHTING);
        glGetIntegerv(GL_SHADE_MODEL, &s.shade);
        glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
        glGetFloatv(GL_CURRENT_COLOR, s.colour);
        s.error = glGetError();
        return s;
    };
    State afterHidden{}, afterShown{};
    const Prims prims = captureFeedback([&] {
        preset();
        hidden.draw();
        afterHidden = read();
        preset();
        shown.draw();
        afterShown = read();
        glMatrixMode(GL_MODELVIEW);
    });
    EXPECT_EQ(afterHidden.lighting, GL_FALSE);
    EXPECT_EQ(afterHidden.shade, GL_FLAT);
    EXPECT_EQ(afterHidden.matrixMode, GL_PROJECTION);
    EXPECT_FLOAT_EQ(afterHidden.colour[3], 0.4f);
    EXPECT_TRUE(hidden.dirty);
    // the same preset is changed by a part that draws
    EXPECT_EQ(afterShown.lighting, GL_TRUE);
    EXPECT_EQ(afterShown.shade, GL_SMOOTH);
    EXPECT_EQ(afterShown.matrixMode, GL_MODELVIEW);
    EXPECT_FLOAT_EQ(afterShown.colour[3], 1.0f);
    EXPECT_FALSE(shown.dirty);
    EXPECT_EQ(afterShown.error, static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(prims.size(), 4u); // only the shown marker's points
}

namespace {
struct AfterGroundCall {
    int tag;
    std::array<GLdouble, 16> modelView;
};

// A part that notes when the after-ground pass reaches it, and in which frame.
struct Recorder : Kivolet {
    int tag;
    std::vector<AfterGroundCall>& log;
    Recorder(int tag, std::vector<AfterGroundCall>& log) : tag(tag), log(log) {}
    void drawAfterGround() override {
        AfterGroundCall call{tag, {}};
        glGetDoublev(GL_MODELVIEW_MATRIX, call.modelView.data());
        log.push_back(call);
    }
};

struct RecorderCarrier : KivoDev {
    Recorder first, second;
    explicit RecorderCarrier(std::vector<AfterGroundCall>& log) : first(2, log), second(3, log) {
        adopt(2);
    }
};
} // namespace

TEST(DeviceDraw, AfterGroundPassVisitsFreePartsThenDevicePartsInTheDeviceFrame) {
    setupTestStage(true);
    std::vector<AfterGroundCall> log;
    Recorder free(1, log);
    free.setPosition({5, 5, 5});     // the pass does not place a part by its own pose
    Pillar pillar(3, 1, 0.5f, 1.5f); // draws nothing after the ground
    RecorderCarrier device(log);
    Recorder late(4, log);
    device.setPosition({10, 0, 0});
    device.setTilt(90);
    device.setLift(2);
    device.first.setPosition({1, 1, 1});
    // visibility is a matter of draw, not of this pass
    device.second.setVisible(false);
    late.setVisible(false);

    GLdouble afterPass[16];
    const Prims prims = captureFeedback([&] {
        drawSceneAfterGround();
        glGetDoublev(GL_MODELVIEW_MATRIX, afterPass);
    });
    EXPECT_TRUE(prims.empty());
    ASSERT_EQ(log.size(), 4u);
    const GLdouble identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // device pose with its lift: local x down, local z along +x, origin raised to x = 12
    const GLdouble deviceFrame[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 12, 0, 0, 1};
    const struct {
        int tag;
        const GLdouble* frame;
    } expected[] = {{1, identity}, {4, identity}, {3, deviceFrame}, {2, deviceFrame}};
    for (std::size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "call " << i);
        EXPECT_EQ(log[i].tag, expected[i].tag);
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(log[i].modelView[k], expected[i].frame[k], 1e-9) << k;
    }
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(afterPass[k], identity[k]) << "matrix not restored";
}

namespace {
// Samples window pixels at object points when the real frame's direct after-ground pass
// reaches it: the ground and everything else is drawn by then, the swap not yet done.
// Built last, it is the last free part, so it runs after every other part's pass.
struct PixelProbe : Kivolet {
    std::vector<Vec3> points;
    std::vector<Rgb> seen;
    void drawAfterGround() override {
        GLdouble m[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, m);
        const double det = m[0] * (m[5] * m[10] - m[9] * m[6]) -
                           m[4] * (m[1] * m[10] - m[9] * m[2]) + m[8] * (m[1] * m[6] - m[5] * m[2]);
        if (det < 0) return; // the mirrored pass
        seen.clear();
        for (const Vec3& p : points) {
            double wx = 0, wy = 0;
            projectToWindow(p.x, p.y, p.z, wx, wy);
            seen.push_back(pixelAt(static_cast<int>(wx), static_cast<int>(wy)));
        }
    }
};

int difference(const Rgb& a, const Rgb& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}
} // namespace

TEST(DeviceDraw, RealFrameShowsFreeAndDevicePartsWhereTheirPosesPutThemAndTheirReflections) {
    setupTestStage(true, 1, 5); // marble mirror floor
    cameraDistance = 20, cameraElevation = 0.4f, cameraAzimuth = 0.4f;
    azimuthVelocity = elevationVelocity = 0;

    Pillar free(4, 0.8f, 0.5f, 1.2f);
    free.setPosition({-3, 3, 0});
    struct Holder : KivoDev {
        Pillar pillar{4, 0.8f, 0.5f, 1.2f};
        Holder() { adopt(1); }
    } device;
    device.setPosition({3, -3, 0});
    device.setHeading(90);
    device.pillar.setPosition({2, 0, 0}); // along the device's x, which is world +y: (3, -1)
    PixelProbe probe;
    probe.points = {
        {-3, 3, 2}, {-3, 3, -2}, // the free pillar and its reflection
        {3, -1, 2}, {3, -1, -2}, // the device's pillar and its reflection
        {2, 0, 2},  {2, 0, -2},  // where that pillar would be without the device's pose
    };

    ASSERT_TRUE(frameStep()); // drawn with the set-up view; places the orbit camera
    ASSERT_TRUE(frameStep());
    ASSERT_EQ(probe.seen.size(), probe.points.size());
    const std::vector<Rgb> withParts = probe.seen;

    free.setVisible(false);
    device.pillar.setVisible(false);
    ASSERT_TRUE(frameStep()); // the same view: the camera does not move on its own
    const std::vector<Rgb> floorOnly = probe.seen;

    for (std::size_t i = 0; i < probe.points.size(); ++i) {
        const Vec3& p = probe.points[i];
        const int d = difference(withParts[i], floorOnly[i]);
        SCOPED_TRACE(testing::Message()
                     << "at (" << p.x << ", " << p.y << ", " << p.z << "): with parts "
                     << withParts[i].r << "," << withParts[i].g << "," << withParts[i].b
                     << " without " << floorOnly[i].r << "," << floorOnly[i].g << ","
                     << floorOnly[i].b);
        if (i < 4) {
            // a quarter of the reflection shows through the floor, so it changes less
            EXPECT_GT(d, p.z > 0 ? 60 : 15);
        } else {
            EXPECT_LE(d, 2);
        }
    }
}

namespace {
// A rotor device carrying marker 6 at its origin and marker 5 one unit up its local y,
// itself carried by a tower device whose own part is marker 7.
struct Rotor : KivoDev {
    Marker hub{6}, blade{5};
    Rotor() {
        adopt(2);
        blade.setPosition({0, 1, 0});
        setPosition({2, 0, 5});
        setRoll(90); // local y along the tower's z, local z along the tower's -y
    }
};
struct Tower : KivoDev {
    Marker mast{7};
    Rotor rotor;
    Tower() {
        adopt(2); // the mast and the rotor's own (empty) entry
        carry(rotor);
        setLift(1);
    }
};
} // namespace

TEST(DeviceDraw, CarriedDeviceFollowsItsCarrierMovedAndTurnedAndIsNotDrawnOnItsOwn) {
    setupTestStage(true);
    Marker free(1);
    Tower tower;
    const struct {
        Vec4 position;
        double heading;
        Vec3 hub, blade, xAxis, yAxis, zAxis; // where the rotor's markers must be
    } cases[] = {
        // the rotor at (2, 0, 5) + lift 1 in the tower, turned 90: world (10, 2, 6)
        {{10, 0, 0}, 90, {10, 2, 6}, {10, 2, 7}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        // moved and turned round: (-3, 4, 0) + (-2, 0, 6)
        {{-3, 4, 0}, 180, {-5, 4, 6}, {-5, 4, 7}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tower at heading " << c.heading);
        tower.setPosition(c.position);
        tower.setHeading(c.heading);
        const std::vector<Drawn> drawn = drawnScene();
        // free part, the tower's part, then the carried rotor's parts; each exactly once
        ASSERT_EQ(tagsOf(drawn), (std::vector<int>{1, 7, 5, 6}));
        const Drawn& blade = drawn[2];
        const Drawn& hub = drawn[3];
        expectNear(hub.origin, c.hub, "hub origin");
        expectNear(blade.origin, c.blade, "blade origin");
        for (const Drawn* d : {&hub, &blade}) {
            expectNear(d->xAxis, c.xAxis, "x axis");
            expectNear(d->yAxis, c.yAxis, "y axis");
            expectNear(d->zAxis, c.zAxis, "z axis");
        }
    }
}

namespace {
struct RecordingRotor : KivoDev {
    Recorder blade;
    explicit RecordingRotor(std::vector<AfterGroundCall>& log) : blade(5, log) {
        adopt(1);
        setPosition({2, 0, 5});
        setRoll(90);
    }
};
struct RecordingTower : KivoDev {
    Recorder mast;
    RecordingRotor rotor;
    explicit RecordingTower(std::vector<AfterGroundCall>& log) : mast(7, log), rotor(log) {
        adopt(2);
        carry(rotor);
        setLift(1);
    }
};
} // namespace

TEST(DeviceDraw, AfterGroundPassReachesCarriedPartsInTheCarriersFrame) {
    setupTestStage(true);
    std::vector<AfterGroundCall> log;
    RecordingTower tower(log);
    tower.setPosition({-3, 4, 0});
    tower.setHeading(180);
    const Prims prims = captureFeedback([] { drawSceneAfterGround(); });
    EXPECT_TRUE(prims.empty());
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].tag, 7);
    EXPECT_EQ(log[1].tag, 5);
    // tower frame: x -> -x, y -> -y, origin (-3, 4, 1); then the rotor at (2, 0, 5), rolled
    const GLdouble rotorFrame[16] = {-1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, -5, 4, 6, 1};
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(log[1].modelView[k], rotorFrame[k], 1e-9) << k;
}

namespace {
// One link of a chain: a device one unit along its carrier's x and turned 10 degrees, with
// a marker of its own tagged with its place in the chain.
struct Link : KivoDev {
    Marker mark;
    explicit Link(int tag) : mark(tag) {
        adopt(1);
        setPosition({1, 0, 0});
        setHeading(10);
    }
};
} // namespace

// A chain of carried devices far deeper than GL's model-view stack: every link is drawn in
// its own place, and the frame leaves the stack and the error flag as it found them.
TEST(DeviceDraw, CarryingDeeperThanTheMatrixStackDrawsEveryLinkInPlace) {
    setupTestStage(true);
    GLint most = 0;
    glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &most);
    const int count = static_cast<int>(most) + 8;
    std::vector<std::unique_ptr<Link>> chain;
    for (int i = 0; i < count; ++i) {
        chain.push_back(std::make_unique<Link>(i + 1));
        if (i > 0) chain[static_cast<std::size_t>(i) - 1]->carry(*chain.back());
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    GLint depthBefore = 0, depthAfter = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
    const Prims prims = captureFeedback([] {
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        drawScene();
    });
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(depthAfter, depthBefore);
    const std::vector<Drawn> drawn = drawnMarkers(prims);
    ASSERT_EQ(drawn.size(), static_cast<std::size_t>(count));
    // Link k (from 1) sits at the sum of k unit steps, step j turned 10 (j - 1) degrees.
    for (const Drawn& d : drawn) {
        double x = 0, y = 0;
        for (int j = 0; j < d.tag; ++j) {
            x += std::cos(10.0 * j * 3.141592653589793 / 180.0);
            y += std::sin(10.0 * j * 3.141592653589793 / 180.0);
        }
        EXPECT_NEAR(d.origin.x, x, eps) << "link " << d.tag;
        EXPECT_NEAR(d.origin.y, y, eps) << "link " << d.tag;
    }
}
