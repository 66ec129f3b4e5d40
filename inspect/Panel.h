#pragma once

#include "inspect/Motion.h"

#include <string>

struct GLFWwindow;

namespace kivo {

// What the inspector's panel shows of the picked thing.
struct PanelContents {
    std::string name, kind, device; // empty name: nothing picked
    Vec4 point{0, 0, 0, 1};
    const MotionHistory* motion = nullptr;
    bool grabbable = false; // dragging it turns a driver
    // Where the picked thing shows, in window pixels from the left (NaN: not known), and the
    // window's width: the panel moves to the other side when a pick would be under it.
    double pickedX = 0;
    bool pickedXKnown = false;
    int windowWidth = 0;
};

// What the person did in the panel this frame.
struct PanelActions {
    bool saveSamples = false;
};

// Draws the panel (a Dear ImGui window) into the current frame, over everything, and
// gives every GL state back. Its GL objects are made in the window's context the first
// time. The animation controls (pause, speed, time) act directly.
PanelActions drawPanel(GLFWwindow* window, const PanelContents& contents);
// Whether the pointer is over the panel or the panel is using it (a slider held).
bool panelWantsPointer();
// Whether the window point (x, y, pixels from the top left) lies on the panel as it was
// last drawn, collapsed or not: a press there is the panel's even when the pointer came
// and pressed between two frames, before the panel knew it was over it.
bool panelCovers(double x, double y);
// Whether the panel is taking typed text (a slider's value being typed in).
bool panelWantsKeyboard();
// Pure: the panel's left edge for a pick that shows at window x `pickedX`: at the left
// margin unless the pick is in the left half of the window, then against the right edge.
float panelLeftFor(double pickedX, int windowWidth, float panelWidth);
// Frees the panel's GL objects and gives the window's callbacks back (before it closes).
void closePanel();

// Pure: the path's points of the plots' span (from motion.plotStart(), `count` of them) mapped
// into a box of width x height pixels (y down), seen along the axis on which the points
// spread least, keeping the proportions; fills xs and ys.
void pathInBox(const MotionHistory& motion, float width, float height, float* xs, float* ys,
               int count);

} // namespace kivo
