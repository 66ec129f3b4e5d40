#include "mechanism/KivoDev.h"

#include "mechanism/PartNames.h"

#include "draw/Gl.h"
#include "draw/Report.h"
#include "draw/ShapeRecorder.h"
#include "mechanism/DetailBySize.h"

#include <algorithm>
#include <string>

namespace kivo {

std::vector<KivoDev*> devices;

KivoDev::KivoDev() { devices.push_back(this); }

KivoDev::~KivoDev() {
    if (carrier)
        removeLast<KivoDev>(carrier->carried, this);
    else
        removeLast<KivoDev>(devices, this);
    for (Kivolet* part : parts)
        part->owner = nullptr;
    for (KivoDev* device : carried)
        device->carrier = nullptr;
}

void KivoDev::letGo(Kivolet& part) {
    removeLast<Kivolet>(parts, &part);
    if (part.owner == this) part.owner = nullptr;
}

void KivoDev::carry(KivoDev& device) {
    for (const KivoDev* up = this; up; up = up->carrier) {
        if (up == &device) {
            reportProblem("a device cannot carry itself or a device that carries it");
            return;
        }
    }
    if (device.carrier == this) return;
    if (device.carrier)
        removeLast<KivoDev>(device.carrier->carried, &device);
    else
        removeLast<KivoDev>(devices, &device);
    device.carrier = this;
    carried.push_back(&device);
}

void KivoDev::updateCarried(float t) {
    // An update may carry another device here (growing `carried`, which may move it) or
    // destroy a sibling (shrinking it): walk a copy, and skip a device no longer carried
    // here by the time its turn comes. One carried during this round waits for the next.
    const std::vector<KivoDev*> round = carried;
    for (KivoDev* device : round)
        if (std::find(carried.begin(), carried.end(), device) != carried.end()) device->update(t);
}

void KivoDev::adopt(int n) {
    // Asking for more than exists usually means the count and the members built just
    // before disagree, so some part the author meant is not in the device.
    if (n > static_cast<int>(freeParts.size()))
        reportProblem("adopt(" + std::to_string(n) + ") asked for more parts than the " +
                      std::to_string(freeParts.size()) + " not yet adopted");
    for (int i = 0; i < n && !freeParts.empty(); ++i) {
        Kivolet* part = freeParts.back();
        freeParts.pop_back();
        part->owner = this;
        parts.push_back(part);
    }
}

namespace {
// Whether `part` is among the parts of `device` or of any device it carries. Compares
// addresses only, so it is safe for an object whose constructor has not run yet.
bool adoptedWithin(const KivoDev& device, const Kivolet* part) {
    if (std::find(device.parts.begin(), device.parts.end(), part) != device.parts.end())
        return true;
    for (const KivoDev* carried : device.carried)
        if (adoptedWithin(*carried, part)) return true;
    return false;
}

bool adoptedAnywhere(const Kivolet* part) {
    // Every device is either in `devices` or carried by one that is.
    for (const KivoDev* device : devices)
        if (adoptedWithin(*device, part)) return true;
    return false;
}
} // namespace

void KivoDev::adoptParts(std::initializer_list<Kivolet*> named) {
    const std::string count = std::to_string(named.size());
    int index = 0;
    for (Kivolet* part : named) {
        ++index;
        const std::string which = "adopt: part " + std::to_string(index) + " of " + count;
        if (part == this) {
            reportProblem(which + " (" + describePart(*this) + ") is the device itself: left out");
            continue;
        }
        if (removeLast<Kivolet>(freeParts, part)) {
            part->owner = this;
            parts.push_back(part);
        } else if (adoptedAnywhere(part)) {
            reportProblem(which + " (" + describePart(*part) +
                          ") belongs to a device already: left out");
        } else {
            reportProblem(which + " is not built yet (or destroyed already): left out");
        }
    }
}

namespace {
// Runs `allParts` on the device's parts, then `eachCarried` on every carried device, inside
// the device's frame.
//
// GL's model-view stack is short (32 matrices in Mesa), and every carried device would take
// one more: past the limit a push fails and the parts land in their carrier's place. A frame
// that would leave no room for its parts' own push keeps the matrix it must restore on the
// processor instead, so a chain of carried devices draws right at any depth.
template <typename AllParts, typename EachCarried>
void inDeviceFrame(KivoDev& device, AllParts allParts, EachCarried eachCarried) {
    device.recompute();
    GLint depth = 0, most = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    glGetIntegerv(GL_MAX_MODELVIEW_STACK_DEPTH, &most);
    const bool onStack = depth + 1 < most; // this frame's push and a part's after it
    GLdouble saved[16];
    if (onStack)
        glPushMatrix();
    else
        glGetDoublev(GL_MODELVIEW_MATRIX, saved);
    glMultMatrixd(device.pose.m);
    glTranslatef(0.0f, 0.0f, static_cast<float>(device.lift));
    allParts(device.parts);
    for (KivoDev* carried : device.carried)
        eachCarried(*carried);
    if (onStack)
        glPopMatrix();
    else
        glLoadMatrixd(saved);
}
} // namespace

namespace {
// The row vector `plane` times the column-major matrix m: a plane taken into m's frame.
void planeThrough(double plane[4], const double m[16]) {
    double out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = plane[0] * m[4 * c] + plane[1] * m[4 * c + 1] + plane[2] * m[4 * c + 2] +
                 plane[3] * m[4 * c + 3];
    std::copy(out, out + 4, plane);
}

void planeThroughLift(double plane[4], double lift) { plane[3] += plane[2] * lift; }

// True when clip plane 0 is on and every visible part of the device lies on its kept side
// (within a millionth of a unit), so clipping would cut nothing from this device.
// A device that carries others keeps the plane on: each carried device makes its own
// choice inside this frame, and could not clip once the plane were off.
bool clipCutsNothing(KivoDev& device) {
    if (!recordingChoices.clipOnlyAcrossFloor || !glIsEnabled(GL_CLIP_PLANE0) ||
        !device.carried.empty())
        return false;
    double inDevice[4], view[16];
    glGetClipPlane(GL_CLIP_PLANE0, inDevice); // in eye coordinates
    glGetDoublev(GL_MODELVIEW_MATRIX, view);
    device.recompute();
    planeThrough(inDevice, view);
    planeThrough(inDevice, device.pose.m);
    planeThroughLift(inDevice, device.lift);
    for (Kivolet* part : device.parts) {
        if (!part->visible) continue;
        const ShapeBounds& box = part->shapeBounds;
        if (!box.known) return false;
        part->recompute();
        double plane[4] = {inDevice[0], inDevice[1], inDevice[2], inDevice[3]};
        planeThrough(plane, part->pose.m);
        planeThroughLift(plane, part->lift);
        double lowest = plane[3];
        for (int i = 0; i < 3; ++i)
            lowest += plane[i] * (plane[i] > 0 ? box.low[i] : box.high[i]);
        if (lowest < -1e-6) return false;
    }
    return true;
}
} // namespace

void KivoDev::draw() {
    // Clipping costs every vertex; a device wholly above the floor (or, mirrored, below it)
    // has nothing to cut.
    const bool unclipped = clipCutsNothing(*this);
    if (unclipped) glDisable(GL_CLIP_PLANE0);
    inDeviceFrame(*this, drawPartsByImage, [](KivoDev& device) { device.draw(); });
    if (unclipped) glEnable(GL_CLIP_PLANE0);
}

void KivoDev::drawPartsAfterGround() {
    inDeviceFrame(
        *this,
        [](const std::vector<Kivolet*>& parts) {
            for (Kivolet* part : parts)
                part->drawAfterGround();
        },
        [](KivoDev& device) { device.drawPartsAfterGround(); });
}

void drawScene() {
    const ScreenViewForPass view; // sizes the parts with a coarse list on screen
    drawPartsByImage(freeParts);
    for (KivoDev* device : devices)
        device->draw();
}

void drawSceneAfterGround() {
    for (Kivolet* part : freeParts)
        part->drawAfterGround();
    for (KivoDev* device : devices)
        device->drawPartsAfterGround();
}

} // namespace kivo
