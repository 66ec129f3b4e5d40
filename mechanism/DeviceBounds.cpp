#include "mechanism/DeviceBounds.h"

#include "mechanism/KivoDev.h"

#include <algorithm>

namespace kivo {

namespace {

// a * b for column-major 4 x 4 matrices.
Pose times(const Pose& a, const Pose& b) {
    Pose out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[4 * k + r] * b[4 * c + k];
            out[4 * c + r] = sum;
        }
    return out;
}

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

void addCorners(std::vector<Vec4>& points, KivoDev& device, const Pose& parent) {
    const Pose frame = times(parent, placement(device));
    for (Kivolet* part : device.parts) {
        if (!part->visible) continue;
        const Pose m = times(frame, placement(*part));
        const ShapeBounds& shape = part->shapeBounds;
        if (!shape.known) {
            points.push_back(transformed(m, 0, 0, 0));
            continue;
        }
        // The eight corners of the shape's own box hold all of it wherever it is turned.
        for (int corner = 0; corner < 8; ++corner)
            points.push_back(transformed(m, corner & 1 ? shape.high[0] : shape.low[0],
                                         corner & 2 ? shape.high[1] : shape.low[1],
                                         corner & 4 ? shape.high[2] : shape.low[2]));
    }
    for (KivoDev* carried : device.carried)
        addCorners(points, *carried, frame);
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

void addDeviceCorners(KivoDev& device, std::vector<Vec4>& points) {
    addCorners(points, device, Pose{});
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
