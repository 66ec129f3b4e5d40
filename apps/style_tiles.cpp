// The tiled translucent mirror floor alone, under white fog.
#include "stage/Stage.h"

int main() {
    kivo::setupStage("Style TILES [ESC to exit]", true, true, 2, 5);
    while (kivo::frameStep()) {
    }
    kivo::shutdownStage();
    return 0;
}
