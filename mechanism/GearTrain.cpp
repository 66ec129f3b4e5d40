#include "mechanism/GearTrain.h"

#include "mechanism/GearMesh.h"

#include <cmath>

namespace kivo {

namespace {
constexpr float trainModule = 0.13f, stageModule = 0.1f;
// Lengths in double, so that a mechanism file with the same round numbers places every
// piece exactly where this does; the modules are the gears' own (float).
constexpr double faceWidth = 0.35, hubWidth = 1.5 * faceWidth, axleDiameter = 0.3;
constexpr double postDiameter = 0.5;
constexpr int sunTeeth = 18, planetTeeth = 17;

// Each mesh from the gear before it along the train: where the next gear sits.
const GearMesh driverToWheel{17, 36, trainModule, -15};
const GearMesh wheelToOutput{36, 24, trainModule, -12};
const Vec4 driverCentre{-4.3, 4.6, 0, 1};
const Vec4 wheelCentre = driverToWheel.secondCentre(driverCentre);
const Vec4 outputCentre = wheelToOutput.secondCentre(wheelCentre);

// The posts stand behind the gears; the axles run from inside a post through the hub.
constexpr double postZ = -(0.5 * hubWidth + 0.5 * postDiameter + 0.05);
// The sun sits on the output's axle, just in front of the output's hub.
constexpr double sunZ = hubWidth;

float postHeight(const Vec4& centre) { return static_cast<float>(centre.y + 0.5 * postDiameter); }
float axleLength(double frontZ) {
    return static_cast<float>(frontZ + 0.5 * hubWidth + 0.05 - postZ);
}
} // namespace

GearTrain::GearTrain()
    : driver(17, trainModule, faceWidth, axleDiameter),
      wheel(36, trainModule, faceWidth, axleDiameter),
      output(24, trainModule, faceWidth, axleDiameter),
      sun(sunTeeth, stageModule, faceWidth, axleDiameter),
      driverPost(postHeight(driverCentre), postDiameter, 0.3f, 0.9f),
      wheelPost(postHeight(wheelCentre), postDiameter, 0.3f, 0.9f),
      outputPost(postHeight(outputCentre), postDiameter, 0.3f, 0.9f),
      driverAxle(axleLength(0), axleDiameter, 0, 0), wheelAxle(axleLength(0), axleDiameter, 0, 0),
      outputAxle(axleLength(sunZ), axleDiameter, 0, 0), planets(sun, planetTeeth) {
    adopt(11);
    carry(planets);
    placeOnPost(driver, driverPost, driverAxle, driverCentre);
    placeOnPost(wheel, wheelPost, wheelAxle, wheelCentre);
    placeOnPost(output, outputPost, outputAxle, outputCentre);
    sun.setPosition({outputCentre.x, outputCentre.y, sunZ});
    // Stood on the floor (y up), its front turned to the stage camera's starting view.
    setRoll(90);
    setHeading(110);
    update(0);
}

void GearTrain::placeOnPost(Gear& gear, Pillar& post, Rail& axle, Vec4 centre) {
    gear.setPosition(centre);
    post.setPosition({centre.x, 0, postZ});
    post.setRoll(-90); // its height from z to y
    axle.setPosition({centre.x, centre.y, postZ});
}

void GearTrain::update(float t) {
    lastTime = t;
    const double turn = held ? heldTurn : 40.0 * speed() * t + turnOffset;
    driver.setSpin(turn);
    wheel.setSpin(driverToWheel.secondSpin(driver.spin()));
    output.setSpin(wheelToOutput.secondSpin(wheel.spin()));
    sun.setSpin(output.spin());
    updateCarried(t);
}

void GearTrain::holdDriver(double degrees) {
    if (!std::isfinite(degrees)) return;
    held = true;
    heldTurn = degrees;
}

void GearTrain::releaseDriver() {
    if (!held) return;
    held = false;
    turnOffset = heldTurn - 40.0 * speed() * lastTime;
}

} // namespace kivo
