#pragma once

#include "draw/ShapeRecorder.h"
#include "mechanism/Pose.h"

namespace kivo {

class KivoDev;

// Widens `box` to take in the point (x, y, z).
void includePoint(ShapeBounds& box, double x, double y, double z);

// The box, in world coordinates, that holds every visible part of `device` as it stands
// now, the parts of the devices it carries included (at any depth). Parts whose shape has
// no known bounds count by their position alone. Pure: reads poses, draws nothing.
ShapeBounds deviceBounds(KivoDev& device);

} // namespace kivo
