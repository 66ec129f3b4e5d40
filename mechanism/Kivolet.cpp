#include "mechanism/Kivolet.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "mechanism/DetailBySize.h"
#include "mechanism/KivoDev.h"

#include <algorithm>
#include <vector>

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

namespace {
// Lists set colours of their own (a beam's plates, a rail's balls), so a tint cannot be a
// current colour: it is the light's instead, which multiplies every lit colour. True when
// there is one, pushed with the lighting attributes.
bool pushTint(const float tint[3]) {
    if (tint[0] == 1.0f && tint[1] == 1.0f && tint[2] == 1.0f) return false;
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
    return true;
}

void pushPose(Kivolet& part) {
    part.recompute();
    glPushMatrix();
    glMultMatrixd(part.pose.m);
    glTranslatef(0.0f, 0.0f, static_cast<float>(part.lift));
}

// Runs `drawList` under the part's tint, pose and culling, and undoes them after.
template <typename DrawList> void inPartFrame(Kivolet& part, DrawList drawList) {
    const bool tinted = pushTint(part.tint);
    pushPose(part);
    const bool cull = part.closedSolid && cullClosedParts;
    if (cull) glEnable(GL_CULL_FACE);
    drawList();
    if (cull) glDisable(GL_CULL_FACE);
    if (tinted) glPopAttrib();
    glPopMatrix();
}
} // namespace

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
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    inPartFrame(*this, [this] {
        // Small on screen, a part with a coarse list draws that instead. Devices are parts
        // without a shape of their own; calling list 0 would raise GL_INVALID_VALUE every
        // frame and hide any real error behind it.
        const int list = listToDraw(*this);
        if (list != 0) glCallList(static_cast<GLuint>(list));
    });
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void drawPartsByImage(const std::vector<Kivolet*>& parts) {
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    // Each part's runs (full or coarse, as draw would choose), and the images in the order
    // the parts first use them; kept between calls, so that a pass allocates nothing.
    struct Chosen {
        Kivolet* part;
        const std::vector<recorder::ImageRun>* runs;
    };
    static std::vector<Chosen> chosen;
    static std::vector<int> images;
    chosen.clear();
    images.clear();
    if (mode == GL_RENDER && recordingChoices.drawnByImage)
        for (Kivolet* part : parts) {
            if (!part->drawnByImageRuns()) continue;
            bool coarse = false;
            if (part->coarseListId != 0) {
                pushPose(*part);
                coarse = listToDraw(*part) == part->coarseListId;
                glPopMatrix();
            }
            chosen.push_back({part, coarse ? &part->coarseImageRuns : &part->imageRuns});
            for (const recorder::ImageRun& run : *chosen.back().runs)
                if (std::find(images.begin(), images.end(), run.texture) == images.end())
                    images.push_back(run.texture);
        }
    // What every such list sets before its facets: lit, smooth, filled and textured.
    if (!chosen.empty()) {
        glEnable(GL_LIGHTING);
        glShadeModel(GL_SMOOTH);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glEnable(GL_TEXTURE_2D);
    }
    for (int image : images) {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(image));
        for (const Chosen& c : chosen)
            for (const recorder::ImageRun& run : *c.runs) {
                if (run.texture != image) continue;
                const bool blendsOff = c.part->listBlendsOff;
                glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
                inPartFrame(*c.part, [&] {
                    if (blendsOff) glDisable(GL_BLEND);
                    glCallList(static_cast<GLuint>(run.list));
                    if (blendsOff) glEnable(GL_BLEND);
                });
            }
    }
    // The rest in their order, after the opaque parts drawn above.
    for (Kivolet* part : parts)
        if (chosen.empty() || !part->drawnByImageRuns() || mode != GL_RENDER) part->draw();
}

} // namespace kivo
