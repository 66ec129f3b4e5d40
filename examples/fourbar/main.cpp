// A four-bar linkage described by its pivots and bars; the library moves it, and the trace
// shows the curve a point on its coupler draws.
#include "FourBar.h"
#include "stage/CommandLine.h"
#include "stage/Stage.h"

using namespace kivo;

int main(int argc, char** argv) {
    useCommandLine(argc, argv); // --record, --vsync, --help
    setupStage("Four-bar [ESC to exit]", true, true, 1, 5);
    FourBar linkage;
    while (frameStep())
        linkage.update(static_cast<float>(elapsedSeconds));
    shutdownStage();
    return 0;
}
