#include "mechanism/Rail.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/ShapeRecorder.h"
#include "draw/Solids.h"
#include "mechanism/PartShape.h"

namespace kivo {

Rail::Rail(float length, float diameter, float startBallDiameter, float endBallDiameter)
    : length(length), diameter(diameter), startBallDiameter(startBallDiameter),
      endBallDiameter(endBallDiameter) {
    recordShape(
        *this, [this] { drawShape(); }, {}, Surface::closed);
}

Vec4 Rail::pointAt(double t) {
    recompute();
    return pointAlong(t * length, pose.column(2));
}

void Rail::drawShape() {
    useSegments(24, 8);
    recorder::colour(0.8f, 0.7f, 0.6f, 1.0f);
    bindTexture(bodyTexture);
    setTextureScale(1);
    // Once around the rod, repeating about every 3 units along it.
    setTextureTransform(1, repeatCount(length / 3.0), 0);
    drawCylinder(0, 0, diameter * 0.5, length, 1, diameter > endBallDiameter,
                 diameter > startBallDiameter);
    bindTexture(bodyTexture);
    // Sphere texture coordinates are facet and band numbers: wrap once around and once
    // from pole to pole.
    const double aroundScale = 1.0 / segmentCount, poleScale = 2.0 / segmentCount;
    setTextureTransform(aroundScale, poleScale, 0);
    if (startBallDiameter >= diameter) drawSphere(0, startBallDiameter * 0.5, false);
    setTextureTransform(aroundScale, poleScale, 0);
    if (endBallDiameter >= diameter) drawSphere(length, endBallDiameter * 0.5, false);
    recorder::colour(1.0f, 1.0f, 1.0f, 1.0f);
}

} // namespace kivo
