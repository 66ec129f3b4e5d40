#pragma once

// Thin strokes drawn into a field: the scratches of worn metal and the fibres of paper.

#include "image.h"
#include "randomness.h"

#include <vector>

namespace texgen {

// A thin stroke along a polyline (pixel coordinates, may extend past the edges, where it
// wraps). Adds `value` times antialiased coverage, tapered towards both ends.
void addStroke(Field& f, const std::vector<float>& pts, float halfWidth, float value);

// A gently curving polyline of `pieces` segments starting at (x, y).
std::vector<float> wanderingLine(Rng& rng, float x, float y, float angle, float length, int pieces,
                                 float bend);

} // namespace texgen
