// Picking, outlines, the panel and dragging under a real GL context, in the scenes of
// style_gears and style_linkage as their programs set them up.
#include "controls/Controls.h"
#include "draw/Gl.h"
#include "inspect/Inspector.h"
#include "inspect/Panel.h"
#include "linkage/JansenWalker.h"
#include "linkage/Linkage.h"
#include "mechanism/DeviceBounds.h"
#include "mechanism/GearTrain.h"
#include "stage/Stage.h"
#include "support/GlTest.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

using namespace kivo;

namespace {
constexpr double pi = 3.14159265358979323846;

// Two frames through the stage's loop with the inspector shown: the second is drawn from
// the camera's view, which the test then reads (the camera is still).
FrameView settledView() {
    showInspector(true);
    frameStep();
    frameStep();
    return currentFrameView();
}

// Which parts are seen at each pixel, found without GL's selection: the depth buffer of the
// scene's parts against that of each part drawn alone. A part is seen where its own depth is
// the scene's (parts whose surfaces coincide there are all seen).
struct SeenParts {
    std::vector<Kivolet*> parts = drawnParts();
    std::vector<float> scene;
    std::vector<std::vector<float>> alone;
    int width = 0, height = 0;

    explicit SeenParts(const FrameView& view) : width(view.viewport[2]), height(view.viewport[3]) {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        scene = depths(view, nullptr);
        for (Kivolet* part : parts)
            alone.push_back(depths(view, part));
        glPopMatrix();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    std::vector<float> depths(const FrameView& view, Kivolet* only) {
        glClear(GL_DEPTH_BUFFER_BIT);
        for (Kivolet* part : parts) {
            if (only && part != only) continue;
            glLoadMatrixd(view.modelView);
            if (part->owner) glMultMatrixd(worldPlacement(*part->owner).m);
            part->draw();
        }
        std::vector<float> out(static_cast<size_t>(width) * height);
        glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, out.data());
        return out;
    }
    bool seen(size_t part, int x, int y) const {
        const size_t i = static_cast<size_t>(y) * width + x;
        return scene[i] < 1 && alone[part][i] == scene[i];
    }
    std::vector<Kivolet*> at(int x, int y) const {
        std::vector<Kivolet*> out;
        for (size_t p = 0; p < parts.size(); ++p)
            if (seen(p, x, y)) out.push_back(parts[p]);
        return out;
    }
    // The pixel where the part is seen nearest (x, y); false when it is seen nowhere.
    bool nearestSeen(size_t part, double x, double y, int& px, int& py) const {
        double best = -1;
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) {
                if (!seen(part, i, j)) continue;
                const double d = std::hypot(i + 0.5 - x, j + 0.5 - y);
                if (best < 0 || d < best) best = d, px = i, py = j;
            }
        return best >= 0;
    }
};

bool contains(const std::vector<Kivolet*>& parts, Kivolet* part) {
    return std::find(parts.begin(), parts.end(), part) != parts.end();
}

Vec4 boxCentre(Kivolet& part) {
    const ShapeBounds& b = part.shapeBounds;
    const Pose world = worldPlacement(part);
    if (!b.known) return {world[12], world[13], world[14], 1};
    return transformedPoint(world, (b.low[0] + b.high[0]) / 2, (b.low[1] + b.high[1]) / 2,
                            (b.low[2] + b.high[2]) / 2);
}

// GL's window point as the pointer reports it: pixels from the top left.
void toPointer(const FrameView& view, double gx, double gy, double& x, double& y) {
    x = gx;
    y = view.viewport[3] - gy;
}

} // namespace

