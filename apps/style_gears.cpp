// A gear train with an epicyclic stage in polished metal on a translucent marble mirror floor.
#include "mechanism/GearTrain.h"
#include "stage/Stage.h"

int main() {
    kivo::setupStage("Style GEARS [ESC to exit]", true, true, 1, 1);
    kivo::GearTrain train;
    while (kivo::frameStep())
        train.update(static_cast<float>(kivo::elapsedSeconds));
    kivo::shutdownStage();
    return 0;
}
