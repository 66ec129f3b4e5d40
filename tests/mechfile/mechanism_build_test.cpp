// Mechanisms built from files, in a real GL context: the example files move every part
// as their C++ twins do, and each thing a file can say (turns, meshes, riders, planets,
// colours, materials) does what it says. A mechanism that goes leaves nothing behind.
#include "engine/Engine.h"
#include "fourbar/FourBar.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/ShapeCapture.h"
#include "linkage/JansenWalker.h"
#include "linkage/PartPlacement.h"
#include "mechanism/GearTrain.h"
#include "mechanism/HandDrive.h"
#include "mechanism/PartNames.h"
#include "mechfile/DrawingBudget.h"
#include "mechfile/MechanismCommand.h"
#include "mechfile/MechanismFile.h"
#include "output/GltfExport.h"
#include "support/GlTest.h"
#include "support/GltfReadBack.h"
#include "view/Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace kivo;

namespace {

constexpr double pi = 3.14159265358979323846;

std::string exampleFile(const std::string& name) {
    return std::string(KIVO_SOURCE_DIR) + "/examples/files/" + name;
}

struct Placed {
    std::string kind;
    ShapeBounds bounds;
    bool visible;
    Matrix world;
};

// Every part a device draws, where it draws it: its own parts, then the devices it carries.
void collect(KivoDev& device, const Matrix& frame, std::vector<Placed>& out) {
    const Matrix here = times(frame, drawnPlacement(device));
    for (Kivolet* part : device.parts)
        if (!dynamic_cast<KivoDev*>(part))
            out.push_back({kindOf(*part), part->shapeBounds, part->visible,
                           times(here, drawnPlacement(*part))});
    for (KivoDev* carried : device.carried)
        collect(*carried, here, out);
}

double largestDifference(const Matrix& a, const Matrix& b) {
    double most = 0;
    for (int i = 0; i < 16; ++i)
        most = std::max(most, std::fabs(a[i] - b[i]));
    return most;
}

bool sameShape(const Placed& a, const Placed& b) {
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a.bounds.low[i] - b.bounds.low[i]) > 1e-6 ||
            std::fabs(a.bounds.high[i] - b.bounds.high[i]) > 1e-6)
            return false;
    return a.kind == b.kind && a.visible == b.visible;
}

// Each part of one has a part of the same kind and shape in the other, placed within
// `tolerance`; returns what does not.
std::string unmatched(const std::vector<Placed>& cpp, const std::vector<Placed>& file,
                      double tolerance) {
    if (cpp.size() != file.size())
        return std::to_string(cpp.size()) + " parts against " + std::to_string(file.size());
    std::vector<bool> used(file.size(), false);
    for (const Placed& a : cpp) {
        double nearest = 1e300;
        std::size_t best = file.size();
        for (std::size_t j = 0; j < file.size(); ++j) {
            if (used[j] || !sameShape(a, file[j])) continue;
            const double d = largestDifference(a.world, file[j].world);
            if (d < nearest) {
                nearest = d;
                best = j;
            }
        }
        if (best == file.size() || nearest > tolerance)
            return "a " + a.kind + " has no twin (nearest " + std::to_string(nearest) + ")";
        used[best] = true;
    }
    return "";
}

double sizeOf(const std::vector<Placed>& parts) {
    double most = 1;
    for (const Placed& p : parts)
        for (int i = 12; i < 15; ++i)
            most = std::max(most, 2 * std::fabs(p.world[i]));
    return most;
}

void expectSamePoses(KivoDev& cpp, Mechanism& file) {
    for (double t : {0.0, 0.37, 1.0, 1.5, 2.2, 3.3, 4.1, 5.9, 7.25, 9.5}) {
        SCOPED_TRACE("at " + std::to_string(t) + " s");
        cpp.update(static_cast<float>(t));
        file.update(static_cast<float>(t));
        std::vector<Placed> a, b;
        collect(cpp, identity(), a);
        collect(file.device(), identity(), b);
        ASSERT_GT(a.size(), 3u);
        EXPECT_EQ(unmatched(a, b, 1e-9 * sizeOf(a)), "");
    }
}

} // namespace

