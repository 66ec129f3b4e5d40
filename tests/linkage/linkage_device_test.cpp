// The Linkage device under a real GL context: its parts follow the solved joints, stack in
// layers, and its traces are bounded rings drawn as line strips.
#include "JansenReference.h"
#include "draw/Gl.h"
#include "linkage/Bore.h"
#include "linkage/JansenWalker.h"
#include "linkage/Linkage.h"
#include "mechanism/PartNames.h"
#include "mechanism/Pillar.h"
#include "mechanism/Rail.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kivo;

namespace {

constexpr double eps = 1e-6;
constexpr double pi = 3.14159265358979323846;

// A crank-rocker with a slider hung from its coupler's end: ground 4, crank 1.5, coupler 3,
// rocker 2.6; a rod 6 from the rocker's end to a block on the line y = -2.
LinkageModel fourBarWithSlider() {
    LinkageModel model("test four-bar");
    const int a = model.fixedJoint(0, 0), d = model.fixedJoint(4, 0);
    const int b = model.joint(1.5, 0);
    const int c = model.joint(3.2, 2.55);
    const int railA = model.fixedJoint(-2, -2), railB = model.fixedJoint(8, -2);
    const int block = model.joint(3.2 + std::sqrt(36 - 4.55 * 4.55), -2);
    model.bar(b, c, 3);
    model.bar(d, c, 2.6);
    model.bar(c, block, 6);
    model.slider(block, railA, railB);
    model.crank(a, b, linear(0, 90));
    return model;
}

double distance(Vec4 p, Vec4 q) { return std::hypot(p.x - q.x, p.y - q.y, p.z - q.z); }

std::string stderrOf(const std::function<void()>& run) {
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

// The sums of red, green and blue (0 to 1 each) over the pixels `draw` covers, drawn
// straight on (x across, y up, 8 units each way) over black, without fog (which would
// blend every colour towards the fog's).
std::array<double, 3> drawnColourSum(const std::function<void()>& draw) {
    constexpr int size = 200;
    glPushAttrib(GL_VIEWPORT_BIT | GL_TRANSFORM_BIT | GL_COLOR_BUFFER_BIT | GL_ENABLE_BIT);
    glDisable(GL_FOG);
    glViewport(0, 0, size, size);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-8, 8, -8, 8, -20, 20);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    draw();
    glFinish();
    std::vector<unsigned char> rgb(3 * size * size);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size, size, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
    std::array<double, 3> sum = {0, 0, 0};
    for (size_t i = 0; i < rgb.size(); i += 3)
        for (int k = 0; k < 3; ++k)
            sum[k] += rgb[i + k] / 255.0;
    return sum;
}

int kivoLines(const std::string& text) {
    int count = 0;
    for (size_t at = text.find("kivo:"); at != std::string::npos; at = text.find("kivo:", at + 1))
        ++count;
    return count;
}

bool samePose(const Pose& a, const Pose& b) {
    for (int i = 0; i < 16; ++i)
        if (a.m[i] != b.m[i]) return false;
    return true;
}

// Where a part attached at `offset` along bar 0 (the coupler, joints 2 and 3) must be.
void expectOnCoupler(Linkage& device, const Kivolet& part, double along) {
    const Vec4 b = device.jointPoint(2), c = device.jointPoint(3);
    const double length = std::hypot(c.x - b.x, c.y - b.y);
    EXPECT_NEAR(part.position().x, b.x + (c.x - b.x) * along / length, eps);
    EXPECT_NEAR(part.position().y, b.y + (c.y - b.y) * along / length, eps);
}

TEST(LinkageDevice, PartsFollowTheSolvedJointsInTheirLayers) {
    setupTestStage(false);
    Linkage device(fourBarWithSlider(), LinkageLook{2.0});
    const auto& bars = device.model().bars();
    for (double t = 0; t < 4; t += 0.05) {
        device.update(static_cast<float>(t));
        for (size_t i = 0; i < bars.size(); ++i) {
            Beam& beam = device.beamOfBar(static_cast<int>(i));
            const double z = device.layerHeight(device.layerOfBar(static_cast<int>(i)));
            Vec4 a = device.jointPoint(bars[i].a), b = device.jointPoint(bars[i].b);
            a.z = b.z = z;
            EXPECT_LT(distance(beam.pointAt(0), a), eps) << "bar " << i << " t " << t;
            EXPECT_LT(distance(beam.pointAt(1), b), eps) << "bar " << i << " t " << t;
        }
        EXPECT_NEAR(device.jointPoint(6).y, -4, eps); // the block stays on its track (scaled)
        EXPECT_FALSE(device.model().holding());
    }
    // Bars that meet at a joint lie in different layers, stacked on its pin.
    for (size_t i = 0; i < bars.size(); ++i)
        for (size_t k = i + 1; k < bars.size(); ++k)
            if (bars[i].a == bars[k].a || bars[i].a == bars[k].b || bars[i].b == bars[k].a ||
                bars[i].b == bars[k].b) {
                EXPECT_NE(device.layerOfBar(static_cast<int>(i)),
                          device.layerOfBar(static_cast<int>(k)))
                    << i << " " << k;
            }
}

TEST(LinkageDevice, TraceIsABoundedRingDrawnAsALineStrip) {
    setupTestStage(false);
    Linkage device(fourBarWithSlider());
    // Nothing asked: the after-ground pass draws nothing.
    device.update(0.1f);
    EXPECT_EQ(
        countKind(captureFeedback([&] { device.drawPartsAfterGround(); }), FeedbackPrimitive::Line),
        0u);
    JointTrace& trace = device.trace(2, 50);
    for (int frame = 0; frame < 400; ++frame) {
        device.update(frame / 60.0f);
        device.update(frame / 60.0f); // paused frames add nothing
    }
    ASSERT_EQ(trace.size(), 50);
    const Vec4 now = device.jointPoint(2);
    EXPECT_NEAR(trace.point(49).x, now.x, eps);
    EXPECT_NEAR(trace.point(49).y, now.y, eps);
    for (int i = 1; i < 50; ++i) // consecutive frames, not a paused frame's duplicate
        EXPECT_GT(std::hypot(trace.point(i).x - trace.point(i - 1).x,
                             trace.point(i).y - trace.point(i - 1).y),
                  0);
    const auto prims = captureFeedback([&] { device.drawPartsAfterGround(); });
    EXPECT_EQ(countKind(prims, FeedbackPrimitive::Line), 49u);
    // The oldest kept point starts the strip (the device sits at the origin, unturned).
    for (const FeedbackPrimitive& p : prims) {
        if (p.kind != FeedbackPrimitive::Line) continue;
        EXPECT_NEAR(p.vertices[0].x, trace.point(0).x, 1e-3);
        EXPECT_NEAR(p.vertices[0].y, trace.point(0).y, 1e-3);
        break;
    }
}

TEST(LinkageDevice, AttachedPartRidesItsBar) {
    setupTestStage(false);
    Linkage device(fourBarWithSlider());
    Pillar flag(1, 0.2f, 0.1f, 0.3f);
    Pose offset;
    offset[12] = 1.5; // halfway along the 3 long coupler
    device.attach(flag, 0, offset);
    EXPECT_EQ(flag.owner, &device);
    // A bar that does not exist: said once, and the part stays as it was.
    Pillar stray(1, 0.2f, 0.1f, 0.3f);
    testing::internal::CaptureStderr();
    device.attach(stray, 99);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("kivo: linkage 'test four-bar': no bar 99", 0), 0u) << said;
    EXPECT_EQ(stray.owner, nullptr);
    for (float t : {0.3f, 1.1f, 2.9f}) {
        device.update(t);
        const Vec4 b = device.jointPoint(2), c = device.jointPoint(3);
        EXPECT_NEAR(flag.position().x, (b.x + c.x) / 2, eps);
        EXPECT_NEAR(flag.position().y, (b.y + c.y) / 2, eps);
    }
}

