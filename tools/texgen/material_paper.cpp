/*
 * Draws many short fibres into a field, then adds that field to noise and grain over an off-white
 * base. Only the fibres depend on `seed`; clouds, tooth and grain use fixed seeds, so two papers
 * of one size share them.
 */
#include "materials.h"

#include "image.h"
#include "maths.h"
#include "noise.h"
#include "randomness.h"
#include "strokes.h"

#include <algorithm>
#include <cstdint>

namespace texgen {

// Off-white paper: soft cloudy formation, fine fibres and grain.
Image materialPaper(int n, uint64_t seed) {
    const float scale = static_cast<float>(n) / 256.0f;
    Field fibres(n, n);
    Rng rng(seed);
    // Follows the area to keep the fibre density: 2600 at n = 256, 650 at 128. Fibre length stays
    // in pixels.
    const int count = static_cast<int>(2600.0f * scale * scale);
    for (int i = 0; i < count; ++i) {
        const float x = rng.range(0.0f, static_cast<float>(n));
        const float y = rng.range(0.0f, static_cast<float>(n));
        const float length = rng.range(4.0f, 18.0f);
        const float value =
            rng.uniform() < 0.5f ? rng.range(0.02f, 0.05f) : -rng.range(0.02f, 0.045f);
        addStroke(fibres, wanderingLine(rng, x, y, rng.range(0.0f, kTau), length, 3, 0.5f),
                  rng.range(0.2f, 0.45f), value);
    }
    // 8 at n = 256 and 4 at 128, so n / period stays 32 pixels; below 32 the max prevents a period
    // of zero.
    const int period = std::max(1, n / 32);
    return render(n, n, [&](float u, float v, int x, int y) {
        const float cloud = 0.025f * fbm(u, v, period, period, 5, 0.6f, 71);
        const float tooth = 0.012f * fbm(u, v, 16 * period, 16 * period, 2, 0.5f, 72);
        const float value = cloud + tooth + fibres.at(x, y) + 0.012f * grain(x, y, 73);
        const Rgb base{0.94f, 0.925f, 0.88f};
        return base + Rgb{value, value, value * 1.1f};
    });
}

} // namespace texgen
