#pragma once

#include "mechanism/Gear.h"
#include "mechanism/KivoDev.h"
#include "mechanism/Pillar.h"
#include "mechanism/PlanetCarrier.h"
#include "mechanism/Rail.h"

namespace kivo {

// A gear train laid out in the device's xy plane (y up from the floor, z towards the
// front), each gear on an axle held by a post: a small driver turns a large wheel, which
// turns a middle-sized one; on that one's axle, in front, a sun gear drives an epicyclic
// stage, a PlanetCarrier that this device carries. The device stands itself up (roll 90)
// with its front to the stage camera's starting view (heading 110).
class GearTrain : public KivoDev {
  public:
    // Built in this order and adopted right after, so nothing may be built in between.
    Gear driver;
    Gear wheel;
    Gear output;
    Gear sun; // on the output's axle, in front of it
    Pillar driverPost;
    Pillar wheelPost;
    Pillar outputPost;
    Rail driverAxle;
    Rail wheelAxle;
    Rail outputAxle;
    PlanetCarrier planets;

    GearTrain();
    // t: seconds; the driver turns at 40 degrees a second times speed().
    void update(float t) override;

    // The driver's turn in degrees (its spin), unwrapped.
    double driverTurn() const { return driver.spin(); }
    // Holds the driver at `degrees` from the next update on (a hand turning it); the train
    // follows. Not finite: ignored.
    void holdDriver(double degrees);
    // Lets go: the driver turns on at its rate from where it was held.
    void releaseDriver();
    bool driverHeld() const { return held; }

  private:
    bool held = false;
    double heldTurn = 0;
    double turnOffset = 0; // added to the turn of time: where a hand let go
    float lastTime = 0;
    static void placeOnPost(Gear& gear, Pillar& post, Rail& axle, Vec4 centre);
};

} // namespace kivo