TEST(MechanismFiles, EachExampleMovesAsItsCppTwin) {
    setupTestStage(true, 2, 5);
    {
        SCOPED_TRACE("engine");
        Engine engine;
        expectSamePoses(engine, *loadMechanism(exampleFile("engine.yaml")));
    }
    {
        SCOPED_TRACE("four-bar");
        FourBar fourBar;
        expectSamePoses(fourBar, *loadMechanism(exampleFile("fourbar.yaml")));
    }
    {
        SCOPED_TRACE("Jansen walker");
        JansenWalker walker;
        expectSamePoses(walker, *loadMechanism(exampleFile("walker.yaml")));
    }
    {
        SCOPED_TRACE("gear train");
        GearTrain train;
        expectSamePoses(train, *loadMechanism(exampleFile("geartrain.yaml")));
    }
}

TEST(MechanismFiles, EveryKindOfMotionDoesWhatTheFileSays) {
    setupTestStage(true, 1, 2);
    shapeCaptureWanted = true;
    const int stageImages[4] = {bodyTexture, roundTexture, subgearTexture, gearTexture};
    std::unique_ptr<Mechanism> m =
        loadMechanism(std::string(KIVO_SOURCE_DIR) + "/tests/mechfile/files/everything.yaml");
    shapeCaptureWanted = false;
    // Whatever a part's material, the stage's images are the current ones again.
    EXPECT_EQ(bodyTexture, stageImages[0]);
    EXPECT_EQ(gearTexture, stageImages[3]);

    const std::vector<std::string> names = m->names();
    ASSERT_GE(names.size(), 10u);
    EXPECT_EQ(names.front(), "column");
    for (const char* name : {"column", "spinner", "pinion", "wheel", "idler", "follower"})
        EXPECT_NE(m->part(name), nullptr) << name;
    EXPECT_EQ(m->part("slider-crank"), nullptr);
    ASSERT_NE(m->linkage("slider-crank"), nullptr);
    ASSERT_NE(m->linkage("rocker"), nullptr);
    ASSERT_NE(m->subdevice("rider"), nullptr);
    ASSERT_NE(m->subdevice("planets"), nullptr);
    EXPECT_EQ(m->subdevice("nothing"), nullptr);

    Gear& pinion = *static_cast<Gear*>(m->part("pinion"));
    Gear& wheel = *static_cast<Gear*>(m->part("wheel"));
    Gear& idler = *static_cast<Gear*>(m->part("idler"));
    Kivolet& hub = *m->part("hub");
    const GearMesh pinionToWheel(pinion, wheel, 90), wheelToIdler(wheel, idler, 0);
    for (float seconds : {0.0f, 0.7f, 2.3f}) {
        const double t = seconds; // the devices' time is a float
        SCOPED_TRACE("at " + std::to_string(t) + " s");
        m->update(seconds);
        EXPECT_NEAR(m->part("spinner")->spin(), 10 + 45 * std::sin((360 * t / 2 + 30) * pi / 180),
                    1e-9);
        EXPECT_NEAR(pinion.spin(), 5 - 60 * t, 1e-9);
        EXPECT_NEAR(wheel.spin(), pinionToWheel.secondSpin(pinion.spin()), 1e-9);
        EXPECT_NEAR(idler.spin(), wheelToIdler.secondSpin(wheel.spin()), 1e-9);
        EXPECT_NEAR(m->part("follower")->spin(), 2 * wheel.spin(), 1e-9);
        EXPECT_NEAR(hub.spin(), 30 * t, 1e-9);
        // The rider stands on the hub, 1 out and 0.3 up, and turns with it.
        Pose offset;
        offset[12] = 1;
        offset[14] = 0.3;
        hub.recompute();
        const Pose expected = compose(hub.pose, offset);
        KivoDev& rider = *m->subdevice("rider");
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(rider.pose[i], expected[i], 1e-12) << i;
        // The marker rides on the rod (the slider-crank's first bar) at its place on it.
        Pose onRod;
        onRod.setRotation(0, 0, 10, 0);
        onRod[12] = 0.5;
        onRod[14] = 0.2;
        const Pose marker = compose(m->linkage("slider-crank")->beamOfBar(0).pose, onRod);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(m->part("rod marker")->pose[i], marker[i], 1e-12) << i;
        PlanetCarrier& planets = *static_cast<PlanetCarrier*>(m->subdevice("planets"));
        EXPECT_NEAR(planets.heading(), planets.carrierAngle(hub.spin()), 1e-9);
        // The unnamed rail on the coupler turns with the swinging crank's angle.
        Linkage& rocker = *m->linkage("rocker");
        const double swing = rocker.model().driverValue(0);
        EXPECT_NEAR(swing, std::atan2(0.6, 0.8) * 180 / pi + 30 * std::sin(360 * t / 3 * pi / 180),
                    1e-6);
        // It rides on the coupler plate, whose first bar is the linkage's second (b to c):
        // placed on that bar's frame and turned about its own z by the crank's angle.
        Pose turned = rocker.beamOfBar(1).pose;
        turned.rotateZ(swing);
        bool found = false;
        for (Kivolet* part : rocker.parts) {
            if (kindOf(*part) != "Rail" || part->owner != &rocker) continue;
            bool same = true;
            for (int i = 0; i < 16; ++i)
                same = same && std::fabs(part->pose[i] - turned[i]) < 1e-9;
            found = found || same;
        }
        EXPECT_TRUE(found) << "no rail on the rocker turns with its crank";
    }
    const Vec4 centre = pinionToWheel.secondCentre(pinion.position());
    EXPECT_NEAR(wheel.position().x, centre.x, 1e-12);
    EXPECT_NEAR(wheel.position().y, centre.y, 1e-12);
    EXPECT_EQ(m->part("rod marker")->owner, m->linkage("slider-crank"));
    EXPECT_FALSE(idler.visible);
    EXPECT_FLOAT_EQ(m->part("column")->tint[1], 0.3f);
    EXPECT_DOUBLE_EQ(m->part("crank marker")->lift, 0.05);
    // The wooden pinion's surfaces bind none of the stage's (metric) images.
    ASSERT_TRUE(pinion.capturedShape);
    int surfaces = 0;
    for (const CapturedSurface& s : pinion.capturedShape->surfaces) {
        if (s.texture <= 0) continue;
        ++surfaces;
        for (int image : stageImages)
            EXPECT_NE(s.texture, image);
    }
    EXPECT_GT(surfaces, 0);
}

