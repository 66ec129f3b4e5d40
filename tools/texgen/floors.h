#pragma once

// Floors (512 x 512): the ground under the assembly, one generator per look.

#include "image.h"

namespace texgen {

Image groundMarble(int n);
Image groundTiles(int n);
Image groundAsphalt(int n);
Image groundRock(int n);
Image groundIndustrial(int n);

} // namespace texgen
