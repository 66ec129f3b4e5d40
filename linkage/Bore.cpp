/*
 * Builds the drawn shape of a half sleeve and gives points along its axis. The constructor stores
 * the dimensions and passes drawShape to recordShape, and drawShape emits the curved walls, the
 * two flat cut faces and the two end faces through the recorder. Shape and axis share one local
 * frame, with the axis on z from 0 to the length.
 */
#include "linkage/Bore.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/ShapeRecorder.h"
#include "mechanism/PartShape.h"

#include <cmath>

namespace kivo {

namespace {
constexpr double pi = 3.141592653589793;
// Each facet spans 180 / 16 = 11.25 degrees.
constexpr int facets = 16; // around the half turn
} // namespace

Bore::Bore(float length, float innerDiameter, float outerDiameter)
    : length(length), innerDiameter(innerDiameter), outerDiameter(outerDiameter) {
    // The lambda holds `this` and reads the dimensions when it runs, so they must be set by then;
    // the initialiser list sees to that.
    recordShape(*this, [this] { drawShape(); });
}

// `t` is a fraction of the length, not a distance: with length 4, t = 0.5 lies 2 units along the
// pose's z axis. recompute() comes first because `pose` is read right after it.
Vec4 Bore::pointAt(double t) {
    recompute();
    return pointAlong(t * length, pose.column(2));
}

void Bore::drawShape() {
    const double inner = innerDiameter * 0.5, outer = outerDiameter * 0.5;
    recorder::colour(0.75f, 0.78f, 0.82f, 1.0f);
    bindTexture(bodyTexture);
    setTextureScale(1);
    setTextureTransform(1, 1, 0);
    // The wall's two faces: the outer one facing out, the inner one facing the axis; the
    // texture wraps once over the half turn and repeats about every 3 units along.
    const double along = repeatCount(length / 3.0);
    for (const double radius : {outer, inner}) {
        // `radius` is a copy of `outer` or `inner`, so the exact comparison is reliable.
        const double facing = radius == outer ? 1 : -1;
        recorder::begin(GL_QUAD_STRIP);
        for (int k = 0; k <= facets; ++k) {
            // Runs from pi to 2 pi: k = 0 is at -x, k = 8 at -y and k = 16 at +x. The inclusive
            // bound supplies the 17th pair of vertices that closes the 16th quad.
            const double a = pi + pi * k / facets; // local y <= 0
            const double c = std::cos(a), s = std::sin(a);
            recorder::normal(facing * c, facing * s, 0);
            recorder::texCoord(static_cast<double>(k) / facets, 0);
            recorder::vertex(radius * c, radius * s, 0);
            recorder::texCoord(static_cast<double>(k) / facets, along);
            recorder::vertex(radius * c, radius * s, length);
        }
        recorder::end();
    }
    // The cut's faces along the bore, and the wall's ends.
    recorder::begin(GL_QUADS);
    // Both faces lie in the plane y = 0, between the inner and outer radius on either side of the
    // opening.
    for (const double side : {-1.0, 1.0}) {
        recorder::normal(0, 1, 0);
        recorder::texCoord(0, 0);
        recorder::vertex(side * inner, 0, 0);
        recorder::texCoord(0, along);
        recorder::vertex(side * inner, 0, length);
        recorder::texCoord(0.2, along);
        recorder::vertex(side * outer, 0, length);
        recorder::texCoord(0.2, 0);
        recorder::vertex(side * outer, 0, 0);
    }
    recorder::end();
    for (const double z : {0.0, static_cast<double>(length)}) {
        recorder::begin(GL_QUAD_STRIP);
        recorder::normal(0, 0, z == 0 ? -1 : 1);
        for (int k = 0; k <= facets; ++k) {
            // The same angles as the walls use, so the rims meet the walls vertex for vertex.
            const double a = pi + pi * k / facets;
            const double c = std::cos(a), s = std::sin(a);
            recorder::texCoord(static_cast<double>(k) / facets, 0);
            recorder::vertex(inner * c, inner * s, z);
            recorder::texCoord(static_cast<double>(k) / facets, 0.2);
            recorder::vertex(outer * c, outer * s, z);
        }
        recorder::end();
    }
    // Back to opaque white, so the grey does not carry over to what follows.
    recorder::colour(1.0f, 1.0f, 1.0f, 1.0f);
}

} // namespace kivo