// Gears stood up or turned mesh in their own plane: seen from the first gear's frame (its
// heading, tilt and roll), the second sits and turns exactly as in a mesh lying flat, its
// centre the pitch radii apart in that plane and its axis the first's.
TEST(MechanismFiles, GearsInMeshLieInTheirOwnPlane) {
    setupTestStage(true, 1, 2);
    struct Turned {
        const char* what;
        double first[3], second[3]; // heading, tilt, roll
        double direction;
    };
    const Turned cases[] = {
        {"lying flat", {0, 0, 0}, {0, 0, 0}, 35},
        {"stood up with roll", {0, 0, 90}, {0, 0, 90}, 90},
        {"stood up and turned", {40, 0, 90}, {40, 0, 90}, -60},
        {"tilted, rolled and turned", {15, 30, 60}, {15, 30, 60}, 200},
        {"flat, of different headings", {30, 0, 0}, {-50, 0, 0}, 10},
        {"the axis the same, the frames turned", {0, 0, 90}, {0, 90, 90}, 45},
    };
    for (const Turned& c : cases) {
        SCOPED_TRACE(c.what);
        const auto angles = [](const double* a) {
            return "heading: " + std::to_string(a[0]) + ", tilt: " + std::to_string(a[1]) +
                   ", roll: " + std::to_string(a[2]);
        };
        const std::string text =
            "parts:\n"
            "  - {name: pinion, gear: {teeth: 17, module: 0.2}, at: [1, 2, 3], " +
            angles(c.first) +
            ", turn: 25}\n"
            "  - {name: wheel, gear: {teeth: 40, module: 0.2}, " +
            angles(c.second) + ", mesh: {with: pinion, direction: " + std::to_string(c.direction) +
            "}}\n";
        std::unique_ptr<Mechanism> m = buildMechanism(readMechanismText(text, "turned.yaml"));
        Gear& pinion = *static_cast<Gear*>(m->part("pinion"));
        Gear& wheel = *static_cast<Gear*>(m->part("wheel"));
        const GearMesh flat(17, 40, pinion.module, c.direction);
        for (float t : {0.0f, 0.4f, 1.3f}) {
            SCOPED_TRACE(t);
            m->update(t);
            pinion.recompute();
            wheel.recompute();
            // The wheel's pose in the pinion's frame, its spin left out.
            Pose frame;
            frame.setRotation(c.first[0], c.first[1], c.first[2], 0);
            const Pose& w = wheel.pose;
            Pose seen;
            for (int col = 0; col < 3; ++col)
                for (int row = 0; row < 3; ++row) {
                    double sum = 0;
                    for (int k = 0; k < 3; ++k)
                        sum += frame[4 * row + k] * w[4 * col + k];
                    seen[4 * col + row] = sum;
                }
            for (int row = 0; row < 3; ++row) {
                double sum = 0;
                for (int k = 0; k < 3; ++k)
                    sum += frame[4 * row + k] * (w[12 + k] - pinion.pose[12 + k]);
                seen[12 + row] = sum;
            }
            const Vec4 centre = flat.secondCentre({0, 0, 0, 1});
            EXPECT_NEAR(seen[12], centre.x, 1e-9);
            EXPECT_NEAR(seen[13], centre.y, 1e-9);
            EXPECT_NEAR(seen[14], 0, 1e-9) << "out of the pinion's plane";
            EXPECT_NEAR(std::hypot(seen[12], seen[13]), flat.centreDistance(), 1e-9);
            EXPECT_NEAR(seen[10], 1, 1e-9) << "another axis than the pinion's";
            Pose turned;
            turned.setRotation(flat.secondSpin(pinion.spin()), 0, 0, 0);
            for (int i : {0, 1, 4, 5})
                EXPECT_NEAR(seen[i], turned[i], 1e-9) << "teeth out of phase, " << i;
        }
    }
}

