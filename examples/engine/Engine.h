#pragma once
// The engine of the example: a slider-crank in its cylinder and a gear pair on the
// crankshaft, as a device (its file twin is examples/files/engine.yaml).
#include <kivo/kivo.h>

namespace kivo {

// The slider-crank, in the linkage's plane: crank 1 about the origin, rod 3.5, the piston
// on the line x = 0 between 2 and 6 (its cylinder).
inline LinkageModel slidercrank(int& crank) {
    LinkageModel engine("engine");
    const int axle = engine.fixedJoint(0, 0);
    const int pin = engine.joint(1, 0);
    const int piston = engine.joint(0, 3.4);
    engine.bar(pin, piston, 3.5); // the connecting rod
    engine.slider(piston, engine.fixedJoint(0, 2), engine.fixedJoint(0, 6));
    crank = engine.crank(axle, pin, linear(0, 120)); // 120 degrees a second
    return engine;
}

class Engine : public KivoDev {
  public:
    int crank = -1;
    Linkage linkage{slidercrank(crank), [] {
                        LinkageLook look;
                        look.pistons = true;
                        return look;
                    }()};
    Gear drive{20, 0.1f, 0.3f, 0.2f};      // on the crankshaft, behind the crank
    Gear driven{30, 0.1f, 0.3f, 0.2f};     // turned by it
    const GearMesh mesh{drive, driven, 0}; // to the drive's +x side

    Engine() {
        carry(linkage);
        adopt(drive, driven);
        linkage.setRoll(90); // the linkage's plane upright: its y is up
        linkage.setZ(2);     // the crank's axle above the floor
        // The gears turn about the crank's axle, behind the linkage (+y is away from the
        // camera's start).
        drive.setRoll(90);
        driven.setRoll(90);
        drive.setPosition({0, 0.4, 2, 1});
        driven.setPosition(mesh.secondCentre(drive.position()));
        drive.setName("crankshaft gear");
        driven.setName("camshaft gear");
    }
    void update(float t) override {
        updateCarried(t);
        // The gear on the crankshaft turns with the crank, angle for angle.
        drive.setSpin(-linkage.model().driverValue(crank));
        driven.setSpin(mesh.secondSpin(drive.spin()));
    }
};

} // namespace kivo
