/*
 * Makes brushed and spun metal by smoothing random grain. materialMetal blurs a grain field along
 * x and adds the layers up per pixel, while materialMetalRound builds a table of values by radius
 * and looks it up by each pixel's distance from the centre. Both tint the final value slightly
 * blue.
 */
#include "materials.h"

#include "image.h"
#include "maths.h"
#include "noise.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace texgen {

// Brushed metal: white noise smeared along x, at two lengths, over a faint cloudiness.
Image materialMetal(int n, uint32_t seed) {
    Field raw = fill(n, n, [&](float, float, int x, int y) { return grain(x, y, seed); });
    // The radius is 32 at n = 256, a window of 65 pixels. Averaging that many values flattens the
    // noise, hence the weight of 0.35 below against 0.008 for the raw grain.
    const Field longStreaks = blurX(raw, n / 8);
    const Field shortStreaks = blurX(raw, 3);
    Field rowsOnly = fill(n, n, [&](float, float, int, int y) { return grain(0, y, seed + 1); });
    const int period = std::max(1, n / 128);
    return render(n, n, [&](float u, float v, int x, int y) {
        const float cloud = 0.03f * fbm(u, v, period, period, 4, 0.5f, static_cast<int>(seed) + 2);
        const float value = 0.70f + cloud + 0.35f * longStreaks.at(x, y) +
                            0.04f * shortStreaks.at(x, y) + 0.012f * rowsOnly.at(x, y) +
                            0.008f * raw.at(x, y);
        return Rgb{value * 0.98f, value * 0.99f, value * 1.02f};
    });
}

// Spun metal for round caps: fine concentric lathe marks and the two-lobed sheen such a
// surface shows under a light.
Image materialMetalRound(int n) {
    const float centre = static_cast<float>(n) * 0.5f;
    // One random value per quarter-pixel radius, smoothed, gives the concentric marks.
    const int bins = n * 4;
    // n * 4 bins reach a radius of n pixels, while a corner lies only about 0.71 n from the
    // centre, so lookups stay inside the table.
    std::vector<float> marks(static_cast<size_t>(bins));
    for (int i = 0; i < bins; ++i)
        marks[static_cast<size_t>(i)] = grain(i, 0, 101);
    std::vector<float> smooth(marks.size());
    for (int i = 0; i < bins; ++i) {
        float s = 0.0f;
        for (int k = -2; k <= 2; ++k)
            s += marks[static_cast<size_t>(std::clamp(i + k, 0, bins - 1))];
        smooth[static_cast<size_t>(i)] = s / 5.0f;
    }
    return render(n, n, [&](float u, float v, int x, int y) {
        const float dx = static_cast<float>(x) + 0.5f - centre;
        const float dy = static_cast<float>(y) + 0.5f - centre;
        const float r = std::hypot(dx, dy);
        const float angle = std::atan2(dy, dx);
        const float pos = r * 4.0f;
        const int i0 = std::min(bins - 2, static_cast<int>(pos));
        const float t = std::min(1.0f, pos - static_cast<float>(i0));
        const float ring =
            lerp(smooth[static_cast<size_t>(i0)], smooth[static_cast<size_t>(i0 + 1)], t);
        // angle / kTau spans exactly 1 per turn, so noise that repeats over a unit closes up where
        // atan2 jumps from pi to -pi.
        const float angular = 0.02f * noise(angle / kTau, r / centre, 8, 64, 102);
        // The cosine crests twice per turn, at 0.6 and half a turn on. The fade-in removes it at
        // the centre, where the angle changes abruptly between neighbouring pixels and would show
        // as a pinched point.
        const float sheen =
            0.06f * std::cos(2.0f * (angle - 0.6f)) * smoothstep(0.0f, 0.3f * centre, r);
        const float value = 0.70f + 0.12f * ring + angular + sheen +
                            0.02f * fbm(u, v, 2, 2, 3, 0.5f, 103) + 0.006f * grain(x, y, 104);
        return Rgb{value * 0.98f, value * 0.99f, value * 1.02f};
    });
}

} // namespace texgen