namespace {
// The camera as the stage sets it up, before a file places it.
void stageCamera() {
    setCameraStart(startCameraDistance, startCameraElevation, startCameraAzimuth);
    setCameraTarget(0, 0, 0);
}
} // namespace

// The example files keep the views their pictures were made from: the stage's first view
// where they give no angles, their own where they do.
TEST(MechanismFiles, TheExampleFilesStartWhereTheyAlwaysDid) {
    setupTestStage(true, 1, 2);
    for (const char* name : {"fourbar.yaml", "walker.yaml", "geartrain.yaml"}) {
        SCOPED_TRACE(name);
        stageCamera();
        std::unique_ptr<Mechanism> m = loadMechanism(exampleFile(name));
        ASSERT_FALSE(m->stage().cameraGiven);
        placeFileCamera(*m);
        EXPECT_EQ(cameraStart().distance, startCameraDistance);
        EXPECT_EQ(cameraStart().elevation, startCameraElevation);
        EXPECT_EQ(cameraStart().azimuth, startCameraAzimuth);
        EXPECT_EQ(cameraTarget.x, 0);
        EXPECT_EQ(cameraTarget.y, 0);
        EXPECT_EQ(cameraTarget.z, 0);
    }
    stageCamera();
    std::unique_ptr<Mechanism> engine = loadMechanism(exampleFile("engine.yaml"));
    const StageSettings& s = engine->stage();
    ASSERT_TRUE(s.cameraGiven);
    placeFileCamera(*engine);
    EXPECT_FLOAT_EQ(cameraStart().elevation, static_cast<float>(s.cameraElevation * pi / 180));
    EXPECT_FLOAT_EQ(cameraStart().azimuth, static_cast<float>(s.cameraAzimuth * pi / 180));
}

