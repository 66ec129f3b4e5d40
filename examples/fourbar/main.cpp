// A four-bar linkage described by its pivots and bars; the library moves it, and the trace
// shows the curve a point on its coupler draws.
#include "linkage/Linkage.h"
#include "stage/CommandLine.h"
#include "stage/Stage.h"

using namespace kivo;

int main(int argc, char** argv) {
    useCommandLine(argc, argv); // --record, --vsync, --help
    setupStage("Four-bar [ESC to exit]", true, true, 1, 5);

    LinkageModel fourBar("four-bar");
    const int a = fourBar.fixedJoint(0, 0), d = fourBar.fixedJoint(4, 0); // frame pivots
    const int b = fourBar.joint(1.5, 0), c = fourBar.joint(3.2, 2.5);
    const int tip = fourBar.joint(3.5, 4.5); // a point on the coupler
    fourBar.plate({b, c, tip});              // the coupler: lengths as the joints lie now
    fourBar.bar(d, c);                       // the rocker
    fourBar.crank(a, b, linear(0, 90));      // 90 degrees a second
    Linkage linkage(std::move(fourBar), LinkageLook{1.0});
    linkage.trace(tip, 400);
    linkage.setRoll(90);                    // stand its plane up
    linkage.setHeading(110);                // facing the camera
    linkage.setPosition({0.7, -1.9, 2, 1}); // frame pivots 2 above the floor

    while (frameStep())
        linkage.update(static_cast<float>(elapsedSeconds));
    shutdownStage();
    return 0;
}
