/*
 * Gives the texture code its colour arithmetic, blending and periodic indexing. Colours are plain
 * floats that no operator clamps, so sums may leave the range 0 to 1.
 */
#pragma once

// Small maths helpers shared by every image: colours, clamping, blending and wrap-around.

#include <algorithm>
#include <cmath>

namespace texgen {

constexpr float kPi = 3.14159265358979f;
constexpr float kTau = 2.0f * kPi;

struct Rgb {
    float r, g, b;
};

inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator*(Rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
inline Rgb operator*(Rgb a, Rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Rgb mix(Rgb a, Rgb b, float t) { return a * (1.0f - t) + b * t; }
inline Rgb grey(float v) { return {v, v, v}; }

inline float clamp01(float x) { return std::min(1.0f, std::max(0.0f, x)); }
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
// Floor rounds down, so negative input also lands in the unit range: -0.25 gives 0.75.
inline float fract(float x) { return x - std::floor(x); }
// e0 and e1 must differ, since their gap is the divisor.
inline float smoothstep(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
// C++ remainders keep the sign of i, so -1 % 8 is -1 and needs n added to give 7. n must be
// positive.
inline int wrapIndex(int i, int n) {
    i %= n;
    return i < 0 ? i + n : i;
}

} // namespace texgen
