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
    static constexpr int segments = 24; // round the sleeve (textured style)
    // The facets its list draws for these sizes (triangles; one whose corners coincide draws
    // nothing and is not one), known before anything is built (a file's drawing budget).
    // The textured style's, which holds the most.
    static long long facets(float diameter, float backConeLength, float coneEndDiameter,
                            float frontConeLength);
};

} // namespace kivo
