/*
 * Embosses a toothed wheel into a square material image. insideGear decides whether one point lies
 * on the wheel, gearCoverage averages that test into a fraction per pixel, and gearImage uses the
 * fraction twice: blurred as a height for the bevel, and sharp to choose between a lighter and a
 * darker copy of the material.
 */
#include "gear_variants.h"

#include "image.h"
#include "maths.h"

#include <cmath>

namespace texgen {

namespace {

bool insideGear(float x, float y, const GearShape& g) {
    const float r = std::hypot(x, y);
    if (r < g.hubRadius || r > g.tipRadius) return false;
    // Trapezoid teeth: position within one tooth pitch, 0.5 at the tooth's middle.
    const float t = fract((std::atan2(y, x) + kPi) / kTau * static_cast<float>(g.teeth));
    const float fromMiddle = std::fabs(t - 0.5f);
    const float topHalf = 0.17f, baseHalf = 0.30f;
    // Falls from 1 on the tooth top to 0 at its base. For kGear, a point 0.235 from the middle
    // gives 0.065 / 0.13 = 0.5, so the flank stands at 0.37 + 0.09 * 0.5 = 0.415.
    const float rise = clamp01((baseHalf - fromMiddle) / (baseHalf - topHalf));
    const float outline = g.rootRadius + (g.tipRadius - g.rootRadius) * rise;
    if (r > outline) return false;
    for (int i = 0; i < g.holes; ++i) {
        const float a = kTau * static_cast<float>(i) / static_cast<float>(g.holes);
        if (std::hypot(x - g.holeRing * std::cos(a), y - g.holeRing * std::sin(a)) < g.holeRadius)
            return false;
    }
    return true;
}

// 4 x 4 supersampled coverage of the wheel.
Field gearCoverage(int n, const GearShape& g) {
    const float nf = static_cast<float>(n);
    return fill(n, n, [&](float, float, int x, int y) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy)
            for (int sx = 0; sx < 4; ++sx) {
                const float px =
                    (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4.0f) / nf - 0.5f;
                const float py =
                    (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4.0f) / nf - 0.5f;
                hits += insideGear(px, py, g) ? 1 : 0;
            }
        return static_cast<float>(hits) / 16.0f;
    });
}

} // namespace

Image gearImage(const Image& material, const GearShape& g, Rgb tint) {
    // The width sets both loops, so the material has to be square.
    const int n = material.w;
    // kGear's tip at 0.46 leaves about 5 pixels to the border of a 128 pixel image, more than the
    // blur and the slope reach, so the shade is flat at the edges and opposite borders still
    // match.
    const Field coverage = gearCoverage(n, g);
    // Blurred coverage as a height gives the wheel a soft bevel under bump shading.
    const Field shade = bumpShade(blur(coverage, 1), 1.6f);
    Image out(n, n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const Rgb m = material.at(x, y) * tint;
            const Rgb inside = m * 1.04f;
            const Rgb outside = m * 0.84f;
            const float c = coverage.at(x, y);
            const float s = lerp(1.0f, shade.at(x, y), 0.6f);
            out.at(x, y) = mix(outside, inside, c) * s;
        }
    }
    return out;
}

} // namespace texgen
