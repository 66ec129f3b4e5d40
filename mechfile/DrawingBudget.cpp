/*
 * Works out, as plain arithmetic, how many facets the pieces of a mechanism will cost to draw, so
 * that a reader can add them up and stop at a limit before anything is built. Sizes are picked by
 * position from PartDescription::size, and the facet counts themselves come from the shape
 * classes. The functions keep no state; PinCount does, since a pin depends on the pieces added
 * before.
 */
#include "mechfile/DrawingBudget.h"

#include "mechanism/Beam.h"
#include "mechanism/Gear.h"
#include "mechanism/Pillar.h"
#include "mechanism/Rail.h"
#include "mechanism/Tube.h"

namespace kivo {

namespace {
// An engine's cylinder (Bore): both walls and both ends 16 quads round the half turn, and
// the two faces of the cut.
constexpr long long boreFacets = 4 * 16 * 2 + 2 * 2;
} // namespace

long long drawnFacets(const PartDescription& part) {
    const float* s = part.size;
    switch (part.kind) {
    case PartDescription::pillar:
        return Pillar::facets(s[2]) + facetsPerPart;
    case PartDescription::rail:
        return Rail::facets(s[1], s[2], s[3]) + facetsPerPart;
    case PartDescription::tube:
        return Tube::facets(s[1], s[2], s[3], s[4]) + facetsPerPart;
    case PartDescription::beam:
        return Beam::facets(s[1], s[3], s[5]) + facetsPerPart;
    case PartDescription::gear:
        return Gear::facets(part.teeth, s[1], s[3]) + facetsPerPart;
    }
    return facetsPerPart;
}

// As Linkage builds its pieces.
long long barFacets(const LinkageLook& look) {
    return Beam::facets(look.barWidth, look.barWidth * 1.5f, 0) + facetsPerPart;
}

long long pinFacets(const LinkageLook& look) {
    return Rail::facets(look.pinDiameter, 0, 0) + facetsPerPart;
}

long long sliderFacets(const LinkageLook& look) {
    if (look.pistons) {
        // A piston diameter of 0 stands for three bar widths: a bar width of 0.4 gives 1.2. The
        // two shares below are for cylinder and piston.
        const float diameter = look.pistonDiameter > 0 ? look.pistonDiameter : look.barWidth * 3;
        return boreFacets + Rail::facets(diameter, 0, 0) + 2 * facetsPerPart;
    }
    const float d = look.barWidth * 0.6f;
    const float w = look.barWidth;
    return Rail::facets(d, d * 1.4f, d * 1.4f) +
           Tube::facets(d * 1.8f, w * 0.3f, d * 1.2f, w * 0.3f) + 2 * facetsPerPart;
}

long long traceFacets(int points) { return points; }

long long planetCarrierFacets(const PartDescription& sun, int planetTeeth) {
    // As PlanetCarrier builds them from the sun's sizes.
    const float module = sun.size[1], bore = sun.size[3];
    const long long planet = Gear::facets(planetTeeth, module, bore) + facetsPerPart;
    const long long arm = Beam::facets(0.5f * bore + 0.15f, 1.6f * bore + 0.2f, 0) + facetsPerPart;
    return 3 * (planet + arm);
}

int PinCount::addPiece(const std::vector<int>& joints) {
    int pins = 0;
    for (const int joint : joints) {
        if (joint < 0) continue;
        if (static_cast<std::size_t>(joint) >= piecesAt.size())
            piecesAt.resize(static_cast<std::size_t>(joint) + 1, 0);
        // The pin is counted when a joint's tally reaches exactly 2: pieces at joints {0, 1} and
        // then {1, 2} return 0 and 1, and a third piece at joint 1 returns 0 again. Negative
        // joints are skipped.
        pins += ++piecesAt[static_cast<std::size_t>(joint)] == 2;
    }
    return pins;
}

} // namespace kivo
