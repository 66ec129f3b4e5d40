// The Pusher in the flat line-drawing style on white, over a light blue grid.
#include "mechanism/Pusher.h"
#include "stage/Stage.h"

int main() {
    setupStage("Style CARTOON [ESC to exit]", false, true, 1, 5);
    Pusher pusher(10, 1);
    while (frameStep()) pusher.update(static_cast<float>(elapsedSeconds));
    shutdownStage();
    return 0;
}
