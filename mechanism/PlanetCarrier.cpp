/*
 * Sets three planet gears and their arms around a sun gear at the origin of the carrier's own
 * frame; update then follows the sun's position, turns the carrier by a fraction of the sun's spin
 * and spins the planets to match.
 */
#include "mechanism/PlanetCarrier.h"

#include "mechanism/GearMesh.h"

namespace kivo {

namespace {
constexpr double armAngles[3] = {90.0, 210.0, 330.0};

// Centre distance of the meshing pair, half the summed teeth times the module: 20 and 10 teeth at
// module 0.2 give 3.
float armLength(const Gear& sun, int planetTeeth) {
    return static_cast<float>(0.5 * (sun.teeth + planetTeeth) * sun.module);
}
} // namespace

PlanetCarrier::PlanetCarrier(const Gear& sun, int planetTeeth)
    : sun(sun), planetA(planetTeeth, sun.module, sun.faceWidth, sun.bore),
      planetB(planetTeeth, sun.module, sun.faceWidth, sun.bore),
      planetC(planetTeeth, sun.module, sun.faceWidth, sun.bore),
      armA(armLength(sun, planetTeeth), 0.5f * sun.bore + 0.15f, 0.12f, 1.6f * sun.bore + 0.2f,
           0.3f, 0),
      armB(armA.length, armA.width, armA.thickness, armA.hubDiameter, armA.hubHeight, 0),
      armC(armA.length, armA.width, armA.thickness, armA.hubDiameter, armA.hubHeight, 0) {
    adopt(6);
    Beam* arms[3] = {&armA, &armB, &armC};
    Gear* planets[3] = {&planetA, &planetB, &planetC};
    // In front of the planets' hubs, clear of them.
    const double armZ = 0.5 * planetA.hubWidth() + 0.5 * armA.hubHeight + 0.02;
    for (int i = 0; i < 3; ++i) {
        arms[i]->setPosition({0, 0, armZ});
        arms[i]->setHeading(armAngles[i]);
        const GearMesh mesh{sun.teeth, planetTeeth, sun.module, armAngles[i]};
        planets[i]->setPosition(mesh.secondCentre({0, 0, 0, 1}));
    }
    update(0);
}

// The ring spans the sun and a planet on either side. With 20 and 10 teeth it has 40, so a sun
// spin of 360 turns the carrier 360 * 20 / 60 = 120.
double PlanetCarrier::carrierAngle(double sunSpin) const {
    const int ring = sun.teeth + 2 * planetA.teeth;
    return sunSpin * sun.teeth / (sun.teeth + ring);
}

void PlanetCarrier::update(float t) {
    (void)t;
    const double angle = carrierAngle(sun.spin());
    setPosition(sun.position());
    setHeading(angle);
    // The sun seen from the turning carrier.
    const double sunSpin = sun.spin() - angle;
    Gear* planets[3] = {&planetA, &planetB, &planetC};
    for (int i = 0; i < 3; ++i) {
        const GearMesh mesh{sun.teeth, planets[i]->teeth, sun.module, armAngles[i]};
        // The planets' centres stay fixed in the carrier's frame, so only their spin changes here.
        planets[i]->setSpin(mesh.secondSpin(sunSpin));
    }
}

} // namespace kivo
