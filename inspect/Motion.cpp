/*
 * Keeps a run of sampled positions in time order and turns it into speeds, accelerations, a plot
 * range and CSV text. A sample goes in with its derivatives unknown; the next one gives it a
 * right-hand neighbour, and it is then differentiated in place, so the newest sample has no speed
 * yet. The readers rely on add keeping times strictly increasing.
 */
#include "inspect/Motion.h"

#include <cmath>
#include <cstdio>

namespace kivo {

namespace {

constexpr double unknown = std::numeric_limits<double>::quiet_NaN();

// The first and second derivatives at the middle of three samples, from the parabola
// through them.
void differentiate(const MotionSample& a, MotionSample& b, const MotionSample& c) {
    // Both steps are above zero because add refuses equal times; the divisions below need that.
    // For x = t^2 at times 0, 0.1 and 0.3, the weights give 0.05 + 0.15 = 0.2 for v and 2 for acc,
    // exact despite the uneven steps.
    const double h1 = b.time - a.time, h2 = c.time - b.time;
    if (h1 > MotionHistory::maxGap || h2 > MotionHistory::maxGap) {
        b.speed = b.acceleration = unknown; // no derivative across a stalled frame
        return;
    }
    const double pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z}, pc[3] = {c.x, c.y, c.z};
    double speed2 = 0, acceleration2 = 0;
    for (int k = 0; k < 3; ++k) {
        const double v = (-h2 / (h1 * (h1 + h2))) * pa[k] + ((h2 - h1) / (h1 * h2)) * pb[k] +
                         (h1 / (h2 * (h1 + h2))) * pc[k];
        const double acc =
            2 * (pa[k] / (h1 * (h1 + h2)) - pb[k] / (h1 * h2) + pc[k] / (h2 * (h1 + h2)));
        speed2 += v * v;
        // This is the length of the whole vector, so a point circling at constant speed still
        // shows an acceleration.
        acceleration2 += acc * acc;
    }
    b.speed = std::sqrt(speed2);
    b.acceleration = std::sqrt(acceleration2);
}

// A CSV field: as it is, or quoted with its quotes doubled when it holds a separator.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

void number(std::string& out, double value) {
    out += ',';
    // The comma is already out, so an unknown value leaves an empty field and the columns stay
    // aligned.
    if (std::isnan(value)) return;
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    out += text;
}

} // namespace

void MotionHistory::add(double time, Vec4 point, double angle) {
    if (!std::isfinite(time) || !std::isfinite(point.x) || !std::isfinite(point.y) ||
        !std::isfinite(point.z))
        return;
    if (!std::isfinite(angle)) angle = unknown;
    if (!kept.empty() && time == kept.back().time) return;
    if (!kept.empty() && time < kept.back().time) {
        while (!kept.empty() && kept.back().time >= time)
            kept.pop_back();
        // Its derivatives used a neighbour just dropped; they are worked out again below if
        // another sample precedes it.
        if (!kept.empty()) kept.back().speed = kept.back().acceleration = unknown;
    }
    // Takes the shorter way round from the last angle: 350 followed by 10 gives 350 + 20 = 370. A
    // turn of more than 180 degrees between samples therefore counts as the opposite one.
    if (!kept.empty() && !std::isnan(angle) && !std::isnan(kept.back().angle))
        angle = kept.back().angle + std::remainder(angle - kept.back().angle, 360.0);
    kept.push_back({time, point.x, point.y, point.z, unknown, unknown, angle});
    const size_t n = kept.size();
    if (n >= 3) differentiate(kept[n - 3], kept[n - 2], kept[n - 1]);
    while (kept.size() > mostSamples)
        kept.pop_front();
}

std::size_t MotionHistory::plotStart() const {
    if (kept.empty()) return 0;
    const double from = kept.back().time - span;
    // Walks back from the newest sample, so the cost follows the plotted span and not the whole
    // history.
    std::size_t first = kept.size() - 1;
    while (first > 0 && kept[first - 1].time >= from)
        --first;
    return first;
}

double MotionHistory::heldSeconds() const {
    return kept.size() < 2 ? 0 : kept.back().time - kept.front().time;
}

const MotionSample* MotionHistory::latestWithSpeed() const {
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        if (!std::isnan(it->speed)) return &*it;
    return nullptr;
}

std::string motionCsv(const std::deque<MotionSample>& samples, const std::string& name,
                      bool withAngle) {
    std::string out = "time";
    for (const char* column : {"x", "y", "z", "speed", "acceleration", "angle"}) {
        if (!withAngle && std::string(column) == "angle") break;
        out += "," + csvField(name.empty() ? column : name + " " + column);
    }
    out += '\n';
    for (const MotionSample& s : samples) {
        std::string row;
        number(row, s.time);
        row.erase(0, 1); // the first field has no comma before it
        for (double value : {s.x, s.y, s.z, s.speed, s.acceleration})
            number(row, value);
        if (withAngle) number(row, s.angle);
        out += row + '\n';
    }
    return out;
}

} // namespace kivo
