#pragma once

#include "mechanism/Kivolet.h"

namespace kivo {

// An upright column standing on its origin: a conical foot from z = 0 to baseHeight,
// narrowing from baseDiameter to diameter, then a capped shaft up to height.
class Pillar : public Kivolet {
  public:
    float height, diameter, baseHeight, baseDiameter;

    Pillar(float height, float diameter, float baseHeight, float baseDiameter);
    // t = 1 is the top of the column.
    Vec4 pointAt(double t) override;
    // Issues the shape's GL calls in the local frame; the constructor records them once
    // into listId, which is what draw replays.
    void drawShape();
    static constexpr int segments = 24; // round the column (textured style)
    // The facets its list draws (triangles; one whose corners coincide draws nothing and is
    // not one), known before anything is built (a file's drawing budget). The textured
    // style's, which holds the most.
    static long long facets(float baseHeight);
};

} // namespace kivo
