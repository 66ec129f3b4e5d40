#pragma once

// Moved to controls/Controls.h when the stage was split into rooms; this path keeps working for
// programs written before.
#include "controls/Controls.h"
