#include "inspect/Inspector.h"

#include "controls/Controls.h"
#include "controls/Overlay.h"
#include "draw/Gl.h"
#include "draw/Report.h"
#include "frame/FrameTime.h"
#include "inspect/Grips.h"
#include "inspect/Outlines.h"
#include "inspect/Panel.h"
#include "linkage/Linkage.h"
#include "mechanism/DeviceBounds.h"
#include "mechanism/GearTrain.h"
#include "mechanism/PartNames.h"
#include "output/CheckedFile.h"
#include "output/NumberedFiles.h"

#include <GLFW/glfw3.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace kivo {

namespace {

bool shown = false;
GLFWwindow* window = nullptr;
Picked selected, hover;
std::function<void(const Picked&)> selectionCallback;
MotionHistory motion;

FrameView lastView; // the view of the frame last drawn
bool viewKnown = false;

double pointerX = 0, pointerY = 0; // window pixels from the top left
bool pointerKnown = false;

// A press that may become a click (select what it was on) or a camera turn.
bool clickPending = false;
double pressX = 0, pressY = 0;
Picked pressedOn;
constexpr double clickSlop = 4; // pixels the pointer may move and still click

bool mouseDragging = false;
// A press on something that drives nothing, over a part that does (a fixed pivot within whose
// pick radius a crank short on screen lies): a click picks the thing, a drag takes hold of
// the part's driver once the pointer has moved beyond clickSlop.
Picked grabOnDrag;
double grabPointerValue = 0, grabDriverValue = 0, lastPointerValue = 0;

// The command line's wishes: a name to pick once built, a file for the samples at the end.
std::string nameToSelect, samplesAtEnd;

// The part or joint called `name`, among every drawn part, device and linkage joint.
Picked findByName(const std::string& name) {
    std::vector<Kivolet*> candidates = drawnParts();
    for (KivoDev* device : drawnDevices())
        candidates.push_back(device);
    for (Kivolet* part : candidates) {
        if (pickedName({part, -1}) == name) return {part, -1};
        if (auto* linkage = dynamic_cast<Linkage*>(part))
            for (int j = 0; j < static_cast<int>(linkage->model().joints().size()); ++j)
                if (pickedName({part, j}) == name ||
                    name == "joint " + std::to_string(j) + " of " + nameOf(*linkage))
                    return {part, j}; // a named joint answers to its number too
    }
    // "LINKAGE/JOINT": a joint by its name in one linkage, where several share that name.
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) return {};
    for (Kivolet* part : candidates)
        if (auto* linkage = dynamic_cast<Linkage*>(part);
            linkage && nameOf(*linkage) == name.substr(0, slash))
            if (const int j = linkage->model().jointNamed(name.substr(slash + 1)); j >= 0)
                return {part, j};
    return {};
}

// A crank's tip goes where the pointer is; a gear or slider moves by as much as the pointer
// has since it took hold, so that taking hold never makes it jump.
bool followsPointer(const DriverGrip& grip) {
    return dynamic_cast<Linkage*>(grip.device) && grip.turns;
}

// The panel has the pointer: it said so at its last frame, or the pointer is on it now (it
// may have come and pressed between two frames).
bool overPanel() {
    return panelWantsPointer() || (pointerKnown && panelCovers(pointerX, pointerY));
}

void forgetPart(const Kivolet* part) {
    if (heldGrip().device == part) mouseDragging = false;
    if (grabOnDrag.part == part) grabOnDrag = {};
    forgetGripOf(part);
    if (hover.part == part) hover = {};
    if (pressedOn.part == part) pressedOn = {}, clickPending = false;
    if (selected.part == part) select({});
}

// The pointer in GL's window coordinates: the centre of the pixel under it, from the bottom.
void pointerInWindow(double x, double y, double& gx, double& gy) {
    gx = std::floor(x) + 0.5;
    gy = lastView.viewport[3] - std::floor(y) - 0.5;
}

Picked pickUnderPointer(double x, double y) {
    if (!viewKnown) return {};
    double gx = 0, gy = 0;
    pointerInWindow(x, y, gx, gy);
    return pickAt(lastView, gx, gy);
}

// The picked thing's name as part of a file name: letters, digits, '-' and '_' kept, every
// other run of characters one '-' ("rocker tip" -> "rocker-tip"), at most 60 characters.
std::string fileNamePart(const std::string& name) {
    std::string part;
    for (unsigned char c : name) {
        if (part.size() >= 60) break;
        if (std::isalnum(c) || c == '_' || c == '-')
            part += static_cast<char>(c);
        else if (!part.empty() && part.back() != '-')
            part += '-';
    }
    while (!part.empty() && part.back() == '-')
        part.pop_back();
    return part;
}

std::string samplesNamePart; // of the selection, set when it changes
std::string samplesName(int number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", number);
    return "kivo-samples-" + (samplesNamePart.empty() ? "" : samplesNamePart + "-") + digits +
           ".csv";
}
NumberedFiles samplesFiles{samplesName};

