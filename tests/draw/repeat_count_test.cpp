/*
 * Checks how lengths become whole texture repeats, at least one even for zero or negative input,
 * and that random values keep to their range.
 */
#include "draw/DrawState.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kivo;

TEST(RepeatCount, RoundsHalvesAwayFromZeroAndNeverBelowOne) {
    const struct {
        double x;
        int expected;
    } cases[] = {{0.4, 1}, {0.49, 1}, {1.5, 2},  {2.5, 3}, {2.49, 2},
                 {0, 1},   {-3, 1},   {-0.7, 1}, {3.5, 4}, {10.0, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(repeatCount(c.x), c.expected) << "x = " << c.x;
}

TEST(RepeatCount, RoundsAfterNarrowingToFloat) {
    // 2.4999999999 is below one half in double but exactly 2.5 in float.
    EXPECT_EQ(repeatCount(2.4999999999), 3);
}

TEST(RepeatsAround, CountsTilesAroundACircle) {
    // The circumference divided by the tile length: 2 pi over 2 pi is one tile.
    EXPECT_EQ(repeatsAround(1, 6.283185307179586), 1);
    EXPECT_EQ(repeatsAround(1, 0.5), 13); // 12.566 rounded
    EXPECT_EQ(repeatsAround(0, 1), 1);
}

TEST(RandomBetween, StaysWithinBothEnds) {
    EXPECT_EQ(randomBetween(2, 2), 2.0f);
    // A fixed seed makes each run draw the same sequence, so a failure can be repeated.
    std::srand(7);
    for (int i = 0; i < 10000; ++i) {
        const float v = randomBetween(-1.5f, 4.0f);
        ASSERT_GE(v, -1.5f);
        ASSERT_LE(v, 4.0f);
    }
}
