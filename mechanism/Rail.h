#pragma once

#include "mechanism/Kivolet.h"

namespace kivo {

// A rod along local z from 0 to length. Each end carries a ball of its own diameter when
// that is at least the rod's, or else a flat cap.
class Rail : public Kivolet {
  public:
    float length, diameter, startBallDiameter, endBallDiameter;

    Rail(float length, float diameter, float startBallDiameter, float endBallDiameter);
    // t = 1 is the centre of the far ball.
    Vec4 pointAt(double t) override;
    // Issues the shape's GL calls in the local frame; the constructor records them once
    // into listId, which is what draw replays, and in the textured style once more with
    // coarseSegments round rod and balls into coarseListId, drawn while the rail is so small
    // on screen that the two cannot be told apart (DetailBySize.h).
    void drawShape(bool coarse = false);
    static constexpr int fullSegments = 24, coarseSegments = 12;
    // The facets both its lists draw for these sizes (triangles; one whose corners coincide
    // draws nothing and is not one), known before anything is built (a file's drawing
    // budget). The textured style's, which holds the most; the length changes none.
    static long long facets(float diameter, float startBallDiameter, float endBallDiameter);

  private:
    double widest() const; // of rod and balls
    double coarseDeparture() const;
};

} // namespace kivo
