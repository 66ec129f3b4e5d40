// The tiled translucent mirror floor alone, under white fog.
#include "stage/CommandLine.h"
#include "stage/Stage.h"

int main(int argc, char** argv) {
    kivo::useCommandLine(argc, argv); // --record, --vsync, --help
    kivo::setupStage("Style TILES [ESC to exit]", true, true, kivo::grounds::tiles,
                     kivo::materials::wood);
    while (kivo::frameStep()) {
    }
    kivo::shutdownStage();
    return 0;
}
