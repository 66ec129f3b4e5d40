/*
 * Sets the parts' fixed layout once; each update then passes the beam's height to the tube and on
 * to the rail.
 */
#include "mechanism/Pusher.h"

#include <cmath>

namespace kivo {

Pusher::Pusher(float span, float size)
    : pillarA(6, size, 1, 2 * size), pillarB(6, size, 1, 2 * size),
      beam(span, 1.2f, 0.3f, 1.8f, 0.5f, 0.1f), tube(2, 1, 0.3f, 0.5f, 0.3f), rail(10, 0.5f, 1, 1) {
    adopt(5);
    pillarA.setPosition({0, -span * 0.5, 0});
    pillarB.setPosition({0, span * 0.5, 0});
    beam.setPosition({0, -span * 0.5, 3});
    beam.setHeading(90);
    tube.setTilt(90);
    rail.setTilt(90);
}

void Pusher::update(float t) {
    const double s = static_cast<double>(speed()) * t;
    beam.setZ(1.5 * std::sin(s) + 3);
    tube.setPosition(beam.midpoint());
    rail.setPosition(tube.position());
    const float s1 = static_cast<float>(s);
    // Tilted, the rail reaches 10 towards +x from its origin, so -5 centres it on x = 0; its
    // origin swings between -8 and -2.
    rail.setX(3 * std::sin(5.0 * s1) - 5);
}

} // namespace kivo
