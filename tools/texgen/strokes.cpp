/*
 * Builds random polylines and rasterises them additively into a scalar field. Points travel from
 * wanderingLine to addStroke as a flat list of x, y pairs. Pixel coordinates stay unwrapped until
 * the final write, so distances remain continuous across the field's edges. Each segment draws
 * from the caller's generator, so the order of calls changes the result.
 */
#include "strokes.h"

#include "maths.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace texgen {

namespace {

// Distance from p to segment ab, and the position t in [0,1] of the closest point.
std::pair<float, float> segmentDistance(float px, float py, float ax, float ay, float bx,
                                        float by) {
    const float ex = bx - ax, ey = by - ay;
    const float len2 = ex * ex + ey * ey;
    // A zero-length segment would divide by zero; t = 0 measures the distance to point a instead.
    float t = len2 > 0.0f ? ((px - ax) * ex + (py - ay) * ey) / len2 : 0.0f;
    t = clamp01(t);
    return {std::hypot(px - (ax + t * ex), py - (ay + t * ey)), t};
}

} // namespace

void addStroke(Field& f, const std::vector<float>& pts, float halfWidth, float value) {
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (size_t i = 0; i + 1 < pts.size(); i += 2) {
        minX = std::min(minX, pts[i]);
        maxX = std::max(maxX, pts[i]);
        minY = std::min(minY, pts[i + 1]);
        maxY = std::max(maxY, pts[i + 1]);
    }
    // Coverage reaches zero at halfWidth + 0.5, so this margin takes in the whole soft edge.
    const float pad = halfWidth + 1.5f;
    const int x0 = static_cast<int>(std::floor(minX - pad)),
              x1 = static_cast<int>(std::ceil(maxX + pad));
    const int y0 = static_cast<int>(std::floor(minY - pad)),
              y1 = static_cast<int>(std::ceil(maxY + pad));
    const size_t segments = pts.size() / 2 - 1;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
            float best = 1e9f, along = 0.0f;
            for (size_t s = 0; s < segments; ++s) {
                const auto [d, t] = segmentDistance(cx, cy, pts[2 * s], pts[2 * s + 1],
                                                    pts[2 * s + 2], pts[2 * s + 3]);
                if (d < best) {
                    best = d;
                    // Progress counts segments, not length: halfway along s = 2 of 4 gives 0.625.
                    along = (static_cast<float>(s) + t) / static_cast<float>(segments);
                }
            }
            // Coverage of a pixel by a line of the given half width, a linear ramp
            // one pixel wide standing in for exact area.
            const float coverage = clamp01(halfWidth + 0.5f - best);
            if (coverage <= 0.0f) continue;
            // Rounding can push the sine just below zero at the far end, and the square root would
            // then put NaN into the field.
            const float taper = std::sqrt(std::max(0.0f, std::sin(kPi * along)));
            // A stroke longer than the field can add to the same pixel more than once.
            f.at(wrapIndex(x, f.w), wrapIndex(y, f.h)) += value * coverage * taper;
        }
    }
}

std::vector<float> wanderingLine(Rng& rng, float x, float y, float angle, float length, int pieces,
                                 float bend) {
    std::vector<float> pts{x, y};
    const float step = length / static_cast<float>(pieces);
    for (int i = 0; i < pieces; ++i) {
        // Turns accumulate, so four pieces with bend 0.08 can drift up to 0.32 radians from the
        // starting angle.
        angle += rng.range(-bend, bend);
        x += std::cos(angle) * step;
        y += std::sin(angle) * step;
        pts.push_back(x);
        pts.push_back(y);
    }
    return pts;
}

} // namespace texgen
