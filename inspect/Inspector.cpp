#include "inspect/Inspector.h"

#include "controls/Controls.h"
#include "controls/Overlay.h"
#include "draw/Gl.h"
#include "draw/Report.h"
#include "frame/FrameTime.h"
#include "inspect/Dragging.h"
#include "inspect/Panel.h"
#include "linkage/Linkage.h"
#include "mechanism/DeviceBounds.h"
#include "mechanism/GearTrain.h"
#include "mechanism/PartNames.h"
#include "output/CheckedFile.h"

#include <GLFW/glfw3.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

// The grip a hand (or the program) holds, and, for a mouse drag, where it took hold.
DriverGrip held;
// The cranks turned with the held one, as on one shaft (every crank of its linkage about
// the same pivot: a walker's pairs of legs), each with its value when taken hold of.
struct ShaftCrank {
    int driver;
    double valueAtHold;
};
std::vector<ShaftCrank> shaft;
bool mouseDragging = false;
double grabPointerValue = 0, grabDriverValue = 0, lastPointerValue = 0;

// The command line's wishes: a name to pick once built, a file for the samples at the end.
std::string nameToSelect, samplesAtEnd;

// The part or joint called `name`, among every drawn part, device and linkage joint.
Picked findByName(const std::string& name) {
    std::vector<Kivolet*> candidates = drawnParts();
    std::vector<KivoDev*> pending(devices.begin(), devices.end());
    while (!pending.empty()) {
        KivoDev* device = pending.back();
        pending.pop_back();
        candidates.push_back(device);
        pending.insert(pending.end(), device->carried.begin(), device->carried.end());
    }
    for (Kivolet* part : candidates) {
        if (pickedName({part, -1}) == name) return {part, -1};
        if (auto* linkage = dynamic_cast<Linkage*>(part))
            for (int j = 0; j < static_cast<int>(linkage->model().joints().size()); ++j)
                if (pickedName({part, j}) == name) return {part, j};
    }
    return {};
}

Linkage* linkageOf(const DriverGrip& grip) { return dynamic_cast<Linkage*>(grip.device); }
GearTrain* trainOf(const DriverGrip& grip) { return dynamic_cast<GearTrain*>(grip.device); }

void forgetPart(const Kivolet* part) {
    if (held.device == part) held = {}, shaft.clear(), mouseDragging = false;
    if (hover.part == part) hover = {};
    if (pressedOn.part == part) pressedOn = {}, clickPending = false;
    if (selected.part == part) select({});
}

// The pointer in GL's window coordinates: the centre of the pixel under it, from the bottom.
void pointerInWindow(double x, double y, double& gx, double& gy) {
    gx = std::floor(x) + 0.5;
    gy = lastView.viewport[3] - std::floor(y) - 0.5;
}

// Where the ray meets the face of a flat part (z = low or high of its box, in `frame`)
// that it meets first: the one the person sees and points at.
bool rayMeetsNearerFace(const Ray& ray, const Pose& frame, const ShapeBounds& box, double& u,
                        double& v) {
    if (!box.known) return rayMeetsPlane(ray, frame, u, v);
    bool found = false;
    double nearest = 0;
    for (double z : {box.low[2], box.high[2]}) {
        Pose face = frame;
        for (int r = 0; r < 3; ++r)
            face[12 + r] += face[8 + r] * z;
        double fu = 0, fv = 0;
        if (!rayMeetsPlane(ray, face, fu, fv)) continue;
        const Vec4 hit = transformedPoint(face, fu, fv, 0);
        const double d = std::hypot(hit.x - ray.origin.x, hit.y - ray.origin.y, hit.z - ray.origin.z);
        if (!found || d < nearest) found = true, nearest = d, u = fu, v = fv;
    }
    return found;
}

Picked pickUnderPointer(double x, double y) {
    if (!viewKnown) return {};
    double gx = 0, gy = 0;
    pointerInWindow(x, y, gx, gy);
    return pickAt(lastView, gx, gy);
}

// The number at the end of the next free kivo-samples-NNNN.csv.
int nextSamplesNumber = 1;