// A part that leaves a linkage, destroyed or attached elsewhere, is let go: the linkage no
// longer writes its pose (under AddressSanitizer a write to a destroyed part fails the run),
// and the parts still attached ride on.
TEST(LinkageDevice, PartThatLeavesIsLetGo) {
    setupTestStage(false);
    struct Case {
        const char* what;
        // Takes the part away from `device`; `other` is a second linkage to attach it to.
        std::function<void(std::unique_ptr<Pillar>& part, Linkage& other)> leave;
    };
    const Case cases[] = {
        {"destroyed", [](std::unique_ptr<Pillar>& part, Linkage&) { part.reset(); }},
        {"attached to another linkage",
         [](std::unique_ptr<Pillar>& part, Linkage& other) { other.attach(*part, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Linkage device(fourBarWithSlider()), other(fourBarWithSlider());
        other.setPosition({10, 0, 0, 1});
        auto leaving = std::make_unique<Pillar>(1, 0.2f, 0.1f, 0.3f);
        Pillar staying(1, 0.2f, 0.1f, 0.3f);
        Pose half;
        half[12] = 1.5; // halfway along the 3 long coupler
        device.attach(*leaving, 0);
        device.attach(staying, 0, half);
        const size_t partsBefore = device.parts.size();
        c.leave(leaving, other);
        EXPECT_EQ(device.parts.size(), partsBefore - 1);
        // A part built now often takes the freed one's place in memory; it is nobody's, so no
        // update may move it.
        const auto newcomer = std::make_unique<Pillar>(1, 0.2f, 0.1f, 0.3f);
        const Pose newcomerPose = newcomer->pose;
        for (float t : {0.3f, 1.1f, 2.9f}) {
            device.update(t);
            expectOnCoupler(device, staying, 1.5);
            EXPECT_TRUE(samePose(newcomer->pose, newcomerPose)) << t;
            if (leaving) {
                other.update(t + 0.5f);
                device.update(t + 0.25f); // after the other linkage: must not move it back
                EXPECT_EQ(leaving->owner, &other);
                expectOnCoupler(other, *leaving, 0);
            }
        }
    }
}

TEST(LinkageDevice, RefusesToRideOnItself) {
    setupTestStage(false);
    Linkage device(fourBarWithSlider());
    const size_t partsBefore = device.parts.size();
    const Pose before = device.pose;
    const std::string said = stderrOf([&] { device.attach(device, 0); });
    EXPECT_EQ(kivoLines(said), 1) << said;
    EXPECT_EQ(said.rfind("kivo: linkage 'test four-bar'", 0), 0u) << said;
    EXPECT_NE(said.find("itself"), std::string::npos) << said;
    EXPECT_EQ(device.parts.size(), partsBefore);
    EXPECT_EQ(device.owner, nullptr);
    device.update(0.7f);
    EXPECT_TRUE(samePose(device.pose, before));
}

// A trace keeps at most JointTrace::mostPoints: a request above is kept at that, said once.
TEST(LinkageDevice, TraceIsBoundedAndSaysWhenAskedForMore) {
    setupTestStage(false);
    const struct {
        int asked, kept;
        bool said;
    } cases[] = {
        {400, 400, false},
        {JointTrace::mostPoints, JointTrace::mostPoints, false},
        {JointTrace::mostPoints + 1, JointTrace::mostPoints, true},
        {2147483647, JointTrace::mostPoints, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        Linkage device(fourBarWithSlider());
        JointTrace* trace = nullptr;
        const std::string said = stderrOf([&] { trace = &device.trace(3, c.asked); });
        ASSERT_NE(trace, nullptr);
        EXPECT_EQ(trace->capacity(), c.kept);
        EXPECT_EQ(kivoLines(said), c.said ? 1 : 0) << said;
        if (c.said) {
            EXPECT_EQ(said.rfind("kivo: linkage 'test four-bar'", 0), 0u) << said;
            EXPECT_NE(said.find(std::to_string(c.asked)), std::string::npos) << said;
            EXPECT_NE(said.find(std::to_string(JointTrace::mostPoints)), std::string::npos) << said;
        }
        for (int frame = 1; frame <= 5; ++frame)
            device.update(frame / 60.0f);
        EXPECT_EQ(trace->size(), 6); // the first pose and five frames
    }
}

// The walker as a device: its legs are Jansen's published leg, the crank turning at the
// rate asked for times the device's speed, each pair's pin a third of a turn on.
TEST(LinkageDevice, JansenWalkerWalksThePublishedLeg) {
    setupTestStage(false);
    JansenWalker walker(3, 30);
    walker.setSpeed(2);
    const std::vector<JansenLegJoints>& legs = walker.legs();
    ASSERT_EQ(legs.size(), 6u);
    double worstJoint = 0, worstBar = 0;
    for (int step = 0; step <= 24; ++step) { // 15 degrees a step: 0.25 s at 60 a second
        const float t = step * 0.25f;
        walker.update(t);
        for (int p = 0; p < 3; ++p) {
            const double crank = (120.0 * p + 60.0 * t) * pi / 180;
            worstJoint =
                std::max({worstJoint, jansen::legError(walker.model(), legs[2 * p], crank, -1),
                          jansen::legError(walker.model(), legs[2 * p + 1], crank, +1)});
        }
        worstBar = std::max(worstBar, jansen::barError(walker.model(), legs));
    }
    EXPECT_LT(worstJoint, 1e-7 * jansen::h);
    EXPECT_LT(worstBar, 1e-7 * jansen::h);
}

} // namespace

// With pistons, a slider is a piston centred on its joint inside a cylinder that spans the
// track, open towards the bars, as an engine looks.
TEST(LinkageDevice, PistonRidesCentredOnItsJointInsideItsCylinder) {
    setupTestStage(true);
    LinkageModel model("engine");
    const int axle = model.fixedJoint(0, 0), pin = model.joint(1, 0);
    const int piston = model.joint(0, 3.4);
    model.bar(pin, piston, 3.5);
    model.slider(piston, model.fixedJoint(0, 2), model.fixedJoint(0, 6));
    model.crank(axle, pin, linear(0, 90));
    LinkageLook look;
    look.pistons = true;
    look.pistonDiameter = 0.9f;
    look.pistonLength = 1.1f;
    Linkage engine(std::move(model), look);
    Rail* head = nullptr;
    Bore* cylinder = nullptr;
    for (Kivolet* part : engine.parts) {
        if (auto* bore = dynamic_cast<Bore*>(part)) cylinder = bore;
        if (auto* rail = dynamic_cast<Rail*>(part); rail && rail->length == 1.1f) head = rail;
    }
    ASSERT_NE(head, nullptr);
    ASSERT_NE(cylinder, nullptr);
    EXPECT_FLOAT_EQ(head->diameter, 0.9f);
    EXPECT_GT(cylinder->innerDiameter, head->diameter); // it slides, not sticks
    EXPECT_FLOAT_EQ(cylinder->length, 4);               // the track, 2 to 6
    for (float t = 0; t < 4; t += 0.25f) {
        engine.update(t);
        const Vec4 middle = head->pointAt(0.5), joint = engine.jointPoint(piston);
        EXPECT_NEAR(middle.x, joint.x, 1e-9) << t;
        EXPECT_NEAR(middle.y, joint.y, 1e-9) << t;
        // The piston's axis runs along the cylinder's.
        const Vec4 start = cylinder->pointAt(0), end = cylinder->pointAt(1);
        EXPECT_NEAR(start.x, 0, 1e-9);
        EXPECT_NEAR(start.y, 2, 1e-9);
        EXPECT_NEAR(end.y, 6, 1e-9);
        EXPECT_NEAR(head->pointAt(1).y - head->pointAt(0).y, 1.1, 1e-6) << t;
    }
}

namespace {

// A four-bar whose coupler is a plate, with a block hung from the plate's tip on a track,
// every element named.
LinkageModel namedPress() {
    LinkageModel model("press");
    const int a = model.fixedJoint(0, 0, "a"), d = model.fixedJoint(4, 0, "d");
    const int b = model.joint(1.5, 0, "b"), c = model.joint(3.2, 2.5, "c");
    const int tip = model.joint(3.5, 4.5, "tip");
    const int left = model.fixedJoint(-2, -2, "left"), right = model.fixedJoint(8, -2, "right");
    const int block = model.joint(3.5 + std::sqrt(49 - 6.5 * 6.5), -2, "block");
    model.plate({b, c, tip}, "coupler"); // bars 0 to 2
    model.bar(d, c, "rocker");           // 3
    model.bar(tip, block, 7);            // 4: no name
    model.slider(block, left, right, "guide");
    model.crank(a, b, linear(0, 90), "drive"); // its bar is 5
    return model;
}

void expectTint(const Kivolet& part, float r, float g, float b) {
    EXPECT_FLOAT_EQ(part.tint[0], r) << nameOf(part);
    EXPECT_FLOAT_EQ(part.tint[1], g) << nameOf(part);
    EXPECT_FLOAT_EQ(part.tint[2], b) << nameOf(part);
}

Kivolet* partNamed(Linkage& device, const std::string& name) {
    for (Kivolet* part : device.parts)
        if (part->givenName == name) return part;
    return nullptr;
}

} // namespace

// A linkage whose elements have no names and whose look has no colour makes its parts as it
// always did: made-up names, untinted.
TEST(LinkageDevice, UnnamedUncolouredPiecesKeepTheirMadeUpNamesAndColours) {
    setupTestStage(true);
    Linkage device(fourBarWithSlider());
    ASSERT_GT(device.parts.size(), 6u);
    for (Kivolet* part : device.parts) {
        EXPECT_TRUE(part->givenName.empty()) << part->givenName;
        EXPECT_EQ(nameOf(*part).rfind(kindOf(*part), 0), 0u) << nameOf(*part);
        expectTint(*part, 1, 1, 1);
    }
}

// Parts carry the names of their elements, and take the look's colour or their own piece's.
TEST(LinkageDevice, NamedAndColouredPiecesNameAndTintTheirParts) {
    setupTestStage(true);
    LinkageLook look;
    look.colour[0] = 0.9f, look.colour[1] = 0.8f, look.colour[2] = 0.1f;
    Linkage device(namedPress(), look);
    device.colourPlate(0, 0.4f, 0.5f, 0.6f);
    device.colourBar(3, 0.1f, 0.2f, 0.3f);
    device.colourSlider(0, 0.7f, 0.8f, 0.9f);

    const char* beamNames[] = {"coupler", "coupler", "coupler", "rocker", "", "drive"};
    for (int b = 0; b < 6; ++b)
        EXPECT_EQ(device.beamOfBar(b).givenName, beamNames[b]) << b;
    EXPECT_EQ(nameOf(device.beamOfBar(0)), "coupler");
    EXPECT_EQ(nameOf(device.beamOfBar(4)).rfind("Beam", 0), 0u) << nameOf(device.beamOfBar(4));
    Kivolet* block = partNamed(device, "guide");
    Kivolet* track = partNamed(device, "guide track");
    ASSERT_NE(block, nullptr);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(kindOf(*block), "Tube");
    EXPECT_EQ(kindOf(*track), "Rail");

    for (int b = 0; b < 3; ++b)
        expectTint(device.beamOfBar(b), 0.4f, 0.5f, 0.6f);
    expectTint(device.beamOfBar(3), 0.1f, 0.2f, 0.3f);
    expectTint(device.beamOfBar(4), 0.9f, 0.8f, 0.1f);
    expectTint(device.beamOfBar(5), 0.9f, 0.8f, 0.1f);
    expectTint(*block, 0.7f, 0.8f, 0.9f);
    expectTint(*track, 0.7f, 0.8f, 0.9f);
    int pins = 0;
    for (Kivolet* part : device.parts) {
        const std::string& name = part->givenName;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, " pin") != 0) continue;
        ++pins;
        EXPECT_GE(device.model().jointNamed(name.substr(0, name.size() - 4)), 0) << name;
        expectTint(*part, 0.9f, 0.8f, 0.1f);
    }
    EXPECT_GT(pins, 0);

    // In the window: the tint multiplies the lit colour GL draws the beam with, read back
    // from the pixels it covers.
    Beam& beam = device.beamOfBar(4);
    const std::array<double, 3> tinted = drawnColourSum([&] { beam.draw(); });
    beam.setTint(1, 1, 1);
    const std::array<double, 3> white = drawnColourSum([&] { beam.draw(); });
    EXPECT_GT(white[2], 0);
    EXPECT_LT(tinted[2], 0.5 * white[2]); // blue at a tenth
    EXPECT_GT(tinted[0], 0.8 * white[0]); // red at nine tenths
    EXPECT_GT(tinted[0], 2 * tinted[2]);

    // A piece that is not there is said, and nothing changes.
    const std::string said = stderrOf([&] {
        device.colourBar(6, 0, 0, 0);
        device.colourPlate(1, 0, 0, 0);
        device.colourSlider(-1, 0, 0, 0);
    });
    EXPECT_EQ(kivoLines(said), 3) << said;
    EXPECT_NE(said.find("linkage 'press': no bar 6"), std::string::npos) << said;
    EXPECT_NE(said.find("no plate 1"), std::string::npos) << said;
    EXPECT_NE(said.find("no slider -1"), std::string::npos) << said;
}
