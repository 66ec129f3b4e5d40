// A single-cylinder engine: crank, connecting rod and piston in its cylinder, and a gear
// pair driven from the crankshaft. The crank's own angle turns the gears, GearMesh places
// and phases the second one, framing finds the view, and an export finds the loop.
#include "Engine.h"

using namespace kivo;

int main(int argc, char** argv) {
    useCommandLine(argc, argv); // --screenshot, --record, --export, --overlay, --help
    setupStage("Engine [ESC to exit]", true, true, grounds::tiles, materials::metal);
    Engine engine;
    setCameraStart(20, 0.3f, -1.4f);
    frameDevice(engine, 3); // one turn of the crank
    while (frameStep())
        engine.update(static_cast<float>(elapsedSeconds));
    shutdownStage();
    return 0;
}