TEST(Picking, EveryPartOfTheGearTrainIsFoundAtItsProjectedCentre) {
    setupTestStage(true, grounds::tiles, materials::wood);
    ASSERT_TRUE(stageReady());
    GearTrain train;
    train.update(1.5f);
    const FrameView view = settledView();
    const SeenParts seen(view);
    ASSERT_GE(seen.parts.size(), 10u);
    int ownCentre = 0, covered = 0, hidden = 0;
    for (size_t p = 0; p < seen.parts.size(); ++p) {
        Kivolet* part = seen.parts[p];
        SCOPED_TRACE(pickedName({part, -1}));
        double x = 0, y = 0, depth = 0;
        ASSERT_TRUE(projectPoint(view, boxCentre(*part), x, y, depth));
        const int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
        // At the projected centre: the part, or what is in front of it there.
        const std::vector<Kivolet*> there = seen.at(px, py);
        const Picked picked = pickAt(view, px + 0.5, py + 0.5);
        EXPECT_EQ(picked.joint, -1);
        if (there.empty())
            EXPECT_TRUE(picked.empty()) << pickedName(picked) << " picked over empty space";
        else
            EXPECT_TRUE(contains(there, picked.part))
                << (picked.part ? pickedName(picked) : "nothing") << " picked, "
                << pickedName({there.front(), -1}) << " seen";
        (contains(there, part) ? ownCentre : covered)++;
        // Where it shows nearest its centre, it is what picking finds.
        int sx = 0, sy = 0;
        if (!seen.nearestSeen(p, x, y, sx, sy)) {
            ++hidden;
            continue;
        }
        const Picked shown = pickAt(view, sx + 0.5, sy + 0.5);
        EXPECT_TRUE(contains(seen.at(sx, sy), shown.part))
            << (shown.part ? pickedName(shown) : "nothing") << " picked at " << sx << "," << sy;
    }
    // And over the whole window, on a grid: what picking finds is what is seen there.
    int mismatched = 0, onParts = 0;
    for (int y = 3; y < seen.height; y += 12)
        for (int x = 5; x < seen.width; x += 12) {
            const std::vector<Kivolet*> there = seen.at(x, y);
            const Picked picked = pickAt(view, x + 0.5, y + 0.5);
            onParts += !there.empty();
            if (there.empty() ? !picked.empty() : !contains(there, picked.part)) ++mismatched;
        }
    EXPECT_EQ(mismatched, 0) << "of " << onParts << " grid points on parts";
    EXPECT_GT(onParts, 300);
    std::printf("gear train: %d parts seen at their projected centre, %d covered there by "
                "another; %d hidden wholly\n",
                ownCentre, covered, hidden);
    // Empty space: the sky and the floor.
    for (const auto& p : {std::pair<double, double>{5.5, 590.5}, {400.5, 20.5}, {790.5, 300.5}}) {
        EXPECT_TRUE(seen.at(static_cast<int>(p.first), static_cast<int>(p.second)).empty());
        EXPECT_TRUE(pickAt(view, p.first, p.second).empty()) << p.first << "," << p.second;
    }
}

TEST(Picking, EveryJointOfTheWalkerIsFoundAtItsProjectedPoint) {
    setupTestStage(true, grounds::tiles, materials::wood);
    ASSERT_TRUE(stageReady());
    JansenWalker walker;
    walker.update(0.7f);
    const FrameView view = settledView();
    const int joints = static_cast<int>(walker.model().joints().size());
    ASSERT_GT(joints, 30);
    std::vector<ScreenPoint> points(joints);
    for (int j = 0; j < joints; ++j)
        ASSERT_TRUE(projectPoint(view, jointWorldPoint(walker, j), points[j].x, points[j].y,
                                 points[j].depth));
    int alone = 0;
    for (int j = 0; j < joints; ++j) {
        // Joints that land on the same pixel as another cannot be told apart by pointing:
        // either is right there.
        std::vector<int> here;
        for (int k = 0; k < joints; ++k)
            if (std::hypot(points[k].x - points[j].x, points[k].y - points[j].y) < 0.5)
                here.push_back(k);
        const Picked picked = pickAt(view, points[j].x, points[j].y);
        EXPECT_EQ(picked.part, &walker) << j;
        EXPECT_NE(std::find(here.begin(), here.end(), picked.joint), here.end())
            << "joint " << j << " picked " << picked.joint;
        if (here.size() == 1) ++alone;
    }
    EXPECT_GT(alone, joints / 2);
}

