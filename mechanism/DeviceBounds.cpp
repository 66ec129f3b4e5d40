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

// A convex polygon of at most 40 corners: the circle's 32 sides cut by a box's 4 sides add
// at most one corner each. Kept on the stack: framing asks for one per part and sample.
struct Outline {
    Point corners[40];
    int count = 0;
    void add(Point p) { corners[count++] = p; }
    const Point* begin() const { return corners; }
    const Point* end() const { return corners + count; }
};

// Keeps the part of a convex polygon on the inner side of the line where along(p) = limit
// (inside: along(p) <= limit).
template <typename Along> Outline clipped(const Outline& polygon, Along along, double limit) {
    Outline out;
    for (int i = 0; i < polygon.count; ++i) {
        const Point a = polygon.corners[i], b = polygon.corners[(i + 1) % polygon.count];
        const double da = along(a) - limit, db = along(b) - limit;
        if (da <= 0) out.add(a);
        if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
            const double s = da / (da - db);
            out.add({a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s});
        }
    }
    return out;
}

constexpr int circleSides = 32;

// The unit circle's corners, worked out once.
const Point* unitCircle() {
    static const std::vector<Point> corners = [] {
        constexpr double pi = 3.14159265358979323846;
        std::vector<Point> c;
        for (int k = 0; k < circleSides; ++k)
            c.push_back({std::cos(2 * pi * k / circleSides), std::sin(2 * pi * k / circleSides)});
        return c;
    }();
    return corners.data();
}

// The shape seen along its z axis: its box's rectangle cut to the circle about the axis
// that holds every vertex, as a polygon of 32 sides at most. A turning gear's box swings
// its corners past the teeth; its circle stays where the teeth are. `widened`: the
// polygon lies around the circle, so it holds every vertex (framing); otherwise inside
// it, on it at its corners, so no point lies beyond the shape's reach (the floor check).
Outline outlineAroundZ(const ShapeBounds& shape, bool widened) {
    const double lowX = shape.low[0], highX = shape.high[0];
    const double lowY = shape.low[1], highY = shape.high[1];
    Outline polygon;
    for (Point p : {Point{lowX, lowY}, Point{highX, lowY}, Point{highX, highY}, Point{lowX, highY}})
        polygon.add(p);
    if (!(shape.reachAroundZ > 0)) return polygon;
    constexpr double pi = 3.14159265358979323846;
    const double radius = shape.reachAroundZ / (widened ? std::cos(pi / circleSides) : 1.0);
    Outline circle;
    const Point* unit = unitCircle();
    for (int k = 0; k < circleSides; ++k)
        circle.add({radius * unit[k].x, radius * unit[k].y});
    circle = clipped(
        circle, [](Point p) { return p.x; }, highX);
    circle = clipped(
        circle, [](Point p) { return -p.x; }, -lowX);
    circle = clipped(
        circle, [](Point p) { return p.y; }, highY);
    circle = clipped(
        circle, [](Point p) { return -p.y; }, -lowY);
    return circle.count == 0 ? polygon : circle;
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
