#pragma once

#include "mechanism/Kivolet.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kivo {

// A device: a part that carries other parts in its own frame and moves them over time.
// A concrete device builds its parts (usually as members) right after the KivoDev base,
// then adopts them, by name (adopt(base, arm, rod)) or by number, and overrides update.
//
// Devices do not nest unless asked: a device among another's parts draws nothing there,
// and its own parts are drawn relative to the world. carry makes one device ride in
// another's frame instead (a rotor on a tower, planet gears on their carrier).
class KivoDev : public Kivolet {
  public:
    std::vector<Kivolet*> parts;   // drawing order; not owning
    float speedFactor = 1.0f;      // applied to time by a concrete device's update
    std::vector<KivoDev*> carried; // drawn in this device's frame after its parts; not owning
    KivoDev* carrier = nullptr;    // the device carrying this one, if any

    KivoDev();
    // Leaves devices, or its carrier; parts and carried devices still alive afterwards are
    // no longer drawn by anyone.
    ~KivoDev();

    // Moves the n most recently built free parts into `parts`, newest first. A count
    // above what freeParts holds moves what there is; zero or negative moves nothing.
    void adopt(int n);
    // Moves the parts named, in the order given (their drawing order), from freeParts into
    // `parts`. A part that is not free (adopted already, named twice, or this device
    // itself) or not built yet (adopted before its constructor ran, as from a base class's
    // constructor, or destroyed already) is refused with a kivo: line; the others are
    // adopted.
    template <typename... More> void adopt(Kivolet& first, More&... more) {
        adoptParts({&first, static_cast<Kivolet*>(&more)...});
    }
    void adoptParts(std::initializer_list<Kivolet*> named);

    // Takes `device` out of the scene passes' own round of devices: from now on it is drawn,
    // in both passes, inside this device's frame (pose and lift) after this device's parts,
    // so its pose is relative to this device. Its own parts stay its own. It is no longer
    // updated by anyone but this device: an update that wants it moving calls
    // updateCarried (or the device's update) itself. A device already carried elsewhere
    // moves here; carrying itself or one of its own carriers is refused, with a message.
    void carry(KivoDev& device);
    // update(t) on every carried device, in the order they were carried.
    void updateCarried(float t);

    // Takes `part` out of `parts` and clears its owner. A device that keeps more about its
    // parts (a linkage, which part rides on which bar) lets go of that too, so that it never
    // moves a part that was destroyed or went to another device. A part's destructor calls
    // this on its owner, as does a device that takes a part from another.
    //
    // A device that overrides this must let go of its parts in its own destructor: the
    // parts it holds as members are destroyed after its other members and would call back
    // into a device half gone; ~KivoDev runs too late for that.
    virtual void letGo(Kivolet& part);

    virtual void update(float t) { (void)t; } // t: seconds since stage set-up
    virtual void spareHook1(int32_t value) { (void)value; }
    virtual void spareHook2() {}

    float speed() const { return speedFactor; }
    void setSpeed(float s) { speedFactor = s; }

    // Draws every part, then every carried device, inside the device's pose. Hides
    // Kivolet::draw; the device's own visible flag is not consulted.
    void draw();
    void drawPartsAfterGround();
};

// Every device that no other device carries, in order of construction.
extern std::vector<KivoDev*> devices;

// The two scene passes of a frame: free parts first, then each device's parts (and, within
// each device, the devices it carries).
void drawScene();
void drawSceneAfterGround();

} // namespace kivo
