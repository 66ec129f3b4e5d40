// The Pusher textured with scratched metal on a translucent marble mirror floor.
#include "mechanism/Pusher.h"
#include "stage/Stage.h"

int main() {
    setupStage("Style SCRATCH [ESC to exit]", true, true, 1, 3);
    Pusher pusher(10, 1);
    while (frameStep()) pusher.update(static_cast<float>(elapsedSeconds));
    shutdownStage();
    return 0;
}
