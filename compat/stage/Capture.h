#pragma once

// Moved to output/Capture.h when the stage was split into rooms; this path keeps working for
// programs written before.
#include "output/Capture.h"
