#pragma once
// The four-bar of the example as a device: pivots, a coupler plate with a point on it whose
// path is traced, a rocker and a crank (its file twin is examples/files/fourbar.yaml).
#include "linkage/Linkage.h"

namespace kivo {

inline LinkageModel fourBarModel() {
    LinkageModel fourBar("four-bar");
    const int a = fourBar.fixedJoint(0, 0), d = fourBar.fixedJoint(4, 0); // frame pivots
    const int b = fourBar.joint(1.5, 0), c = fourBar.joint(3.2, 2.5);
    const int tip = fourBar.joint(3.5, 4.5); // a point on the coupler, the last joint
    fourBar.plate({b, c, tip});              // the coupler: lengths as the joints lie now
    fourBar.bar(d, c);                       // the rocker
    fourBar.crank(a, b, linear(0, 90));      // 90 degrees a second
    return fourBar;
}

class FourBar : public Linkage {
  public:
    FourBar() : Linkage(fourBarModel(), LinkageLook{1.0}) {
        trace(static_cast<int>(model().joints().size()) - 1, 400); // the coupler's point
        setRoll(90);                                               // stand its plane up
        setHeading(110);                                           // facing the camera
        setPosition({0.7, -1.9, 2, 1});                            // frame pivots 2 above the floor
    }
};

} // namespace kivo
