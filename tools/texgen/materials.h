#pragma once

// Materials (256 x 256 bodies, 128 x 128 gear variants): the surfaces of the parts. Each family
// has its own file, material_<family>.cpp; the Round variants are drawn for round caps.

#include "image.h"

#include <cstdint>

namespace texgen {

Image materialMetric(int n);
Image materialMetricRound(int n);
Image materialScratch(int n, uint64_t seed);
Image materialPaper(int n, uint64_t seed);
Image materialWood(int n);
Image materialWoodRound(int n);
Image materialMetal(int n, uint32_t seed);
Image materialMetalRound(int n);

} // namespace texgen
