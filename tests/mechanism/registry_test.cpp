#include "mechanism/KivoDev.h"
#include "mechanism/Pillar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace kivo;

namespace {
// A device that builds `count` parts of its own and adopts them, as concrete devices do.
struct Holder : KivoDev {
    Kivolet first, second, third;
    explicit Holder(int adoptCount) { adopt(adoptCount); }
};

struct RegistryTest : testing::Test {
    void SetUp() override {
        ASSERT_TRUE(freeParts.empty());
        ASSERT_TRUE(devices.empty());
    }
    void TearDown() override {
        EXPECT_TRUE(freeParts.empty());
        EXPECT_TRUE(devices.empty());
    }
};
} // namespace

TEST_F(RegistryTest, AdoptTakesTheNewestFreePartsNewestFirst) {
    Kivolet before;
    Holder device(3);
    ASSERT_EQ(device.parts.size(), 3u);
    EXPECT_EQ(device.parts[0], &device.third);
    EXPECT_EQ(device.parts[1], &device.second);
    EXPECT_EQ(device.parts[2], &device.first);
    EXPECT_EQ(freeParts, (std::vector<Kivolet*>{&before, &device}));
    EXPECT_EQ(devices, (std::vector<KivoDev*>{&device}));
}

TEST_F(RegistryTest, AdoptZeroOrNegativeChangesNothing) {
    for (int n : {0, -1, -100}) {
        Holder device(n);
        EXPECT_TRUE(device.parts.empty()) << n;
        EXPECT_EQ(freeParts.size(), 4u) << n;
    }
}

TEST_F(RegistryTest, AdoptBeyondTheFreePartsMovesWhatThereIsAndSaysSo) {
    testing::internal::CaptureStderr();
    Holder device(10);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kivo: adopt(10) asked for more parts than the 4 not yet adopted\n");
    EXPECT_TRUE(freeParts.empty());
    // the device's own entry went with them, newest first, so it comes last
    ASSERT_EQ(device.parts.size(), 4u);
    EXPECT_EQ(device.parts.back(), &device);
}

TEST_F(RegistryTest, PartBuiltAfterAdoptStaysFree) {
    testing::internal::CaptureStderr();
    Holder device(3); // exactly what there is: nothing to report
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    Kivolet later;
    EXPECT_EQ(freeParts, (std::vector<Kivolet*>{&device, &later}));
    EXPECT_EQ(device.parts.size(), 3u);
}

TEST_F(RegistryTest, DestroyedPartsAndDevicesLeaveEveryList) {
    auto device = std::make_unique<Holder>(2); // adopts third and second; first stays free
    auto loose = std::make_unique<Kivolet>();
    EXPECT_EQ(freeParts, (std::vector<Kivolet*>{device.get(), &device->first, loose.get()}));

    loose.reset();
    EXPECT_EQ(freeParts, (std::vector<Kivolet*>{device.get(), &device->first}));

    device.reset(); // its members go first: each leaves the device's list, then freeParts
    EXPECT_TRUE(freeParts.empty());
    EXPECT_TRUE(devices.empty());
}

TEST_F(RegistryTest, AdoptedPartDestroyedBeforeItsDeviceLeavesTheDeviceList) {
    KivoDev device;
    auto part = std::make_unique<Kivolet>();
    Kivolet kept;
    device.adopt(2);
    EXPECT_EQ(device.parts, (std::vector<Kivolet*>{&kept, part.get()}));
    part.reset();
    EXPECT_EQ(device.parts, (std::vector<Kivolet*>{&kept}));
}

TEST_F(RegistryTest, PartsOutlivingTheirDeviceForgetIt) {
    auto device = std::make_unique<KivoDev>();
    auto adopted = std::make_unique<Kivolet>();
    device->adopt(1);
    EXPECT_EQ(adopted->owner, device.get());
    device.reset();
    EXPECT_EQ(adopted->owner, nullptr);
    adopted.reset(); // must not touch the dead device
    EXPECT_TRUE(freeParts.empty());
}

TEST_F(RegistryTest, DeviceBaseHooksDoNothing) {
    KivoDev device;
    Kivolet part;
    device.adopt(1);
    part.setPosition({1, 2, 3});
    part.recompute();
    const Pose before = part.pose;
    device.update(12.5f);
    device.spareHook1(7);
    device.spareHook2();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(part.pose[i], before[i]);
    EXPECT_FALSE(part.dirty);
    EXPECT_EQ(device.speed(), 1.0f);
}

TEST(PartBeforeSetUp, IsReportedOnceWithoutAContext) {
    // In a fresh copy of this program, so no earlier test has used up the one report.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            Pillar first(5, 1, 0, 0);
            Pillar second(5, 1, 0, 0);
            std::exit(0);
        },
        testing::ExitedWithCode(0),
        "^kivo: a part was built before setupStage \\(no GL context\\): it will not be drawn; "
        "build parts and devices after setupStage\n$");
}
