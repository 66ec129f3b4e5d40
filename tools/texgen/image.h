#pragma once

// Images and scalar fields, the pixel grids every texture is drawn into, and the ways to
// fill, blur and shade them.

#include "maths.h"

#include <cstddef>
#include <vector>

namespace texgen {

struct Image {
    int w = 0, h = 0;
    std::vector<Rgb> px;
    Image(int width, int height) : w(width), h(height), px(static_cast<size_t>(width * height)) {}
    Rgb& at(int x, int y) { return px[static_cast<size_t>(y * w + x)]; }
    const Rgb& at(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
};

struct Field {
    int w = 0, h = 0;
    std::vector<float> v;
    Field(int width, int height, float fill = 0.0f)
        : w(width), h(height), v(static_cast<size_t>(width * height), fill) {}
    float& at(int x, int y) { return v[static_cast<size_t>(y * w + x)]; }
    float at(int x, int y) const { return v[static_cast<size_t>(y * w + x)]; }
    // Reads with wrap-around, matching how the texture repeats.
    float wrapped(int x, int y) const { return at(wrapIndex(x, w), wrapIndex(y, h)); }
};

// Calls f(u, v, x, y) for every pixel; u and v sample the unit square on a regular grid
// whose period is exactly the image size, so periodic functions give seamless images.
template <class F> Image render(int w, int h, F f) {
    Image img(w, h);
    for (int y = 0; y < h; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
        for (int x = 0; x < w; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
            img.at(x, y) = f(u, v, x, y);
        }
    }
    return img;
}

template <class F> Field fill(int w, int h, F f) {
    Field field(w, h);
    for (int y = 0; y < h; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
        for (int x = 0; x < w; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w);
            field.at(x, y) = f(u, v, x, y);
        }
    }
    return field;
}

// Box blur along x with wrap-around (running sum, so cost does not grow with radius).
Field blurX(const Field& in, int radius);

Field blur(const Field& in, int radius);

// Lambert shading of a height field lit from the upper left, 1.0 on flat ground.
// `strength` scales height differences per pixel into slope.
Field bumpShade(const Field& height, float strength);

} // namespace texgen