std::string nextSamplesName() {
    for (;; ++nextSamplesNumber) {
        char name[40];
        std::snprintf(name, sizeof name, "kivo-samples-%04d.csv", nextSamplesNumber);
        std::error_code error;
        if (!std::filesystem::exists(std::filesystem::symlink_status(name, error))) {
            ++nextSamplesNumber;
            return name;
        }
    }
}

void saveNextSamples() {
    if (selected.empty()) {
        reportProblem("nothing is picked, so there are no samples to save (click a part or "
                      "joint with the inspector shown)");
        return;
    }
    const std::vector<unsigned char> bytes = [] {
        const std::string text = motionCsv(motion.samples());
        return std::vector<unsigned char>(text.begin(), text.end());
    }();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string name = nextSamplesName();
        const std::string why = writeFileChecked(name, bytes, FileCreation::OnlyNew);
        if (why.empty()) {
            std::printf("%s\n", name.c_str());
            std::fflush(stdout);
            return;
        }
        if (why != std::strerror(EEXIST) && why != std::strerror(ELOOP)) {
            reportProblem("cannot write " + name + ": " + why);
            return;
        }
    }
    reportProblem("cannot write the samples: every name tried was taken");
}

void drawBox(const ShapeBounds& box) {
    const double* lo = box.low;
    const double* hi = box.high;
    const double x[2] = {lo[0], hi[0]}, y[2] = {lo[1], hi[1]}, z[2] = {lo[2], hi[2]};
    glBegin(GL_LINES);
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            glVertex3d(x[0], y[a], z[b]);
            glVertex3d(x[1], y[a], z[b]);
            glVertex3d(x[a], y[0], z[b]);
            glVertex3d(x[a], y[1], z[b]);
            glVertex3d(x[a], y[b], z[0]);
            glVertex3d(x[a], y[b], z[1]);
        }
    glEnd();
}

