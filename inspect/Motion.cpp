#include "inspect/Motion.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace kivo {

namespace {

// The first and second derivatives at the middle of three samples, from the parabola
// through them.
void differentiate(const MotionSample& a, MotionSample& b, const MotionSample& c) {
    const double h1 = b.time - a.time, h2 = c.time - b.time;
    const double pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z}, pc[3] = {c.x, c.y, c.z};
    double speed2 = 0, acceleration2 = 0;
    for (int k = 0; k < 3; ++k) {
        const double v = (-h2 / (h1 * (h1 + h2))) * pa[k] + ((h2 - h1) / (h1 * h2)) * pb[k] +
                         (h1 / (h2 * (h1 + h2))) * pc[k];
        const double acc =
            2 * (pa[k] / (h1 * (h1 + h2)) - pb[k] / (h1 * h2) + pc[k] / (h2 * (h1 + h2)));
        speed2 += v * v;
        acceleration2 += acc * acc;
    }
    b.speed = std::sqrt(speed2);
    b.acceleration = std::sqrt(acceleration2);
}

constexpr double unknown = std::numeric_limits<double>::quiet_NaN();

} // namespace

void MotionHistory::add(double time, Vec4 point) {
    if (!std::isfinite(time) || !std::isfinite(point.x) || !std::isfinite(point.y) ||
        !std::isfinite(point.z))
        return;
    if (!kept.empty()) {
        const double last = kept.back().time;
        if (time == last) return;
        if (time < last || time - last > maxGap) kept.clear();
    }
    kept.push_back({time, point.x, point.y, point.z, unknown, unknown});
    const size_t n = kept.size();
    if (n >= 3) differentiate(kept[n - 3], kept[n - 2], kept[n - 1]);
    while (!kept.empty() && kept.front().time < time - span)
        kept.pop_front();
}

const MotionSample* MotionHistory::latestWithSpeed() const {
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        if (!std::isnan(it->speed)) return &*it;
    return nullptr;
}

std::string motionCsv(const std::deque<MotionSample>& samples) {
    std::string out = "time,x,y,z,speed,acceleration\n";
    char row[256];
    for (const MotionSample& s : samples) {
        if (std::isnan(s.speed)) continue;
        std::snprintf(row, sizeof row, "%.17g,%.17g,%.17g,%.17g,%.17g,%.17g\n", s.time, s.x, s.y,
                      s.z, s.speed, s.acceleration);
        out += row;
    }
    return out;
}

} // namespace kivo