TEST(Inspector, LeavesEveryGlStateAsItFoundItAndNoPixelWhileHidden) {
    setupTestStage(true, grounds::tiles, materials::wood);
    ASSERT_TRUE(stageReady());
    GearTrain train;
    train.update(1.0f);
    showInspector(false);
    select({});
    frameStep();
    auto drawn = [] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawFrame();
        inspectDrawnFrame();
        drawInspector();
        glFinish();
        return backBufferRgbTopFirst(windowWidth, windowHeight);
    };
    const std::vector<unsigned char> plain = drawn();
    // A selection with the inspector hidden changes no pixel.
    select({&train.wheel, -1});
    EXPECT_EQ(drawn(), plain);

    // Shown, it outlines the selection and the hovered part, and draws its panel (with a
    // window), and every state it touches is given back.
    showInspector(true);
    const FrameView view = settledView();
    double x = 0, y = 0, depth = 0;
    ASSERT_TRUE(projectPoint(view, boxCentre(train.output), x, y, depth));
    double px = 0, py = 0;
    toPointer(view, x, y, px, py);
    inspectorPointerMoved(px, py);
    inspectAfterEvents();
    EXPECT_FALSE(hovered().empty());
    const GlState before = GlState::now();
    const std::vector<unsigned char> shown = drawn();
    EXPECT_TRUE(GlState::now() == before);
    EXPECT_NE(shown, plain);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Picking too.
    partAt(view, x, y);
    EXPECT_TRUE(GlState::now() == before);
    // Hidden again, the picture is the plain one.
    showInspector(false);
    EXPECT_EQ(drawn(), plain);
}

TEST(Dragging, TheCrankFollowsThePointerAndTheLegsAreTheModelsAtThatAngle) {
    setupTestStage(true, grounds::tiles, materials::wood);
    ASSERT_TRUE(stageReady());
    JansenWalker walker;
    walker.update(0.0f);
    const FrameView view = settledView();
    const LinkageModel::Driver crank = walker.model().drivers().at(0);
    ASSERT_TRUE(crank.crank);
    const double start = walker.model().driverValue(0);
    double x = 0, y = 0, depth = 0, px = 0, py = 0;
    ASSERT_TRUE(projectPoint(view, jointWorldPoint(walker, crank.joint), x, y, depth));
    toPointer(view, x, y, px, py);
    inspectorPointerMoved(px, py);
    inspectorButton(GLFW_MOUSE_BUTTON_LEFT, true);
    ASSERT_FALSE(heldGrip().empty());
    EXPECT_EQ(selection().part, &walker);

    // Round the pivot in steps, through a whole turn and on, at a radius beyond the tip.
    const Vec4 pivot = walker.jointPoint(crank.pivot);
    const double radius = 1.6 * crank.radius * walker.look().scale;
    const Pose plane = worldPlacement(walker);
    double asked = start;
    for (int step = 1; step <= 10; ++step) {
        asked = start + 47.0 * step;
        SCOPED_TRACE(asked);
        const double a = asked * pi / 180;
        const Vec4 target = transformedPoint(plane, pivot.x + radius * std::cos(a),
                                             pivot.y + radius * std::sin(a), 0);
        ASSERT_TRUE(projectPoint(view, target, x, y, depth));
        toPointer(view, x, y, px, py);
        inspectorPointerMoved(px, py);
        walker.update(0.0f);
        EXPECT_NEAR(walker.model().driverValue(0), asked, 1.0);
        const Point2 p = walker.model().position(crank.pivot),
                     q = walker.model().position(crank.joint);
        const double tip = std::atan2(q.y - p.y, q.x - p.x) * 180 / pi;
        EXPECT_NEAR(std::remainder(tip - asked, 360.0), 0, 1.0);
    }
    // The rest of the linkage: the model turned there by its own function, steadily.
    const double reached = walker.model().driverValue(0);
    LinkageModel steady = jansenWalkerModel(3, 90);
    const double seconds = (reached - steady.driverValue(0)) / 90;
    for (int i = 0; i <= 400; ++i)
        steady.update(seconds * i / 400);
    for (int j = 0; j < static_cast<int>(steady.joints().size()); ++j) {
        const Point2 a = walker.model().position(j), b = steady.position(j);
        EXPECT_LT(std::hypot(a.x - b.x, a.y - b.y), 1e-6) << "joint " << j;
    }
    // Let go, it turns on from there at its own rate.
    inspectorButton(GLFW_MOUSE_BUTTON_LEFT, false);
    EXPECT_TRUE(heldGrip().empty());
    walker.update(1.0f);
    EXPECT_NEAR(walker.model().driverValue(0), reached + 90, 1e-6);
}

