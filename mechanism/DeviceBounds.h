#pragma once

#include "draw/ShapeRecorder.h"
#include "mechanism/Pose.h"

#include <vector>

namespace kivo {

class KivoDev;
class Kivolet;

// The placement the drawing passes give a part or device in the world: its own pose and
// lift, inside its owner's, inside the devices that carry that (at any depth).
Pose worldPlacement(Kivolet& part);
// m applied to the point (x, y, z).
Vec4 transformedPoint(const Pose& m, double x, double y, double z);

// Widens `box` to take in the point (x, y, z).
void includePoint(ShapeBounds& box, double x, double y, double z);

// The box, in world coordinates, that holds every visible part of `device` as it stands
// now, the parts of the devices it carries included (at any depth). Parts whose shape has
// no known bounds count by their position alone. Pure: reads poses, draws nothing.
ShapeBounds deviceBounds(KivoDev& device);
// The same parts' extents as points in world coordinates (w = 1), appended to `points`:
// for each visible part, its own box cut to the circle about its z axis that holds its
// vertices (a gear's circle, not its turning square), at the box's two z levels, turned
// as the part is (its position alone when the shape's box is not known). Their hull holds
// every vertex, far more tightly than one box about the device.
void addDeviceCorners(KivoDev& device, std::vector<Vec4>& points);

// The visible part of `device` (carried devices included) that reaches lowest in world z
// as it stands now, and how low; part is null when no part's shape is known. Measured on
// the part's box and circle without widening, so a part resting on the floor is not said
// to go below it.
struct LowestPart {
    Kivolet* part = nullptr;
    double z = 0;
};
LowestPart lowestPart(KivoDev& device);

} // namespace kivo
