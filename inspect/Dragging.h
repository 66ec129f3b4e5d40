#pragma once

namespace kivo {

// Pure maths of turning a driver by hand.

// The angle in degrees of the point (u, v) about the pivot (pu, pv), from +u towards +v,
// chosen among its turns as the one nearest `near` (so a crank dragged round and round goes
// on counting turns, and one step never jumps by a turn). `near` is returned for a point on
// the pivot, or any value that is not finite.
double angleNear(double u, double v, double pu, double pv, double near);

// The distance along the line from a to b of the point (u, v) projected on it, in the units
// of the points; 0 when a and b coincide.
double distanceAlong(double u, double v, double au, double av, double bu, double bv);

} // namespace kivo
