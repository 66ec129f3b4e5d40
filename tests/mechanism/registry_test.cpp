#include "mechanism/KivoDev.h"
#include "mechanism/Pillar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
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

namespace {
// A device that counts its updates and the time it was last given.
struct Counting : KivoDev {
    int updates = 0;
    float lastTime = -1;
    void update(float t) override {
        ++updates;
        lastTime = t;
    }
};
} // namespace

TEST_F(RegistryTest, CarriedDeviceLeavesTheDeviceListAndUpdatesOnlyThroughItsCarrier) {
    Counting tower, rotor, free;
    EXPECT_EQ(devices, (std::vector<KivoDev*>{&tower, &rotor, &free}));
    tower.carry(rotor);
    EXPECT_EQ(devices, (std::vector<KivoDev*>{&tower, &free}));
    EXPECT_EQ(tower.carried, (std::vector<KivoDev*>{&rotor}));
    EXPECT_EQ(rotor.carrier, &tower);
    // nothing else changes: every device keeps its free entry, no part changes hands
    EXPECT_EQ(freeParts, (std::vector<Kivolet*>{&tower, &rotor, &free}));
    EXPECT_TRUE(tower.parts.empty());

    tower.update(2.5f); // a plain update does not reach the carried device
    EXPECT_EQ(rotor.updates, 0);
    tower.updateCarried(3.5f);
    EXPECT_EQ(rotor.updates, 1);
    EXPECT_EQ(rotor.lastTime, 3.5f);
    EXPECT_EQ(free.updates, 0);
}

TEST_F(RegistryTest, CarryingMovesBetweenCarriersAndRefusesLoops) {
    KivoDev a, b, c;
    a.carry(b);
    b.carry(c);
    c.carry(a); // a loop: refused
    b.carry(a); // a loop as well
    a.carry(a);
    EXPECT_EQ(a.carrier, nullptr);
    EXPECT_EQ(devices, (std::vector<KivoDev*>{&a}));
    a.carry(c); // moves from b to a
    a.carry(c); // twice changes nothing
    EXPECT_TRUE(b.carried.empty());
    EXPECT_EQ(a.carried, (std::vector<KivoDev*>{&b, &c}));
    EXPECT_EQ(c.carrier, &a);
}

TEST_F(RegistryTest, DestroyedCarriersAndCarriedDevicesLeaveEachOther) {
    auto tower = std::make_unique<KivoDev>();
    auto rotor = std::make_unique<KivoDev>();
    auto blade = std::make_unique<KivoDev>();
    tower->carry(*rotor);
    rotor->carry(*blade);
    blade.reset();
    EXPECT_TRUE(rotor->carried.empty());
    auto second = std::make_unique<KivoDev>();
    rotor->carry(*second);
    tower.reset(); // the rotor is no longer drawn by anyone, and must not reach the tower
    EXPECT_EQ(rotor->carrier, nullptr);
    EXPECT_TRUE(devices.empty());
    rotor.reset(); // its carried device forgets it too
    EXPECT_EQ(second->carrier, nullptr);
    second.reset();
}

namespace {
// A carried device whose update does something to its carrier's round: carries another
// device there, or destroys a sibling.
struct Meddling : KivoDev {
    std::function<void()> onUpdate;
    int updates = 0;
    void update(float) override {
        ++updates;
        if (onUpdate) onUpdate();
    }
};
} // namespace

TEST_F(RegistryTest, UpdateCarriedSurvivesUpdatesThatChangeTheCarriedList) {
    // Carrying more during the round: the list grows (and moves) under the loop.
    {
        Counting carrier;
        std::vector<std::unique_ptr<Counting>> extra;
        Meddling first;
        carrier.carry(first);
        first.onUpdate = [&] {
            for (int i = 0; i < 64; ++i) {
                extra.push_back(std::make_unique<Counting>());
                carrier.carry(*extra.back());
            }
        };
        carrier.updateCarried(1.0f);
        EXPECT_EQ(first.updates, 1);
        for (const auto& device : extra)
            EXPECT_EQ(device->updates, 0) << "carried during the round: updated from the next";
        first.onUpdate = nullptr;
        carrier.updateCarried(2.0f);
        for (const auto& device : extra)
            EXPECT_EQ(device->updates, 1);
        extra.clear();
    }
    // Destroying a sibling: neither it nor the last one is updated twice or after its end.
    {
        Counting carrier;
        Meddling first;
        auto doomed = std::make_unique<Counting>();
        Counting last;
        carrier.carry(first);
        carrier.carry(*doomed);
        carrier.carry(last);
        first.onUpdate = [&] { doomed.reset(); };
        carrier.updateCarried(1.0f);
        EXPECT_EQ(first.updates, 1);
        EXPECT_EQ(last.updates, 1);
        EXPECT_EQ(carrier.carried, (std::vector<KivoDev*>{&first, &last}));
    }
}
