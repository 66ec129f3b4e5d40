#include "floors.h"

#include "image.h"
#include "maths.h"
#include "noise.h"
#include "randomness.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace texgen {

Image groundMarble(int n) {
    return render(n, n, [](float u, float v, int x, int y) {
        // Veins follow the zero crossings of a sine whose phase is pushed around by
        // fractal noise; integer wave numbers keep the phase periodic over the tile.
        const float warp = fbm(u, v, 2, 2, 6, 0.5f, 11);
        const float detail = turbulence(u, v, 4, 5, 0.5f, 12);
        const float phase = kTau * (1.0f * u + 1.0f * v) + 7.0f * warp + 1.5f * detail;
        const float vein = std::pow(1.0f - std::fabs(std::sin(phase)), 10.0f);
        // A softer halo around the main veins, where the grey bleeds into the white.
        const float halo = std::pow(1.0f - std::fabs(std::sin(phase)), 3.0f);
        const float phase2 = kTau * (2.0f * u - 1.0f * v) + 6.0f * fbm(u, v, 2, 2, 6, 0.55f, 13) +
                             1.5f * turbulence(u, v, 8, 4, 0.5f, 16);
        const float hair = std::pow(1.0f - std::fabs(std::sin(phase2)), 40.0f);
        const float cloud = fbm(u, v, 4, 4, 6, 0.55f, 14);

        Rgb c = mix(Rgb{0.94f, 0.935f, 0.925f}, Rgb{0.85f, 0.855f, 0.86f},
                    clamp01(0.5f + 1.2f * cloud));
        c = mix(c, Rgb{0.78f, 0.79f, 0.81f}, 0.35f * halo);
        c = mix(c, Rgb{0.48f, 0.50f, 0.54f}, 0.70f * vein);
        c = mix(c, Rgb{0.62f, 0.63f, 0.66f}, 0.45f * hair);
        return c + grey(0.008f * grain(x, y, 15));
    });
}

Image groundTiles(int n) {
    const int tiles = 4;
    const float tilePx = static_cast<float>(n) / static_cast<float>(tiles);
    const float grout = 3.0f; // half width of the grout line, pixels
    return render(n, n, [=](float u, float v, int x, int y) {
        const float gx = u * static_cast<float>(tiles), gy = v * static_cast<float>(tiles);
        const int tx = static_cast<int>(gx), ty = static_cast<int>(gy);
        const float fx = (gx - static_cast<float>(tx)) * tilePx;
        const float fy = (gy - static_cast<float>(ty)) * tilePx;
        // Distances to each edge of this tile, in pixels.
        const float left = fx, right = tilePx - fx, top = fy, bottom = tilePx - fy;
        const float edge = std::min(std::min(left, right), std::min(top, bottom));

        const float tint = hashUnit(tx, ty, 21) - 0.5f;
        Rgb tile = mix(Rgb{0.86f, 0.83f, 0.77f}, Rgb{0.80f, 0.76f, 0.69f}, 0.5f + tint);
        tile = tile * (1.0f + 0.035f * fbm(u, v, 8, 8, 4, 0.5f, 22 + tx + 4 * ty));
        tile = tile + grey(0.012f * grain(x, y, 23));
        // A slight rounded bevel: lit on the upper and left edges, shaded on the others.
        const float bevel = 1.0f - smoothstep(grout, grout + 5.0f, edge);
        float light = 0.0f;
        if (edge == left || edge == top) light = 0.07f;
        if (edge == right || edge == bottom) light = -0.09f;
        tile = tile * (1.0f + light * bevel);

        Rgb mortar = Rgb{0.58f, 0.57f, 0.55f} * (1.0f + 0.08f * fbm(u, v, 64, 64, 2, 0.5f, 24));
        mortar = mortar + grey(0.03f * grain(x, y, 25));
        return mix(mortar, tile, smoothstep(grout - 0.7f, grout + 0.7f, edge));
    });
}

namespace {

// One layer of scattered stones: in a random share of the cells of a periodic cellular
// grid, a stone of random radius and tone around the cell's feature point. Returns the
// stone's tone offset times its coverage, or 0 where there is none.
float stones(float u, float v, int size, int cells, float share, float minRadius, float maxRadius,
             uint32_t seed) {
    const Cellular c = cellular(u, v, cells, seed);
    const uint32_t h = hash32(c.id ^ 0x51ed27u);
    if (unitFromHash(h) > share) return 0.0f;
    const float radius = lerp(minRadius, maxRadius, unitFromHash(hash32(h)));
    const float pixelsPerCell = static_cast<float>(size) / static_cast<float>(cells);
    const float coverage = clamp01((radius - c.f1) * pixelsPerCell + 0.5f);
    return coverage * (unitFromHash(hash32(h + 7u)) - 0.35f);
}

} // namespace

Image groundAsphalt(int n) {
    return render(n, n, [n](float u, float v, int x, int y) {
        const float blotch = fbm(u, v, 4, 4, 4, 0.5f, 31);
        // A slight wobble of the lookup makes the stones irregular rather than round.
        const float su = u + 0.004f * fbm(u, v, 32, 32, 2, 0.5f, 39);
        const float sv = v + 0.004f * fbm(u, v, 32, 32, 2, 0.5f, 40);
        const float wear = fbm(u, v, 2, 2, 3, 0.5f, 32);
        float value = 0.23f + 0.03f * blotch + 0.02f * wear;
        // Grit of several sizes in dark binder; some stones light, a few darker pits.
        value += 0.20f * stones(su, sv, n, 40, 0.45f, 0.15f, 0.38f, 33);
        value += 0.18f * stones(su, sv, n, 96, 0.55f, 0.15f, 0.42f, 34);
        value += 0.14f * stones(su, sv, n, 200, 0.6f, 0.2f, 0.45f, 38);
        value += 0.04f * grain(x, y, 35) + 0.025f * grain(x / 2, y / 2, 36);
        const float warm = 0.008f * fbm(u, v, 8, 8, 2, 0.5f, 37);
        return Rgb{value + warm, value, value - warm * 0.5f};
    });
}

