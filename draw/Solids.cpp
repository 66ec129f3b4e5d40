#include "draw/Solids.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"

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

void vertex(double x, double y, double z) {
    glVertex3f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}
void normal(double x, double y, double z) {
    glNormal3f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
}
void texCoord(double s, double t) { glTexCoord2f(static_cast<float>(s), static_cast<float>(t)); }

// Fills a solid, then in the line style outlines it in black over a polygon offset so
// the lines win against the surfaces they lie on.
template <typename Fill, typename Outline> void solidFrame(Fill fill, Outline outline) {
    glPushMatrix();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (cartoonStyle) {
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.0f, 1.0f);
    } else {
        glEnable(GL_TEXTURE_2D);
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
    glPopMatrix();
}

} // namespace

void coneSide(double z, double topRadius) {
    const int n = segmentCount;
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, static_cast<float>(z));
    if (n > 0) {
        const double du = 1.0 / n;
        // Half the slope, not the full one: kept so lighting matches the recorded look.
        const double nz = (1.0 - topRadius) * 0.5;
        const GLenum facet = cartoonStyle ? GL_QUADS : GL_POLYGON;
        RimWalk rim(n);
        double u = 0.0;
        for (int i = 0; i < n; ++i) {
            const double x = rim.x, y = rim.y;
            rim.next();
            const double x1 = rim.x, y1 = rim.y;
            glBegin(facet);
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
            glEnd();
            u += du;
        }
    }
    glPopMatrix();
}

void disk(double z, double normalZ) {
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, static_cast<float>(z));
    glBegin(GL_TRIANGLE_FAN);
    texCoord(0.5, 0.5);
    normal(0.0, 0.0, normalZ);
    vertex(0.0, 0.0, 0.0);
    RimWalk rim(segmentCount);
    for (int i = 0; i <= segmentCount; ++i, rim.next()) {
        texCoord(0.5 + 0.5 * rim.x, 0.5 + 0.5 * rim.y);
        vertex(rim.x, rim.y, 0.0);
    }
    glEnd();
    glPopMatrix();
}

namespace {
// One unit square, moved by `offset` along its normal axis, with the normal given once and
// texture (0,0), (0,1), (1,1), (1,0) on the four corners in order.
void unitFace(const double offset[3], const double normalVec[3], const double corners[4][3]) {
    static const double tex[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    glPushMatrix();
    glTranslatef(static_cast<float>(offset[0]), static_cast<float>(offset[1]),
                 static_cast<float>(offset[2]));
    glBegin(GL_QUADS);
    normal(normalVec[0], normalVec[1], normalVec[2]);
    for (int i = 0; i < 4; ++i) {
        texCoord(tex[i][0], tex[i][1]);
        vertex(corners[i][0], corners[i][1], corners[i][2]);
    }
    glEnd();
    glPopMatrix();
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
    glPushMatrix();
    glTranslatef(0.0f, 0.0f, static_cast<float>(z));
    glBegin(GL_LINE_LOOP);
    RimWalk rim(segmentCount);
    for (int i = 0; i <= segmentCount; ++i, rim.next())
        vertex(rim.x, rim.y, 0.0);
    glEnd();
    glPopMatrix();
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
        for (int j = 0; j < n; ++j) {
            glBegin(GL_POLYGON);
            corner(a, top, j, i - 1);
            corner(a + dAz, top, j + 1, i - 1);
            corner(a + dAz, lower, j + 1, i);
            corner(a, lower, j, i);
            glEnd();
            a += dAz;
        }
        top = lower;
    }
}

void drawCylinder(double z, double shift, double radius, double length, double topRatio,
                  bool topCap, bool bottomCap) {
    solidFrame(
        [&] {
            glTranslatef(0.0f, 0.0f, static_cast<float>(z));
            glScalef(static_cast<float>(radius), static_cast<float>(radius),
                     static_cast<float>(length));
            glTranslatef(0.0f, 0.0f, static_cast<float>(shift));
            coneSide(0.0, topRatio);
            if (bottomCap || topCap) {
                bindTexture(roundTexture);
                textureScale = 1.0;
                setTextureTransform(1.0, 1.0, 0.0);
            }
            if (bottomCap) disk(0.0, -1.0);
            if (topCap) {
                glPushMatrix();
                glScalef(static_cast<float>(topRatio), static_cast<float>(topRatio), 1.0f);
                disk(1.0, 1.0);
                glPopMatrix();
            }
        },
        // The caps' rims are the side's rims, so outlining the side outlines them too.
        [&] { coneSide(0.0, topRatio); });
}

void drawSphere(double z, double radius, bool flatDome) {
    solidFrame(
        [&] {
            const double h = flatDome ? radius * 0.125 + 0.05 : radius;
            glTranslatef(0.0f, 0.0f, static_cast<float>(z));
            glScalef(static_cast<float>(radius), static_cast<float>(radius), static_cast<float>(h));
            sphereBands(flatDome);
        },
        [&] { sphereBands(flatDome); });
}

void drawBox(double length, double width, double height) {
    solidFrame(
        [&] {
            glScalef(static_cast<float>(length), static_cast<float>(width),
                     static_cast<float>(height));
            glTranslatef(0.0f, -0.5f, -0.5f);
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

} // namespace kivo
