// A wooden gear train with an epicyclic stage on a translucent tiled mirror floor.
#include "mechanism/GearTrain.h"
#include "stage/CommandLine.h"
#include "stage/Stage.h"

int main(int argc, char** argv) {
    kivo::useCommandLine(argc, argv); // --record, --vsync, --help
    kivo::setupStage("Style GEARS [ESC to exit]", true, true, kivo::grounds::tiles,
                     kivo::materials::wood);
    kivo::GearTrain train;
    while (kivo::frameStep())
        train.update(static_cast<float>(kivo::elapsedSeconds));
    kivo::shutdownStage();
    return 0;
}
