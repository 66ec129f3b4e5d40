#include "mechanism/GearMesh.h"

#include "draw/GearProfile.h"

#include <cmath>

namespace kivo {

namespace {
constexpr double pi = 3.141592653589793;
}

// The counts the two gears are drawn with: a Gear clamps what it is asked for, and the mesh
// must place and turn the gears that are drawn.
double GearMesh::centreDistance() const {
    return 0.5 * (drawnGearTeeth(firstTeeth) + drawnGearTeeth(secondTeeth)) * module;
}

Vec4 GearMesh::secondCentre(Vec4 firstCentre) const {
    const double a = direction * pi / 180.0, d = centreDistance();
    return {firstCentre.x + d * std::cos(a), firstCentre.y + d * std::sin(a), firstCentre.z, 1.0};
}

double GearMesh::secondSpin(double firstSpin) const {
    // Turned by the first gear's spin relative to the line of centres, the second gear
    // rolls back by the tooth ratio. At zero the first has a tooth on that line, so the
    // second, looking back along it (direction + 180), must show the middle of a gap,
    // half a tooth pitch from a tooth.
    const int first = drawnGearTeeth(firstTeeth), second = drawnGearTeeth(secondTeeth);
    const double ratio = static_cast<double>(first) / second;
    return direction + 180.0 + 180.0 / second - (firstSpin - direction) * ratio;
}

} // namespace kivo
