#include "mechanism/Tube.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/ShapeRecorder.h"
#include "draw/Solids.h"
#include "mechanism/PartShape.h"

namespace kivo {

namespace {
constexpr double pi = 3.141592653589793;
}

Tube::Tube(float length, float diameter, float backConeLength, float coneEndDiameter,
           float frontConeLength)
    : length(length), diameter(diameter), backConeLength(backConeLength),
      coneEndDiameter(coneEndDiameter), frontConeLength(frontConeLength) {
    recordShape(*this, [this] { drawShape(); });
}

long long Tube::facets(float diameter, float backConeLength, float coneEndDiameter,
                       float frontConeLength) {
    // Three open sides, a strip of 2n triangles each. A cone of no length that keeps the
    // diameter has one rim on the other: its triangles' corners coincide, unless its texture
    // differs from rim to rim (the front cone's is stretched by the back cone's length).
    const long long side = 2LL * segments;
    const bool straight = coneEndDiameter == diameter;
    const bool back = !(backConeLength == 0 && straight);
    const bool front = !(frontConeLength == 0 && straight && backConeLength == 0);
    return side * (1 + back + front);
}

Vec4 Tube::pointAt(double t) {
    recompute();
    return pointAlong(t * length * 0.5, pose.column(2));
}

void Tube::drawShape() {
    useSegments(segments, 8);
    const float around = static_cast<float>(pi * diameter);
    // Both cones take their texture factor from the back cone.
    const float e = static_cast<float>(0.5 * backConeLength / around);
    const float f = static_cast<float>((static_cast<double>(length) - backConeLength) / around);
    const double radius = diameter * 0.5;
    const double coneRatio = static_cast<double>(coneEndDiameter) / diameter;
    setTextureScale(repeatCount(around / 3.0));
    bindTexture(bodyTexture);

    setTextureTransform(1, e, f);
    drawCylinder(length * 0.5, 0, radius, frontConeLength, coneRatio, false, false);
    setTextureTransform(1, f, 0);
    drawCylinder(0, -0.5, radius, length, 1, false, false);
    // The back cone is the front one mirrored through z = 0; draw restores the matrix.
    recorder::scale(1.0, 1.0, -1.0);
    setTextureTransform(1, e, 0);
    drawCylinder(length * 0.5, 0, radius, backConeLength, coneRatio, false, false);
}

} // namespace kivo
