// drag_probe PROGRAM|FILE.yaml DRIVER: where to press and drag, in the window of PROGRAM
// (style_gears) or of `kivo FILE.yaml` at its start view and size, to take hold of DRIVER
// and move it, whatever the animation's time. DRIVER is a crank or slide of the file by its
// name, a part of the file whose turn is its own, or "driving gear" for style_gears. Prints
//   PX PY X1 Y1 X2 Y2
// window pixels from the top left: a pixel that shows DRIVER's own part (a crank's bar, the
// gear, a slide's block) at every twentieth of a second of its first 20 seconds, nearest
// the crank's pivot (where a short crank is hard to tell from it), and two places to drag to that
// ask the driver for values far apart (a crank's tip pointing opposite ways, a slide a fifth of its
// track either way, a turning part a quarter and a half turn on). Drawn offscreen, so no
// display is needed. Exit status 1 with a kivo: line when there is no such pixel.
#include "draw/Report.h"
#include "inspect/Inspector.h"
#include "linkage/Linkage.h"
#include "mechanism/DeviceBounds.h"
#include "mechanism/GearTrain.h"
#include "mechfile/MechanismCommand.h"
#include "mechfile/MechanismFile.h"
#include "stage/Stage.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace kivo;

namespace {

constexpr double pi = 3.14159265358979323846;

// The window pixel (from the top left) where a world point shows.
bool pixelOf(const FrameView& view, Vec4 world, int& x, int& y) {
    double wx = 0, wy = 0, depth = 0;
    if (!projectPoint(view, world, wx, wy, depth)) return false;
    x = static_cast<int>(std::floor(wx));
    y = view.viewport[3] - 1 - static_cast<int>(std::floor(wy));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        reportProblem("usage: drag_probe style_gears|FILE.yaml DRIVER");
        return 2;
    }
    const std::string program = argv[1], driverName = argv[2];
    useOffscreenRendering();
    std::unique_ptr<GearTrain> train;
    std::unique_ptr<Mechanism> mechanism;
    if (program == "style_gears") {
        setupStage("probe", true, true, grounds::tiles, materials::wood);
        train = std::make_unique<GearTrain>();
    } else {
        MechanismDescription description = readMechanismFile(program);
        const StageSettings stage = description.stage;
        if (stage.width > 0) setWindowSize(stage.width, stage.height);
        setupStage(stage.title, stage.textured, stage.lightBackground, stage.floor,
                   stage.materials);
        mechanism = buildMechanism(std::move(description));
        placeFileCamera(*mechanism);
    }
    auto update = [&](double t) {
        if (train) train->update(static_cast<float>(t));
        if (mechanism) mechanism->update(static_cast<float>(t));
    };
    update(0);
    frameStep();
    update(0);
    frameStep();
    const FrameView view = currentFrameView();