namespace {

// Ridged fractal noise: sharp crests where the noise crosses zero.
float ridged(float u, float v, int period, int octaves, float gain, int seed) {
    float sum = 0.0f, amp = 1.0f, norm = 0.0f;
    for (int k = 0; k < octaves && period <= 256; ++k) {
        const float r = 1.0f - std::fabs(noise(u, v, period, period, seed + 31 * k));
        sum += amp * r * r;
        norm += amp;
        amp *= gain;
        period *= 2;
    }
    return norm > 0.0f ? sum / norm : 0.0f;
}

} // namespace

Image groundRock(int n) {
    // Height: ridged crests and rounded lumps at several scales, cut by a few cracks.
    // Shading that height gives the rough relief.
    Field crack(n, n);
    Field height = fill(n, n, [&](float u, float v, int x, int y) {
        const float wu = u + 0.04f * fbm(u, v, 4, 4, 4, 0.5f, 41);
        const float wv = v + 0.04f * fbm(u, v, 4, 4, 4, 0.5f, 42);
        const Cellular c = cellular(wu, wv, 4, 43);
        // Cracks follow cell borders but only where a noise field lets them, so they
        // run out instead of closing into polygons.
        const float open = smoothstep(-0.05f, 0.15f, fbm(u, v, 4, 4, 3, 0.5f, 44));
        const float k = (1.0f - smoothstep(0.0f, 0.025f, c.f2 - c.f1)) * open;
        crack.at(x, y) = k;
        const float lumps = fbm(u, v, 4, 4, 7, 0.6f, 45);
        const float crests = ridged(wu, wv, 4, 6, 0.6f, 46);
        const float rough = fbm(u, v, 32, 32, 4, 0.6f, 50);
        return 0.5f * lumps + 0.5f * crests + 0.12f * rough - 0.3f * k;
    });
    const Field shade = bumpShade(height, 0.03f * static_cast<float>(n));
    return render(n, n, [&](float u, float v, int x, int y) {
        const float h = height.at(x, y);
        const float tone = fbm(u, v, 2, 2, 4, 0.5f, 47);
        Rgb base =
            mix(Rgb{0.47f, 0.45f, 0.42f}, Rgb{0.60f, 0.58f, 0.55f}, smoothstep(-0.2f, 0.6f, h));
        base = mix(base, Rgb{0.58f, 0.52f, 0.44f}, clamp01(0.5f + 1.5f * tone) * 0.45f);
        const float grit = 0.04f * grain(x, y, 48) + 0.03f * fbm(u, v, 64, 64, 2, 0.5f, 49);
        const float s = lerp(1.0f, shade.at(x, y), 0.65f);
        return base * (s * (1.0f - 0.4f * crack.at(x, y))) + grey(grit);
    });
}

Image groundIndustrial(int n) {
    // Diamond (tread) plate: a raised lug in each cell, lugs turned +45 and -45 degrees in a
    // checkerboard. An even cell count keeps the checkerboard periodic.
    const int cells = 8;
    const float cellPx = static_cast<float>(n) / static_cast<float>(cells);
    Field height = fill(n, n, [&](float u, float v, int, int) {
        const float gx = u * static_cast<float>(cells), gy = v * static_cast<float>(cells);
        const int cx = static_cast<int>(gx), cy = static_cast<int>(gy);
        const float lx = gx - static_cast<float>(cx) - 0.5f,
                    ly = gy - static_cast<float>(cy) - 0.5f;
        const float s = ((cx + cy) & 1) ? 1.0f : -1.0f;
        // Rotate into the lug's frame: a along the lug, b across it.
        const float a = (lx + s * ly) * 0.70710678f, b = (-s * lx + ly) * 0.70710678f;
        const float halfLength = 0.34f, radius = 0.085f;
        const float along = std::max(0.0f, std::fabs(a) - halfLength);
        // The lug narrows towards its tips like a lens.
        const float tipNarrow = 1.0f - 0.45f * std::pow(std::fabs(a) / (halfLength + radius), 2.0f);
        const float d = std::hypot(along, b / std::max(0.25f, tipNarrow)) / radius;
        return std::sqrt(std::max(0.0f, 1.0f - d * d));
    });
    const Field shade = bumpShade(height, 0.06f * cellPx);
    return render(n, n, [&](float u, float v, int x, int y) {
        // Brushed, slightly dirty steel.
        const float streak = 0.03f * fbm(u, v, 2, 64, 3, 0.5f, 51);
        const float dirt = smoothstep(0.0f, 0.6f, fbm(u, v, 4, 4, 5, 0.55f, 52));
        float value = 0.60f + streak + 0.015f * grain(x, y, 53);
        value *= 1.0f - 0.12f * dirt;
        const float h = height.at(x, y);
        // Lug tops are polished by wear.
        value += 0.05f * smoothstep(0.6f, 1.0f, h);
        const float s = lerp(1.0f, shade.at(x, y), 0.8f);
        const float lit = value * s;
        return Rgb{lit * 0.97f, lit * 0.99f, lit * 1.03f};
    });
}

} // namespace texgen
