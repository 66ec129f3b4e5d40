// The names parts and devices get when nobody names them, and the ones users give.
#include "mechanism/KivoDev.h"
#include "mechanism/PartNames.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {
struct Wheel : Kivolet {};
struct Rider : KivoDev {
    Kivolet seat;
    Rider() { adopt(seat); }
};
struct Train : KivoDev {
    Wheel front, back;
    Kivolet body;
    Rider rider;
    Train() {
        adopt(front, back, body);
        carry(rider);
    }
};
} // namespace

TEST(PartNames, DefaultsComeFromKindNumberAndOwner) {
    Train first, second;
    Wheel loose;
    const struct {
        const Kivolet* part;
        const char* name;
    } cases[] = {
        {&first, "Train 1"},
        {&second, "Train 2"},
        {&first.front, "Wheel 1 of Train 1"},
        {&first.back, "Wheel 2 of Train 1"},
        {&second.body, "Kivolet of Train 2"}, // the only one of its kind: no number
        {&first.rider, "Rider on Train 1"},
        {&first.rider.seat, "Kivolet of Rider on Train 1"},
        {&loose, "Wheel"}, // among the free parts, where the trains are not wheels
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nameOf(*c.part), c.name);
        EXPECT_EQ(describePart(*c.part), c.name); // no name given: said as it is
    }
    first.back.setName("rear wheel");
    EXPECT_EQ(nameOf(first.back), "rear wheel");
    EXPECT_EQ(describePart(first.back), "'rear wheel' (a Wheel)");
    EXPECT_EQ(nameOf(first.front), "Wheel 1 of Train 1"); // the others keep theirs
    EXPECT_EQ(kindOf(first.rider), "Rider");              // no namespace in front
}
