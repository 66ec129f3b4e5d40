#pragma once

// Moved to controls/Overlay.h when the stage was split into rooms; this path keeps working for
// programs written before.
#include "controls/Overlay.h"
