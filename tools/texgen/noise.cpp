/*
 * Computes tileable noise one sample at a time, keeping no state between calls. The two fractal
 * sums call the gradient noise once per octave and double the cell count each time, while the
 * cellular and per-pixel variants use the integer lattice hash. Tiling relies on wrapped lattice
 * indices, so cell counts are integers.
 */
#include "noise.h"

#include "maths.h"
#include "randomness.h"

#include <cmath>
#include <cstdint>

#define STB_PERLIN_IMPLEMENTATION
#include <stb_perlin.h>

namespace texgen {

float noise(float u, float v, int px, int py, int seed) {
    // Seeds that differ by a multiple of 256 give identical noise.
    return stb_perlin_noise3_seed(u * static_cast<float>(px), v * static_cast<float>(py), 0.5f, px,
                                  py, 0, seed & 255);
}

float fbm(float u, float v, int px, int py, int octaves, float gain, int seed) {
    float sum = 0.0f, amp = 1.0f, norm = 0.0f;
    for (int k = 0; k < octaves && px <= 256 && py <= 256; ++k) {
        sum += amp * noise(u, v, px, py, seed + 31 * k);
        norm += amp * amp;
        amp *= gain;
        px *= 2;
        py *= 2;
    }
    // Dividing by the root of the summed squares keeps the spread similar for different octave
    // counts. With px above 256 no layer runs and the result is 0.
    return norm > 0.0f ? 0.7f * sum / std::sqrt(norm) : 0.0f;
}

float turbulence(float u, float v, int period, int octaves, float gain, int seed) {
    float sum = 0.0f, amp = 1.0f, norm = 0.0f;
    for (int k = 0; k < octaves && period <= 256; ++k) {
        sum += amp * std::fabs(noise(u, v, period, period, seed + 31 * k));
        norm += amp;
        amp *= gain;
        period *= 2;
    }
    return norm > 0.0f ? sum / norm : 0.0f;
}

Cellular cellular(float u, float v, int cells, uint32_t seed) {
    const float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    Cellular out{1e9f, 1e9f, 0u};
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int cx = ix + dx, cy = iy + dy;
            // The hash takes the wrapped cell but the position uses the unwrapped one: with 4
            // cells, cell -1 reuses cell 3's offsets, placed left of cell 0.
            const uint32_t h = hash2(wrapIndex(cx, cells), wrapIndex(cy, cells), seed);
            const float fx = static_cast<float>(cx) + 0.1f + 0.8f * unitFromHash(h);
            const float fy = static_cast<float>(cy) + 0.1f + 0.8f * unitFromHash(hash32(h));
            const float d = std::hypot(fx - x, fy - y);
            if (d < out.f1) {
                out.f2 = out.f1;
                out.f1 = d;
                out.id = h;
            } else if (d < out.f2) {
                out.f2 = d;
            }
        }
    }
    return out;
}

float grain(int x, int y, uint32_t seed) { return 2.0f * hashUnit(x, y, seed) - 1.0f; }

} // namespace texgen
