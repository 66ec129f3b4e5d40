#include "mechanism/Beam.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/ShapeRecorder.h"
#include "draw/Solids.h"
#include "mechanism/PartShape.h"

namespace kivo {

namespace {
// The requested size if it exceeds the minimum, else the minimum rounded to float.
float atLeast(float requested, double minimum) {
    return requested > minimum ? requested : static_cast<float>(minimum);
}

// Facets from the hub size: 12 per unit of diameter, 8 to 32 (16 at most in the line style).
int hubSegments(float hubDiameter) {
    const int n = static_cast<int>(12.0 * hubDiameter);
    return n <= 7 ? 8 : n > 32 ? 32 : n;
}
} // namespace

long long Beam::facets(float width, float hubDiameter, float plateThickness) {
    const long long n =
        hubSegments(atLeast(hubDiameter, static_cast<double>(width) + plateThickness + 0.1));
    // Each hub a side (2n triangles) and two caps (n each), each plate a side and one cap;
    // the box's four long faces two triangles each.
    const long long hub = 4 * n + (plateThickness > 0 ? 2 * 3 * n : 0);
    return 2 * hub + 4 * 2;
}

Beam::Beam(float length, float width, float thickness, float hubDiameter, float hubHeight,
           float plateThickness)
    : width(width), length(length), thickness(thickness),
      hubDiameter(atLeast(hubDiameter, static_cast<double>(width) + plateThickness + 0.1)),
      hubHeight(atLeast(hubHeight, static_cast<double>(thickness) + plateThickness + 0.1)),
      plateThickness(plateThickness) {
    recordShape(
        *this, [this] { drawShape(); }, {}, Surface::closed);
}

Vec4 Beam::pointAt(double t) {
    recompute();
    return pointAlong(t * length, pose.column(0));
}

void Beam::drawHub() {
    recorder::colour(0.8f, 0.7f, 0.6f, 1.0f);
    drawCylinder(0, -0.5, hubDiameter * 0.5, hubHeight, 1, true, true);
    recorder::colour(1.0f, 1.0f, 1.0f, 1.0f);
    if (plateThickness > 0) {
        const double r = (2.0 * width + hubDiameter) / 6.0;
        const double quarter = plateThickness * 0.25;
        bindTexture(bodyTexture);
        setTextureTransform(4, quarter, 0);
        drawCylinder(hubHeight * 0.5, 0, r, plateThickness, 1, true, false);
        bindTexture(bodyTexture);
        setTextureTransform(4, -quarter, quarter);
        drawCylinder(-hubHeight * 0.5, -1, r, plateThickness, 1, false, true);
    }
}

void Beam::drawShape() {
    const int segments = hubSegments(hubDiameter);
    useSegments(segments, segments > 16 ? 16 : segments);
    bindTexture(bodyTexture);
    setTextureScale(1);
    setTextureTransform(4, 1.0 / hubDiameter, 0);
    drawHub();
    bindTexture(bodyTexture);
    drawBox(length, width, thickness);
    // The second hub is drawn about its own centre; the side keeps the body texture
    // still bound from the bar.
    recorder::translate(length, 0.0, 0.0);
    setTextureTransform(4, 1.0 / hubDiameter, 0);
    drawHub();
}

} // namespace kivo
