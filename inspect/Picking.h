#pragma once

#include "mechanism/Pose.h"

#include <vector>

namespace kivo {

class KivoDev;
class Kivolet;

// What the pointer can point at: a part, or a joint of a linkage.
struct Picked {
    Kivolet* part = nullptr; // the part, or the Linkage whose joint it is
    int joint = -1;          // a joint of the Linkage `part`; -1: the part itself
    bool empty() const { return part == nullptr; }
    bool operator==(const Picked& other) const {
        return part == other.part && joint == other.joint;
    }
    bool operator!=(const Picked& other) const { return !(*this == other); }
};

// A frame's view as GL holds it: the matrices (column-major) and the viewport. Window
// coordinates are GL's: pixels from the bottom left.
struct FrameView {
    double modelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int viewport[4] = {0, 0, 1, 1};
};

// Pure view maths: plain values, no GL.

// Where a world point lands in the window, and its depth (0 near .. 1 far); false for a
// point behind the eye.
bool projectPoint(const FrameView& view, Vec4 world, double& x, double& y, double& depth);

// The line of world points under a window point, from the near plane towards the far one
// (direction not normalised).
struct Ray {
    Vec4 origin, direction;
};
Ray pointerRay(const FrameView& view, double x, double y);

// Where the ray meets the plane z = 0 of the frame `frame` (a world placement), in that
// frame's x and y; false when it runs along the plane or meets it behind its origin.
bool rayMeetsPlane(const Ray& ray, const Pose& frame, double& u, double& v);

// The index of the window point nearest (x, y) within `radius` pixels; among points equally
// near, the one with the least depth. -1 when none is that near.
struct ScreenPoint {
    double x, y, depth;
};
int nearestWithin(const std::vector<ScreenPoint>& points, double x, double y, double radius);

// GL side.

// The view of the frame just drawn, read from GL.
FrameView currentFrameView();

// The part drawn nearest the eye in the window pixel around (x, y), under `view`, by GL's
// selection mode: every part is drawn as the frame draws it (above the floor; the
// reflection is not a part) with its own name, and the hit of least depth wins. Null over
// empty space. Leaves every GL state, the matrices included, as it found them.
Kivolet* partAt(const FrameView& view, double x, double y);

// Every device the scene passes draw, in their order: each device, then the devices it
// carries.
std::vector<KivoDev*> drawnDevices();
// Every part the scene passes draw with a shape of its own, in drawing order.
std::vector<Kivolet*> drawnParts();

// The joint of a linkage in the scene that lies within `radius` pixels of (x, y) under
// `view` (the nearest), else an empty Picked.
Picked jointNear(const FrameView& view, double x, double y, double radius);

// A joint's point in the world: the linkage's plane point, placed as the linkage is drawn.
Vec4 jointWorldPoint(Kivolet& linkage, int joint);

// What the pointer at (x, y) picks: a joint within jointRadius pixels, else the part
// under it, else nothing.
constexpr double jointPickRadius = 8;
Picked pickAt(const FrameView& view, double x, double y);

} // namespace kivo