// An outline of the picked thing over the frame: a part's box, or a ring about a joint.
void drawOutline(const Picked& what, float width, const float colour[3]) {
    if (what.empty()) return;
    glLineWidth(width);
    glColor3fv(colour);
    if (what.joint >= 0) {
        double x = 0, y = 0, depth = 0;
        if (!projectPoint(lastView, jointWorldPoint(*what.part, what.joint), x, y, depth)) return;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(lastView.viewport[0], lastView.viewport[0] + lastView.viewport[2],
                lastView.viewport[1], lastView.viewport[1] + lastView.viewport[3], -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glBegin(GL_LINE_LOOP);
        for (int i = 0; i < 24; ++i) {
            const double a = i * 2 * 3.14159265358979323846 / 24;
            glVertex2d(x + jointPickRadius * std::cos(a), y + jointPickRadius * std::sin(a));
        }
        glEnd();
        return;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(lastView.projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(lastView.modelView);
    glMultMatrixd(worldPlacement(*what.part).m);
    ShapeBounds box = what.part->shapeBounds;
    if (!box.known) {
        for (int k = 0; k < 3; ++k)
            box.low[k] = -0.2, box.high[k] = 0.2;
    }
    drawBox(box);
}

void drawOutlines() {
    if (!viewKnown) return;
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    GLint matrixMode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glViewport(lastView.viewport[0], lastView.viewport[1], lastView.viewport[2],
               lastView.viewport[3]);
    const float hoverColour[3] = {0.2f, 0.7f, 1.0f};
    const float selectedColour[3] = {1.0f, 0.55f, 0.0f};
    if (hover != selected) drawOutline(hover, 1.0f, hoverColour);
    drawOutline(selected, 2.0f, selectedColour);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(matrixMode));
    glPopAttrib();
}

} // namespace

void showInspector(bool on) {
    shown = on;
    overlayJoinsPanel(on && window);
    if (!on) {
        hover = {};
        clickPending = false;
        if (mouseDragging) releaseGrip();
    }
}
void toggleInspector() { showInspector(!shown); }
bool inspectorShown() { return shown; }

Picked selection() { return selected; }

void select(Picked what) {
    if (what.part && what.joint >= 0) {
        auto* linkage = dynamic_cast<Linkage*>(what.part);
        if (!linkage || what.joint >= static_cast<int>(linkage->model().joints().size()))
            what = {};
    }
    if (!what.part) what.joint = -1;
    if (what == selected) return;
    selected = what;
    motion.clear();
    if (selectionCallback) selectionCallback(selected);
}

void onSelectionChanged(std::function<void(const Picked&)> callback) {
    selectionCallback = std::move(callback);
}

Picked hovered() { return hover; }

std::string pickedName(const Picked& what) {
    if (what.empty()) return "";
    if (what.joint >= 0) return "joint " + std::to_string(what.joint) + " of " + nameOf(*what.part);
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

DriverGrip gripOf(const Picked& what) {
    if (what.empty()) return {};
    if (what.joint >= 0) {
        auto* linkage = dynamic_cast<Linkage*>(what.part);
        const int driver = linkage ? linkage->driverAtJoint(what.joint) : -1;
        if (driver < 0) return {};
        return {linkage, driver, linkage->model().drivers()[driver].crank};
    }
    if (auto* linkage = dynamic_cast<Linkage*>(what.part->owner)) {
        const int driver = linkage->driverOfPart(*what.part);
        if (driver >= 0) return {linkage, driver, linkage->model().drivers()[driver].crank};
    }
    if (auto* train = dynamic_cast<GearTrain*>(what.part->owner))
        if (what.part == &train->driver) return {train, 0, true};
    return {};
}

double gripValue(const DriverGrip& grip) {
    if (Linkage* linkage = linkageOf(grip)) return linkage->model().driverValue(grip.driver);
    if (GearTrain* train = trainOf(grip)) return train->driverTurn();
    return 0;
}

void holdGrip(const DriverGrip& grip, double value) {
    if (!(held == grip)) {
        releaseGrip();
        if (Linkage* linkage = linkageOf(grip)) {
            const auto& drivers = linkage->model().drivers();
            if (grip.driver < 0 || grip.driver >= static_cast<int>(drivers.size())) return;
            const LinkageModel::Driver& grabbed = drivers[grip.driver];
            for (int d = 0; d < static_cast<int>(drivers.size()); ++d)
                if (d == grip.driver || (grabbed.crank && drivers[d].crank &&
                                         drivers[d].pivot == grabbed.pivot))
                    shaft.push_back({d, linkage->model().driverValue(d)});
        }
    }
    if (grip.empty()) return;
    if (Linkage* linkage = linkageOf(grip)) {
        // The grabbed driver's value, and the same turn for the cranks on its shaft.
        double turned = 0;
        for (const ShaftCrank& crank : shaft)
            if (crank.driver == grip.driver) turned = value - crank.valueAtHold;
        for (const ShaftCrank& crank : shaft)
            linkage->model().holdDriver(crank.driver, crank.driver == grip.driver
                                                          ? value
                                                          : crank.valueAtHold + turned);
    } else if (GearTrain* train = trainOf(grip))
        train->holdDriver(value);
    else
        return;
    held = grip;
}

void releaseGrip() {
    if (Linkage* linkage = linkageOf(held)) {
        for (const ShaftCrank& crank : shaft)
            linkage->model().releaseDriver(crank.driver);
    } else if (GearTrain* train = trainOf(held)) {
        train->releaseDriver();
    }
    held = {};
    shaft.clear();
    mouseDragging = false;
}

DriverGrip heldGrip() { return held; }

bool gripValueAtPointer(const DriverGrip& grip, double x, double y, double& value) {
    if (!viewKnown || grip.empty()) return false;
    double gx = 0, gy = 0;
    pointerInWindow(x, y, gx, gy);
    const Ray ray = pointerRay(lastView, gx, gy);
    double u = 0, v = 0;
    if (Linkage* linkage = linkageOf(grip)) {
        if (!rayMeetsPlane(ray, worldPlacement(*linkage), u, v)) return false;
        const LinkageModel::Driver& d = linkage->model().drivers()[grip.driver];
        const double current = linkage->model().driverValue(grip.driver);
        if (d.crank) {
            const Vec4 pivot = linkage->jointPoint(d.pivot);
            value = angleNear(u, v, pivot.x, pivot.y, current);
            return true;
        }
        const double scale = linkage->look().scale;
        const Point2 a = linkage->model().position(d.lineA), b = linkage->model().position(d.lineB);
        value = distanceAlong(u / scale, v / scale, a.x, a.y, b.x, b.y);
        return true;
    }
    if (GearTrain* train = trainOf(grip)) {
        // The gear's own plane, without its turn: the angle is then the turn's own measure.
        Pose frame = worldPlacement(train->driver);
        frame.rotateZ(-train->driver.spin());
        if (!rayMeetsNearerFace(ray, frame, train->driver.shapeBounds, u, v)) return false;
        value = angleNear(u, v, 0, 0, train->driverTurn());
        return true;
    }
    return false;
}

const MotionHistory& selectionMotion() { return motion; }

bool saveSelectionSamples(const std::string& path) {
    if (selected.empty()) {
        reportProblem("cannot write " + path + ": nothing is picked");
        return false;
    }
    const std::string text = motionCsv(motion.samples());
    const std::string why =
        writeFileChecked(path, std::vector<unsigned char>(text.begin(), text.end()));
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
    setInspectorControls(toggleInspector, saveNextSamples);
    overlayJoinsPanel(shown && window);
}

void detachInspector() {
    closePanel();
    if (mouseDragging) releaseGrip();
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
        motion.add(static_cast<float>(elapsedSeconds), pickedPoint(selected));
}

void drawInspector() {
    if (!shown) return;
    drawOutlines();
    if (!window) return; // the panel follows a window's pointer
    PanelContents contents;
    contents.name = pickedName(selected);
    contents.kind = pickedKind(selected);
    contents.device = pickedDevice(selected);
    contents.point = pickedPoint(selected);
    contents.motion = &motion;
    contents.grabbable = !gripOf(selected).empty();
    if (drawPanel(window, contents).saveSamples) saveNextSamples();
}

void inspectAfterEvents() {
    if (!shown || !pointerKnown || mouseDragging) return;
    hover = pickUnderPointer(pointerX, pointerY);
}

bool inspectorHoldsPointer() { return shown && (mouseDragging || panelWantsPointer()); }

void inspectorPointerMoved(double x, double y) {
    pointerX = x;
    pointerY = y;
    pointerKnown = true;
    if (!shown || !mouseDragging) return;
    double pointerValue = 0;
    if (!gripValueAtPointer(held, x, y, pointerValue)) return;
    if (held.turns) pointerValue = lastPointerValue + std::remainder(pointerValue - lastPointerValue, 360.0);
    lastPointerValue = pointerValue;
    // A crank's tip goes where the pointer is; a gear or slider moves by as much as the
    // pointer has since it took hold, so that taking hold never makes it jump.
    const bool absolute = linkageOf(held) && held.turns;
    holdGrip(held, absolute ? pointerValue : grabDriverValue + (pointerValue - grabPointerValue));
}

void inspectorButton(int button, bool pressed) {
    if (!shown || button != GLFW_MOUSE_BUTTON_LEFT) return;
    if (!pressed) {
        if (mouseDragging) {
            releaseGrip();
        } else if (clickPending && std::hypot(pointerX - pressX, pointerY - pressY) <= clickSlop) {
            select(pressedOn);
        }
        clickPending = false;
        return;
    }
    if (panelWantsPointer() || !pointerKnown) return;
    const Picked picked = pickUnderPointer(pointerX, pointerY);
    const DriverGrip grip = gripOf(picked);
    double pointerValue = 0;
    if (!grip.empty() && gripValueAtPointer(grip, pointerX, pointerY, pointerValue)) {
        select(picked);
        grabPointerValue = lastPointerValue = pointerValue;
        grabDriverValue = gripValue(grip);
        holdGrip(grip, linkageOf(grip) && grip.turns ? pointerValue : grabDriverValue);
        mouseDragging = true;
        return;
    }
    clickPending = true;
    pressX = pointerX;
    pressY = pointerY;
    pressedOn = picked;
}

} // namespace kivo
