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

  private:
    static void placeOnPost(Gear& gear, Pillar& post, Rail& axle, Vec4 centre);
};

} // namespace kivo
