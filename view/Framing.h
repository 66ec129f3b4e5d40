#pragma once

#include "draw/ShapeRecorder.h"
#include "mechanism/Pose.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kivo {

class KivoDev;
class Kivolet;

// Framing a device: choosing the camera's target and distance so that the whole device
// stays in view, with a margin, wherever its motion takes it.

// The share of the view's half-width and half-height kept free at each edge by default.
constexpr double defaultFrameMargin = 0.1;

struct FramedView {
    Vec4 target;    // where the box shows centred in the view (w = 1)
    float distance; // from the target to the eye
};

// Pure: a target that centres `box` in a view of the stage camera's field of view (45
// degrees high, `aspect` wide per high) seen from `azimuth` and `elevation` (radians), and
// the least distance at which every corner lies inside it, at least `margin` of the
// half-view from each edge: at least one corner sits on the margin.
FramedView fitBoundsInView(const ShapeBounds& box, float azimuth, float elevation, double aspect,
                           double margin = defaultFrameMargin);
// The same for a set of points (w ignored).
FramedView fitPointsInView(const std::vector<Vec4>& points, float azimuth, float elevation,
                           double aspect, double margin = defaultFrameMargin);

// Pure (calls the device's update, draws nothing): the corners of the parts' boxes of
// `device` (addDeviceCorners) over its motion from time 0 to `seconds` (a span, or one
// cycle of the device), sampled at 30 steps a second and at both ends (1 to 1201 samples;
// fewer when they would hold more than mostFramingPoints points, at least the two ends).
// A carried device is moved by its outermost carrier's update, as a program's loop moves
// it, and its corners are where its carriers put it. The device is left as update(`leaveAt`)
// places it. With `lowest`, also finds the part
// that reaches lowest over those samples, how low and when.
constexpr std::size_t mostFramingPoints = 4u << 20;
struct LowestOverTime {
    Kivolet* part = nullptr;
    double z = 0, seconds = 0;
};
std::vector<Vec4> deviceCornersOverTime(KivoDev& device, double seconds, double leaveAt = 0,
                                        LowestOverTime* lowest = nullptr);
// Pure: what a kivo: line says when that part goes below the floor (z = 0) by more than a
// hundredth of the size of the box about `points`; empty otherwise.
std::string belowFloorWarning(const LowestOverTime& lowest, const std::vector<Vec4>& points);

// Frames `device` for the camera: from its bounds over its motion from 0 to `seconds`, sets
// the target (setCameraTarget) and a start view at the current start angles and the fitted
// distance (setCameraStart), so R comes back to it too; the zoom limits widen to reach a
// quarter and four times that distance. The window's shape is taken into account (or
// windowWidth x windowHeight before set-up). Leaves the device at the current animation
// time. A device with nothing visible leaves the camera alone. A part that goes below the
// floor during that motion is named in a kivo: line (belowFloorWarning).
void frameDevice(KivoDev& device, double seconds = 0, double margin = defaultFrameMargin);

} // namespace kivo
