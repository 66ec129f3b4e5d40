#include "mechanism/DeviceBounds.h"

#include "mechanism/KivoDev.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// The placement a drawing pass applies for a part or device: its pose, then its lift.
Pose placement(Kivolet& part) {
    part.recompute();
    Pose lifted;
    lifted[14] = part.lift;
    return times(part.pose, lifted);
}

Vec4 transformed(const Pose& m, double x, double y, double z) {
    return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
            m[2] * x + m[6] * y + m[10] * z + m[14], 1.0};
}

struct Point {
    double x, y;
};

} // namespace

Vec4 transformedPoint(const Pose& m, double x, double y, double z) {
    return transformed(m, x, y, z);
}

namespace {

// Keeps the part of a convex polygon on the inner side of the line where along(p) = limit
// (inside: along(p) <= limit).
template <typename Along>
std::vector<Point> clipped(const std::vector<Point>& polygon, Along along, double limit) {
    std::vector<Point> out;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        const double da = along(a) - limit, db = along(b) - limit;
        if (da <= 0) out.push_back(a);
        if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
            const double s = da / (da - db);
            out.push_back({a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s});
        }
    }
    return out;
}

// The shape seen along its z axis: its box's rectangle cut to the circle about the axis
// that holds every vertex, as a polygon of 32 sides at most. A turning gear's box swings
// its corners past the teeth; its circle stays where the teeth are. `widened`: the
// polygon lies around the circle, so it holds every vertex (framing); otherwise inside
// it, on it at its corners, so no point lies beyond the shape's reach (the floor check).
std::vector<Point> outlineAroundZ(const ShapeBounds& shape, bool widened) {
    const double lowX = shape.low[0], highX = shape.high[0];
    const double lowY = shape.low[1], highY = shape.high[1];
    std::vector<Point> polygon = {{lowX, lowY}, {highX, lowY}, {highX, highY}, {lowX, highY}};
    if (!(shape.reachAroundZ > 0)) return polygon;
    constexpr int sides = 32;
    constexpr double pi = 3.14159265358979323846;
    const double radius = shape.reachAroundZ / (widened ? std::cos(pi / sides) : 1.0);
    std::vector<Point> circle;
    for (int k = 0; k < sides; ++k)
        circle.push_back(
            {radius * std::cos(2 * pi * k / sides), radius * std::sin(2 * pi * k / sides)});
    circle = clipped(
        circle, [](Point p) { return p.x; }, highX);
    circle = clipped(
        circle, [](Point p) { return -p.x; }, -lowX);
    circle = clipped(
        circle, [](Point p) { return p.y; }, highY);
    circle = clipped(
        circle, [](Point p) { return -p.y; }, -lowY);
    return circle.empty() ? polygon : circle;
}

void addCorners(std::vector<Vec4>& points, KivoDev& device, const Pose& parent, bool widened) {
    const Pose frame = times(parent, placement(device));
    for (Kivolet* part : device.parts) {
        if (!part->visible) continue;
        const Pose m = times(frame, placement(*part));
        const ShapeBounds& shape = part->shapeBounds;
        if (!shape.known) {
            points.push_back(transformed(m, 0, 0, 0));
            continue;
        }
        for (const Point& p : outlineAroundZ(shape, widened))
            for (const double z : {shape.low[2], shape.high[2]})
                points.push_back(transformed(m, p.x, p.y, z));
    }
    for (KivoDev* carried : device.carried)
        addCorners(points, *carried, frame, widened);
}

void lowestIn(KivoDev& device, const Pose& parent, LowestPart& lowest) {
    const Pose frame = times(parent, placement(device));
    for (Kivolet* part : device.parts) {
        if (!part->visible || !part->shapeBounds.known) continue;
        const Pose m = times(frame, placement(*part));
        const ShapeBounds& shape = part->shapeBounds;
        for (const Point& p : outlineAroundZ(shape, false))
            for (const double z : {shape.low[2], shape.high[2]}) {
                const double height = transformed(m, p.x, p.y, z).z;
                if (!lowest.part || height < lowest.z) lowest = {part, height};
            }
    }
    for (KivoDev* carried : device.carried)
        lowestIn(*carried, frame, lowest);
}

} // namespace

void includePoint(ShapeBounds& box, double x, double y, double z) {
    const double p[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
        box.low[i] = box.known ? std::min(box.low[i], p[i]) : p[i];
        box.high[i] = box.known ? std::max(box.high[i], p[i]) : p[i];
    }
    box.known = true;
}

namespace {
// Where a carried device's frame sits: its carriers' placements, outermost first (the
// identity for a device no other carries).
Pose carriersFrame(const KivoDev& device) {
    std::vector<KivoDev*> chain;
    for (KivoDev* c = device.carrier; c; c = c->carrier)
        chain.push_back(c);
    Pose frame;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        frame = times(frame, placement(**it));
    return frame;
}
} // namespace

Pose worldPlacement(Kivolet& part) {
    // A device among another's parts is not drawn there: only its carriers place it.
    if (auto* device = dynamic_cast<KivoDev*>(&part))
        return times(carriersFrame(*device), placement(*device));
    // A device's parts are drawn in its frame.
    if (part.owner) return times(worldPlacement(*part.owner), placement(part));
    return placement(part);
}

void addDeviceCorners(KivoDev& device, std::vector<Vec4>& points) {
    addCorners(points, device, carriersFrame(device), true);
}

LowestPart lowestPart(KivoDev& device) {
    LowestPart lowest;
    lowestIn(device, carriersFrame(device), lowest);
    return lowest;
}

ShapeBounds deviceBounds(KivoDev& device) {
    std::vector<Vec4> points;
    addDeviceCorners(device, points);
    ShapeBounds box;
    for (const Vec4& p : points)
        includePoint(box, p.x, p.y, p.z);
    return box;
}

} // namespace kivo
