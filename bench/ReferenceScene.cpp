/*
 * Records a pillar, a rail, a tube and a beam as four display lists, then replays them at the
 * poses of a Pusher's five parts. The shape helpers emit vertices straight into whichever list is
 * open, so they run only between startList and glEndList. The list ids are shared by the builder
 * and the drawing function, so building has to come first. Each list sets its own texture and fill
 * state, while white as the starting colour comes from the caller.
 */
#include "ReferenceScene.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "mechanism/Pusher.h"

#include <cmath>

using namespace kivo;

namespace {

constexpr double twoPi = 6.283185307179586;

// Zero until buildReferenceLists runs; GL ignores a call to a list that does not exist, so drawing
// earlier shows nothing.
GLuint pillarList = 0, beamList = 0, tubeList = 0, railList = 0;

// A side of revolution from (r0, z0) to (r1, z1) around the axis through (cx, 0), as one strip.
void side(double cx, double z0, double z1, double r0, double r1, int n, double v0, double v1) {
    // The slope tilts the normal: the pillar's foot, radius 1 to 0.5 over height 1, gives nz 0.5
    // and len 1.118, so the unit normal is 0.894 outward and 0.447 up. z1 must differ from z0; it
    // may lie below, which turns a narrowing cone's normal downward.
    const double nz = (r0 - r1) / (z1 - z0);
    const double len = std::sqrt(1 + nz * nz);
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i <= n; ++i) {
        const double a = twoPi * i / n, c = std::cos(a), s = std::sin(a);
        glNormal3d(c / len, s / len, nz / len);
        glTexCoord2d(static_cast<double>(i) / n, v1);
        glVertex3d(cx + r1 * c, r1 * s, z1);
        glTexCoord2d(static_cast<double>(i) / n, v0);
        glVertex3d(cx + r0 * c, r0 * s, z0);
    }
    glEnd();
}

// A disc at height z, facing up or down, as one fan.
void cap(double cx, double z, double r, int n, bool up) {
    glBegin(GL_TRIANGLE_FAN);
    glNormal3d(0, 0, up ? 1 : -1);
    glTexCoord2d(0.5, 0.5);
    glVertex3d(cx, 0, z);
    for (int i = 0; i <= n; ++i) {
        // Running the angle backwards for a downward disc keeps its rim counterclockwise as seen
        // from the side it faces.
        const double a = twoPi * (up ? i : n - i) / n, c = std::cos(a), s = std::sin(a);
        glTexCoord2d(0.5 + 0.5 * c, 0.5 + 0.5 * s);
        glVertex3d(cx + r * c, r * s, z);
    }
    glEnd();
}

// A ball of radius r centred at height z: one strip per band.
void ball(double z, double r, int n) {
    for (int band = 0; band < n / 2; ++band) {
        // Elevations step down from the upper pole: with n = 24, twelve bands of 15 degrees reach
        // from +90 to -90. An odd n would stop short of the lower pole.
        const double e0 = twoPi / 4 - twoPi * band / n, e1 = e0 - twoPi / n;
        glBegin(GL_TRIANGLE_STRIP);
        for (int i = 0; i <= n; ++i) {
            const double a = twoPi * i / n;
            for (double e : {e1, e0}) {
                const double x = std::cos(a) * std::cos(e), y = std::sin(a) * std::cos(e),
                             h = std::sin(e);
                glNormal3d(x, y, h);
                glTexCoord2d(static_cast<double>(i) / n, (e == e0 ? band : band + 1) * 2.0 / n);
                glVertex3d(r * x, r * y, z + r * h);
            }
        }
        glEnd();
    }
}

