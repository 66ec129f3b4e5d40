#include "mechanism/KivoDev.h"

#include "draw/Gl.h"
#include "draw/Report.h"

#include <string>

namespace kivo {

std::vector<KivoDev*> devices;

KivoDev::KivoDev() { devices.push_back(this); }

KivoDev::~KivoDev() {
    removeLast<KivoDev>(devices, this);
    for (Kivolet* part : parts)
        part->owner = nullptr;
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
// Runs `each` on every part inside the device's frame.
template <typename Each> void inDeviceFrame(KivoDev& device, Each each) {
    device.recompute();
    glPushMatrix();
    glMultMatrixd(device.pose.m);
    glTranslatef(0.0f, 0.0f, static_cast<float>(device.lift));
    for (Kivolet* part : device.parts)
        each(*part);
    glPopMatrix();
}
} // namespace

void KivoDev::draw() {
    inDeviceFrame(*this, [](Kivolet& part) { part.draw(); });
}

void KivoDev::drawPartsAfterGround() {
    inDeviceFrame(*this, [](Kivolet& part) { part.drawAfterGround(); });
}

void drawScene() {
    for (Kivolet* part : freeParts)
        part->draw();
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
