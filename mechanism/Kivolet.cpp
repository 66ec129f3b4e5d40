#include "mechanism/Kivolet.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "mechanism/DetailBySize.h"
#include "mechanism/KivoDev.h"

namespace kivo {

std::vector<Kivolet*> freeParts;

Kivolet::Kivolet() { freeParts.push_back(this); }

void (*partGoneHook)(const Kivolet* part) = nullptr;

Kivolet::~Kivolet() {
    if (partGoneHook) partGoneHook(this);
    if (owner) owner->letGo(*this);
    removeLast<Kivolet>(freeParts, this);
}

void Kivolet::setPosition(Vec4 p) {
    dirty = true;
    pose[12] = p.x;
    pose[13] = p.y;
    pose[14] = p.z;
    pose[15] = 1.0;
}

Vec4 Kivolet::pointAt(double t) {
    recompute();
    return pointAlong(t, pose.column(2));
}

void Kivolet::resetPose() { pose.setIdentity(); }
void Kivolet::resetRotation() { pose.resetRotation(); }

void Kivolet::recompute() {
    if (!dirty) return;
    pose.setRotation(angles.heading, angles.tilt, angles.roll, angles.spin);
    dirty = false;
}

void Kivolet::setPositionElement(int element, double value) {
    pose[element] = value;
    pose[15] = 1.0;
    dirty = true;
}

void Kivolet::setX(double x) { setPositionElement(12, x); }
void Kivolet::setY(double y) { setPositionElement(13, y); }
void Kivolet::setZ(double z) { setPositionElement(14, z); }

void Kivolet::setHeading(double degrees) {
    angles.heading = degrees;
    dirty = true;
}
void Kivolet::setTilt(double degrees) {
    angles.tilt = degrees;
    dirty = true;
}
void Kivolet::setSpin(double degrees) {
    angles.spin = degrees;
    dirty = true;
}
void Kivolet::setRoll(double degrees) {
    angles.roll = degrees;
    dirty = true;
}

void Kivolet::advance(double d) {
    pose[12] += d * pose[0];
    pose[13] += d * pose[1];
    pose[14] += d * pose[2];
}

Vec4 Kivolet::pointAlong(double t, Vec4 d) const {
    return {pose[12] + t * d.x, pose[13] + t * d.y, pose[14] + t * d.z, 1.0};
}

void Kivolet::draw() {
    if (!visible) return;
    glEnable(GL_LIGHTING);
    if (cartoonStyle) {
        glShadeModel(GL_FLAT);
        glColor4f(0.8f, 0.8f, 0.8f, 1.0f);
    } else {
        glShadeModel(GL_SMOOTH);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    // Lists set colours of their own (a beam's plates, a rail's balls), so a tint cannot
    // be a current colour: it is the light's instead, which multiplies every lit colour.
    const bool tinted = tint[0] != 1.0f || tint[1] != 1.0f || tint[2] != 1.0f;
    if (tinted) {
        glPushAttrib(GL_LIGHTING_BIT);
        float diffuse[4], ambient[4], sceneAmbient[4];
        glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        glGetLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
        glGetFloatv(GL_LIGHT_MODEL_AMBIENT, sceneAmbient);
        for (int i = 0; i < 3; ++i) {
            diffuse[i] *= tint[i];
            ambient[i] *= tint[i];
            sceneAmbient[i] *= tint[i];
        }
        glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
        glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, sceneAmbient);
    }
    recompute();
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixd(pose.m);
    glTranslatef(0.0f, 0.0f, static_cast<float>(lift));
    const bool cull = closedSolid && cullClosedParts;
    if (cull) glEnable(GL_CULL_FACE);
    // Small on screen, a part with a coarse list draws that instead. Devices are parts
    // without a shape of their own; calling list 0 would raise GL_INVALID_VALUE every frame
    // and hide any real error behind it.
    const int list = listToDraw(*this);
    if (list != 0) glCallList(static_cast<GLuint>(list));
    if (cull) glDisable(GL_CULL_FACE);
    if (tinted) glPopAttrib();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

} // namespace kivo
