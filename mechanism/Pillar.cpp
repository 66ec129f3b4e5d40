#include "mechanism/Pillar.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/ShapeRecorder.h"
#include "draw/Solids.h"
#include "mechanism/PartShape.h"

namespace kivo {

namespace {
constexpr double pi = 3.141592653589793;
}

Pillar::Pillar(float height, float diameter, float baseHeight, float baseDiameter)
    : height(height), diameter(diameter), baseHeight(baseHeight), baseDiameter(baseDiameter) {
    // Without a foot the shaft is open at the bottom.
    recordShape(
        *this, [this] { drawShape(); }, {}, baseHeight > 0 ? Surface::closed : Surface::open);
}

long long Pillar::facets(float baseHeight) {
    // The shaft's side (a strip of 2n triangles) and its top (a fan of n); the foot alike,
    // capped below.
    return (baseHeight > 0 ? 2 : 1) * 3LL * segments;
}

Vec4 Pillar::pointAt(double t) {
    recompute();
    return pointAlong(t * height, pose.column(2));
}

void Pillar::drawShape() {
    useSegments(segments, 8);
    const float around = static_cast<float>(pi * diameter);
    const float a = static_cast<float>(baseHeight / around);
    const float b = static_cast<float>(height / around);
    // The material repeats about once every 3 units around the shaft.
    setTextureScale(repeatCount(around / 3.0));
    if (baseHeight > 0) {
        bindTexture(bodyTexture);
        setTextureTransform(1, a, 0);
        drawCylinder(0, 0, baseDiameter * 0.5, baseHeight,
                     static_cast<double>(diameter) / baseDiameter, false, true);
    }
    // After the foot's cap the scale is 1 again: the shaft then shows the material once
    // around, continuing the foot's v from a to b.
    bindTexture(bodyTexture);
    setTextureTransform(1, static_cast<double>(b) - a, a);
    drawCylinder(baseHeight, 0, diameter * 0.5, static_cast<double>(height) - baseHeight, 1, true,
                 false);
}

} // namespace kivo