// Near the walker's axle, a fixed joint that drives nothing, its crank shows: a click there
// picks the axle; a press that moves takes hold of the crank instead of turning the camera.
TEST(Dragging, NearAFixedPivotAClickPicksItAndADragTurnsTheCrankThatShowsThere) {
    setupTestStage(true, grounds::tiles, materials::wood);
    ASSERT_TRUE(stageReady());
    JansenWalker walker;
    walker.update(0.3f);
    select({});
    settledView();
    const FrameView view = settledView();
    const LinkageModel::Driver crank = walker.model().drivers().at(0);
    double cx = 0, cy = 0, depth = 0;
    ASSERT_TRUE(projectPoint(view, jointWorldPoint(walker, crank.pivot), cx, cy, depth));
    // A pixel within the pivot's pick radius that shows a crank's own part.
    double gx = 0, gy = 0;
    bool found = false;
    for (int dy = -6; dy <= 6 && !found; ++dy)
        for (int dx = -6; dx <= 6 && !found; ++dx) {
            gx = std::floor(cx) + dx + 0.5, gy = std::floor(cy) + dy + 0.5;
            found = pickAt(view, gx, gy) == Picked{&walker, crank.pivot} &&
                    !gripOf({partAt(view, gx, gy), -1}).empty();
        }
    ASSERT_TRUE(found);
    double px = 0, py = 0;
    toPointer(view, gx, gy, px, py);
    EXPECT_EQ(pressTargetAt(view, gx, gy, pickAt(view, gx, gy)).joint, -1);
    inspectorPointerMoved(px, py);
    inspectorButton(GLFW_MOUSE_BUTTON_LEFT, true);
    EXPECT_TRUE(heldGrip().empty());
    EXPECT_TRUE(inspectorHoldsPointer()); // the camera stays while it may become a drag
    inspectorButton(GLFW_MOUSE_BUTTON_LEFT, false);
    EXPECT_EQ(selection(), (Picked{&walker, crank.pivot}));

    const double before = walker.model().driverValue(0);
    inspectorPointerMoved(px, py);
    inspectorButton(GLFW_MOUSE_BUTTON_LEFT, true);
    inspectorPointerMoved(px + 40, py + 25);
    ASSERT_FALSE(heldGrip().empty());
    EXPECT_EQ(heldGrip().device, &walker);
    walker.update(0.3f);
    EXPECT_GT(std::fabs(std::remainder(walker.model().driverValue(0) - before, 360.0)), 1.0);
    inspectorButton(GLFW_MOUSE_BUTTON_LEFT, false);
    EXPECT_TRUE(heldGrip().empty());
    EXPECT_FALSE(inspectorHoldsPointer());
}

