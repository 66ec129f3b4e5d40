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
#include "mechanism/PartNames.h"
#include "mechfile/MechanismFile.h"
#include "output/GltfExport.h"
#include "support/GlTest.h"
#include "support/GltfReadBack.h"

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