// A linkage stood up so that the stage's first view would see it edge on or from behind is
// seen from its front (its +z in the world) when the file gives no angles; angles given
// are kept.
TEST(MechanismFiles, ALinkageStoodUpIsSeenFromItsFront) {
    setupTestStage(true, 1, 2);
    const auto linkageBody = [](const std::string& indent, const std::string& crank) {
        return indent + "fixed: {a: [0, 0], d: [4, 0]}\n" + indent +
               "joints: {b: [1, 0], c: [3, 2]}\n" + indent +
               "bars: {coupler: [b, c], rocker: [d, c]}\n" + indent + "cranks: {" + crank +
               ": {pivot: a, tip: b, rate: 90}}\n";
    };
    const std::string fourBar = linkageBody("    ", "crank");
    const auto frontAzimuth = [](std::vector<Placement> chain) {
        Pose world;
        for (const Placement& p : chain) {
            Pose turned;
            turned.setRotation(p.heading, p.tilt, p.roll, p.spin);
            world = times(world, turned);
        }
        return static_cast<float>(std::atan2(world[9], world[8]));
    };
    const auto turnedBy = [](double heading, double tilt, double roll) {
        Placement p;
        p.heading = heading;
        p.tilt = tilt;
        p.roll = roll;
        return p;
    };
    const struct {
        const char* what;
        std::string text;
        std::vector<Placement> chain; // the turns from the world to the linkage
        bool turnsRound;
    } cases[] = {
        {"stood up with roll alone: seen from behind",
         "stage: {frame: false}\nlinkages:\n  - name: l\n    roll: 90\n" + fourBar,
         {turnedBy(0, 0, 90)},
         true},
        {"stood up and turned edge on",
         "stage: {frame: false}\nlinkages:\n  - name: l\n    roll: 90\n    heading: 200\n" +
             fourBar,
         {turnedBy(200, 0, 90)},
         true},
        {"stood up by the mechanism that holds it, framed",
         "heading: -30\nroll: 90\nlinkages:\n  - name: l\n" + fourBar,
         {turnedBy(-30, 0, 90)},
         true},
        {"a linkage lying flat first, then one stood up in a device",
         "stage: {frame: false}\nlinkages:\n  - name: flat\n" + fourBar +
             "devices:\n  - name: d\n    heading: 150\n    linkages:\n      - name: l\n"
             "        tilt: -90\n" +
             linkageBody("        ", "its crank"),
         {turnedBy(150, 0, 0), turnedBy(0, -90, 0)},
         true},
        {"stood up facing the camera already",
         "stage: {frame: false}\nlinkages:\n  - name: l\n    roll: 90\n    heading: 110\n" +
             fourBar,
         {},
         false},
        {"lying flat",
         "stage: {frame: false}\nlinkages:\n  - name: l\n    heading: 70\n" + fourBar,
         {},
         false},
        {"a distance given, no angles: stood up with roll alone",
         "stage: {camera: {distance: 25}, frame: false}\nlinkages:\n  - name: l\n"
         "    roll: 90\n" +
             fourBar,
         {turnedBy(0, 0, 90)},
         true},
        {"angles given",
         "stage: {camera: {azimuth: 10}, frame: false}\nlinkages:\n  - name: l\n"
         "    roll: 90\n" +
             fourBar,
         {},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stageCamera();
        std::unique_ptr<Mechanism> m = buildMechanism(readMechanismText(c.text, "stood.yaml"));
        const bool framed = m->stage().frame;
        placeFileCamera(*m);
        const float expected =
            !c.turnsRound
                ? m->stage().cameraGiven ? static_cast<float>(10 * pi / 180) : startCameraAzimuth
                : frontAzimuth(c.chain);
        EXPECT_NEAR(cameraStart().azimuth, expected, 1e-6);
        EXPECT_NEAR(cameraAzimuth, expected, 1e-6) << "the camera goes there at once";
        EXPECT_FLOAT_EQ(cameraStart().elevation, startCameraElevation);
        if (!framed)
            EXPECT_EQ(cameraStart().distance,
                      m->stage().cameraGiven ? m->stage().cameraDistance : startCameraDistance);
        else // framed from there: the fitted distance
            EXPECT_NE(cameraStart().distance, startCameraDistance);
        if (c.turnsRound) { // a case the stage's first view would not show from its front
            EXPECT_GT(std::fabs(std::remainder(expected - startCameraAzimuth, 2 * pi)), pi / 4);
        }
    }
}

TEST(MechanismFiles, AMechanismThatGoesLeavesNothingBehind) {
    setupTestStage(true, 1, 5);
    const std::size_t devicesBefore = devices.size(), freeBefore = freeParts.size();
    std::vector<int> lists;
    {
        std::unique_ptr<Mechanism> m = loadMechanism(exampleFile("engine.yaml"));
        EXPECT_EQ(devices.size(), devicesBefore + 1);
        for (KivoDev* d : {&m->device(), static_cast<KivoDev*>(m->linkage("engine"))})
            for (Kivolet* part : d->parts)
                if (part->listId) lists.push_back(part->listId);
        ASSERT_GT(lists.size(), 5u);
        for (int list : lists)
            EXPECT_TRUE(glIsList(static_cast<GLuint>(list)));
    }
    EXPECT_EQ(devices.size(), devicesBefore);
    EXPECT_EQ(freeParts.size(), freeBefore);
    for (int list : lists)
        EXPECT_FALSE(glIsList(static_cast<GLuint>(list))) << list;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A gear turning at its own rate offers its turn to a hand: held, it stays where the hand
// put it, whatever the time; let go, it turns on at its rate from there, and the gears in
// mesh with it follow. Followers offer nothing, and nothing is offered once it is gone.
TEST(MechanismFiles, AFilesOwnTurnCanBeHeldAndGoesOnFromWhereItIsLetGo) {
    setupTestStage(true, 1, 5);
    const Kivolet* gone = nullptr;
    {
        std::unique_ptr<Mechanism> m = loadMechanism(exampleFile("geartrain.yaml"));
        Kivolet& driver = *m->part("driver");
        const Kivolet& wheel = *m->part("wheel");
        EXPECT_EQ(handDriveOf(*m->part("wheel")), nullptr);
        EXPECT_EQ(handDriveOf(*m->part("sun")), nullptr);
        const HandDrive* hand = handDriveOf(driver);
        ASSERT_NE(hand, nullptr);
        m->update(2.0f);
        EXPECT_NEAR(hand->value(), 80, 1e-9); // turn: 40 degrees a second
        const double wheelPerDriver = -17.0 / 36;
        const double wheelAt80 = wheel.spin();
        hand->hold(200);
        for (float t : {2.0f, 3.5f, 9.0f}) {
            m->update(t);
            EXPECT_NEAR(driver.spin(), 200, 1e-9) << t;
            EXPECT_NEAR(wheel.spin() - wheelAt80, wheelPerDriver * 120, 1e-6) << t;
        }
        hand->release();
        m->update(10.0f); // one second after the hand let go (the last update was at 9 s)
        EXPECT_NEAR(driver.spin(), 240, 1e-9);
        EXPECT_NEAR(hand->value(), 240, 1e-9);
        gone = &driver;
    }
    EXPECT_EQ(handDriveOf(*gone), nullptr);
}

namespace {

double linearLight(double c) { // sRGB to linear, as glTF's base colour takes it
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

// The names and colours a file gives a linkage's pieces reach its parts, and through them
// the export's nodes and materials.
TEST(MechanismFiles, LinkageNamesAndColoursReachThePartsAndTheExport) {
    keepShapesForExport();
    setupTestStage(true, 1, 5);
    const std::string text = R"(linkages:
  - name: press
    look: {colour: [0.9, 0.8, 0.1]}
    fixed: {a: [0, 0], d: [4, 0], left: [-2, -2], right: [8, -2]}
    joints: {b: [1.5, 0], c: [3.2, 2.5], tip: [3.5, 4.5], block: [6.098, -2]}
    plates:
      coupler: {joints: [b, c, tip], colour: [0.4, 0.5, 0.6]}
    bars:
      rocker: {joints: [d, c], colour: [0.1, 0.2, 0.3]}
      link: [tip, block, 7]
    sliders:
      guide: {joint: block, line: [left, right], colour: [0.7, 0.8, 0.9]}
    cranks:
      drive: {pivot: a, tip: b, rate: 90, colour: [1, 0.5, 0]}
)";
    std::unique_ptr<Mechanism> m = buildMechanism(readMechanismText(text, "press.yaml"));
    Linkage& press = *m->linkage("press");
    struct Piece {
        const char* name;
        const char* kind;
        float rgb[3];
        int count; // parts of that name
    };
    const Piece pieces[] = {
        {"coupler", "Beam", {0.4f, 0.5f, 0.6f}, 3}, {"rocker", "Beam", {0.1f, 0.2f, 0.3f}, 1},
        {"link", "Beam", {0.9f, 0.8f, 0.1f}, 1},    {"drive", "Beam", {1, 0.5f, 0}, 1},
        {"guide", "Tube", {0.7f, 0.8f, 0.9f}, 1},   {"guide track", "Rail", {0.7f, 0.8f, 0.9f}, 1},
    };
    auto wanted = [&](const Kivolet& part) -> const Piece* {
        for (const Piece& p : pieces)
            if (nameOf(part) == p.name) return &p;
        return nullptr;
    };
    for (const Piece& p : pieces) {
        int found = 0;
        for (Kivolet* part : press.parts) {
            if (nameOf(*part) != p.name) continue;
            ++found;
            EXPECT_EQ(kindOf(*part), p.kind) << p.name;
            for (int c = 0; c < 3; ++c)
                EXPECT_FLOAT_EQ(part->tint[c], p.rgb[c]) << p.name << " " << c;
        }
        EXPECT_EQ(found, p.count) << p.name;
    }

    const std::string path = tempPath("press.glb");
    ASSERT_TRUE(exportGltf(path, 0.5, 4));
    const tinygltf::Model model = readBack(path);
    std::remove(path.c_str());
    int checked = 0;
    for (const Visit& v : matchNodes(model)) {
        if (v.device || v.part->owner != &press) continue;
        const tinygltf::Node& node = model.nodes.at(v.node);
        EXPECT_EQ(node.name, nameOf(*v.part));
        const Piece* piece = wanted(*v.part);
        if (!piece || node.mesh < 0) continue;
        ASSERT_TRUE(v.part->capturedShape) << node.name;
        const tinygltf::Mesh& mesh = model.meshes.at(node.mesh);
        std::size_t p = 0;
        for (const CapturedSurface& s : v.part->capturedShape->surfaces) {
            if (s.indices.empty()) continue;
            ASSERT_LT(p, mesh.primitives.size()) << node.name;
            const tinygltf::Material& material = model.materials.at(mesh.primitives[p++].material);
            const std::vector<double>& base = material.pbrMetallicRoughness.baseColorFactor;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(base.at(c), linearLight(s.colour[c] * piece->rgb[c]), 1e-6)
                    << node.name << " " << c;
        }
        EXPECT_EQ(p, mesh.primitives.size()) << node.name;
        ++checked;
    }
    EXPECT_EQ(checked, 8); // every named piece's part
}

namespace {

// The triangles GL draws from a part's lists, the full and the coarse one, as they were
// recorded (feedback, so nothing the lists hold is guessed).
long long recordedFacets(const Kivolet& part) {
    long long sum = 0;
    for (const int list : {part.listId, part.coarseListId})
        if (list != 0)
            sum += static_cast<long long>(drawnTriangles(captureFeedback([list] {
                                              glCallList(static_cast<GLuint>(list));
                                          })).size());
    return sum;
}

// What a built device and all it carries hold, as the drawing budget counts it from what
// was recorded: each part's facets and its share, each trace's points.
long long builtFacets(KivoDev& device) {
    long long sum = 0;
    for (Kivolet* part : device.parts) {
        if (dynamic_cast<KivoDev*>(part)) continue;
        if (const auto* trace = dynamic_cast<const JointTrace*>(part))
            sum += trace->capacity();
        else
            sum += recordedFacets(*part) + facetsPerPart;
    }
    for (KivoDev* carried : device.carried)
        sum += builtFacets(*carried);
    return sum;
}

} // namespace

// What the reader counts for a part is what its constructor records, for every kind and
// the sizes that change its shape: balls or caps at a rail's ends (a ball from the rod's
// own diameter up), a pillar's foot, a beam's hub from 8 to 32 facets round and its plates,
// a gear's teeth (radial feet below 42), its bore, and a bore the hub would not hold.
TEST(MechanismFiles, TheDrawingBudgetCountsWhatEachPartRecords) {
    setupTestStage(true, 1, 2);
    const char* parts[] = {
        "rail: {length: 3}",
        "rail: {length: 3, diameter: 0.5, start-ball: 0.5}",
        "rail: {length: 3, diameter: 0.5, end-ball: 0.49}",
        "rail: {length: 3, start-ball: 1, end-ball: 1}",
        "pillar: {height: 3}",
        "pillar: {height: 3, foot-height: 0}",
        "tube: {length: 2}",
        "tube: {length: 2, back-cone: 1, front-cone: 0.5, cone-diameter: 0}",
        "tube: {length: 2, back-cone: 1}",
        "tube: {length: 2, front-cone: 1}",
        "tube: {length: 2, cone-diameter: 0.8}",
        "beam: {length: 2}",
        "beam: {length: 2, width: 0.2, hub-diameter: 0.1}",
        "beam: {length: 2, width: 1, hub-diameter: 1.5}",
        "beam: {length: 2, width: 3, plate-thickness: 0.2}",
        "gear: {teeth: 8}",
        "gear: {teeth: 41}",
        "gear: {teeth: 42}",
        "gear: {teeth: 400, module: 1}",
        "gear: {teeth: 30, bore: 0.5}",
        "gear: {teeth: 12, module: 0.2, bore: 0.3}",
    };
    for (const char* part : parts) {
        SCOPED_TRACE(part);
        const std::string text = "parts:\n  - {" + std::string(part) + "}\n";
        const long long counted = drawnFacets(text, "one.yaml") - facetsPerPart;
        std::unique_ptr<Mechanism> m = buildMechanism(readMechanismText(text, "one.yaml"));
        ASSERT_EQ(m->device().parts.size(), 1u);
        EXPECT_EQ(recordedFacets(*m->device().parts[0]), counted);
    }
}

// Whole files, linkages (bars, plates, pins, sliders, pistons, traces) and planet carriers
// included: what the reader counts is what the built mechanism records.
TEST(MechanismFiles, TheDrawingBudgetOfAFileIsWhatItBuilds) {
    setupTestStage(true, 1, 2);
    std::vector<std::pair<std::string, std::string>> files; // name, text
    for (const std::string& path :
         {exampleFile("engine.yaml"), exampleFile("fourbar.yaml"), exampleFile("walker.yaml"),
          exampleFile("geartrain.yaml"),
          std::string(KIVO_SOURCE_DIR) + "/tests/mechfile/files/everything.yaml"})
        files.push_back({path, readMechanismBytes(path)});
    // A crank that turns a bar already there adds no piece and no pin; a slider meets a bar
    // at its joint, where the pin goes; a plate is one piece, pinned where a bar meets it.
    files.push_back({"a crank on a bar already there", R"(linkages:
  - name: press
    fixed: {a: [0, 0], d: [4, 0], left: [-5, -3], right: [5, -3]}
    joints: {b: [1, 0], c: [3, 2], tip: [3.5, 4], ram: [2, -3]}
    bars: {arm: [a, b], rocker: [d, c], link: [tip, ram]}
    plates: {coupler: [b, c, tip]}
    sliders: {guide: {joint: ram, line: [left, right]}}
    cranks: {drive: {pivot: a, tip: b, rate: 90}}
)"});
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        const long long counted = drawnFacets(text, name);
        std::unique_ptr<Mechanism> m = buildMechanism(readMechanismText(text, name));
        EXPECT_EQ(builtFacets(m->device()), counted);
        // Far within the budget: the walker, the largest, asks for a fiftieth of it.
        EXPECT_LT(counted * 20, mostDrawnFacets);
    }
}
