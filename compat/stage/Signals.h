#pragma once

// Moved to output/Signals.h when the stage was split into rooms; this path keeps working for
// programs written before.
#include "output/Signals.h"
