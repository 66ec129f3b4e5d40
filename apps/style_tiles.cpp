// The tiled translucent mirror floor alone, under white fog.
#include "stage/Stage.h"

int main() {
    setupStage("Style TILES [ESC to exit]", true, true, 2, 5);
    while (frameStep()) {
    }
    shutdownStage();
    return 0;
}
