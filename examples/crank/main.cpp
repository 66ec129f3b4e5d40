// A custom device: a crank on a pillar drives a rod whose far end slides through a guide.
#include <kivo/kivo.h>

#include <cmath>

using namespace kivo;

class Crank : public KivoDev {
  public:
    Pillar pillar{2, 0.8f, 0.5f, 1.6f};
    Beam arm{2, 0.6f, 0.25f, 0.9f, 0.5f, 0.05f}; // turns about its first hub
    Rail rod{6, 0.3f, 0.6f, 0.6f};               // from the crank pin to the slider
    Tube guide{1.5f, 0.7f, 0.2f, 0.9f, 0.2f};    // the slider's track along x

    Crank() {
        adopt(pillar, arm, rod, guide); // drawn in this order
        arm.setZ(2.3);
        guide.setPosition({6, 0, 2.3});
        guide.setTilt(90);
        rod.setTilt(90); // lay the rod along x, then aim it with its heading
    }

    void update(float t) override {
        arm.setHeading(60.0 * t); // degrees per second
        const Vec4 pin = arm.endPoint();
        const double reach = std::sqrt(rod.length * rod.length - pin.y * pin.y);
        rod.setPosition(pin);
        rod.setHeading(std::atan2(-pin.y, reach) * 180 / M_PI);
    }
};

int main(int argc, char** argv) {
    useCommandLine(argc, argv); // --record, --screenshot, --size, --overlay, --help
    setupStage("Crank [ESC to exit]", true, true, grounds::marble, materials::wood);
    Crank crank;
    setCameraStart(20, 0.35f, -1.1f); // from the front; framing sets the distance
    frameDevice(crank, 6);            // one turn of the crank: the whole motion stays in view
    while (frameStep())
        crank.update(static_cast<float>(elapsedSeconds));
    shutdownStage();
    return 0;
}
