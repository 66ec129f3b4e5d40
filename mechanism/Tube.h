#pragma once

#include "mechanism/Kivolet.h"

namespace kivo {

// An open sleeve centred on its origin along local z: a middle cylinder of the given
// length, continued at each end by a cone out to coneEndDiameter.
class Tube : public Kivolet {
  public:
    float length, diameter, backConeLength, coneEndDiameter, frontConeLength;

    Tube(float length, float diameter, float backConeLength, float coneEndDiameter,
         float frontConeLength);
    // t = 1 is the +z end of the middle cylinder, not the tip of its cone.
    Vec4 pointAt(double t) override;
    // Issues the shape's GL calls in the local frame; the constructor records them once
    // into listId, which is what draw replays.
    void drawShape();
};

} // namespace kivo
