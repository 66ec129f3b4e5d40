#pragma once

#include "mechanism/Kivolet.h"

#include <cstdint>
#include <vector>

namespace kivo {

// A device: a part that carries other parts in its own frame and moves them over time.
// A concrete device builds its parts (usually as members) right after the KivoDev base,
// then calls adopt with their number, and overrides update.
class KivoDev : public Kivolet {
  public:
    std::vector<Kivolet*> parts; // drawing order; not owning
    float speedFactor = 1.0f;    // applied to time by a concrete device's update

    KivoDev();
    // Leaves devices; parts still alive afterwards are no longer drawn by anyone.
    ~KivoDev();

    // Moves the n most recently built free parts into `parts`, newest first. A count
    // above what freeParts holds moves what there is; zero or negative moves nothing.
    void adopt(int n);

    virtual void update(float t) { (void)t; } // t: seconds since stage set-up
    virtual void spareHook1(int32_t value) { (void)value; }
    virtual void spareHook2() {}

    float speed() const { return speedFactor; }
    void setSpeed(float s) { speedFactor = s; }

    // Draws every part inside the device's pose. Hides Kivolet::draw; the device's own
    // visible flag is not consulted.
    void draw();
    void drawPartsAfterGround();
};

// Every device, in order of construction.
extern std::vector<KivoDev*> devices;

// The two scene passes of a frame: free parts first, then each device's parts.
void drawScene();
void drawSceneAfterGround();

} // namespace kivo
