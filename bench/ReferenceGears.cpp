#include "ReferenceGears.h"

#include "draw/DrawState.h"
#include "draw/GearProfile.h"
#include "draw/Gl.h"
#include "mechanism/GearTrain.h"

#include <cmath>
#include <vector>

using namespace kivo;

namespace {

constexpr double twoPi = 6.283185307179586;
constexpr int flankPoints = 7, segments = 24;

// Both faces of the rim: one strip from the hub circle to the outline, each outline point
// paired with the hub point in its direction, the image spread over the tip circle.
void rimFace(const std::vector<PlanePoint>& outline, double hub, double tip, double z, bool up) {
    glBegin(GL_TRIANGLE_STRIP);
    glNormal3d(0, 0, up ? 1 : -1);
    for (std::size_t i = 0; i <= outline.size(); ++i) {
        const PlanePoint& p = outline[i % outline.size()];
        const double r = std::hypot(p.x, p.y);
        const PlanePoint q{p.x * hub / r, p.y * hub / r};
        for (const PlanePoint& v :
             up ? std::vector<PlanePoint>{q, p} : std::vector<PlanePoint>{p, q}) {
            glTexCoord2d(0.5 + 0.5 * v.x / tip, 0.5 + 0.5 * v.y / tip);
            glVertex3d(v.x, v.y, z);
        }
    }
    glEnd();
}

// The tooth flanks as one quad strip round the outline, normals across each point's two
// segments; s along the outline (`repeats` times the image), t across half the image.
void flanks(const std::vector<PlanePoint>& outline, double half, double repeats) {
    const std::size_t n = outline.size();
    double perimeter = 0;
    for (std::size_t i = 0; i < n; ++i)
        perimeter += std::hypot(outline[(i + 1) % n].x - outline[i].x,
                                outline[(i + 1) % n].y - outline[i].y);
    glBegin(GL_QUAD_STRIP);
    double along = 0;
    for (std::size_t i = 0; i <= n; ++i) {
        const PlanePoint& a = outline[(i + n - 1) % n];
        const PlanePoint& p = outline[i % n];
        const PlanePoint& b = outline[(i + 1) % n];
        glNormal3d(b.y - a.y, a.x - b.x, 0);
        const double s = repeats * along / perimeter;
        glTexCoord2d(s, 0);
        glVertex3d(p.x, p.y, -half);
        glTexCoord2d(s, 0.5);
        glVertex3d(p.x, p.y, half);
        along += std::hypot(b.x - p.x, b.y - p.y);
    }
    glEnd();
}

// A cylinder wall from z0 to z1 as one strip, lit from outside or inside.
void wall(double r, double z0, double z1, bool outward) {
    if (z1 <= z0 || r <= 0) return;
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i <= segments; ++i) {
        const double a = twoPi * (outward ? i : segments - i) / segments;
        const double c = std::cos(a), s = std::sin(a), sign = outward ? 1 : -1;
        glNormal3d(sign * c, sign * s, 0);
        glTexCoord2d(static_cast<double>(i) / segments, 1);
        glVertex3d(r * c, r * s, z1);
        glTexCoord2d(static_cast<double>(i) / segments, 0);
        glVertex3d(r * c, r * s, z0);
    }
    glEnd();
}

// The hub's flat ring from the bore to the hub circle as one strip (a fan without a bore).
void hubRing(double bore, double hub, double z, bool up) {
    glBegin(GL_TRIANGLE_STRIP);
    glNormal3d(0, 0, up ? 1 : -1);
    for (int i = 0; i <= segments; ++i) {
        const double a = twoPi * i / segments, c = std::cos(a), s = std::sin(a);
        for (double r : up ? std::vector<double>{bore, hub} : std::vector<double>{hub, bore}) {
            glTexCoord2d(0.5 + 0.5 * c * r / hub, 0.5 + 0.5 * s * r / hub);
            glVertex3d(r * c, r * s, z);
        }
    }
    glEnd();
}

GLuint gearList(const Gear& gear) {
    const GearProfile profile = gear.profile();
    const std::vector<PlanePoint> outline = gearOutline(profile, flankPoints);
    double perimeter = 0;
    for (std::size_t i = 0; i < outline.size(); ++i)
        perimeter += std::hypot(outline[(i + 1) % outline.size()].x - outline[i].x,
                                outline[(i + 1) % outline.size()].y - outline[i].y);
    const double face = 0.5 * gear.faceWidth, hubHalf = 0.5 * gear.hubWidth();
    const double hub = gear.hubRadius(), bore = 0.5 * gear.bore, tip = profile.tipRadius();
    const GLuint id = glGenLists(1);
    glNewList(id, GL_COMPILE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(gearTexture));
    rimFace(outline, hub, tip, face, true);
    rimFace(outline, hub, tip, -face, false);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bodyTexture));
    flanks(outline, face, repeatCount(perimeter / gear.faceWidth / 2.0));
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(subgearTexture));
    hubRing(bore, hub, hubHalf, true);
    hubRing(bore, hub, -hubHalf, false);
    wall(hub, face, hubHalf, true);
    wall(hub, -hubHalf, -face, true);
    wall(bore, -hubHalf, hubHalf, false);
    glEndList();
    return id;
}

} // namespace

void useReferenceGears(GearTrain& train) {
    for (Gear* gear : {&train.driver, &train.wheel, &train.output, &train.sun,
                       &train.planets.planetA, &train.planets.planetB, &train.planets.planetC})
        gear->listId = static_cast<int>(gearList(*gear)), gear->closedSolid = false;
}
