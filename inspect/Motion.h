#pragma once

#include "mechanism/Pose.h"

#include <cstddef>
#include <deque>
#include <limits>
#include <string>

namespace kivo {

// One moment of a picked thing's motion, in scene units, degrees and seconds: where it was,
// its speed and acceleration there (the length of the velocity and acceleration vectors),
// as central differences with the samples either side, NaN until the next sample is in; and
// for a part, its turn about its own axis (unwrapped: 730 after two turns and 10 degrees),
// NaN for a joint.
struct MotionSample {
    double time = 0;
    double x = 0, y = 0, z = 0;
    double speed, acceleration;
    double angle = std::numeric_limits<double>::quiet_NaN();
};

// The motion of one point since it was picked, sampled once per frame as it was drawn (or
// at each step of a recording or export). Pure: the inspector hands in each frame's time,
// position and turn. The plots show the last `plotSeconds` of it.
//
// The derivatives are those of the parabola through three neighbouring samples, so frames of
// uneven length still give the speed and acceleration at the middle one (with even steps h
// they are the central differences (p+ - p-) / 2h and (p+ - 2p + p-) / h^2).
class MotionHistory {
  public:
    explicit MotionHistory(double plotSeconds = 5) : span(plotSeconds) {}
    // A sample at `time`. The same time as the last (a paused animation) is not added again.
    // An earlier time (scrubbed back) replaces what was kept from that time on, since the
    // motion runs again from there; no difference is taken across a gap of more than maxGap
    // (a stalled frame), but the samples either side are kept. `angle` (degrees) is unwrapped
    // against the sample before. Past mostSamples, the oldest go.
    void add(double time, Vec4 point, double angle = std::numeric_limits<double>::quiet_NaN());
    void clear() { kept.clear(); }
    const std::deque<MotionSample>& samples() const { return kept; }
    // The first of the samples the plots show: those of the last plotSeconds.
    std::size_t plotStart() const;
    // The time the samples span, in seconds (0 with fewer than two).
    double heldSeconds() const;
    double plotSeconds() const { return span; }
    // The latest sample whose speed is known, or null.
    const MotionSample* latestWithSpeed() const;
    static constexpr double maxGap = 0.5;
    // Over four and a half hours at 60 samples a second, 72 MB.
    static constexpr std::size_t mostSamples = 1000000;

  private:
    double span;
    std::deque<MotionSample> kept;
};

// The samples as CSV: a header naming the columns after the thing sampled ("time,pin x,pin
// y,pin z,pin speed,pin acceleration", and "pin angle" when `withAngle`), then one row per
// sample, every number written so that reading it back gives the same double, and a speed,
// acceleration or angle not known left empty. A name holding a comma, quote or line break
// is quoted as CSV quotes fields.
std::string motionCsv(const std::deque<MotionSample>& samples, const std::string& name,
                      bool withAngle);

} // namespace kivo
