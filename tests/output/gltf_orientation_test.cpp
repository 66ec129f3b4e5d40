#include "mechanism/KivoDev.h"
#include "mechanism/Pillar.h"
#include "mechanism/Rail.h"
#include "output/GltfExport.h"
#include "support/GlTest.h"
#include "support/GltfReadBack.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace kivo;

// Parts turned past a third of a turn, up to and through a half turn, exported and read back:
// every corner of every part lands where the window draws it. A rotation's quaternion is
// taken from its matrix by one of four formulas, chosen by the largest of the trace and the
// diagonal; turns this large reach the three that small ones never do, and the mixed turns
// below have all four components of their quaternion well away from zero, so a wrong sign
// anywhere in a formula moves the part.

namespace {

struct Orientation {
    double heading, tilt, roll, spin;
};

const Orientation orientations[] = {
    // About x: the diagonal's largest term is x's.
    {0, 0, 120, 0},
    {0, 0, 150, 0},
    {0, 0, 180, 0},
    {0, 0, -179.99, 0},
    {20, 10, 150, 0},
    {0, 30, 160, 0},
    {0, 20, -160, 0},
    {0, 10, 170, 30},
    // About y.
    {0, 135, 0, 0},
    {0, 180, 0, 0},
    {0, -179.9, 0, 0},
    {10, 160, 20, 0},
    {30, 150, 0, 10},
    {40, 170, 0, 0},
    // About z.
    {150, 0, 0, 0},
    {180, 0, 0, 0},
    {179.99, 0, 0, 0},
    {165, 15, -10, 0},
    {160, 20, 0, 0},
    // Half turns about axes between two of x, y and z.
    {90, 180, 0, 0},
    {45, 0, 180, 0},
    {0, 90, 180, 0},
};
constexpr int orientationCount = static_cast<int>(std::size(orientations));

void orient(Kivolet& part, const Orientation& o) {
    part.setHeading(o.heading);
    part.setTilt(o.tilt);
    part.setRoll(o.roll);
    part.setSpin(o.spin);
}

constexpr double fps = 4;

// A rail in every orientation of the table, placed apart and lifted. A turning table moves
// each rail on to the next orientation at every sample, itself too, so that every part
// takes every orientation as an animation key, under a parent that turns as well; a still
// one keeps them as the nodes' own rotations.
struct Turntable : KivoDev {
    std::vector<std::unique_ptr<Rail>> rails;
    bool turns;
    explicit Turntable(bool turning) : turns(turning) {
        for (int i = 0; i < orientationCount; ++i) {
            rails.push_back(std::make_unique<Rail>(3, 0.3f, 0.5f, 0.4f));
            rails.back()->setPosition({3.0 * (i % 5), 3.0 * (i / 5), 2, 1});
            rails.back()->setLift(0.5);
        }
        adopt(orientationCount);
        setPosition({1, -2, 3, 1});
        update(0);
    }
    void update(float t) override {
        const int step = turns ? static_cast<int>(std::lround(t * fps)) : 0;
        for (int i = 0; i < orientationCount; ++i)
            orient(*rails[i], orientations[(i + step) % orientationCount]);
        orient(*this, orientations[(5 * step + 3) % orientationCount]);
    }
};

} // namespace

TEST(GltfOrientation, PartsTurnedPastAThirdOfATurnLandWhereTheWindowDrawsThem) {
    keepShapesForExport();
    setupTestStage(true);
    Pillar freePart(4, 0.5f, 0.5f, 1);
    freePart.setPosition({-5, -5, 1, 1});
    orient(freePart, orientations[4]);
    Turntable turning(true), still(false);
    const double seconds = (orientationCount - 1) / fps;
    const std::string path = tempPath("orientations.glb");
    ASSERT_TRUE(exportGltf(path, seconds, fps));
    const tinygltf::Model model = readBack(path);
    std::remove(path.c_str());
    const std::vector<Visit> visits = matchNodes(model);
    // The pillar, then each table with its rails.
    ASSERT_EQ(visits.size(), 1u + 2 * (1 + orientationCount));

    for (int k = 0; k < orientationCount; ++k) {
        updateDevices(static_cast<float>(k / fps));
        for (const Visit& v : visits) {
            const Matrix drawn = drawnWorld(v);
            const Matrix exported =
                worldOf(model, v.node, [&](int node) { return nodeAt(model, node, k); });
            for (const auto& corner : cornersOf(*v.part)) {
                const auto want = apply(drawn, corner), got = apply(exported, corner);
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(got[c], want[c], 1e-5)
                        << model.nodes.at(v.node).name << " at sample " << k << ", corner ("
                        << corner[0] << ", " << corner[1] << ", " << corner[2] << ")";
            }
        }
    }
}
