/*
 * Blurs scalar fields and turns heights into light. Both steps read neighbours through wrapped(),
 * so a field that repeats without a seam still does so afterwards. Blurring in y is done by
 * transposing, so blurX holds the one sliding window.
 */
#include "image.h"

#include "maths.h"

#include <algorithm>
#include <cmath>

namespace texgen {

Field blurX(const Field& in, int radius) {
    Field out(in.w, in.h);
    const float norm = 1.0f / static_cast<float>(2 * radius + 1);
    for (int y = 0; y < in.h; ++y) {
        float sum = 0.0f;
        for (int k = -radius; k <= radius; ++k)
            sum += in.wrapped(k, y);
        for (int x = 0; x < in.w; ++x) {
            out.at(x, y) = sum * norm;
            // Slides the window one pixel on: with radius 1 at x = 0 it holds -1, 0 and 1, so
            // pixel 2 enters and pixel -1, wrapped to the far end, leaves.
            sum += in.wrapped(x + radius + 1, y) - in.wrapped(x - radius, y);
        }
    }
    return out;
}

namespace {

Field transpose(const Field& in) {
    Field out(in.h, in.w);
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x)
            out.at(y, x) = in.at(x, y);
    return out;
}

} // namespace

Field blur(const Field& in, int radius) {
    return transpose(blurX(transpose(blurX(in, radius)), radius));
}

Field bumpShade(const Field& height, float strength) {
    const float lx = -0.45f, ly = -0.45f, lz = 0.77f;
    Field out(height.w, height.h);
    for (int y = 0; y < height.h; ++y) {
        for (int x = 0; x < height.w; ++x) {
            const float dx =
                (height.wrapped(x + 1, y) - height.wrapped(x - 1, y)) * 0.5f * strength;
            const float dy =
                (height.wrapped(x, y + 1) - height.wrapped(x, y - 1)) * 0.5f * strength;
            const float len = std::sqrt(dx * dx + dy * dy + 1.0f);
            // Dot product of the unit normal (-dx, -dy, 1) / len with the light. Flat ground gives
            // lz, which the division below turns into 1.0; slopes facing the light exceed 1.
            const float diffuse = (-dx * lx - dy * ly + lz) / len;
            out.at(x, y) = std::max(0.0f, diffuse) / lz;
        }
    }
    return out;
}

} // namespace texgen
