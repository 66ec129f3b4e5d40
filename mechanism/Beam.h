#pragma once

#include "mechanism/Kivolet.h"

namespace kivo {

// A flat bar along local x from one hub centre (the origin) to the other (x = length),
// each hub a capped cylinder about local z, optionally with cover plates on its faces.
class Beam : public Kivolet {
  public:
    float width, length, thickness;
    float hubDiameter;    // at least width + plateThickness + 0.1
    float hubHeight;      // at least thickness + plateThickness + 0.1
    float plateThickness; // 0 or less: no plates

    Beam(float length, float width, float thickness, float hubDiameter, float hubHeight,
         float plateThickness);
    // t = 0 and t = 1 are the two hub centres.
    Vec4 pointAt(double t) override;
    // Issues the shape's GL calls in the local frame; the constructor records them once
    // into listId, which is what draw replays.
    void drawShape();
    // The facets its list draws for these sizes (triangles; one whose corners coincide draws
    // nothing and is not one), known before anything is built (a file's drawing budget).
    // The textured style's, which holds the most.
    static long long facets(float width, float hubDiameter, float plateThickness);

  private:
    void drawHub();
};

} // namespace kivo
