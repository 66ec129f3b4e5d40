// pick_probe PROGRAM NAME: where to point in PROGRAM's window (style_gears or style_linkage,
// at its start view and size) to pick the part or joint called NAME, as the inspector names
// it, whatever the animation's time: a window pixel, from the top left, at which picking
// finds it at every twentieth of a second of its first 20 seconds. Prints
//   x Y / at X Y Z
// with the thing's world position at the last of those times. Drawn offscreen, so no
// display is needed. Exit status 1 with a kivo: line when there is no such pixel.
#include "draw/Report.h"
#include "inspect/Inspector.h"
#include "linkage/JansenWalker.h"
#include "mechanism/GearTrain.h"
#include "stage/Stage.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace kivo;

int main(int argc, char** argv) {
    if (argc != 3) {
        reportProblem("usage: pick_probe style_gears|style_linkage NAME");
        return 2;
    }
    const std::string program = argv[1], name = argv[2];
    useOffscreenRendering();
    setupStage("probe", true, true, grounds::tiles, materials::wood);
    std::unique_ptr<GearTrain> train;
    std::unique_ptr<JansenWalker> walker;
    if (program == "style_gears")
        train = std::make_unique<GearTrain>();
    else
        walker = std::make_unique<JansenWalker>();
    KivoDev& device = train ? static_cast<KivoDev&>(*train) : *walker;
    selectWhenBuilt(name);
    frameStep();
    frameStep();
    const Picked wanted = selection();
    if (wanted.empty()) return 1; // said why
    const FrameView view = currentFrameView();
    // A click lands at whatever time a loaded machine reaches, so a pixel near a tooth must
    // not do: 20 seconds are more than a turn of every gear and of the walker's crank, and in
    // a twentieth of a second the driving gear turns 2 degrees, a tenth of a tooth.
    std::vector<double> times;
    for (int step = 0; step <= 400; ++step) times.push_back(0.05 * step);
    double cx = 0, cy = 0, depth = 0;
    projectPoint(view, pickedPoint(wanted), cx, cy, depth);
    // Out from the projected point in growing squares, the first pixel that picks it always.
    for (int ring = 0; ring < 40; ++ring)
        for (int dy = -ring; dy <= ring; ++dy)
            for (int dx = -ring; dx <= ring; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
                const double x = std::floor(cx) + dx + 0.5, y = std::floor(cy) + dy + 0.5;
                bool always = true;
                for (double t : times) {
                    device.update(static_cast<float>(t));
                    if (pickAt(view, x, y) != wanted) {
                        always = false;
                        break;
                    }
                }
                if (!always) continue;
                const Vec4 at = pickedPoint(wanted);
                std::printf("%d %d / at %.9g %.9g %.9g\n", static_cast<int>(x),
                            view.viewport[3] - 1 - static_cast<int>(y), at.x, at.y, at.z);
                return 0;
            }
    reportProblem("no pixel picks '" + name + "' at every time of its first 20 seconds");
    return 1;
}
