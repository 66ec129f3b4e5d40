#include "mechanism/GearMesh.h"

#include "draw/GearProfile.h"
#include "draw/Report.h"
#include "mechanism/Gear.h"

#include <cmath>
#include <cstdio>

namespace kivo {

namespace {
constexpr double pi = 3.141592653589793;
}

GearMesh::GearMesh(int firstTeeth, int secondTeeth, double module, double direction)
    : firstTeeth(firstTeeth), secondTeeth(secondTeeth), module(module), direction(direction) {
    // A module at or below 0 would put the second gear on the first, or behind it.
    if (module > 0 && std::isfinite(module) && std::isfinite(direction)) return;
    char line[160];
    std::snprintf(line, sizeof line,
                  "a gear mesh of module %g at direction %g degrees has no place for the second "
                  "gear: it stays as it was",
                  module, direction);
    reportProblem(line);
    refused = true;
}

GearMesh::GearMesh(const Gear& first, const Gear& second, double direction)
    : GearMesh(first.teeth, second.teeth, first.module, direction) {
    if (refused) {
        keptCentre = second.position();
        keptSpin = second.spin();
        return; // said once; modules that are not finite do not differ in any useful way
    }
    // Float modules typed alike compare equal; a relative tolerance still forgives one
    // computed a different way.
    if (std::fabs(first.module - second.module) > 1e-6 * std::fabs(first.module)) {
        char line[120];
        std::snprintf(line, sizeof line,
                      "gears of module %g and %g cannot mesh: the teeth will not fit", first.module,
                      second.module);
        reportProblem(line);
    }
}

// The counts the two gears are drawn with: a Gear clamps what it is asked for, and the mesh
// must place and turn the gears that are drawn.
double GearMesh::centreDistance() const {
    return 0.5 * (drawnGearTeeth(firstTeeth) + drawnGearTeeth(secondTeeth)) * module;
}

Vec4 GearMesh::secondCentre(Vec4 firstCentre) const {
    if (refused) return keptCentre;
    const double a = direction * pi / 180.0, d = centreDistance();
    return {firstCentre.x + d * std::cos(a), firstCentre.y + d * std::sin(a), firstCentre.z, 1.0};
}

double GearMesh::secondSpin(double firstSpin) const {
    // Turned by the first gear's spin relative to the line of centres, the second gear
    // rolls back by the tooth ratio. At zero the first has a tooth on that line, so the
    // second, looking back along it (direction + 180), must show the middle of a gap,
    // half a tooth pitch from a tooth.
    if (refused) return keptSpin;
    const int first = drawnGearTeeth(firstTeeth), second = drawnGearTeeth(secondTeeth);
    const double ratio = static_cast<double>(first) / second;
    return direction + 180.0 + 180.0 / second - (firstSpin - direction) * ratio;
}

} // namespace kivo
