// GearMesh built from two gears, under a real GL context (a Gear records its shape): a mesh
// whose module or direction is not finite says so once and leaves the second gear where it
// was, turned as it was, through the calls that place and turn it.
#include "mechanism/Gear.h"
#include "mechanism/GearMesh.h"
#include "support/GlTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

using namespace kivo;

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(GearMeshFromGears, ModuleOrDirectionNotFiniteLeavesTheGearsAsTheyWere) {
    setupTestStage(true);
    const struct {
        float firstModule; // the second gear's module is the same, or 0.2 when not finite
        double direction;
        const char* names;
    } cases[] = {
        {0.2f, std::numeric_limits<double>::quiet_NaN(), "direction nan"},
        {0.2f, -std::numeric_limits<double>::infinity(), "direction -inf"},
        {nan, 30, "module nan"},
        {inf, 30, "module inf"},
        {0.2f, 30, nullptr}, // finite: the wheel goes into mesh, nothing said
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "module " << c.firstModule << ", direction " << c.direction);
        // The gear with a module not finite says so itself when built; only the mesh's own
        // line is counted here.
        testing::internal::CaptureStderr();
        Gear pinion(17, c.firstModule, 0.4f, 0.3f);
        Gear wheel(40, std::isfinite(c.firstModule) ? c.firstModule : 0.2f, 0.4f, 0.3f);
        testing::internal::GetCapturedStderr();
        pinion.setPosition({1, 2, 0.5, 1});
        pinion.setSpin(40);
        wheel.setPosition({7, 3, 0.5, 1});
        wheel.setSpin(33);
        testing::internal::CaptureStderr();
        const GearMesh mesh(pinion, wheel, c.direction);
        const std::string said = testing::internal::GetCapturedStderr();
        // What a device's set-up and update do with a mesh.
        wheel.setPosition(mesh.secondCentre(pinion.position()));
        wheel.setSpin(mesh.secondSpin(pinion.spin()));
        wheel.recompute();
        if (!c.names) {
            EXPECT_EQ(said, "");
            EXPECT_NEAR(std::hypot(wheel.position().x - 1, wheel.position().y - 2),
                        (17 + 40) * 0.2 / 2, 1e-5);
            EXPECT_NE(wheel.spin(), 33);
            continue;
        }
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_EQ(said.rfind("kivo: ", 0), 0u) << said;
        EXPECT_NE(said.find(c.names), std::string::npos) << said;
        EXPECT_EQ(wheel.position().x, 7);
        EXPECT_EQ(wheel.position().y, 3);
        EXPECT_EQ(wheel.position().z, 0.5);
        EXPECT_EQ(wheel.spin(), 33);
        for (int i = 0; i < 16; ++i)
            EXPECT_TRUE(std::isfinite(wheel.pose.m[i])) << i;
    }
}

} // namespace
