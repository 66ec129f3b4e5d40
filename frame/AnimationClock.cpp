#include "frame/AnimationClock.h"

#include <algorithm>

namespace kivo {

void AnimationClock::start(long ticks) {
    baseTicks_ = ticks;
    baseFrames_ = frames_;
}

double AnimationClock::sinceBase(long ticks) const {
    if (paused_) return 0;
    // speed times a whole count, then the division: exact whole milliseconds (or whole
    // frames over the rate) at speed 1, as long as nothing has rebased the clock.
    if (fixedStep()) return speed_ * static_cast<double>(frames_ - baseFrames_) / framesPerSecond_;
    return speed_ * static_cast<double>(ticks - baseTicks_) / 1000.0;
}

double AnimationClock::read(long ticks) {
    latest_ = baseSeconds_ + sinceBase(ticks);
    return latest_;
}

void AnimationClock::rebase(long ticks) {
    baseSeconds_ += sinceBase(ticks);
    baseTicks_ = ticks;
    baseFrames_ = frames_;
}

void AnimationClock::pause(long ticks) {
    if (paused_) return;
    rebase(ticks);
    paused_ = true;
}

void AnimationClock::resume(long ticks) {
    if (!paused_) return;
    paused_ = false;
    // Neither the wall time nor the frames that passed while paused count.
    baseTicks_ = ticks;
    baseFrames_ = frames_;
}

void AnimationClock::step(double seconds) {
    if (paused_) baseSeconds_ += seconds;
}

void AnimationClock::setSpeed(double speed, long ticks) {
    rebase(ticks);
    speed_ = std::clamp(speed, minSpeed, maxSpeed);
}

void AnimationClock::jumpTo(double seconds, long ticks) {
    rebase(ticks);
    baseSeconds_ = seconds;
    latest_ = seconds;
}

void AnimationClock::useFixedStep(double framesPerSecond) {
    // Continue from what the device was last shown, not from the wall clock's "now", so a
    // recording started between frames has no jump in it.
    if (!paused_) baseSeconds_ = latest_; // a paused clock's value is its base
    baseFrames_ = frames_;
    framesPerSecond_ = framesPerSecond;
}

void AnimationClock::useWallClock() {
    if (!fixedStep()) return;
    if (!paused_) baseSeconds_ = latest_;
    framesPerSecond_ = 0;
}

} // namespace kivo
