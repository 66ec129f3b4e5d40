// Adopting parts by name: order kept, wrong parts refused with one line each.
#include "mechanism/KivoDev.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivo;

namespace {
struct ByName : KivoDev {
    Kivolet base, arm, rod;
    ByName() { adopt(rod, base, arm); } // drawing order as given, not as built
};

// Adopts a part whose constructor has not run: storage for one, never built (as when a
// base class's constructor names a part of the class built on it).
struct AdoptsTooEarly : KivoDev {
    Kivolet early;
    alignas(Kivolet) unsigned char storage[sizeof(Kivolet)];
    AdoptsTooEarly() { adopt(early, *reinterpret_cast<Kivolet*>(storage)); }
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}
} // namespace

TEST(AdoptByName, KeepsTheOrderGivenAndLeavesOtherPartsFree) {
    Kivolet before;
    testing::internal::CaptureStderr();
    ByName device;
    Kivolet after;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(device.parts, (std::vector<Kivolet*>{&device.rod, &device.base, &device.arm}));
    for (Kivolet* part : device.parts)
        EXPECT_EQ(part->owner, &device);
    EXPECT_EQ(freeParts, (std::vector<Kivolet*>{&before, &device, &after}));
}

TEST(AdoptByName, RefusesPartsNotFreeOrNotBuiltAndTakesTheRest) {
    ByName other;
    struct Grabber : KivoDev {
        Kivolet mine;
        explicit Grabber(ByName& other) {
            adopt(mine, other.arm, mine, *this); // another's part, twice the same, itself
        }
    };
    testing::internal::CaptureStderr();
    Grabber grabber(other);
    AdoptsTooEarly early;
    const std::vector<std::string> said = linesOf(testing::internal::GetCapturedStderr());
    ASSERT_EQ(said.size(), 4u);
    EXPECT_EQ(said[0], "kivo: adopt: part 2 of 4 (Kivolet 3 of ByName) belongs to a device "
                       "already: left out");
    EXPECT_EQ(said[1], "kivo: adopt: part 3 of 4 (Kivolet of Grabber) belongs to a device "
                       "already: left out");
    EXPECT_EQ(said[2], "kivo: adopt: part 4 of 4 (Grabber) is the device itself: left out");
    EXPECT_EQ(said[3],
              "kivo: adopt: part 2 of 2 is not built yet (or destroyed already): left out");
    EXPECT_EQ(grabber.parts, (std::vector<Kivolet*>{&grabber.mine}));
    EXPECT_EQ(other.parts.size(), 3u);
    EXPECT_EQ(other.arm.owner, &other);
    EXPECT_EQ(early.parts, (std::vector<Kivolet*>{&early.early}));
    EXPECT_EQ(freeParts, (std::vector<Kivolet*>{&other, &grabber, &early}));
}