// Only the four long faces are drawn. The open ends at x = 0 and x = length stay hidden in the
// beam's hubs, whose radius 0.9 and half height 0.25 exceed the plate's 0.6 and 0.15.
void box(double length, double width, double height) {
    const double y = width / 2, z = height / 2;
    const double faces[4][4][3] = {{{0, -y, -z}, {length, -y, -z}, {0, y, -z}, {length, y, -z}},
                                   {{0, -y, z}, {length, -y, z}, {0, y, z}, {length, y, z}},
                                   {{0, -y, -z}, {length, -y, -z}, {0, -y, z}, {length, -y, z}},
                                   {{0, y, -z}, {length, y, -z}, {0, y, z}, {length, y, z}}};
    const double normals[4][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}};
    for (int f = 0; f < 4; ++f) {
        glBegin(GL_TRIANGLE_STRIP);
        glNormal3dv(normals[f]);
        for (int k = 0; k < 4; ++k) {
            glTexCoord2d(k % 2 ? 5 : 0, k / 2 ? 0.5 : 0);
            glVertex3dv(faces[f][k]);
        }
        glEnd();
    }
}

// Leaves the list open for the caller to close with glEndList; GL allows only one open list at a
// time.
GLuint startList() {
    const GLuint id = glGenLists(1);
    glNewList(id, GL_COMPILE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_TEXTURE_2D);
    return id;
}

void hub(double cx, int n) {
    glColor3f(0.8f, 0.7f, 0.6f);
    side(cx, -0.25, 0.25, 0.9, 0.9, n, 0, 1);
    glColor3f(1, 1, 1);
    side(cx, 0.25, 0.35, 0.7, 0.7, n, 0, 0.1);
    side(cx, -0.35, -0.25, 0.7, 0.7, n, 0, 0.1);
}

// Kept apart from the hub walls because the discs use the other texture, so the beam's list binds
// each texture just once.
void hubCaps(double cx, int n) {
    glColor3f(0.8f, 0.7f, 0.6f);
    cap(cx, 0.25, 0.9, n, true);
    cap(cx, -0.25, 0.9, n, false);
    glColor3f(1, 1, 1);
    cap(cx, 0.35, 0.7, n, true);
    cap(cx, -0.35, 0.7, n, false);
}

} // namespace

void buildReferenceLists() {
    const int n = 24, hubFacets = 21;
    pillarList = startList();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bodyTexture));
    side(0, 0, 1, 1, 0.5, n, 0, 0.32);
    // The image runs on from the foot at 0.32 and keeps nearly the same scale: 1.58 over 5 units
    // is 0.316 per unit.
    side(0, 1, 6, 0.5, 0.5, n, 0.32, 1.9);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(roundTexture));
    cap(0, 0, 1, n, false);
    cap(0, 6, 0.5, n, true);
    glEndList();

    railList = startList();
    glColor3f(0.8f, 0.7f, 0.6f);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bodyTexture));
    side(0, 0, 10, 0.25, 0.25, n, 0, 3);
    ball(0, 0.5, n);
    ball(10, 0.5, n);
    // A colour set in a list outlives the call, so without this the tube drawn next would be
    // tinted too.
    glColor3f(1, 1, 1);
    glEndList();

    tubeList = startList();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bodyTexture));
    side(0, 1, 1.3, 0.5, 0.25, n, 0, 0.1);
    side(0, -1, 1, 0.5, 0.5, n, 0, 0.6);
    side(0, -1, -1.3, 0.5, 0.25, n, 0, 0.1);
    glEndList();

    beamList = startList();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bodyTexture));
    hub(0, hubFacets);
    box(10, 1.2, 0.3);
    hub(10, hubFacets);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(roundTexture));
    hubCaps(0, hubFacets);
    hubCaps(10, hubFacets);
    glEndList();
}

void drawReferencePusher(Pusher& pusher) {
    const struct {
        Kivolet& part;
        GLuint list;
    } parts[] = {{pusher.rail, railList},
                 {pusher.tube, tubeList},
                 {pusher.beam, beamList},
                 {pusher.pillarB, pillarList},
                 {pusher.pillarA, pillarList}};
    // The Pusher's pose must be current before it is multiplied in, as must each part's below,
    // since the part poses are applied on top of it.
    pusher.recompute();
    glPushMatrix();
    glMultMatrixd(pusher.pose.m);
    glEnable(GL_LIGHTING);
    glColor4f(1, 1, 1, 1);
    for (const auto& p : parts) {
        p.part.recompute();
        glPushMatrix();
        glMultMatrixd(p.part.pose.m);
        glCallList(p.list);
        glPopMatrix();
    }
    glPopMatrix();
}
