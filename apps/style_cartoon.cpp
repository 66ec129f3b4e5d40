// The Pusher in the flat line-drawing style on white, over a light blue grid.
#include "mechanism/Pusher.h"
#include "stage/CommandLine.h"
#include "stage/Stage.h"

int main(int argc, char** argv) {
    kivo::useCommandLine(argc, argv); // --record, --vsync, --help
    kivo::setupStage("Style CARTOON [ESC to exit]", false, true, kivo::grounds::marble,
                     kivo::materials::wood);
    kivo::Pusher pusher(10, 1);
    while (kivo::frameStep())
        pusher.update(static_cast<float>(kivo::elapsedSeconds));
    kivo::shutdownStage();
    return 0;
}
