#pragma once

#include "mechanism/Pose.h"

#include <deque>
#include <string>

namespace kivo {

// One moment of a picked thing's motion, in scene units and seconds: where it was, and its
// speed and acceleration there (the length of the velocity and acceleration vectors), as
// central differences with the samples either side; NaN until the next sample is in.
struct MotionSample {
    double time = 0;
    double x = 0, y = 0, z = 0;
    double speed, acceleration;
};

// The motion of one point over the last `seconds` of animation time, sampled once per frame
// as it was drawn. Pure: the inspector hands in each frame's time and position.
//
// The derivatives are those of the parabola through three neighbouring samples, so frames of
// uneven length still give the speed and acceleration at the middle one (with even steps h
// they are the central differences (p+ - p-) / 2h and (p+ - 2p + p-) / h^2).
class MotionHistory {
  public:
    explicit MotionHistory(double seconds = 5) : span(seconds) {}
    // A sample at `time`. The same time as the last (a paused animation) is not added again;
    // an earlier time (scrubbed back) or a jump of more than maxGap starts afresh, since a
    // difference across it would be no derivative of the motion.
    void add(double time, Vec4 point);
    void clear() { kept.clear(); }
    const std::deque<MotionSample>& samples() const { return kept; }
    // The latest sample whose speed is known, or null.
    const MotionSample* latestWithSpeed() const;
    static constexpr double maxGap = 0.5;

  private:
    double span;
    std::deque<MotionSample> kept;
};

// The samples as CSV: a header "time,x,y,z,speed,acceleration", then one row per sample
// whose speed is known, every number written so that reading it back gives the same double.
std::string motionCsv(const std::deque<MotionSample>& samples);

} // namespace kivo
