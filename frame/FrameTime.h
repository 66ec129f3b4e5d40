#pragma once

#include "frame/AnimationClock.h"

namespace kivo {

// The frame loop's count and clocks, as every room reads them: the frame step moves them
// on, pictures and exports hold or step the animation clock, the overlay shows it.

extern int frameCount;  // frame steps that have passed their buffer swap
extern long startTicks; // tick reading at the end of set-up
// Seconds from the end of set-up to the latest frame step, as the animation clock counts
// them: the wall clock in whole milliseconds, unless paused, sped up or slowed down, or
// recording at a fixed step (see Controls.h and Capture.h).
extern double elapsedSeconds;

// The clock whose value the frame step puts into elapsedSeconds.
extern AnimationClock animationClock;

// Wall-clock milliseconds since the process started.
long currentTicks();

} // namespace kivo
