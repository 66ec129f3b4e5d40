#pragma once

#include "mechanism/Beam.h"
#include "mechanism/Gear.h"
#include "mechanism/KivoDev.h"

namespace kivo {

// The turning half of an epicyclic stage: three planet gears on arms 120 degrees apart,
// rolling round a sun gear that belongs to whatever carries this device. The carrier sits
// on the sun's axis at the sun's height, in the frame the sun is placed in; its update
// reads the sun's spin, turns the arms as a fixed ring of sunTeeth + 2 * planetTeeth teeth
// round the planets would make them turn, and spins each planet in mesh with the sun.
class PlanetCarrier : public KivoDev {
  public:
    const Gear& sun;
    // Built in this order and adopted right after, so nothing may be built in between.
    Gear planetA;
    Gear planetB;
    Gear planetC;
    Beam armA; // from the carrier's centre to a planet's axis, in front of the planets
    Beam armB;
    Beam armC;

    PlanetCarrier(const Gear& sun, int planetTeeth);
    // t: seconds, unused: the carrier moves with the sun, whenever its own carrier says.
    void update(float t) override;
    // The carrier's heading for a sun spin, both in degrees.
    double carrierAngle(double sunSpin) const;
};

} // namespace kivo
