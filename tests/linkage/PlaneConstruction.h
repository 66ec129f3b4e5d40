#pragma once
// What the linkage tests work out themselves: points on circles and where two circles meet,
// and the kivo: lines a run prints.
#include "linkage/LinkageModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace kivo::testing_plane {

constexpr double pi = 3.14159265358979323846;

inline Point2 at(Point2 c, double r, double degrees) {
    return {c.x + r * std::cos(degrees * pi / 180), c.y + r * std::sin(degrees * pi / 180)};
}

// The intersection of circle (a, ra) with circle (b, rb) left of the direction a -> b.
inline Point2 meetLeft(Point2 a, double ra, Point2 b, double rb) {
    const double dx = b.x - a.x, dy = b.y - a.y, d = std::hypot(dx, dy);
    const double along = (ra * ra - rb * rb + d * d) / (2 * d);
    const double h = std::sqrt(std::max(0.0, ra * ra - along * along));
    return {a.x + (along * dx - h * dy) / d, a.y + (along * dy + h * dx) / d};
}

inline double gap(Point2 a, Point2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

inline std::string stderrOf(const std::function<void()>& run) {
    testing::internal::CaptureStderr();
    run();
    return testing::internal::GetCapturedStderr();
}

// How many kivo: lines the text holds.
inline int lines(const std::string& text) {
    int count = 0;
    for (size_t at = text.find("kivo:"); at != std::string::npos; at = text.find("kivo:", at + 1))
        ++count;
    return count;
}

} // namespace kivo::testing_plane
