/*
 * Places the camera so that a device stays in view throughout its motion. frameDevice samples the
 * poses into one box, works out the distance from which that box fits at the start angles, and
 * hands target, zoom limits and start view to the camera. Sampling moves the device itself, so it
 * has to be put back to a given time afterwards.
 */
#include "stage/Framing.h"

#include "draw/Report.h"
#include "mechanism/DeviceBounds.h"
#include "mechanism/KivoDev.h"
#include "stage/Camera.h"
#include "stage/Stage.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>

namespace kivo {

FramedView fitBoundsInView(const ShapeBounds& box, float azimuth, float elevation, double aspect,
                           double margin) {
    const double centre[3] = {0.5 * (box.low[0] + box.high[0]), 0.5 * (box.low[1] + box.high[1]),
                              0.5 * (box.low[2] + box.high[2])};
    // The camera's axes as gluLookAt builds them: `back` from the target to the eye, `side`
    // to the right of the view, `up` along the view's height.
    const double az = azimuth, el = elevation;
    // Angles are in radians and the third axis points up. With both at 0, `back` is (1,0,0),
    // `side` (0,1,0) and `up` (0,0,1).
    const double back[3] = {std::cos(az) * std::cos(el), std::sin(az) * std::cos(el), std::sin(el)};
    const double side[3] = {-std::sin(az), std::cos(az), 0};
    const double up[3] = {-std::cos(az) * std::sin(el), -std::sin(az) * std::sin(el), std::cos(el)};
    // A margin of 0.1 keeps 0.9 of the view. The lower limit prevents a division by zero below
    // when the margin is 1 or more.
    const double keep = std::min(std::max(1.0 - margin, 0.05), 1.0);
    const double tanHigh = std::tan(cameraFieldOfView / 2 * 3.14159265358979323846 / 180) * keep;
    const double tanWide = tanHigh * (aspect > 0 ? aspect : 1.0);

    // A corner at depth (distance - along) from the eye shows within the kept part of the
    // view when |across| <= tan * depth, for both directions.
    double distance = 0;
    // Bit i of `corner` picks high or low on axis i: corner 5 (binary 101) is high, low, high.
    for (int corner = 0; corner < 8; ++corner) {
        double p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = ((corner >> i) & 1 ? box.high[i] : box.low[i]) - centre[i];
        const double along = p[0] * back[0] + p[1] * back[1] + p[2] * back[2];
        const double across = p[0] * side[0] + p[1] * side[1] + p[2] * side[2];
        const double upward = p[0] * up[0] + p[1] * up[1] + p[2] * up[2];
        // The condition above solved for distance: along 1, across 2 and tanWide 0.5 need 1 + 2 /
        // 0.5 = 5.
        distance = std::max(
            {distance, along + std::fabs(across) / tanWide, along + std::fabs(upward) / tanHigh});
    }
    // A box of no size (one point) still needs the eye somewhere.
    if (!(distance > 1e-6)) distance = 1e-3;
    return {{centre[0], centre[1], centre[2], 1.0}, static_cast<float>(distance)};
}

ShapeBounds deviceBoundsOverTime(KivoDev& device, double seconds, double leaveAt) {
    const double span = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    // Thirty steps a second, up to 1200: spans over 40 s are sampled more coarsely. The limit is
    // applied before the cast, so a huge span cannot overflow the int.
    const int steps = static_cast<int>(std::min(std::ceil(span * 30), 1200.0));
    ShapeBounds box;
    for (int i = 0; i <= steps; ++i) {
        device.update(static_cast<float>(steps == 0 ? 0.0 : span * i / steps));
        const ShapeBounds now = deviceBounds(device);
        if (!now.known) continue;
        includePoint(box, now.low[0], now.low[1], now.low[2]);
        includePoint(box, now.high[0], now.high[1], now.high[2]);
    }
    // frameDevice passes the current animation time, so the device does not stay in its last
    // sampled pose.
    device.update(static_cast<float>(leaveAt));
    return box;
}

void frameDevice(KivoDev& device, double seconds, double margin) {
    const ShapeBounds box = deviceBoundsOverTime(device, seconds, elapsedSeconds);
    if (!box.known) {
        reportProblem("frameDevice: the device shows nothing to frame; the camera is left alone");
        return;
    }
    int width = windowWidth, height = windowHeight;
    if (stageWindow) glfwGetFramebufferSize(stageWindow, &width, &height);
    const CameraView start = cameraStart();
    const FramedView view =
        fitBoundsInView(box, start.azimuth, start.elevation, aspectRatio(width, height), margin);
    setCameraTarget(view.target);
    // Limits are only ever widened: a distance of 8 needs a nearest of at most 2 and a farthest of
    // at least 32.
    setCameraZoomLimits(std::min(cameraNearest(), 0.25f * view.distance),
                        std::max(cameraFarthest(), 4.0f * view.distance));
    setCameraStart(view.distance, start.elevation, start.azimuth);
}

} // namespace kivo
