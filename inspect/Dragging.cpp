/*
 * Turns points in a plane into driver values: an unwrapped angle, or a signed distance along a
 * line.
 */
#include "inspect/Dragging.h"

#include <cmath>

namespace kivo {

double angleNear(double u, double v, double pu, double pv, double near) {
    const double du = u - pu, dv = v - pv;
    if ((du == 0 && dv == 0) || !std::isfinite(du) || !std::isfinite(dv) || !std::isfinite(near))
        return near;
    const double degrees = std::atan2(dv, du) * 180 / 3.14159265358979323846;
    // With near 350 and degrees 10, the remainder of -340 is 20, giving 370.
    return near + std::remainder(degrees - near, 360.0);
}

double distanceAlong(double u, double v, double au, double av, double bu, double bv) {
    const double du = bu - au, dv = bv - av;
    const double length = std::sqrt(du * du + dv * dv);
    if (!(length > 0)) return 0;
    return ((u - au) * du + (v - av) * dv) / length;
}

} // namespace kivo
