#pragma once

#include <functional>

namespace kivo {

// Primitive solids and the surface pieces they are made of. They are recorded into
// the display list of the part being built, read segmentCount, textureScale,
// cartoonStyle and roundTexture, and never set a fill colour. Every piece except
// spherePoint and sphereBands leaves the caller's model-view matrix as it found it.
// Round shapes have z as their axis; lengths are in scene units, angles in radians.
//
// What a solid leaves behind: textured style, polygon mode GL_FILL and texturing on;
// line style, polygon mode GL_LINE, texturing off and GL_POLYGON_OFFSET_FILL on.

struct SpherePoint {
    double x, y, z;
};

// Side of a unit cone frustum: radius 1 at height 0 to topRadius at height 1, raised by z.
void coneSide(double z, double topRadius);
// Unit disk at height z; every vertex has the normal (0, 0, normalZ).
void disk(double z, double normalZ);
// Unit squares 0..1 x 0..1 in the named plane, moved along their normal axis.
void faceXY(double z, double normalZ);
void faceXZ(double y, double normalY);
void faceYZ(double x, double normalX);
// Unit circle at height z as a closed line.
void circleOutline(double z);
// Unit vector at the given azimuth and elevation.
SpherePoint spherePoint(float azimuth, float elevation);
// The unit sphere (or its upper half) as segmentCount/2 latitude bands; texture
// coordinates are whole facet and band numbers.
void sphereBands(bool hemisphere);

// Fills a solid, then in the line style outlines it in black over a polygon offset so the
// lines win against the surfaces they lie on; inside a saved model-view matrix, leaving the
// state every solid leaves. For shape builders beside these solids, such as the gear.
void fillAndOutline(const std::function<void()>& fill, const std::function<void()>& outline);

// A side from radius `radius` to radius*topRatio, spanning z + shift*length to
// z + (shift + 1)*length, optionally capped. A cap binds roundTexture and resets
// textureScale to 1.
void drawCylinder(double z, double shift, double radius, double length, double topRatio,
                  bool topCap, bool bottomCap);
// A sphere of the given radius centred at (0, 0, z), or with flatDome its upper half flattened.
void drawSphere(double z, double radius, bool flatDome);
// The four long faces of a box along x from 0 to length, centred on the x axis; no end faces.
void drawBox(double length, double width, double height);

} // namespace kivo
