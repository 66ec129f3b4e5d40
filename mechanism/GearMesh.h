#pragma once

#include "mechanism/Pose.h"

namespace kivo {

class Gear;

// Two spur gears of one module in mesh, both turning about the z axis of the frame they
// share (gears placed by position and spin alone). The second gear's centre lies at
// `direction` degrees from the first's; its spin follows the first's at the ratio
// -firstTeeth / secondTeeth, shifted so that whenever a tooth of the first points at the
// second, a gap of the second is centred on it. Tooth counts are taken as a Gear draws them
// (drawnGearTeeth). Pure arithmetic: no drawing.
//
// A module that is not above 0, or a module or direction that is not finite, leaves no
// place for the second gear: the mesh says so in a kivo: line and is refused. A refused
// mesh's secondCentre and secondSpin hand back the second gear as it was when the mesh was
// made from the two gears, so placing and turning it by them leaves it as it was; made from
// numbers, it knows no gear and hands back a gear as built (at the origin, unturned).
struct GearMesh {
    int firstTeeth = 0;
    int secondTeeth = 0;
    double module = 0;
    double direction = 0; // degrees about z, from the first centre towards the second

    GearMesh() = default;
    GearMesh(int firstTeeth, int secondTeeth, double module, double direction);
    // The mesh of two gears as built: their teeth and the first's module. Gears of
    // different modules cannot mesh; that is said in a kivo: line (the first's module is
    // used).
    GearMesh(const Gear& first, const Gear& second, double direction);

    // False for a mesh refused for such a module or direction.
    bool usable() const { return !refused; }

    // (firstTeeth + secondTeeth) * module / 2, with the counts as drawn.
    double centreDistance() const;
    // Where the second gear's centre goes (w = 1), at the first's height.
    Vec4 secondCentre(Vec4 firstCentre) const;
    // The second gear's spin, in degrees, for the first gear's spin.
    double secondSpin(double firstSpin) const;

  private:
    bool refused = false;
    Vec4 keptCentre{0, 0, 0, 1}; // what a refused mesh hands back
    double keptSpin = 0;
};

} // namespace kivo
