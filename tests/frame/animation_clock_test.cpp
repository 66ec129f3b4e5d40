/*
 * Checks how a clock turns millisecond readings into animation seconds. The tests pass the
 * readings in as plain numbers, so no test waits on real time. The value follows those readings
 * scaled by speed or, after useFixedStep, the frames counted by advanceFrame. Pauses, steps and
 * speed changes build on the value so far, so the order of calls within a test matters.
 */
#include "frame/AnimationClock.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo;

TEST(AnimationClock, UntouchedItIsTheWallClockSinceStartInWholeMilliseconds) {
    AnimationClock clock;
    clock.start(1234);
    for (long ticks : {1234L, 1235L, 1337L, 61234L, 1234567L}) {
        const double seconds = clock.read(ticks);
        EXPECT_EQ(seconds, static_cast<double>(ticks - 1234) / 1000.0) << ticks;
        // A reading of 1337 is 103 ms after the start: 0.103 s must scale back to exactly 103.
        EXPECT_EQ(seconds * 1000, std::round(seconds * 1000)) << ticks;
    }
}

TEST(AnimationClock, PauseHoldsTheValueAndResumeGoesOnFromIt) {
    AnimationClock clock;
    clock.start(0);
    clock.pause(2000);
    EXPECT_TRUE(clock.paused());
    EXPECT_EQ(clock.read(2000), 2.0);
    EXPECT_EQ(clock.read(9000), 2.0);
    clock.pause(9500); // a second pause changes nothing
    EXPECT_EQ(clock.read(9600), 2.0);
    clock.resume(10000); // the 8 s paused do not count
    EXPECT_FALSE(clock.paused());
    EXPECT_EQ(clock.read(10000), 2.0);
    EXPECT_DOUBLE_EQ(clock.read(10500), 2.5);
}

TEST(AnimationClock, StepMovesOnlyAPausedClock) {
    AnimationClock clock;
    clock.start(0);
    clock.step(1.0); // running: ignored
    EXPECT_EQ(clock.read(1000), 1.0);
    clock.pause(1000);
    for (int i = 0; i < 3; ++i)
        clock.step(1.0 / 60);
    EXPECT_NEAR(clock.read(5000), 1.0 + 3.0 / 60, 1e-12);
    clock.resume(5000);
    // One second after the resume is added to the stepped value: 1.05 + 1 = 2.05.
    EXPECT_NEAR(clock.read(6000), 2.0 + 3.0 / 60, 1e-12);
}

TEST(AnimationClock, SpeedChangesTheRateNotTheValueSoFar) {
    AnimationClock clock;
    clock.start(0);
    clock.setSpeed(2, 1000);
    EXPECT_EQ(clock.speed(), 2);
    EXPECT_DOUBLE_EQ(clock.read(1000), 1.0);
    EXPECT_DOUBLE_EQ(clock.read(2000), 3.0);
    clock.setSpeed(0.25, 2000);
    // Four seconds at a quarter speed add 1 to the 3.0 reached before.
    EXPECT_DOUBLE_EQ(clock.read(6000), 4.0);
    // Paused, a new speed waits for the resume.
    clock.pause(6000);
    clock.setSpeed(1, 7000);
    EXPECT_DOUBLE_EQ(clock.read(8000), 4.0);
    clock.resume(8000);
    // The old speed would give 4.25 here.
    EXPECT_DOUBLE_EQ(clock.read(9000), 5.0);
}

TEST(AnimationClock, SpeedStaysWithinItsLimits) {
    AnimationClock clock;
    for (int i = 0; i < 20; ++i)
        clock.setSpeed(2 * clock.speed(), 0);
    // A request past the limit must land on the limit itself, hence exact equality.
    EXPECT_EQ(clock.speed(), AnimationClock::maxSpeed);
    for (int i = 0; i < 40; ++i)
        clock.setSpeed(0.5 * clock.speed(), 0);
    EXPECT_EQ(clock.speed(), AnimationClock::minSpeed);
}

TEST(AnimationClock, FixedStepIsFramesOverRateWhateverTheWallClockDoes) {
    AnimationClock clock;
    clock.useFixedStep(30); // before start, as a recording asked for on the command line
    clock.start(500);
    EXPECT_EQ(clock.read(99999), 0.0);
    for (int frame = 1; frame <= 150; ++frame) {
        clock.advanceFrame();
        // A different wall-clock reading every time: it must not matter.
        EXPECT_EQ(clock.read(500 + 7 * frame * frame), frame / 30.0) << frame;
    }
}

TEST(AnimationClock, FixedStepGoesOnFromTheLatestReadingWithPauseAndSpeed) {
    AnimationClock clock;
    clock.start(0);
    // This read matters later: its 1.5 is where the fixed step begins.
    EXPECT_EQ(clock.read(1500), 1.5);
    clock.useFixedStep(10); // read later than 1500: the value shown so far counts
    EXPECT_EQ(clock.read(4000), 1.5);
    clock.advanceFrame();
    EXPECT_DOUBLE_EQ(clock.read(0), 1.6);
    clock.pause(0);
    clock.advanceFrame(); // frames drawn while paused do not move it
    clock.step(0.5);
    EXPECT_DOUBLE_EQ(clock.read(0), 2.1);
    clock.resume(0);
    clock.setSpeed(2, 0);
    clock.advanceFrame();
    // At double speed a frame adds 2 / 10, so 2.1 becomes 2.3.
    EXPECT_DOUBLE_EQ(clock.read(0), 2.3);
}
