// A program outside the source tree that includes only <kivo/kivo.h>: a device of its own
// (two gears in mesh, adopted by name), framed by the camera, on the named floor and
// material set, for a few frames.
#include <kivo/kivo.h>

#include <cstdio>

using namespace kivo;

class Pair : public KivoDev {
  public:
    Gear pinion{17, 0.2f, 0.4f, 0.3f};
    Gear wheel{40, 0.2f, 0.4f, 0.3f};
    const GearMesh mesh{pinion, wheel, -30};

    Pair() {
        adopt(pinion, wheel);
        wheel.setPosition(mesh.secondCentre(pinion.position()));
        setZ(0.3); // the gears' lower faces on the floor, not through it
    }
    void update(float t) override {
        pinion.setSpin(90.0 * t);
        wheel.setSpin(mesh.secondSpin(pinion.spin()));
    }
};

int main() {
    setupStage("One header [ESC to exit]", true, true, grounds::marble, materials::wood);
    Pair pair;
    frameDevice(pair, 4);
    while (frameCount < 10 && frameStep())
        pair.update(static_cast<float>(elapsedSeconds));
    shutdownStage();
    // Framed: the camera looks at the pair's middle, between the two gears' centres.
    const bool ok = frameCount == 10 && pair.parts.size() == 2 && cameraTarget.x > 1 &&
                    cameraTarget.x < pair.wheel.position().x;
    std::printf("frames %d, parts %zu, camera target x %.2f\n", frameCount, pair.parts.size(),
                cameraTarget.x);
    return ok ? 0 : 1;
}
