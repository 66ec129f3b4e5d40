#include "mechanism/KivoDev.h"

#include "draw/Gl.h"
#include "draw/Report.h"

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
    for (KivoDev* device : carried)
        device->update(t);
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
// Runs `eachPart` on every part, then `eachCarried` on every carried device, inside the
// device's frame.
template <typename EachPart, typename EachCarried>
void inDeviceFrame(KivoDev& device, EachPart eachPart, EachCarried eachCarried) {
    device.recompute();
    glPushMatrix();
    glMultMatrixd(device.pose.m);
    glTranslatef(0.0f, 0.0f, static_cast<float>(device.lift));
    for (Kivolet* part : device.parts)
        eachPart(*part);
    for (KivoDev* carried : device.carried)
        eachCarried(*carried);
    glPopMatrix();
}
} // namespace

void KivoDev::draw() {
    inDeviceFrame(
        *this, [](Kivolet& part) { part.draw(); }, [](KivoDev& device) { device.draw(); });
}

void KivoDev::drawPartsAfterGround() {
    inDeviceFrame(
        *this, [](Kivolet& part) { part.drawAfterGround(); },
        [](KivoDev& device) { device.drawPartsAfterGround(); });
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
