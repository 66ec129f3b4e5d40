#pragma once

#include "draw/ShapeRecorder.h"
#include "mechanism/Pose.h"

#include <vector>

namespace kivo {

class KivoDev;

// Widens `box` to take in the point (x, y, z).
void includePoint(ShapeBounds& box, double x, double y, double z);

// The box, in world coordinates, that holds every visible part of `device` as it stands
// now, the parts of the devices it carries included (at any depth). Parts whose shape has
// no known bounds count by their position alone. Pure: reads poses, draws nothing.
ShapeBounds deviceBounds(KivoDev& device);
// The same parts' boxes as points in world coordinates (w = 1): the eight corners of each
// visible part's own box, turned as the part is (its position alone when the shape's box is
// not known), appended to `points`. Their hull holds the device far more tightly than one
// box about it when parts are turned.
void addDeviceCorners(KivoDev& device, std::vector<Vec4>& points);

} // namespace kivo
