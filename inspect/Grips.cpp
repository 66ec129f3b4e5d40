/*
 * Turns a picked part into a driver grip, a pointer ray into a value for that grip, and the value
 * into a hold on the device. Devices are told apart by casts, tried in the order linkage, gear
 * train, then a part with a hand drive. The held grip and the cranks on its shaft are shared
 * state, so one grip is held at a time. The shaft list is filled when a different grip is taken,
 * reused while the same one is dragged, and emptied on release or when the device goes.
 */
#include "inspect/Grips.h"

#include "inspect/Dragging.h"
#include "linkage/Linkage.h"
#include "mechanism/DeviceBounds.h"
#include "mechanism/GearTrain.h"
#include "mechanism/HandDrive.h"

#include <cmath>
#include <vector>

namespace kivo {

namespace {

DriverGrip held;
// The cranks turned with the held one, as on one shaft (every crank of its linkage about
// the same pivot: a walker's pairs of legs), each with its value when taken hold of.
struct ShaftCrank {
    int driver;
    // The fixed baseline of the whole drag: turns are measured from it, so repeated holds do not
    // add up.
    double valueAtHold;
};
std::vector<ShaftCrank> shaft;

// Casting a null device gives null, so an empty grip matches none of these three helpers.
Linkage* linkageOf(const DriverGrip& grip) { return dynamic_cast<Linkage*>(grip.device); }
GearTrain* trainOf(const DriverGrip& grip) { return dynamic_cast<GearTrain*>(grip.device); }
const HandDrive* offerOf(const DriverGrip& grip) {
    return grip.device ? handDriveOf(*grip.device) : nullptr;
}

// Where the ray meets the face of a flat part (z = low or high of its box, in `frame`)
// that it meets first: the one the person sees and points at.
bool rayMeetsNearerFace(const Ray& ray, const Pose& frame, const ShapeBounds& box, double& u,
                        double& v) {
    // Without a known box, the part's own z = 0 plane stands in for its faces.
    if (!box.known) return rayMeetsPlane(ray, frame, u, v);
    bool found = false;
    double nearest = 0;
    for (double z : {box.low[2], box.high[2]}) {
        Pose face = frame;
        // Slides the origin (elements 12 to 14) along the frame's own z axis (elements 8 to 10),
        // so the face stays parallel however the part is tilted.
        for (int r = 0; r < 3; ++r)
            face[12 + r] += face[8 + r] * z;
        double fu = 0, fv = 0;
        if (!rayMeetsPlane(ray, face, fu, fv)) continue;
        const Vec4 hit = transformedPoint(face, fu, fv, 0);
        const double d =
            std::hypot(hit.x - ray.origin.x, hit.y - ray.origin.y, hit.z - ray.origin.z);
        // u and v change only for a nearer hit, so they end up belonging to the nearest face.
        if (!found || d < nearest) found = true, nearest = d, u = fu, v = fv;
    }
    return found;
}

} // namespace

DriverGrip gripOf(const Picked& what) {
    if (what.empty()) return {};
    if (what.joint >= 0) {
        auto* linkage = dynamic_cast<Linkage*>(what.part);
        const int driver = linkage ? linkage->driverAtJoint(what.joint) : -1;
        // A joint that drives nothing gives an empty grip; the linkage itself is not tried for a
        // hand drive.
        if (driver < 0) return {};
        return {linkage, driver, linkage->model().drivers()[driver].crank};
    }
    if (auto* linkage = dynamic_cast<Linkage*>(what.part->owner)) {
        // A part that drives nothing in its linkage falls through, and may still offer a hand
        // drive of its own.
        const int driver = linkage->driverOfPart(*what.part);
        if (driver >= 0) return {linkage, driver, linkage->model().drivers()[driver].crank};
    }
    if (auto* train = dynamic_cast<GearTrain*>(what.part->owner))
        if (what.part == &train->driver) return {train, 0, true};
    if (handDriveOf(*what.part)) return {what.part, 0, true};
    return {};
}

double gripValue(const DriverGrip& grip) {
    if (Linkage* linkage = linkageOf(grip)) return linkage->model().driverValue(grip.driver);
    if (GearTrain* train = trainOf(grip)) return train->driverTurn();
    if (const HandDrive* offer = offerOf(grip)) return offer->value();
    return 0;
}

void holdGrip(const DriverGrip& grip, double value) {
    // Only a change of grip lets go and rebuilds the shaft; doing so on each drag step would lose
    // the values at hold.
    if (!(held == grip)) {
        releaseGrip();
        if (Linkage* linkage = linkageOf(grip)) {
            const auto& drivers = linkage->model().drivers();
            // The earlier grip has already been released here, so a number out of range leaves
            // nothing held.
            if (grip.driver < 0 || grip.driver >= static_cast<int>(drivers.size())) return;
            const LinkageModel::Driver& grabbed = drivers[grip.driver];
            for (int d = 0; d < static_cast<int>(drivers.size()); ++d)
                if (d == grip.driver ||
                    (grabbed.crank && drivers[d].crank && drivers[d].pivot == grabbed.pivot))
                    shaft.push_back({d, linkage->model().driverValue(d)});
        }
    }
    // Holding an empty grip therefore just lets go of the one before.
    if (grip.empty()) return;
    // Held without the inspector, the grip still lets go of a device that goes.
    if (!partGoneHook) partGoneHook = forgetGripOf;
    if (Linkage* linkage = linkageOf(grip)) {
        // The grabbed driver's value, and the same turn for the cranks on its shaft.
        double turned = 0;
        // With cranks at 30 and 210 when taken hold of, dragging the first to 45 gives a turn of
        // 15 and sends the other to 225. Found in a pass of its own, since the grabbed crank may
        // come late in the list.
        for (const ShaftCrank& crank : shaft)
            if (crank.driver == grip.driver) turned = value - crank.valueAtHold;
        for (const ShaftCrank& crank : shaft)
            linkage->model().holdDriver(
                crank.driver, crank.driver == grip.driver ? value : crank.valueAtHold + turned);
    } else if (GearTrain* train = trainOf(grip)) {
        train->holdDriver(value);
    } else if (const HandDrive* offer = offerOf(grip)) {
        offer->hold(value);
    } else {
        return;
    }
    // Recorded only once a device has taken the hold, so heldGrip does not report one that failed.
    held = grip;
}

void releaseGrip() {
    if (Linkage* linkage = linkageOf(held)) {
        // Relies on the shaft list still being filled, so it is cleared only afterwards.
        for (const ShaftCrank& crank : shaft)
            linkage->model().releaseDriver(crank.driver);
    } else if (GearTrain* train = trainOf(held)) {
        train->releaseDriver();
    } else if (const HandDrive* offer = offerOf(held)) {
        offer->release();
    }
    held = {};
    shaft.clear();
}

void forgetGripOf(const Kivolet* device) {
    // A grip on another device stays held.
    if (held.device != device) return;
    held = {};
    shaft.clear();
}

DriverGrip heldGrip() { return held; }

bool gripValueAt(const FrameView& view, const DriverGrip& grip, double x, double y, double& value) {
    if (grip.empty()) return false;
    const Ray ray = pointerRay(view, x, y);
    double u = 0, v = 0;
    if (Linkage* linkage = linkageOf(grip)) {
        if (!rayMeetsPlane(ray, worldPlacement(*linkage), u, v)) return false;
        const LinkageModel::Driver& d = linkage->model().drivers()[grip.driver];
        // The value now picks the turn: at 725 degrees, a pointer at 10 asks for 730, not 10.
        const double current = linkage->model().driverValue(grip.driver);
        if (d.crank) {
            const Vec4 pivot = linkage->jointPoint(d.pivot);
            value = angleNear(u, v, pivot.x, pivot.y, current);
            return true;
        }
        // The hit is divided by the scale to match the model's positions: at scale 2, a hit at u =
        // 6 is 3 along the model's axis.
        const double scale = linkage->look().scale;
        const Point2 a = linkage->model().position(d.lineA), b = linkage->model().position(d.lineB);
        value = distanceAlong(u / scale, v / scale, a.x, a.y, b.x, b.y);
        return true;
    }
    Kivolet* turning = nullptr;
    if (GearTrain* train = trainOf(grip))
        turning = &train->driver;
    else if (offerOf(grip))
        turning = grip.device;
    if (!turning) return false;
    // The part's own plane, without its turn: the angle is then the turn's own measure.
    Pose frame = worldPlacement(*turning);
    // Left in, the turn would be subtracted from the measured angle, and a pointer at rest would
    // ask for a new value as the part moved.
    frame.rotateZ(-turning->spin());
    if (!rayMeetsNearerFace(ray, frame, turning->shapeBounds, u, v)) return false;
    // The axle passes through the frame's origin, hence the pivot 0, 0.
    value = angleNear(u, v, 0, 0, gripValue(grip));
    return true;
}

} // namespace kivo
