#include "draw/Solids.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/ShapeRecorder.h"

#include <cmath>

namespace kivo {

namespace {

constexpr double twoPi = 6.283185307179586;
constexpr double pi = 3.141592653589793;
constexpr double halfPi = 1.5707963267948966;

// Points of the unit circle by repeated rotation from (1, 0), counter-clockwise seen
// from +z. Cone sides, disks and outlines all walk the same sequence, so a cap's rim
// lands exactly on the rim of the side it closes.
struct RimWalk {
    double c, s;
    double x = 1.0, y = 0.0;
    explicit RimWalk(int n) : c(std::cos(twoPi / n)), s(std::sin(twoPi / n)) {}
    void next() {
        const double nx = x * c - y * s;
        y = y * c + x * s;
        x = nx;
    }
};

using recorder::normal;
using recorder::texCoord;
using recorder::vertex;

// The textured style draws a cone side or a sphere band as one strip whose triangles are
// exactly those GL cuts from the facets' own polygons; the line style keeps one primitive per
// facet, whose provoking vertex sets the flat colour and whose edges are the outlines.
bool inStrips() { return !cartoonStyle && recordingChoices.strips; }

// Fills a solid, then in the line style outlines it in black over a polygon offset so
// the lines win against the surfaces they lie on.
template <typename Fill, typename Outline> void solidFrame(Fill fill, Outline outline) {
    recorder::pushMatrix();
    if (cartoonStyle) {
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 1.0f);
    } else {
        recorder::fillTextured();
    }
    fill();
    if (cartoonStyle) {
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_LIGHTING);
        // Keep the black out of the material: Mesa restores the current colour on the
        // pop below but not the material that colour tracking had copied from it, which
        // would leave every later surface of the part lit as black.
        glDisable(GL_COLOR_MATERIAL);
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        outline();
        glPopAttrib();
    }
    recorder::popMatrix();
}

} // namespace

void coneSide(double z, double topRadius) {
    const int n = segmentCount;
    recorder::pushMatrix();
    recorder::translate(0.0, 0.0, z);
    if (n > 0) {
        const double du = 1.0 / n;
        // Half the slope, not the full one: kept so lighting matches the recorded look.
        const double nz = (1.0 - topRadius) * 0.5;
        RimWalk rim(n);
        double u = 0.0;
        if (inStrips()) {
            // Top before bottom at each rim point: every facet is cut along the diagonal from
            // its bottom-left to its top-right corner, as its polygon would be.
            recorder::begin(GL_TRIANGLE_STRIP);
            for (int i = 0; i <= n; ++i, rim.next(), u += du) {
                texCoord(u, 1.0);
                normal(rim.x, rim.y, nz);
                vertex(topRadius * rim.x, topRadius * rim.y, 1.0);
                texCoord(u, 0.0);
                normal(rim.x, rim.y, nz);
                vertex(rim.x, rim.y, 0.0);
            }
            recorder::end();
        } else {
            const GLenum facet = cartoonStyle ? GL_QUADS : GL_POLYGON;
            for (int i = 0; i < n; ++i) {
                const double x = rim.x, y = rim.y;
                rim.next();
                const double x1 = rim.x, y1 = rim.y;
                recorder::begin(facet);
                texCoord(u, 0.0);
                normal(x, y, nz);
                vertex(x, y, 0.0);
                texCoord(u + du, 0.0);
                normal(x1, y1, nz);
                vertex(x1, y1, 0.0);
                texCoord(u + du, 1.0);
                normal(x1, y1, nz);
                vertex(topRadius * x1, topRadius * y1, 1.0);
                texCoord(u, 1.0);
                normal(x, y, nz);
                vertex(topRadius * x, topRadius * y, 1.0);
                recorder::end();
                u += du;
            }
        }
    }
    recorder::popMatrix();
}

void disk(double z, double normalZ) {
    recorder::pushMatrix();
    recorder::translate(0.0, 0.0, z);
    recorder::begin(GL_TRIANGLE_FAN);
    texCoord(0.5, 0.5);
    normal(0.0, 0.0, normalZ);
    vertex(0.0, 0.0, 0.0);
    RimWalk rim(segmentCount);
    for (int i = 0; i <= segmentCount; ++i, rim.next()) {
        texCoord(0.5 + 0.5 * rim.x, 0.5 + 0.5 * rim.y);
        vertex(rim.x, rim.y, 0.0);
    }
    recorder::end();
    recorder::popMatrix();
}

