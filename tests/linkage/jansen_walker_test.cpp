// The walker's linkage against Jansen's leg worked out from his published lengths: every
// joint of every leg, left and right, over a whole turn of the crank, and every bar at its
// published length.
#include "JansenReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace kivo;

namespace {

constexpr double pi = 3.14159265358979323846;

// The solver closes a pose to about 1e-10 of the bar lengths; a length off by a hundredth
// moves some joint by far more than this.
constexpr double tolerance = 1e-7 * jansen::h;

TEST(JansenWalker, EveryLegFollowsThePublishedLegOverATurn) {
    for (int pairs : {1, 2, 3}) {
        for (double degreesPerSecond : {90.0, -45.0}) {
            SCOPED_TRACE(testing::Message() << pairs << " pairs at " << degreesPerSecond);
            std::vector<JansenLegJoints> legs;
            LinkageModel model = jansenWalkerModel(pairs, degreesPerSecond, &legs);
            // Each pair is a left leg and its mirror image on one crank pin, the pins spread
            // evenly round the axle.
            ASSERT_EQ(legs.size(), static_cast<size_t>(2 * pairs));
            EXPECT_EQ(model.bars().size(), static_cast<size_t>(21 * pairs));
            double worstJoint = 0, worstBar = 0;
            testing::internal::CaptureStderr();
            for (int step = 0; step <= 24; ++step) { // every 15 degrees of a turn
                const double t = step * 15 / std::abs(degreesPerSecond);
                model.update(t);
                for (int p = 0; p < pairs; ++p) {
                    const double crank = (360.0 * p / pairs + degreesPerSecond * t) * pi / 180;
                    worstJoint =
                        std::max({worstJoint, jansen::legError(model, legs[2 * p], crank, -1),
                                  jansen::legError(model, legs[2 * p + 1], crank, +1)});
                }
                worstBar = std::max(worstBar, jansen::barError(model, legs));
                EXPECT_FALSE(model.holding()) << t;
            }
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            EXPECT_LT(worstJoint, tolerance);
            EXPECT_LT(worstBar, tolerance);
        }
    }
}

} // namespace
