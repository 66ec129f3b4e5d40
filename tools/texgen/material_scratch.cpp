/*
 * Scatters random strokes over a field, then lays it on mottled, faintly brushed grey. The
 * scratches come from one generator whose draws follow in a fixed order, so adding, removing or
 * moving a draw changes the scratches after it.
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

// Scratched metal: mottled grey with many fine scratches, most brighter than the surface
// (fresh metal), some darker (grime caught in grooves).
Image materialScratch(int n, uint64_t seed) {
    const float scale = static_cast<float>(n) / 256.0f;
    Field scratches(n, n);
    Rng rng(seed);
    // A dominant polishing direction plus random ones.
    const float mainAngle = rng.range(0.0f, kPi);
    // The count follows the area, 1400 at n = 256 and 350 at 128, and length shrinks with the
    // side, but the stroke width stays in pixels.
    const int count = static_cast<int>(1400.0f * scale * scale);
    for (int i = 0; i < count; ++i) {
        const float x = rng.range(0.0f, static_cast<float>(n));
        const float y = rng.range(0.0f, static_cast<float>(n));
        // Just over half the scratches stay within 0.25 radians, about 14 degrees, of the main
        // direction. mainAngle needs only half a turn because a line has the same direction seen
        // from either end.
        const float angle =
            rng.uniform() < 0.55f ? mainAngle + rng.range(-0.25f, 0.25f) : rng.range(0.0f, kTau);
        const float length =
            scale * (rng.uniform() < 0.15f ? rng.range(40.0f, 110.0f) : rng.range(5.0f, 35.0f));
        const float halfWidth = rng.range(0.2f, 0.55f);
        const float value =
            rng.uniform() < 0.75f ? rng.range(0.05f, 0.14f) : -rng.range(0.04f, 0.1f);
        addStroke(scratches, wanderingLine(rng, x, y, angle, length, 4, 0.08f), halfWidth, value);
    }
    const int period = std::max(1, n / 64);
    return render(n, n, [&](float u, float v, int x, int y) {
        const float mottle = 0.035f * fbm(u, v, period, period, 5, 0.55f, 61);
        const float brushed = 0.015f * fbm(u, v, period, 16 * period, 3, 0.5f, 62);
        float value = 0.52f + mottle + brushed + 0.012f * grain(x, y, 63);
        // Bounds the scratches' share, so they take the 0.52 base no higher than 0.74 and no lower
        // than 0.37 before the noise terms.
        value += std::max(-0.15f, std::min(0.22f, scratches.at(x, y)));
        return Rgb{value * 0.98f, value, value * 1.03f};
    });
}

} // namespace texgen