    // The grip wanted, where to look for a pixel, and the two places to drag to (as
    // functions of the state at the probe's last time).
    DriverGrip wanted;
    Vec4 around{0, 0, 0, 1};
    std::function<Vec4(int)> dragTo;
    if (train) {
        wanted = gripOf({&train->driver, -1});
        around = transformedPoint(worldPlacement(train->driver),
                                  0.6 * train->driver.shapeBounds.reachAroundZ, 0,
                                  train->driver.shapeBounds.high[2]);
    } else if (Kivolet* part = mechanism->part(driverName)) {
        wanted = gripOf({part, -1});
        const ShapeBounds& box = part->shapeBounds;
        const double r = 0.6 * box.reachAroundZ;
        around = transformedPoint(worldPlacement(*part), r, 0, box.high[2]);
        dragTo = [part, r](int k) {
            Pose unturned = worldPlacement(*part);
            unturned.rotateZ(-part->spin());
            const double a = (0 + 90 * k) * pi / 180; // from where the press was
            return transformedPoint(unturned, r * std::cos(a), r * std::sin(a),
                                    part->shapeBounds.high[2]);
        };
    } else {
        for (KivoDev* device : drawnDevices()) {
            auto* linkage = dynamic_cast<Linkage*>(device);
            if (!linkage) continue;
            LinkageModel& model = linkage->model();
            for (int d = 0; d < static_cast<int>(model.drivers().size()); ++d) {
                if (model.driverName(d) != driverName) continue;
                const LinkageModel::Driver& driver = model.drivers()[d];
                wanted = {linkage, d, driver.crank};
                around = jointWorldPoint(*linkage, driver.crank ? driver.pivot : driver.joint);
                const Pose plane = worldPlacement(*linkage);
                if (driver.crank) {
                    dragTo = [linkage, driver, plane](int k) {
                        const Vec4 pivot = linkage->jointPoint(driver.pivot);
                        const double r = 1.5 * driver.radius * linkage->look().scale;
                        const double a = (30 + 180 * (k - 1)) * pi / 180;
                        return transformedPoint(plane, pivot.x + r * std::cos(a),
                                                pivot.y + r * std::sin(a), 0);
                    };
                } else {
                    dragTo = [linkage, driver, plane](int k) {
                        const Point2 a = linkage->model().position(driver.lineA),
                                     b = linkage->model().position(driver.lineB),
                                     j = linkage->model().position(driver.joint);
                        const double s = linkage->look().scale, f = k == 1 ? 0.2 : -0.2;
                        return transformedPoint(plane, (j.x + f * (b.x - a.x)) * s,
                                                (j.y + f * (b.y - a.y)) * s, 0);
                    };
                }
            }
        }
    }
    if (wanted.empty()) {
        reportProblem("nothing called '" + driverName + "' can be taken hold of");
        return 1;
    }
    std::vector<double> times;
    for (int step = 0; step <= 400; ++step)
        times.push_back(0.05 * step);
    int cx = 0, cy = 0;
    if (!pixelOf(view, around, cx, cy)) return 1;
    for (int ring = 0; ring < 40; ++ring)
        for (int dy = -ring; dy <= ring; ++dy)
            for (int dx = -ring; dx <= ring; ++dx) {
                if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
                const int px = cx + dx, py = cy + dy;
                const double gx = px + 0.5, gy = view.viewport[3] - py - 0.5;
                bool always = true;
                for (double t : times) {
                    update(t);
                    // What the pixel shows is the driver's own part (a crank's bar, the
                    // gear, the block), as a person sees it; what the press then takes hold
                    // of is the program's business.
                    if (!(gripOf({partAt(view, gx, gy), -1}) == wanted)) {
                        always = false;
                        break;
                    }
                }
                if (!always) continue;
                int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                if (train) {
                    // The train's gear: a quarter and a half turn about its axle.
                    Pose unturned = worldPlacement(train->driver);
                    unturned.rotateZ(-train->driver.spin());
                    double u = 0, v = 0;
                    rayMeetsPlane(pointerRay(view, gx, gy), unturned, u, v);
                    const double r = std::hypot(u, v), a0 = std::atan2(v, u);
                    const double z = train->driver.shapeBounds.high[2];
                    pixelOf(view,
                            transformedPoint(unturned, r * std::cos(a0 + pi / 2),
                                             r * std::sin(a0 + pi / 2), z),
                            x1, y1);
                    pixelOf(
                        view,
                        transformedPoint(unturned, r * std::cos(a0 + pi), r * std::sin(a0 + pi), z),
                        x2, y2);
                } else {
                    pixelOf(view, dragTo(1), x1, y1);
                    pixelOf(view, dragTo(2), x2, y2);
                }
                std::printf("%d %d %d %d %d %d\n", px, py, x1, y1, x2, y2);
                return 0;
            }
    reportProblem("no pixel takes hold of '" + driverName + "' at every time of its first 20 s");
    return 1;
}
