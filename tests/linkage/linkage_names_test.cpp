// Names of a linkage's elements, the lines that name them, drivers that fight each other and
// plates whose joints lie on one line.
#include "linkage/LinkageModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace kivo;

namespace {

constexpr double pi = 3.14159265358979323846;

double gap(Point2 a, Point2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

std::string stderrOf(const std::function<void()>& run) {
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

int lines(const std::string& text) {
    int count = 0;
    for (size_t at = text.find("kivo:"); at != std::string::npos; at = text.find("kivo:", at + 1))
        ++count;
    return count;
}

bool says(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Where circle (a, ra) meets circle (b, rb), left of a -> b.
Point2 meet(Point2 a, double ra, Point2 b, double rb) {
    const double dx = b.x - a.x, dy = b.y - a.y, d = std::hypot(dx, dy);
    const double along = (ra * ra - rb * rb + d * d) / (2 * d);
    const double h = std::sqrt(std::max(0.0, ra * ra - along * along));
    return {a.x + (along * dx - h * dy) / d, a.y + (along * dy + h * dx) / d};
}

// The largest departure of any bar from its given length.
double worstStretch(const LinkageModel& model) {
    double worst = 0;
    for (const LinkageModel::Bar& bar : model.bars())
        worst = std::max(worst,
                         std::abs(gap(model.position(bar.a), model.position(bar.b)) - bar.length));
    return worst;
}

TEST(LinkageNames, DefaultsAreKindAndNumberAndGivenNamesReplaceThem) {
    LinkageModel m("named");
    const int a = m.fixedJoint(0, 0, "a"), d = m.fixedJoint(4, 0);
    const int b = m.joint(1.5, 0), c = m.joint(3.2, 2.5, "c"), tip = m.joint(3.5, 4.5);
    const int left = m.fixedJoint(-5, -1), right = m.fixedJoint(5, -1), block = m.joint(1, -1);
    const int coupler = m.plate({b, c, tip}, "coupler");
    const int rocker = m.bar(d, c);
    const int spare = m.bar(d, tip, 9.0, "stay");
    const int second = m.plate({a, d, left});
    const int track = m.slider(block, left, right);
    const int crank = m.crank(a, b, linear(0, 1));
    const int slide = m.slide(block, left, right, linear(6, 1), "pusher");
    ASSERT_GE(std::min({coupler, rocker, spare, second, track, crank, slide}), 0);
    (void)tip;

    struct Expect {
        const char* what;
        std::string name, want;
        bool given, wantGiven;
    };
    const int crankBar = m.crankBar(crank);
    const int slideSlider = static_cast<int>(m.sliders().size()) - 1;
    const Expect cases[] = {
        {"given joint", m.jointName(a), "a", m.hasJointName(a), true},
        {"default fixed joint", m.jointName(d), "joint 1", m.hasJointName(d), false},
        {"default joint", m.jointName(b), "joint 2", m.hasJointName(b), false},
        {"given plate", m.plateName(coupler), "coupler", m.hasPlateName(coupler), true},
        {"default plate", m.plateName(second), "plate 1", m.hasPlateName(second), false},
        {"plate's first bar", m.barName(0), "coupler", m.hasBarName(0), true},
        {"plate's last bar", m.barName(2), "coupler", m.hasBarName(2), true},
        {"default bar", m.barName(rocker), "bar 3", m.hasBarName(rocker), false},
        {"given bar", m.barName(spare), "stay", m.hasBarName(spare), true},
        {"bar of a default plate", m.barName(5), "plate 1", m.hasBarName(5), false},
        {"default crank", m.driverName(crank), "crank 0", m.hasDriverName(crank), false},
        {"crank's own bar", m.barName(crankBar), "crank 0", m.hasBarName(crankBar), false},
        {"given slide", m.driverName(slide), "pusher", m.hasDriverName(slide), true},
        {"default slider", m.sliderName(track), "slider 0", m.hasSliderName(track), false},
        {"slide's slider", m.sliderName(slideSlider), "pusher", m.hasSliderName(slideSlider), true},
    };
    for (const Expect& e : cases) {
        EXPECT_EQ(e.name, e.want) << e.what;
        EXPECT_EQ(e.given, e.wantGiven) << e.what;
    }
    // A slide without a name reads as a slide, with its number among the drivers.
    LinkageModel other("other");
    const int l = other.fixedJoint(0, 0), r = other.fixedJoint(9, 0), j = other.joint(2, 0);
    const int o = other.fixedJoint(0, 3), t = other.joint(1, 3);
    other.crank(o, t, linear(0, 1));
    EXPECT_EQ(other.driverName(other.slide(j, l, r, linear(2, 1))), "slide 1");

    // Named later, the name replaces the default and is found.
    m.nameJoint(d, "d");
    m.nameBar(rocker, "rocker");
    m.namePlate(second, "frame");
    m.nameSlider(track, "guide");
    m.nameDriver(crank, "drive");
    EXPECT_EQ(m.jointName(d), "d");
    EXPECT_TRUE(m.hasJointName(d));
    EXPECT_EQ(m.barName(rocker), "rocker");
    EXPECT_EQ(m.barName(5), "frame");
    EXPECT_EQ(m.sliderName(track), "guide");
    EXPECT_EQ(m.driverName(crank), "drive");
    EXPECT_EQ(m.barName(crankBar), "drive");
    EXPECT_TRUE(m.hasBarName(crankBar));
    EXPECT_EQ(m.jointNamed("c"), c);
    EXPECT_EQ(m.jointNamed("d"), d);
    EXPECT_EQ(m.jointNamed("coupler"), -1); // a plate's name is no joint's
    EXPECT_EQ(m.jointNamed(""), -1);
    EXPECT_EQ(m.plates(), 2);

    // A number that is no element is said and changes nothing.
    const std::string said = stderrOf([&] { m.nameBar(40, "nothing"); });
    EXPECT_EQ(lines(said), 1) << said;
    EXPECT_TRUE(says(said, "linkage 'named'") && says(said, "no bar 40")) << said;
    EXPECT_EQ(m.barName(40), "bar 40");
    EXPECT_FALSE(m.hasBarName(40));
}

// A crank on a bar already between its pivot and tip (written either way round) turns that
// bar: no second bar, nothing said, and the crank's length is the bar's.
TEST(LinkageNames, CrankOnABarAlreadyThereTurnsIt) {
    for (bool pivotFirst : {true, false}) {
        SCOPED_TRACE(pivotFirst ? "pivot first" : "tip first");
        LinkageModel m("rocking");
        const int a = m.fixedJoint(0, 0), b = m.joint(1.5, 0.1);
        const int rod = pivotFirst ? m.bar(a, b, 1.5, "rod") : m.bar(b, a, 1.5, "rod");
        const std::string said = stderrOf([&] {
            const int crank = m.crank(a, b, linear(0, 90), "drive");
            EXPECT_EQ(m.crankBar(crank), rod);
            for (int k = 0; k <= 8; ++k) {
                m.update(k * 0.5);
                EXPECT_NEAR(gap(m.position(a), m.position(b)), 1.5, 1e-12);
            }
        });
        EXPECT_EQ(said, "");
        EXPECT_EQ(m.bars().size(), 1u);
        EXPECT_EQ(m.barName(rod), "rod"); // its own name, not the crank's
    }
}

// Each line names the linkage and the element by the name it was given.
TEST(LinkageNames, LinesNameTheElement) {
    struct Case {
        const char* what;
        std::function<void(LinkageModel&)> run;
        std::vector<std::string> named; // each in the one line
    };
    const Case cases[] = {
        {"crank past a dead point",
         [](LinkageModel& m) {
             // A rocker whose crank cannot turn all round: 4 apart, 2.5, 2, 2.
             const int a = m.fixedJoint(0, 0, "a"), d = m.fixedJoint(4, 0, "d");
             const int b = m.joint(2.5, 0, "b");
             const Point2 c0 = meet({2.5, 0}, 2, {4, 0}, 2);
             const int c = m.joint(c0.x, c0.y, "c");
             m.bar(b, c, 2, "coupler");
             m.bar(d, c, 2, "rocker");
             m.crank(a, b, linear(0, 1), "drive");
             for (int deg = 0; deg <= 180; deg += 2)
                 m.update(deg);
         },
         {"the crank 'drive' cannot reach"}},
        {"slide out of reach",
         [](LinkageModel& m) {
             const int l = m.fixedJoint(0, 0), r = m.fixedJoint(10, 0);
             const int block = m.joint(6, 0), pivot = m.fixedJoint(6, 3);
             const int arm = m.joint(4.8, 1.4);
             m.bar(pivot, arm, 2);
             m.bar(block, arm);
             m.slide(block, l, r, linear(6, 1), "pusher");
             for (int k = 0; k <= 40; ++k)
                 m.update(k * 0.1);
         },
         {"the slide 'pusher' cannot reach"}},
        {"redundant bar",
         [](LinkageModel& m) {
             const int a = m.fixedJoint(0, 0), d = m.fixedJoint(4, 0, "d"), b = m.joint(1.5, 0);
             const Point2 c0 = meet({1.5, 0}, 3, {4, 0}, 2.6);
             const int c = m.joint(c0.x, c0.y, "c");
             m.bar(b, c, 3);
             m.bar(d, c, 2.6, "rocker");
             m.bar(c, d, 2.6, "spare");
             m.crank(a, b, linear(0, 1));
             m.update(0);
         },
         {"bar 'spare' (joint 'c' to joint 'd')", "redundant"}},
        {"bar refused",
         [](LinkageModel& m) {
             const int a = m.fixedJoint(0, 0, "a"), b = m.joint(1, 0, "b");
             EXPECT_EQ(m.bar(a, b, -2, "rod"), -1);
         },
         {"bar 'rod' (joint 'a' to joint 'b') of length -2 refused"}},
        {"driver not finite",
         [](LinkageModel& m) {
             const int a = m.fixedJoint(0, 0), b = m.joint(1, 0);
             m.crank(
                 a, b, [](double t) { return t < 1 ? t : std::nan(""); }, "wobbly");
             m.update(0.5);
             m.update(2);
         },
         {"the crank 'wobbly' gave nan"}},
        {"slider on a line of one point",
         [](LinkageModel& m) {
             const int a = m.fixedJoint(1, 1), b = m.fixedJoint(1, 1), j = m.joint(0, 0, "j");
             EXPECT_EQ(m.slider(j, a, b, "guide"), -1);
         },
         {"slider 'guide' of joint 'j'", "refused"}},
        {"plate of two joints",
         [](LinkageModel& m) {
             const int a = m.joint(0, 0), b = m.joint(1, 0);
             EXPECT_EQ(m.plate({a, b}, "flat"), -1);
         },
         {"plate 'flat' needs three joints"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkageModel model(std::string("the ") + c.what);
        const std::string said = stderrOf([&] { c.run(model); });
        EXPECT_EQ(lines(said), 1) << said;
        EXPECT_TRUE(says(said, "kivo: linkage '" + model.name() + "'")) << said;
        for (const std::string& part : c.named)
            EXPECT_TRUE(says(said, part)) << part << " in " << said;
    }
}

// A four-bar whose rocker is turned by a second crank: the two drivers work against each other.
// With the rocker's tip only roughly where it closes (a first guess), the pose held is solved from
// the drivers that came first, every bar exactly its length; added before the first update or after
// some, one line names both cranks.
TEST(LinkageNames, TwoCranksOnOneLoopStretchNoBar) {
    struct Order {
        const char* what;
        bool rockerFirst;  // the rocker's crank is added before the input crank
        int updatesBefore; // updates before the second crank comes
    };
    const Order orders[] = {
        {"both before the first update", false, 0},
        {"rocker's crank first, both before the first update", true, 0},
        {"second crank after ten updates", false, 10},
        {"input crank after ten updates of the rocker's", true, 10},
    };
    for (const Order& order : orders) {
        SCOPED_TRACE(order.what);
        LinkageModel m("four-bar");
        const int a = m.fixedJoint(0, 0, "a"), d = m.fixedJoint(4, 0, "d");
        const int b = m.joint(1.5, 0, "b");
        const int c = m.joint(3.2, 2.5, "c"); // near where the loop closes, not on it
        m.bar(a, b, 1.5, "arm");
        m.bar(b, c, 3, "coupler");
        m.bar(d, c, 2.6, "rocker");
        // Each crank turns a bar already there: alone, either one moves the four-bar.
        auto input = [&] { return m.crank(a, b, linear(0, 20), "input"); };
        auto rocker = [&] { return m.crank(d, c, linear(100, 15), "rocker drive"); };
        std::string said = stderrOf([&] {
            const int first = order.rockerFirst ? rocker() : input();
            ASSERT_GE(first, 0);
            if (order.updatesBefore == 0) return;
            // One crank and the loop closes: the linkage moves.
            for (int k = 0; k < order.updatesBefore; ++k)
                m.update(k * 0.1);
            EXPECT_FALSE(m.holding());
        });
        EXPECT_EQ(said, "");
        if (order.updatesBefore > 0) {
            EXPECT_LT(worstStretch(m), 1e-9);
        }
        const std::vector<Point2> before = {m.position(a), m.position(b), m.position(c),
                                            m.position(d)};
        const double t0 = order.updatesBefore * 0.1;
        said = stderrOf([&] {
            const int second = order.rockerFirst ? input() : rocker();
            ASSERT_GE(second, 0);
            for (int k = 0; k <= 20; ++k) {
                m.update(t0 + k * 0.1);
                EXPECT_TRUE(m.holding()) << k;
                EXPECT_LT(worstStretch(m), 1e-9) << k;
                // The lengths are the ones given, not whatever the joints were first drawn at.
                EXPECT_NEAR(gap(m.position(b), m.position(c)), 3, 1e-9) << k;
                EXPECT_NEAR(gap(m.position(d), m.position(c)), 2.6, 1e-9) << k;
                EXPECT_NEAR(gap(m.position(a), m.position(b)), 1.5, 1e-9) << k;
            }
        });
        EXPECT_EQ(lines(said), 1) << said;
        EXPECT_TRUE(says(said, "linkage 'four-bar'")) << said;
        EXPECT_TRUE(says(said, "the crank 'input'")) << said;
        EXPECT_TRUE(says(said, "the crank 'rocker drive'")) << said;
        EXPECT_TRUE(says(said, "work against each other")) << said;
        EXPECT_EQ(m.bars().size(), 3u); // the rocker's crank turns the rocker
        if (order.updatesBefore > 0) {
            // Already closed, the pose it had is the pose it keeps.
            const std::vector<Point2> after = {m.position(a), m.position(b), m.position(c),
                                               m.position(d)};
            for (size_t j = 0; j < after.size(); ++j)
                EXPECT_LT(gap(after[j], before[j]), 1e-9) << j;
        }
        // The crank that yielded reads where the pose has it.
        for (int driver = 0; driver < 2; ++driver) {
            const LinkageModel::Driver& dr = m.drivers()[driver];
            const Point2 p = m.position(dr.pivot), q = m.position(dr.joint);
            const double shown = m.driverValue(driver) * pi / 180;
            EXPECT_NEAR(std::remainder(std::atan2(q.y - p.y, q.x - p.x) - shown, 2 * pi), 0, 1e-9)
                << driver;
        }
    }
}

// A plate is rigid only with a joint off the line through the others: joints on one line,
// to a millionth of the plate's span, are refused at any size.
TEST(LinkageNames, PlateOfJointsOnOneLineIsRefused) {
    struct Case {
        const char* what;
        std::vector<Point2> joints;
        bool refused;
    };
    const Case cases[] = {
        {"three on a slant", {{0, 0}, {1, 2}, {2.5, 5}}, true},
        {"four, the ends in the middle", {{1, 1}, {0, 0}, {3, 3}, {2, 2}}, true},
        {"three off by 1e-7 of the span", {{0, 0}, {2, 1e-7}, {4, 0}}, true},
        {"two in one place and a third on their line", {{0, 0}, {0, 0}, {1, 1}}, true},
        {"all in one place", {{2, 2}, {2, 2}, {2, 2}}, true},
        {"three off by 1e-5 of the span", {{0, 0}, {2, 4e-5}, {4, 0}}, false},
        {"four, one off the line", {{0, 0}, {1, 0}, {2, 0.5}, {3, 0}}, false},
    };
    for (double scale : {1e-3, 1.0, 1e4}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " at scale " << scale);
            LinkageModel m("plates");
            std::vector<int> joints;
            for (size_t k = 0; k < c.joints.size(); ++k)
                joints.push_back(
                    m.joint(c.joints[k].x * scale, c.joints[k].y * scale, "j" + std::to_string(k)));
            int plate = -2;
            const std::string said = stderrOf([&] { plate = m.plate(joints, "web"); });
            if (!c.refused) {
                EXPECT_EQ(plate, 0);
                EXPECT_EQ(said, "");
                EXPECT_EQ(m.bars().size(), 2 * c.joints.size() - 3);
                continue;
            }
            EXPECT_EQ(plate, -1);
            EXPECT_TRUE(m.bars().empty());
            EXPECT_EQ(m.plates(), 0);
            EXPECT_EQ(lines(said), 1) << said;
            EXPECT_TRUE(says(said, "linkage 'plates': plate 'web'")) << said;
            EXPECT_TRUE(says(said, "on one line")) << said;
            EXPECT_TRUE(says(said, "joint 'j0'") && says(said, "joint 'j2'")) << said;
        }
    }
}

} // namespace
