#pragma once

#include "inspect/Grips.h"
#include "inspect/Motion.h"
#include "inspect/Picking.h"

#include <functional>
#include <string>

struct GLFWwindow;

namespace kivo {

// The inspector: point at a part or a linkage joint and see where it is and how it moves;
// turn a crank, a train's driving gear or a driven slider by hand and watch the rest follow.
//
// It is off by default, and then changes nothing: no picking, no panel, the mouse turns the
// camera as always. The I key (or showInspector) shows its panel, a Dear ImGui window with
// the frame figures (those of the F1 overlay, which joins the panel while it is shown), the
// animation's time, speed and pause, a time slider while paused, and the picked thing's
// name, kind, device, position, speed, acceleration and their plots. While it is shown:
//   - the part or joint under the pointer is outlined (hover), the one clicked on more
//     boldly (the selection); clicking empty space clears the selection;
//   - pressing on a crank (its bar or tip), a gear train's driving gear or a driven slider
//     grabs its driver: the driver follows the pointer (a crank's angle to the pointer about
//     its pivot, a slider's place along its track) and the mechanism follows through its
//     solver, so a linkage keeps its assembly mode and stops at a dead point. Letting go
//     gives the driver back to its function of time, which goes on from where the hand left
//     it (the animation is not paused);
//   - pressing anywhere else turns the camera, as without it;
//   - C saves the picked thing's samples as CSV (kivo-samples-NNNN.csv, next free number,
//     name printed on stdout).
// Pictures and recordings hold neither the panel nor the outlines unless --overlay asked
// for the overlay in pictures.

void showInspector(bool on);
void toggleInspector();
bool inspectorShown();

// The picked thing, set by a click or by the program; an empty Picked clears it. The
// callback runs whenever it changes (not for the same thing picked again), with the new
// selection, on the stage's thread.
Picked selection();
void select(Picked what);
void onSelectionChanged(std::function<void(const Picked&)> callback);
// What lies under the pointer as of the last frame (empty while the inspector is hidden).
Picked hovered();

// A person's words for a picked thing: a joint's name as its linkage gives it ("rocker
// tip"), else "joint 3 of Linkage", or the part's name (nameOf); its kind ("joint" or
// kindOf), and the device it belongs to ("" for a free part).
std::string pickedName(const Picked& what);
std::string pickedKind(const Picked& what);
std::string pickedDevice(const Picked& what);
// Where it is now in the world (a joint on its linkage's plane).
Vec4 pickedPoint(const Picked& what);

// What a press at the window point (x, y: GL's window coordinates) under `view` takes hold
// of once the pointer moves: `picked` (what pickAt found there), unless that drives nothing
// and the part right under the point does (a crank short on screen, within its fixed pivot's
// pick radius; a click there still picks the pivot).
Picked pressTargetAt(const FrameView& view, double x, double y, const Picked& picked);

// Grabbing a driver from a program: gripOf, holdGrip and releaseGrip (Grips.h).
// The value the pointer at window pixel (x, y from the top left, as GLFW reports it) asks
// of the grip's driver, under the view of the last frame drawn; false when the pointer's
// line misses the mechanism's plane.
bool gripValueAtPointer(const DriverGrip& grip, double x, double y, double& value);

// The picked thing's motion since it was picked (cleared when the selection changes).
const MotionHistory& selectionMotion();
// Writes the selection's samples as CSV to `path`, replacing it only once all is written
// (a kivo: line and false when it cannot, or when nothing is picked).
bool saveSelectionSamples(const std::string& path);

// The command line's --select and --samples: picks the part or joint named `name` (as
// pickedName gives it, or "LINKAGE/JOINT" for a named joint of one linkage where several
// linkages have a joint of that name) at the first frame, when the program has built its scene (a
// kivo: line when there is none); writes the samples to `path` when the stage shuts down.
void selectWhenBuilt(const std::string& name);
void saveSamplesAtEnd(const std::string& path);
// Writes the samples asked for at the end; false when asked for and not written.
bool writeSamplesAtEnd();

// Stage side.
// Set-up: the window (null offscreen) whose pointer the inspector follows.
void attachInspector(GLFWwindow* window);
// After the frame is drawn: keeps its view and samples the selection's motion.
void inspectDrawnFrame();
// Draws the outlines and the panel, when shown, over the frame; every GL state is left as
// it was.
void drawInspector();
// After the events: what lies under the pointer now.
void inspectAfterEvents();
// Whether a pointer event belongs to the inspector (a grab in progress, or the pointer over
// its panel) rather than the camera.
bool inspectorHoldsPointer();
// The window is going: the panel's GL objects and callbacks with it.
void detachInspector();

// The pointer's events (window pixels from the top left): the stage's callbacks pass them on.
void inspectorPointerMoved(double x, double y);
void inspectorButton(int button, bool pressed);
// The pointer left the window: nothing is under it until it comes back.
void inspectorPointerLeft();

} // namespace kivo
