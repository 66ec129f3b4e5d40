#pragma once

#include "inspect/Picking.h"

namespace kivo {

// A driver that a hand can turn: a linkage's crank or driven slider (driver is its number),
// a GearTrain's driving gear (driver 0), or a part that offers its turn (HandDrive.h; device
// is the part, driver 0). device is null when there is none.
struct DriverGrip {
    Kivolet* device = nullptr;
    int driver = -1;
    bool turns = true; // a crank or gear (degrees); else a slider (distance)
    bool empty() const { return device == nullptr; }
    bool operator==(const DriverGrip& o) const { return device == o.device && driver == o.driver; }
};

// The driver that grabbing `what` turns: a crank's tip or bar, a driven slider's joint or
// block, a train's driving gear.
DriverGrip gripOf(const Picked& what);
// The driver's value now: degrees (unwrapped) or the slider's distance along its track.
double gripValue(const DriverGrip& grip);
// Holds the driver at `value` until released (the next update moves the mechanism there);
// holding another lets go of the first. Every crank of a linkage about the same pivot turns
// with the one held, as on one shaft (a walker's pairs of legs).
void holdGrip(const DriverGrip& grip, double value);
void releaseGrip();
DriverGrip heldGrip();
// Lets go of the grip without touching its device, which is going.
void forgetGripOf(const Kivolet* device);

// The value that pointing at the window point (x, y) (GL's window coordinates) under `view`
// asks of the grip's driver: a crank's angle to the point about its pivot, a slider's
// distance along its track, a gear's angle about its axle on the face the pointer meets
// (each unwrapped nearest its value now). False when the pointer's line misses the plane.
bool gripValueAt(const FrameView& view, const DriverGrip& grip, double x, double y, double& value);

} // namespace kivo
