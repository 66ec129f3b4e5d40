#pragma once

#include <vector>

namespace kivo {

// The tooth geometry of an involute spur gear in its own plane, as plain numbers (no
// drawing): 20 degree pressure angle, addendum one module, dedendum 1.25 modules. Tooth k
// is centred on the direction k * 360 / teeth degrees from local +x, so a gear at spin 0
// has a tooth on +x. Below 17 teeth a real cutter undercuts the flanks; these flanks run
// radially below the base circle instead, so such a pinion may touch a large mate's tips.

struct PlanePoint {
    double x, y;
};

struct GearProfile {
    int teeth;
    double module;

    double pitchRadius() const { return 0.5 * module * teeth; }
    double baseRadius() const;
    double tipRadius() const { return pitchRadius() + module; }
    double rootRadius() const { return pitchRadius() - 1.25 * module; }
    // The angle (radians) from a tooth's centre line to its flank at radius r, which is
    // clamped to the involute's span from the base circle to the tip; never below 0.
    double halfToothAngle(double r) const;
};

// The tooth counts a gear is drawn with. Below the fewest the involute tips come to points
// and the teeth stop looking like teeth; above the most a tooth is finer than a pixel at any
// distance the stage's camera reaches, while the outline's cost keeps growing with the count.
constexpr int fewestGearTeeth = 8;
constexpr int mostGearTeeth = 400;
// The count a gear asked for `teeth` is drawn with: clamped to the range above.
int drawnGearTeeth(int teeth);

// Each flank is thinned by this fraction of the module at the pitch circle, so a meshed
// pair has 4 * flankClearance modules of play there instead of binding.
constexpr double flankClearance = 0.025;

// The closed outline, counter-clockwise seen from +z, starting in the middle of the gap
// before tooth 0: per tooth, the root up to the flank, `flankPoints` points (at least 2)
// up each involute flank, the tip, and down the other flank. Every point lies on the true
// outline and the tooth flanks bulge outwards, so the polygon never reaches beyond it.
std::vector<PlanePoint> gearOutline(const GearProfile& gear, int flankPoints);

// How far the outline with `fewer` flank points strays from the one with `more`: the largest
// distance from a point of the finer outline to the coarser polygon (every tooth alike).
double outlineDeparture(const GearProfile& gear, int fewer, int more);

} // namespace kivo
