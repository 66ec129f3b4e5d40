#pragma once

// Moved to frame/AnimationClock.h when the stage was split into rooms; this path keeps working for
// programs written before.
#include "frame/AnimationClock.h"
