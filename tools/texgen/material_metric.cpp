#include "materials.h"

#include "image.h"
#include "maths.h"

#include <algorithm>
#include <cmath>

namespace texgen {

namespace {

// Millimetre graph ruling: 6.4 pixels to the millimetre, so 256 pixels hold 4 cm and
// 128 pixels 2 cm, and lines land at the same places on every repeat.
constexpr float kPxPerMm = 6.4f;
const Rgb kPaperWhite{0.95f, 0.95f, 0.92f};
const Rgb kRuleColor{0.22f, 0.45f, 0.58f};

// Ink coverage of the ruling at a coordinate given in millimetres.
float ruleInk(float mm) {
    const float nearest = std::round(mm);
    const float dPx = std::fabs(mm - nearest) * kPxPerMm;
    const int index = static_cast<int>(nearest);
    float halfWidth = 0.45f, strength = 0.30f; // millimetre
    if (index % 10 == 0) {
        halfWidth = 0.85f, strength = 0.85f; // centimetre
    } else if (index % 5 == 0) {
        halfWidth = 0.55f, strength = 0.55f; // half centimetre
    }
    return strength * clamp01(halfWidth + 0.5f - dPx);
}

} // namespace

// The metric look keeps a flat paper background so its lines are crisp; those flat runs
// are what makes the RLE variant of TGA worthwhile for these images.
Image materialMetric(int n) {
    return render(n, n, [](float, float, int x, int y) {
        const float mmX = (static_cast<float>(x) + 0.5f) / kPxPerMm;
        const float mmY = (static_cast<float>(y) + 0.5f) / kPxPerMm;
        const float ink = std::max(ruleInk(mmX), ruleInk(mmY));
        return mix(kPaperWhite, kRuleColor, ink);
    });
}

// For round caps: rings every millimetre from the centre, with a protractor scale of
// radial ticks (every 5 degrees, longer every 10 and 30) round the rim.
Image materialMetricRound(int n) {
    const float centre = static_cast<float>(n) * 0.5f;
    return render(n, n, [=](float, float, int x, int y) {
        const float dx = static_cast<float>(x) + 0.5f - centre;
        const float dy = static_cast<float>(y) + 0.5f - centre;
        const float rPx = std::hypot(dx, dy);
        float ink = ruleInk(rPx / kPxPerMm);

        // Cross hairs through the centre.
        const float cross = std::min(std::fabs(dx), std::fabs(dy));
        ink = std::max(ink, 0.55f * clamp01(0.55f + 0.5f - cross) * (rPx < centre ? 1.0f : 0.0f));

        const float rimOuter = centre - 2.0f;
        const float angleDeg = (std::atan2(dy, dx) + kPi) * (180.0f / kPi);
        const float tickIndex = std::round(angleDeg / 5.0f);
        const int tick = static_cast<int>(tickIndex) % 72;
        const float tickLen = tick % 6 == 0 ? 0.22f : (tick % 2 == 0 ? 0.13f : 0.08f);
        const float tickDist = std::fabs(angleDeg - tickIndex * 5.0f) * (kPi / 180.0f) * rPx;
        const float tickWidth = tick % 6 == 0 ? 0.8f : 0.5f;
        if (rPx < rimOuter && rPx > rimOuter - tickLen * centre)
            ink = std::max(ink, 0.9f * clamp01(tickWidth + 0.5f - tickDist));
        // Rim circle.
        ink = std::max(ink, 0.9f * clamp01(0.9f + 0.5f - std::fabs(rPx - rimOuter)));
        return mix(kPaperWhite, kRuleColor, ink);
    });
}

} // namespace texgen
