#pragma once

// Periodic noise. u and v are texture coordinates; the noise repeats every 1.0 in both.

#include <cstdint>

namespace texgen {

// Gradient noise with px cells across u and py across v (powers of two up to 256, a limit
// of stb_perlin's wrapping). z is off the lattice so the integer grid does not show.
float noise(float u, float v, int px, int py, int seed);

// Fractal sum of `octaves` periodic noise layers, each twice the frequency of the last.
// Layers beyond stb_perlin's 256-cell wrap limit are skipped to keep the result periodic.
// Returns roughly [-1, 1] with a standard deviation near 0.3.
float fbm(float u, float v, int px, int py, int octaves, float gain, int seed);

// Like fbm but sums absolute values, which gives creased, billowy shapes.
float turbulence(float u, float v, int period, int octaves, float gain, int seed);

// Periodic cellular noise: distances (in cell units) to the nearest and second-nearest
// feature point, plus a hash identifying the nearest cell.
struct Cellular {
    float f1, f2;
    uint32_t id;
};
Cellular cellular(float u, float v, int cells, uint32_t seed);

// Per-pixel white noise in [-1, 1]; indexing by pixel keeps it periodic.
float grain(int x, int y, uint32_t seed);

} // namespace texgen
