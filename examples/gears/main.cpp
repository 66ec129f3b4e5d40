// Gears of your own: a pinion drives a wheel, kept in mesh by GearMesh, and a small
// device rides on the wheel, carried by it, with a gear of its own spinning on a post.
#include <kivo/kivo.h>

#include <cmath>

using namespace kivo;

// Rides on the wheel: the train carries it, so its pose is taken in the train's frame.
class Rider : public KivoDev {
  public:
    Pillar post{1.0f, 0.3f, 0.15f, 0.6f}; // height, diameter, foot height, foot diameter
    Gear top{17, 0.1f, 0.3f, 0.2f};       // teeth, module, face width, bore

    Rider() {
        adopt(post, top);
        top.setZ(1.1);
    }
    void update(float t) override { top.setSpin(-240.0 * t); }
};

class Train : public KivoDev {
  public:
    Gear pinion{17, 0.2f, 0.4f, 0.3f};
    Gear wheel{40, 0.2f, 0.4f, 0.3f};
    const GearMesh mesh{pinion, wheel, 0}; // the wheel to the pinion's +x side
    Rider rider;

    Train() {
        adopt(pinion, wheel);
        carry(rider);
        pinion.setZ(0.5);
        wheel.setPosition(mesh.secondCentre(pinion.position()));
    }
    void update(float t) override {
        pinion.setSpin(90.0 * t); // degrees per second
        wheel.setSpin(mesh.secondSpin(pinion.spin()));
        // The rider stands on the wheel's face, 2.5 from its centre, and turns with it.
        const double a = wheel.spin() * M_PI / 180;
        const Vec4 c = wheel.position();
        rider.setPosition({c.x + 2.5 * std::cos(a), c.y + 2.5 * std::sin(a), c.z + 0.45});
        rider.setHeading(wheel.spin());
        updateCarried(t);
    }
};

int main(int argc, char** argv) {
    useCommandLine(argc, argv); // --record, --screenshot, --size, --overlay, --help
    setupStage("Gears [ESC to exit]", true, true, grounds::tiles, materials::wood);
    Train train;
    setCameraStart(20, 0.6f, -1.2f);   // from the front, rather high; framing sets the distance
    frameDevice(train, 40.0 / 17 * 4); // one turn of the wheel: the motion to keep in view
    while (frameStep())
        train.update(static_cast<float>(elapsedSeconds));
    shutdownStage();
    return 0;
}
