#include "mechanism/Rail.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/ShapeRecorder.h"
#include "draw/Solids.h"
#include "mechanism/DetailBySize.h"
#include "mechanism/PartShape.h"

#include <algorithm>
#include <cmath>

namespace kivo {

Rail::Rail(float length, float diameter, float startBallDiameter, float endBallDiameter)
    : length(length), diameter(diameter), startBallDiameter(startBallDiameter),
      endBallDiameter(endBallDiameter) {
    recordShape(
        *this, [this] { drawShape(); }, {}, Surface::closed);
    // The line style outlines every facet, so fewer facets would show however small.
    if (texturedStyle) {
        recordCoarseShape(
            *this, [this] { drawShape(true); }, {}, Surface::closed);
        coarseBelowPixels = kivo::coarseBelowPixels(widest(), coarseDeparture());
    }
}

double Rail::widest() const {
    return std::max({static_cast<double>(diameter), static_cast<double>(startBallDiameter),
                     static_cast<double>(endBallDiameter)});
}

double Rail::coarseDeparture() const {
    // A polygon of n facets strays from the circle through its corners by r (1 - cos(pi/n)),
    // the finer one less; a sphere's bands stray no more than its facets do.
    return 0.5 * widest() * (1 - std::cos(3.141592653589793 / coarseSegments));
}

long long Rail::facets(float diameter, float startBallDiameter, float endBallDiameter) {
    // Per round of n facets: the rod's side (a strip of 2n triangles), and at each end a
    // ball (n / 2 bands of 2n) or a flat cap (a fan of n), as drawShape chooses them.
    auto shape = [&](long long n) {
        long long sum = 2 * n;
        for (const float ball : {startBallDiameter, endBallDiameter})
            sum += ball >= diameter ? n / 2 * 2 * n : n;
        return sum;
    };
    return shape(fullSegments) + shape(coarseSegments);
}

Vec4 Rail::pointAt(double t) {
    recompute();
    return pointAlong(t * length, pose.column(2));
}

void Rail::drawShape(bool coarse) {
    if (coarse)
        useSegments(coarseSegments, coarseSegments);
    else
        useSegments(fullSegments, 8);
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
