#pragma once

// Moved to scenery/Textures.h when the stage was split into rooms; this path keeps working for
// programs written before.
#include "scenery/Textures.h"
