#include "materials.h"

#include "image.h"
#include "maths.h"
#include "noise.h"
#include "randomness.h"

#include <algorithm>
#include <cmath>

namespace texgen {

namespace {

// Long-grain wood: growth rings cut lengthwise give bands along u, wavering with noise.
// The phase gains exactly `rings` over the tile in v, so the bands wrap seamlessly.
const Rgb kEarlyWood{0.80f, 0.60f, 0.39f};
const Rgb kLateWood{0.60f, 0.39f, 0.22f};

// Colour across one growth ring. `rings` is the number of rings per repeat of the phase
// (0 when it need not repeat); each ring gets its own slightly different shade.
Rgb woodTone(float ringPhase, int rings, float pores, float variation) {
    const float f = fract(ringPhase);
    // Wide pale early wood, then a narrower band of dark late wood.
    const float late = smoothstep(0.45f, 0.82f, f) * (1.0f - smoothstep(0.86f, 0.99f, f));
    const int ring = static_cast<int>(std::floor(ringPhase));
    const int next = ring + 1;
    const float shadeA = hashUnit(rings > 0 ? wrapIndex(ring, rings) : ring, 0, 87);
    const float shadeB = hashUnit(rings > 0 ? wrapIndex(next, rings) : next, 0, 87);
    const float ringShade = 0.10f * (lerp(shadeA, shadeB, smoothstep(0.0f, 1.0f, f)) - 0.5f);
    Rgb c = mix(kEarlyWood, kLateWood, 0.8f * late);
    c = c * (1.0f + variation + ringShade) * (1.0f - pores);
    return c;
}

} // namespace

Image materialWood(int n) {
    // Ring spacing stays the same in pixels at every image size.
    const int rings = std::max(1, 5 * n / 128);
    const int fine = std::min(256, n);
    return render(n, n, [=](float u, float v, int x, int y) {
        const float waver =
            3.0f * fbm(u, v, 1, 2, 5, 0.45f, 81) + 0.12f * fbm(u, v, 2, 16, 3, 0.5f, 82);
        const float phase = static_cast<float>(rings) * v + waver;
        // Pores: fine dark streaks along the grain.
        const float streaks = noise(u, v + 0.004f * waver, 4, fine, 83);
        const float pores =
            0.07f * smoothstep(0.1f, 0.5f, streaks) + 0.03f * fbm(u, v, 8, 64, 2, 0.5f, 86);
        const float variation = 0.05f * fbm(u, v, 2, 2, 3, 0.5f, 84);
        return woodTone(phase, rings, pores, variation) + grey(0.01f * grain(x, y, 85));
    });
}

// End grain for round caps: concentric growth rings round a slightly off-centre pith,
// faint radial rays and a small drying check.
Image materialWoodRound(int n) {
    const float nf = static_cast<float>(n);
    return render(n, n, [=](float u, float v, int x, int y) {
        const float dx = u - 0.52f, dy = v - 0.49f;
        const float r = std::hypot(dx, dy);
        const float angle = std::atan2(dy, dx);
        const float wobble = 0.012f * fbm(u, v, 4, 4, 4, 0.5f, 91);
        const float phase = (r + wobble) * 26.0f;
        Rgb c = woodTone(phase, 0, 0.0f, 0.04f * fbm(u, v, 8, 8, 3, 0.5f, 92));
        c = c * 0.97f;
        // Rays: thin lighter streaks running outwards.
        const float rayCount = 90.0f;
        const float ray = (angle + kPi) / kTau * rayCount;
        const float rayId = std::floor(ray);
        const float rayOn = hashUnit(static_cast<int>(rayId), 0, 93) < 0.35f ? 1.0f : 0.0f;
        const float rayWidthPx = std::fabs(fract(ray) - 0.5f) * (kTau / rayCount) * r * nf;
        c = c * (1.0f + 0.05f * rayOn * clamp01(0.8f - rayWidthPx) * smoothstep(0.02f, 0.1f, r));
        // A drying check: a narrow dark wedge opening towards the rim.
        {
            float da = std::fabs(angle - 0.9f);
            da = std::min(da, kTau - da);
            const float halfWidth = (0.3f + 1.8f * smoothstep(0.3f, 0.5f, r)) / nf;
            const float on = clamp01((halfWidth - da * r) * nf + 0.5f) *
                             smoothstep(0.32f, 0.40f, r) * (1.0f - smoothstep(0.48f, 0.5f, r));
            c = c * (1.0f - 0.3f * on);
        }
        // The pith.
        c = c * (1.0f - 0.25f * (1.0f - smoothstep(0.008f, 0.02f, r)));
        return c + grey(0.012f * grain(x, y, 94));
    });
}

} // namespace texgen
