// The Pusher textured with scratched metal on a translucent marble mirror floor.
#include "mechanism/Pusher.h"
#include "stage/CommandLine.h"
#include "stage/Stage.h"

int main(int argc, char** argv) {
    kivo::useCommandLine(argc, argv); // --record, --vsync, --help
    kivo::setupStage("Style SCRATCH [ESC to exit]", true, true, kivo::grounds::marble,
                     kivo::materials::scratch);
    kivo::Pusher pusher(10, 1);
    while (kivo::frameStep())
        pusher.update(static_cast<float>(kivo::elapsedSeconds));
    kivo::shutdownStage();
    return 0;
}
