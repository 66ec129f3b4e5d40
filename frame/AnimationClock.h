#pragma once

namespace kivo {

// The time handed to a device's update. By default it is the wall clock since set-up in
// whole milliseconds; it can be paused, stepped while paused, run faster or slower, and
// switched to a fixed step per frame for recordings, where time = frames / rate. Pure
// state: the stage hands in its tick readings (wall-clock milliseconds).
//
// The value is always a base plus what has passed since the base was taken, so with no
// change of speed or pause it is exactly (ticks - start) / 1000, or frames / rate.
class AnimationClock {
  public:
    static constexpr double minSpeed = 1.0 / 64;
    static constexpr double maxSpeed = 64;

    // Starts (or restarts) the wall-clock count at `ticks`, keeping pause, speed and step.
    void start(long ticks);

    // The clock's value at the tick reading `ticks`, also kept as the latest reading.
    double read(long ticks);
    // The value that the latest read returned (0 before any read).
    double latest() const { return latest_; }

    bool paused() const { return paused_; }
    void pause(long ticks);
    void resume(long ticks);
    // Moves a paused clock on by `seconds`; a running clock is left alone.
    void step(double seconds);

    double speed() const { return speed_; }
    // Kept within minSpeed..maxSpeed; the value so far is kept, only its rate changes.
    void setSpeed(double speed, long ticks);

    // From the latest reading on, the clock moves by speed / framesPerSecond for every
    // advanceFrame instead of following the wall clock.
    void useFixedStep(double framesPerSecond);
    // Back to the wall clock from the latest reading on (after a recording).
    void useWallClock();
    bool fixedStep() const { return framesPerSecond_ > 0; }
    // Sets the value to `seconds` at the tick reading `ticks` (or, at a fixed step, at the
    // current frame); it goes on from there as before.
    void jumpTo(double seconds, long ticks);
    void advanceFrame() { ++frames_; }

  private:
    void rebase(long ticks);
    double sinceBase(long ticks) const;

    double baseSeconds_ = 0; // the value at the base
    long baseTicks_ = 0;     // wall clock at the base
    long baseFrames_ = 0;    // frame count at the base
    long frames_ = 0;        // advanceFrame calls so far
    double speed_ = 1;
    bool paused_ = false;
    double framesPerSecond_ = 0; // 0: follow the wall clock
    double latest_ = 0;
};

} // namespace kivo
