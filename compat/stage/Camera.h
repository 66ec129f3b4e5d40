#pragma once

// Moved to view/Camera.h when the stage was split into rooms; this path keeps working for
// programs written before.
#include "view/Camera.h"
