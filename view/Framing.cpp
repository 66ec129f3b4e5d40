#include "view/Framing.h"

#include "draw/Report.h"
#include "frame/FrameTime.h"
#include "frame/Window.h"
#include "mechanism/DeviceBounds.h"
#include "mechanism/KivoDev.h"
#include "mechanism/PartNames.h"
#include "view/Camera.h"

#include <algorithm>
#include <cmath>

namespace kivo {

FramedView fitBoundsInView(const ShapeBounds& box, float azimuth, float elevation, double aspect,
                           double margin) {
    std::vector<Vec4> corners;
    for (int corner = 0; corner < 8; ++corner)
        corners.push_back({corner & 1 ? box.high[0] : box.low[0],
                           corner & 2 ? box.high[1] : box.low[1],
                           corner & 4 ? box.high[2] : box.low[2], 1.0});
    return fitPointsInView(corners, azimuth, elevation, aspect, margin);
}

FramedView fitPointsInView(const std::vector<Vec4>& points, float azimuth, float elevation,
                           double aspect, double margin) {
    ShapeBounds box;
    for (const Vec4& p : points)
        includePoint(box, p.x, p.y, p.z);
    const double centre[3] = {0.5 * (box.low[0] + box.high[0]), 0.5 * (box.low[1] + box.high[1]),
                              0.5 * (box.low[2] + box.high[2])};
    // The camera's axes as gluLookAt builds them: `back` from the target to the eye, `side`
    // to the right of the view, `up` along the view's height.
    const double az = azimuth, el = elevation;
    const double back[3] = {std::cos(az) * std::cos(el), std::sin(az) * std::cos(el), std::sin(el)};
    const double side[3] = {-std::sin(az), std::cos(az), 0};
    const double up[3] = {-std::cos(az) * std::sin(el), -std::sin(az) * std::sin(el), std::cos(el)};
    const double keep = std::min(std::max(1.0 - margin, 0.05), 1.0);
    const double tanHigh = std::tan(cameraFieldOfView / 2 * 3.14159265358979323846 / 180) * keep;
    const double tanWide = tanHigh * (aspect > 0 ? aspect : 1.0);

    // A point at depth (distance - along) from the eye shows within the kept part of the
    // view when |across| <= tan * depth, for both directions.
    auto fittedDistance = [&](const double target[3]) {
        double distance = 0;
        for (const Vec4& point : points) {
            const double p[3] = {point.x - target[0], point.y - target[1], point.z - target[2]};
            const double along = p[0] * back[0] + p[1] * back[1] + p[2] * back[2];
            const double across = p[0] * side[0] + p[1] * side[1] + p[2] * side[2];
            const double upward = p[0] * up[0] + p[1] * up[1] + p[2] * up[2];
            distance = std::max({distance, along + std::fabs(across) / tanWide,
                                 along + std::fabs(upward) / tanHigh});
        }
        // A box of no size (one point) still needs the eye somewhere.
        return distance > 1e-9 ? distance : 1e-3;
    };
    // Perspective shows the near side larger, so the box's centre leaves the picture off
    // centre; a few steps move the target until the picture is centred, then the distance
    // is fitted once more.
    double target[3] = {centre[0], centre[1], centre[2]};
    for (int step = 0; step < 4; ++step) {
        const double distance = fittedDistance(target);
        double low[2] = {1e300, 1e300}, high[2] = {-1e300, -1e300};
        for (const Vec4& point : points) {
            const double p[3] = {point.x - target[0], point.y - target[1], point.z - target[2]};
            const double depth = distance - (p[0] * back[0] + p[1] * back[1] + p[2] * back[2]);
            const double view[2] = {(p[0] * side[0] + p[1] * side[1] + p[2] * side[2]) / depth,
                                    (p[0] * up[0] + p[1] * up[1] + p[2] * up[2]) / depth};
            for (int i = 0; i < 2; ++i)
                low[i] = std::min(low[i], view[i]), high[i] = std::max(high[i], view[i]);
        }
        const double across = 0.5 * (low[0] + high[0]) * distance;
        const double upward = 0.5 * (low[1] + high[1]) * distance;
        for (int i = 0; i < 3; ++i)
            target[i] += across * side[i] + upward * up[i];
    }
    return {{target[0], target[1], target[2], 1.0}, static_cast<float>(fittedDistance(target))};
}

std::vector<Vec4> deviceCornersOverTime(KivoDev& device, double seconds, double leaveAt,
                                        LowestOverTime* lowest) {
    const double span = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    int steps = static_cast<int>(std::min(std::ceil(span * 30), 1200.0));
    // A carried device moves when its outermost carrier's update says (which may turn
    // the carriers too): that is the update the program's loop calls.
    KivoDev* mover = &device;
    while (mover->carrier)
        mover = mover->carrier;
    std::vector<Vec4> points;
    for (int i = 0; i <= steps; ++i) {
        if (i == 1) {
            // A device of many parts is sampled less often, so that what framing holds
            // stays bounded (about 130 MB for 4 million points): the first sample said how
            // many points each one adds. Both ends are always sampled.
            const std::size_t each = std::max<std::size_t>(points.size(), 1);
            const std::size_t samples = std::max<std::size_t>(mostFramingPoints / each, 2);
            if (samples - 1 < static_cast<std::size_t>(steps))
                steps = static_cast<int>(samples) - 1;
        }
        const double t = steps == 0 ? 0.0 : span * i / steps;
        mover->update(static_cast<float>(t));
        addDeviceCorners(device, points);
        if (!lowest) continue;
        const LowestPart now = lowestPart(device);
        if (now.part && (!lowest->part || now.z < lowest->z)) *lowest = {now.part, now.z, t};
    }
    mover->update(static_cast<float>(leaveAt));
    return points;
}

std::string belowFloorWarning(const LowestOverTime& lowest, const std::vector<Vec4>& points) {
    if (!lowest.part || points.empty()) return "";
    // Measured against the device's size: a part that only touches the floor, or dips into
    // it by less than one part in a hundred of the device, is no surprise in a picture.
    double low[3] = {points[0].x, points[0].y, points[0].z}, high[3] = {low[0], low[1], low[2]};
    for (const Vec4& p : points) {
        const double c[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i)
            low[i] = std::min(low[i], c[i]), high[i] = std::max(high[i], c[i]);
    }
    const double size = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
    if (!(lowest.z < -0.01 * size)) return "";
    char figures[96];
    std::snprintf(figures, sizeof figures, " goes %.3g below the floor (z = 0) at %.3g s",
                  -lowest.z, lowest.seconds);
    return "frameDevice: " + describePart(*lowest.part) + figures +
           " of the motion framed; raise the device (setZ) to stand it on the floor";
}

void frameDevice(KivoDev& device, double seconds, double margin) {
    LowestOverTime lowest;
    const std::vector<Vec4> points =
        deviceCornersOverTime(device, seconds, elapsedSeconds, &lowest);
    if (points.empty()) {
        reportProblem("frameDevice: the device shows nothing to frame; the camera is left alone");
        return;
    }
    const std::string below = belowFloorWarning(lowest, points);
    if (!below.empty()) reportProblem(below);
    int width = 0, height = 0;
    if (!drawingSize(width, height)) {
        width = windowWidth;
        height = windowHeight;
    }
    const CameraView start = cameraStart();
    const FramedView view =
        fitPointsInView(points, start.azimuth, start.elevation, aspectRatio(width, height), margin);
    setCameraTarget(view.target);
    setCameraZoomLimits(std::min(cameraNearest(), 0.25f * view.distance),
                        std::max(cameraFarthest(), 4.0f * view.distance));
    setCameraStart(view.distance, start.elevation, start.azimuth);
}

} // namespace kivo
