#include "linkage/ClosedForm.h"

#include <cmath>

namespace kivo {

namespace {

double distance(Point2 p, Point2 q) { return std::hypot(p.x - q.x, p.y - q.y); }

bool finite(Point2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Of the two points at `along` from `base` in direction (ux, uy) and +-half across it, the
// one nearest `previous`.
Point2 nearerOfTwo(Point2 base, double ux, double uy, double half, Point2 previous) {
    const Point2 left{base.x - uy * half, base.y + ux * half};
    const Point2 right{base.x + uy * half, base.y - ux * half};
    return distance(left, previous) <= distance(right, previous) ? left : right;
}

} // namespace

bool meetCircles(const Circle& first, const Circle& second, Point2 previous, Point2& joint,
                 double touching) {
    const double d = distance(first.centre, second.centre);
    const double r1 = first.radius, r2 = second.radius;
    if (!(d > 0) || !std::isfinite(d) || !(r1 >= 0) || !(r2 >= 0) || !finite(previous))
        return false;
    // Apart by more than they reach, or one inside the other.
    if (d > r1 + r2 + touching || d < std::abs(r1 - r2) - touching) return false;
    const double ux = (second.centre.x - first.centre.x) / d;
    const double uy = (second.centre.y - first.centre.y) / d;
    // Along the line of centres to the chord, then half the chord either way.
    const double along = (d * d + r1 * r1 - r2 * r2) / (2 * d);
    const double half = std::sqrt(std::max(0.0, r1 * r1 - along * along));
    joint = nearerOfTwo({first.centre.x + ux * along, first.centre.y + uy * along}, ux, uy, half,
                        previous);
    return true;
}

bool meetCircleLine(const Circle& circle, const Line& line, Point2 previous, Point2& joint,
                    double touching) {
    const double length = distance(line.a, line.b);
    if (!(length > 0) || !std::isfinite(length) || !(circle.radius >= 0) || !finite(previous) ||
        !finite(circle.centre))
        return false;
    const double ux = (line.b.x - line.a.x) / length, uy = (line.b.y - line.a.y) / length;
    // The foot of the centre on the line, and how far the centre is from it (signed).
    const double t = (circle.centre.x - line.a.x) * ux + (circle.centre.y - line.a.y) * uy;
    const Point2 foot{line.a.x + ux * t, line.a.y + uy * t};
    const double off = distance(circle.centre, foot);
    if (off > circle.radius + touching) return false;
    const double half = std::sqrt(std::max(0.0, circle.radius * circle.radius - off * off));
    const Point2 ahead{foot.x + ux * half, foot.y + uy * half};
    const Point2 behind{foot.x - ux * half, foot.y - uy * half};
    joint = distance(ahead, previous) <= distance(behind, previous) ? ahead : behind;
    return true;
}

bool meetLines(const Line& first, const Line& second, Point2& joint) {
    const double dx1 = first.b.x - first.a.x, dy1 = first.b.y - first.a.y;
    const double dx2 = second.b.x - second.a.x, dy2 = second.b.y - second.a.y;
    const double cross = dx1 * dy2 - dy1 * dx2;
    const double scale = std::hypot(dx1, dy1) * std::hypot(dx2, dy2);
    // Parallel (or a line of two coincident points): no single meeting point.
    if (!(std::abs(cross) > 1e-12 * scale) || !std::isfinite(cross)) return false;
    const double s = ((second.a.x - first.a.x) * dy2 - (second.a.y - first.a.y) * dx2) / cross;
    joint = {first.a.x + s * dx1, first.a.y + s * dy1};
    return finite(joint);
}

} // namespace kivo
