// Finding the motion's cycle from the sampled poses, so that an export loops without a
// jump whatever moves the parts.
#include "mechanism/Kivolet.h"
#include "output/ExportScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace kivo;

namespace {
// Samples the free parts at k / fps, placed by `place`, until the finder has a period or
// `most` samples are in; the period found (0: none).
std::size_t periodOf(const std::function<void(double)>& place, double fps, int most) {
    std::vector<Track> tracks = sceneTracks(most);
    CycleFinder finder;
    for (int k = 0; k < most && finder.period() == 0; ++k) {
        place(k / fps);
        EXPECT_EQ(takeSample(tracks, k / fps), "");
        finder.sampled(tracks);
    }
    return finder.period();
}
} // namespace

TEST(ExportCycle, ThePeriodIsTheFirstWholeReturnOfEveryPart) {
    Kivolet wheel, pinion, slider, lamp;
    const double fps = 30;
    const struct {
        const char* what;
        std::function<void(double)> place;
        std::size_t period; // samples
    } cases[] = {
        {"one turn in 4 s", [&](double t) { wheel.setSpin(90 * t); }, 120},
        // 17 and 40 teeth: the pair comes back after 40 turns of the pinion, 17 of the wheel.
        {"a gear pair",
         [&](double t) {
             pinion.setSpin(360 * t);
             wheel.setSpin(-360 * t * 17 / 40);
         },
         1200},
        // Back at the middle after half a stroke, but going the other way: not yet a cycle.
        {"a slider's stroke of 2 s", [&](double t) { slider.setX(std::sin(M_PI * t)); }, 60},
        {"shown and hidden", [&](double t) { lamp.setVisible(std::fmod(t, 1.0) < 0.5); }, 30},
        {"a part far out turning",
         [&](double t) {
             wheel.setPosition({1000, 0, 0, 1});
             wheel.setSpin(45 * t);
         },
         240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (Kivolet* part : {&wheel, &pinion, &slider, &lamp}) {
            part->resetPose();
            part->setVisible(true);
        }
        EXPECT_EQ(periodOf(c.place, fps, 1801), c.period);
    }
}

TEST(ExportCycle, NoPeriodForMotionThatNeverComesBackOrNeverMoves) {
    Kivolet part, late;
    const struct {
        const char* what;
        std::function<void(double)> place;
    } cases[] = {
        {"drifting away", [&](double t) { part.setX(t); }},
        {"turning at an irrational rate", [&](double t) { part.setSpin(100 * std::sqrt(2) * t); }},
        {"standing still", [&](double) { part.setX(3); }},
        // Back after 1 s, and still so for a few samples, but the other part then sets off:
        // the first return alone is no cycle.
        {"one part turning, another starting late",
         [&](double t) {
             part.setSpin(360 * t);
             late.setX(std::max(0.0, t - 1.3));
         }},
        // Back by a hair more than the tolerance (a ten-thousandth of the scene's size).
        {"almost back",
         [&](double t) {
             part.setPosition({10 + 0.002 * std::floor(t), std::sin(M_PI * t), 0, 1});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        part.resetPose();
        late.resetPose();
        EXPECT_EQ(periodOf(c.place, 30, 901), 0u);
    }
}