// The samples as the bytes of their CSV file; a part's with its turn.
std::vector<unsigned char> samplesCsv() {
    const std::string text =
        motionCsv(motion.samples(), pickedName(selected), !selected.empty() && selected.joint < 0);
    return {text.begin(), text.end()};
}

// A part's turn about its own axis, in degrees; NaN for a joint.
double pickedTurn(const Picked& what) {
    if (what.empty() || what.joint >= 0) return std::numeric_limits<double>::quiet_NaN();
    return what.part->spin();
}

void saveNextSamples() {
    if (selected.empty()) {
        reportProblem("nothing is picked, so there are no samples to save (click a part or "
                      "joint with the inspector shown)");
        return;
    }
    const std::vector<unsigned char> bytes = samplesCsv();
    const std::string name = samplesFiles.write(
        [&](const std::string& path) {
            return writeFileChecked(path, bytes, FileCreation::OnlyNew);
        },
        "the samples");
    if (name.empty()) return;
    std::printf("%s\n", name.c_str());
    std::fflush(stdout);
}

} // namespace

void showInspector(bool on) {
    shown = on;
    overlayJoinsPanel(on && window);
    if (!on) {
        hover = {};
        clickPending = false;
        grabOnDrag = {};
        if (mouseDragging) releaseGrip(), mouseDragging = false;
    }
}
void toggleInspector() { showInspector(!shown); }
bool inspectorShown() { return shown; }

Picked selection() { return selected; }

void select(Picked what) {
    if (what.part && what.joint >= 0) {
        auto* linkage = dynamic_cast<Linkage*>(what.part);
        if (!linkage || what.joint >= static_cast<int>(linkage->model().joints().size())) what = {};
    }
    if (!what.part) what.joint = -1;
    // A program may pick without a stage: a part that goes is forgotten all the same.
    partGoneHook = forgetPart;
    if (what == selected) return;
    selected = what;
    motion.clear();
    samplesNamePart = fileNamePart(pickedName(selected));
    samplesFiles = NumberedFiles{samplesName};
    if (selectionCallback) selectionCallback(selected);
}

void onSelectionChanged(std::function<void(const Picked&)> callback) {
    selectionCallback = std::move(callback);
}

Picked hovered() { return hover; }

Picked pressTargetAt(const FrameView& view, double x, double y, const Picked& picked) {
    if (picked.empty() || !gripOf(picked).empty()) return picked;
    // A crank small on screen lies within its fixed pivot's pick radius along most of its
    // length, and that pivot drives nothing: the part right under the pointer is what the
    // hand means to take hold of.
    const Picked under{partAt(view, x, y), -1};
    return !under.empty() && !gripOf(under).empty() ? under : picked;
}

std::string pickedName(const Picked& what) {
    if (what.empty()) return "";
    if (what.joint >= 0) {
        // The name the linkage's maker gave the joint, else its number in its linkage.
        auto* linkage = dynamic_cast<Linkage*>(what.part);
        if (linkage && linkage->model().hasJointName(what.joint))
            return linkage->model().jointName(what.joint);
        return "joint " + std::to_string(what.joint) + " of " + nameOf(*what.part);
    }
    return nameOf(*what.part);
}

std::string pickedKind(const Picked& what) {
    if (what.empty()) return "";
    return what.joint >= 0 ? "joint" : kindOf(*what.part);
}

std::string pickedDevice(const Picked& what) {
    if (what.empty()) return "";
    if (what.joint >= 0) return nameOf(*what.part);
    if (what.part->owner) return nameOf(*what.part->owner);
    if (auto* device = dynamic_cast<KivoDev*>(what.part))
        if (device->carrier) return nameOf(*device->carrier);
    return "";
}

Vec4 pickedPoint(const Picked& what) {
    if (what.empty()) return {0, 0, 0, 1};
    if (what.joint >= 0) return jointWorldPoint(*what.part, what.joint);
    const Pose world = worldPlacement(*what.part);
    return {world[12], world[13], world[14], 1};
}

bool gripValueAtPointer(const DriverGrip& grip, double x, double y, double& value) {
    if (!viewKnown) return false;
    double gx = 0, gy = 0;
    pointerInWindow(x, y, gx, gy);
    return gripValueAt(lastView, grip, gx, gy, value);
}

const MotionHistory& selectionMotion() { return motion; }

bool saveSelectionSamples(const std::string& path) {
    if (selected.empty()) {
        reportProblem("cannot write " + path + ": nothing is picked");
        return false;
    }
    const std::string why = writeFileChecked(path, samplesCsv());
    if (!why.empty()) reportProblem("cannot write " + path + ": " + why);
    return why.empty();
}

void attachInspector(GLFWwindow* newWindow) {
    detachInspector();
    window = newWindow;
    partGoneHook = forgetPart;
    viewKnown = false;
    pointerKnown = false;
    hover = {};
    setInspectorControls(toggleInspector, saveNextSamples, panelWantsKeyboard);
    overlayJoinsPanel(shown && window);
}

void detachInspector() {
    closePanel();
    if (mouseDragging) releaseGrip(), mouseDragging = false;
    window = nullptr;
}

void selectWhenBuilt(const std::string& name) { nameToSelect = name; }
void saveSamplesAtEnd(const std::string& path) { samplesAtEnd = path; }