namespace {
// One unit square, moved by `offset` along its normal axis, with the normal given once and
// texture (0,0), (0,1), (1,1), (1,0) on the four corners in order.
void unitFace(const double offset[3], const double normalVec[3], const double corners[4][3]) {
    static const double tex[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    recorder::pushMatrix();
    recorder::translate(offset[0], offset[1], offset[2]);
    recorder::begin(GL_QUADS);
    normal(normalVec[0], normalVec[1], normalVec[2]);
    for (int i = 0; i < 4; ++i) {
        texCoord(tex[i][0], tex[i][1]);
        vertex(corners[i][0], corners[i][1], corners[i][2]);
    }
    recorder::end();
    recorder::popMatrix();
}
} // namespace

void faceXY(double z, double normalZ) {
    const double offset[3] = {0, 0, z}, n[3] = {0, 0, normalZ};
    const double corners[4][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    unitFace(offset, n, corners);
}

void faceXZ(double y, double normalY) {
    const double offset[3] = {0, y, 0}, n[3] = {0, normalY, 0};
    const double corners[4][3] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    unitFace(offset, n, corners);
}

void faceYZ(double x, double normalX) {
    const double offset[3] = {x, 0, 0}, n[3] = {normalX, 0, 0};
    const double corners[4][3] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}};
    unitFace(offset, n, corners);
}

void circleOutline(double z) {
    recorder::pushMatrix();
    recorder::translate(0.0, 0.0, z);
    recorder::begin(GL_LINE_LOOP);
    RimWalk rim(segmentCount);
    for (int i = 0; i <= segmentCount; ++i, rim.next())
        vertex(rim.x, rim.y, 0.0);
    recorder::end();
    recorder::popMatrix();
}

SpherePoint spherePoint(float azimuth, float elevation) {
    const double a = azimuth, e = elevation;
    return {std::cos(a) * std::cos(e), std::sin(a) * std::cos(e), std::sin(e)};
}

void sphereBands(bool hemisphere) {
    const int n = segmentCount;
    if (n <= 1) return;
    const double dAz = twoPi / n;
    const double dEl = hemisphere ? pi / n : dAz;
    auto corner = [](double azimuth, double elevation, int s, int t) {
        const SpherePoint p =
            spherePoint(static_cast<float>(azimuth), static_cast<float>(elevation));
        texCoord(s, t);
        normal(p.x, p.y, p.z);
        vertex(p.x, p.y, p.z);
    };
    double top = halfPi;
    for (int i = 1; i <= n / 2; ++i) {
        const double lower = top - dEl;
        double a = 0.0;
        if (inStrips()) {
            // Lower before upper at each azimuth: each facet is cut from its upper-left to its
            // lower-right corner, as its polygon would be.
            recorder::begin(GL_TRIANGLE_STRIP);
            for (int j = 0; j <= n; ++j, a += dAz) {
                corner(a, lower, j, i);
                corner(a, top, j, i - 1);
            }
            recorder::end();
        } else {
            for (int j = 0; j < n; ++j) {
                recorder::begin(GL_POLYGON);
                corner(a, top, j, i - 1);
                corner(a + dAz, top, j + 1, i - 1);
                corner(a + dAz, lower, j + 1, i);
                corner(a, lower, j, i);
                recorder::end();
                a += dAz;
            }
        }
        top = lower;
    }
}

void drawCylinder(double z, double shift, double radius, double length, double topRatio,
                  bool topCap, bool bottomCap) {
    solidFrame(
        [&] {
            recorder::translate(0.0, 0.0, z);
            recorder::scale(radius, radius, length);
            recorder::translate(0.0, 0.0, shift);
            coneSide(0.0, topRatio);
            if (bottomCap || topCap) {
                bindTexture(recorder::textureFor(roundTexture));
                textureScale = 1.0;
                setTextureTransform(1.0, 1.0, 0.0);
            }
            if (bottomCap) disk(0.0, -1.0);
            if (topCap) {
                recorder::pushMatrix();
                recorder::scale(topRatio, topRatio, 1.0);
                disk(1.0, 1.0);
                recorder::popMatrix();
            }
        },
        // The caps' rims are the side's rims, so outlining the side outlines them too.
        [&] { coneSide(0.0, topRatio); });
}

void drawSphere(double z, double radius, bool flatDome) {
    solidFrame(
        [&] {
            const double h = flatDome ? radius * 0.125 + 0.05 : radius;
            recorder::translate(0.0, 0.0, z);
            recorder::scale(radius, radius, h);
            sphereBands(flatDome);
        },
        [&] { sphereBands(flatDome); });
}

void drawBox(double length, double width, double height) {
    solidFrame(
        [&] {
            recorder::scale(length, width, height);
            recorder::translate(0.0, -0.5, -0.5);
            // One repeat covers width + height, so the texture goes twice around the
            // cross-section and stays close to square along the length.
            const double p = static_cast<float>(width + height);
            const double nL = repeatCount(length / p);
            setTextureTransform(nL, width / p, 0.0);
            faceXY(0.0, -1.0);
            setTextureTransform(nL, -width / p, width / p);
            faceXY(1.0, 1.0);
            setTextureTransform(nL, -height / p, 0.0);
            faceXZ(0.0, -1.0);
            setTextureTransform(nL, height / p, width / p);
            faceXZ(1.0, 1.0);
        },
        [&] {
            faceXY(0.0, -1.0);
            faceXY(1.0, 1.0);
        });
}

void fillAndOutline(const std::function<void()>& fill, const std::function<void()>& outline) {
    solidFrame(fill, outline);
}

} // namespace kivo