TEST(Dragging, TheTrainsDrivingGearTurnsByThePointersTurnAboutItsAxle) {
    setupTestStage(true, grounds::tiles, materials::wood);
    ASSERT_TRUE(stageReady());
    GearTrain train;
    train.update(2.0f);
    select({}); // the panel as small as it gets (a frame to shrink): it does not lie over the gear
    settledView();
    const FrameView view = settledView();
    const ShapeBounds& box = train.driver.shapeBounds;
    ASSERT_TRUE(box.known);
    // A point on the gear's front face, two thirds out, in its frame without its turn.
    const double r = 0.66 * box.reachAroundZ, front = box.high[2];
    Pose unturned = worldPlacement(train.driver);
    unturned.rotateZ(-train.driver.spin());
    auto pointerAt = [&](double degrees, double& px, double& py) {
        const double a = degrees * pi / 180;
        double x = 0, y = 0, depth = 0;
        ASSERT_TRUE(
            projectPoint(view, transformedPoint(unturned, r * std::cos(a), r * std::sin(a), front),
                         x, y, depth));
        toPointer(view, x, y, px, py);
    };
    // Pressed where the panel does not lie over the gear.
    double px = 0, py = 0, start = 200;
    for (pointerAt(start, px, py); panelCovers(px, py) && start < 560; pointerAt(start, px, py))
        start += 20;
    ASSERT_FALSE(panelCovers(px, py));
    ASSERT_EQ(pickAt(view, px + 0.5, view.viewport[3] - py - 0.5).part, &train.driver);
    const double before = train.driverTurn(), wheelBefore = train.wheel.spin();
    inspectorPointerMoved(px, py);
    inspectorButton(GLFW_MOUSE_BUTTON_LEFT, true);
    ASSERT_FALSE(heldGrip().empty());
    for (double turned : {30.0, 100.0, 250.0, 400.0, 330.0, 200.0}) { // steps under half a turn
        pointerAt(start + turned, px, py);
        inspectorPointerMoved(px, py);
        train.update(2.0f);
        EXPECT_NEAR(train.driverTurn() - before, turned, 1.5) << turned;
    }
    // The wheel it drives turned against it, by the teeth's ratio.
    EXPECT_NE(train.wheel.spin(), wheelBefore);
    inspectorButton(GLFW_MOUSE_BUTTON_LEFT, false);
    const double left = train.driverTurn();
    train.update(3.0f);
    EXPECT_NEAR(train.driverTurn(), left + 40, 1e-4);
}

TEST(Dragging, ADrivenSliderMovesAlongItsTrackAsFarAsThePointer) {
    setupTestStage(true, grounds::tiles, materials::wood);
    ASSERT_TRUE(stageReady());
    LinkageModel model("slide");
    const int left = model.fixedJoint(-5, 0), right = model.fixedJoint(5, 0);
    const int block = model.joint(0, 0);
    const int pivot = model.fixedJoint(0, 3);
    const int arm = model.joint(-1.2, 1.4);
    model.bar(pivot, arm, 2);
    model.bar(block, arm);
    const int slide = model.slide(block, left, right, linear(5, 0.5));
    Linkage linkage(std::move(model));
    linkage.setPosition({0, 0, 0.5, 1});
    linkage.update(0.0f);
    const FrameView view = settledView();
    auto pointerOver = [&](double x, double y, double& px, double& py) {
        double wx = 0, wy = 0, depth = 0;
        ASSERT_TRUE(
            projectPoint(view, transformedPoint(worldPlacement(linkage), x, y, 0), wx, wy, depth));
        toPointer(view, wx, wy, px, py);
    };
    double px = 0, py = 0;
    pointerOver(0, 0, px, py);
    inspectorPointerMoved(px, py);
    inspectorButton(GLFW_MOUSE_BUTTON_LEFT, true);
    ASSERT_FALSE(heldGrip().empty());
    EXPECT_FALSE(heldGrip().turns);
    for (double moved : {1.0, 2.0, -1.5}) { // within reach: |x| < 2.4
        pointerOver(moved, 0, px, py);
        inspectorPointerMoved(px, py);
        linkage.update(0.0f);
        // A pixel is about 0.03 units here.
        EXPECT_NEAR(linkage.model().driverValue(slide), 5 + moved, 0.1) << moved;
        const Point2 b = linkage.model().position(block), a = linkage.model().position(arm);
        EXPECT_NEAR(b.y, 0, 1e-9);
        EXPECT_NEAR(std::hypot(a.x - b.x, a.y - b.y), std::hypot(1.2, 1.4), 1e-8);
    }
    inspectorButton(GLFW_MOUSE_BUTTON_LEFT, false);
    const double leftAt = linkage.model().driverValue(slide);
    linkage.update(2.0f);
    EXPECT_NEAR(linkage.model().driverValue(slide), leftAt + 1, 1e-9);
}