bool writeSamplesAtEnd() {
    if (samplesAtEnd.empty()) return true;
    const std::string path = samplesAtEnd;
    samplesAtEnd.clear();
    return saveSelectionSamples(path);
}

void inspectDrawnFrame() {
    if (!nameToSelect.empty()) {
        const Picked found = findByName(nameToSelect);
        if (found.empty()) {
            // A few of the names there are, for the user's next try.
            std::string some;
            const std::vector<Kivolet*> parts = drawnParts();
            for (size_t i = 0; i < parts.size() && i < 3; ++i)
                some += (i ? ", '" : "'") + pickedName({parts[i], -1}) + "'";
            reportProblem("--select: nothing is named '" + nameToSelect + "'" +
                          (some.empty() ? "" : " (names such as " + some + ")"));
        }
        nameToSelect.clear();
        select(found);
    }
    if (!shown && selected.empty()) return;
    lastView = currentFrameView();
    viewKnown = true;
    // The time the devices were given for the poses just drawn (an update takes a float).
    if (!selected.empty())
        motion.add(static_cast<float>(elapsedSeconds), pickedPoint(selected), pickedTurn(selected));
}

void drawInspector() {
    if (!shown) return;
    if (viewKnown) drawOutlines(lastView, hover, selected);
    if (!window) return; // the panel follows a window's pointer
    PanelContents contents;
    contents.name = pickedName(selected);
    contents.kind = pickedKind(selected);
    contents.device = pickedDevice(selected);
    contents.point = pickedPoint(selected);
    contents.motion = &motion;
    contents.grabbable = !gripOf(selected).empty();
    contents.windowWidth = lastView.viewport[2];
    double depth = 0, y = 0;
    contents.pickedXKnown =
        !selected.empty() && viewKnown &&
        projectPoint(lastView, pickedPoint(selected), contents.pickedX, y, depth);
    if (drawPanel(window, contents).saveSamples) saveNextSamples();
}

void inspectAfterEvents() {
    if (!shown || mouseDragging) return;
    // Outside the window, or over the panel, the pointer is on no part: no pick (over the
    // panel it would wait for the frame to be drawn).
    if (!pointerKnown || overPanel()) {
        hover = {};
        return;
    }
    hover = pickUnderPointer(pointerX, pointerY);
}

bool inspectorHoldsPointer() {
    return shown && (mouseDragging || !grabOnDrag.empty() || overPanel());
}

void inspectorPointerLeft() {
    pointerKnown = false;
    hover = {};
}

// Takes hold of `what`'s driver with the pointer at window pixel (x, y); false when the
// pointer's line misses the mechanism's plane.
bool takeHold(const Picked& what, double x, double y) {
    const DriverGrip grip = gripOf(what);
    double pointerValue = 0;
    if (grip.empty() || !gripValueAtPointer(grip, x, y, pointerValue)) return false;
    select(what);
    grabPointerValue = lastPointerValue = pointerValue;
    grabDriverValue = gripValue(grip);
    holdGrip(grip, followsPointer(grip) ? pointerValue : grabDriverValue);
    mouseDragging = true;
    return true;
}

void inspectorPointerMoved(double x, double y) {
    pointerX = x;
    pointerY = y;
    pointerKnown = true;
    if (shown && !grabOnDrag.empty() && std::hypot(x - pressX, y - pressY) > clickSlop) {
        const Picked what = grabOnDrag;
        grabOnDrag = {};
        clickPending = false;
        takeHold(what, x, y);
    }
    if (!shown || !mouseDragging) return;
    const DriverGrip held = heldGrip();
    double pointerValue = 0;
    if (!gripValueAtPointer(held, x, y, pointerValue)) return;
    if (held.turns)
        pointerValue = lastPointerValue + std::remainder(pointerValue - lastPointerValue, 360.0);
    lastPointerValue = pointerValue;
    holdGrip(held, followsPointer(held) ? pointerValue
                                        : grabDriverValue + (pointerValue - grabPointerValue));
}

void inspectorButton(int button, bool pressed) {
    if (!shown || button != GLFW_MOUSE_BUTTON_LEFT) return;
    if (!pressed) {
        grabOnDrag = {};
        if (mouseDragging) {
            releaseGrip();
            mouseDragging = false;
        } else if (clickPending && std::hypot(pointerX - pressX, pointerY - pressY) <= clickSlop) {
            select(pressedOn);
        }
        clickPending = false;
        return;
    }
    if (overPanel() || !pointerKnown) return;
    double gx = 0, gy = 0;
    pointerInWindow(pointerX, pointerY, gx, gy);
    const Picked picked = viewKnown ? pickAt(lastView, gx, gy) : Picked{};
    if (takeHold(picked, pointerX, pointerY)) return;
    if (viewKnown) {
        const Picked onDrag = pressTargetAt(lastView, gx, gy, picked);
        if (onDrag != picked) grabOnDrag = onDrag;
    }
    clickPending = true;
    pressX = pointerX;
    pressY = pointerY;
    pressedOn = picked;
}

} // namespace kivo
