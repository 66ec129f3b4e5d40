// A walking machine of Jansen legs on one crank, their feet's paths traced, on a tiled
// mirror floor.
#include "linkage/JansenWalker.h"
#include "stage/CommandLine.h"
#include "stage/Stage.h"

int main(int argc, char** argv) {
    kivo::useCommandLine(argc, argv); // --record, --vsync, --help
    kivo::setupStage("Style LINKAGE [ESC to exit]", true, true, 2, 5);
    kivo::JansenWalker walker;
    while (kivo::frameStep())
        walker.update(static_cast<float>(kivo::elapsedSeconds));
    kivo::shutdownStage();
    return 0;
}
