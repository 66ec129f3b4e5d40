#include "linkage/JansenWalker.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {
constexpr double pi = 3.14159265358979323846;

// Where circles (a, ra) and (b, rb) meet on `side` of a -> b (+1 left): the first guess of
// a joint, as the leg is drawn on paper.
Point2 meet(Point2 a, double ra, Point2 b, double rb, int side) {
    const double dx = b.x - a.x, dy = b.y - a.y, d = std::hypot(dx, dy);
    const double along = (ra * ra - rb * rb + d * d) / (2 * d);
    const double h = std::sqrt(std::max(0.0, ra * ra - along * along));
    return {a.x + (along * dx - side * h * dy) / d, a.y + (along * dy + side * h * dx) / d};
}

Point2 mirror(Point2 p, int side) { return {side < 0 ? p.x : -p.x, p.y}; }
} // namespace

namespace {
// A leg's joints alone; its bars and plates follow with addLegBars and addLegPlates, so that
// a walker can add every leg's joints, then every bar, then every plate, as a mechanism
// file lists them.
JansenLegJoints addLegJoints(LinkageModel& model, int axle, int crankTip, double crankDegrees,
                             int side, const JansenLengths& n) {
    // The left leg's construction; a right leg is its mirror image, built from the mirrored
    // crank angle.
    const double angle = (side < 0 ? crankDegrees : 180 - crankDegrees) * pi / 180;
    const Point2 centre = model.position(axle);
    const Point2 pivot{-n.a, -n.l};
    const Point2 tip{n.m * std::cos(angle), n.m * std::sin(angle)};
    const Point2 upper = meet(tip, n.j, pivot, n.b, -1);
    const Point2 lower = meet(tip, n.k, pivot, n.c, +1);
    const Point2 back = meet(upper, n.e, pivot, n.d, -1);
    const Point2 knee = meet(back, n.f, lower, n.g, -1);
    const Point2 foot = meet(knee, n.h, lower, n.i, -1);
    auto place = [&](Point2 p, bool fixed) {
        const Point2 q = mirror(p, side);
        return fixed ? model.fixedJoint(centre.x + q.x, centre.y + q.y)
                     : model.joint(centre.x + q.x, centre.y + q.y);
    };
    JansenLegJoints leg;
    leg.crankTip = crankTip;
    leg.pivot = place(pivot, true);
    leg.upper = place(upper, false);
    leg.lower = place(lower, false);
    leg.back = place(back, false);
    leg.knee = place(knee, false);
    leg.foot = place(foot, false);
    return leg;
}

void addLegBars(LinkageModel& model, const JansenLegJoints& leg, const JansenLengths& n) {
    model.bar(leg.crankTip, leg.upper, n.j);
    model.bar(leg.crankTip, leg.lower, n.k);
    model.bar(leg.pivot, leg.lower, n.c);
    model.bar(leg.back, leg.knee, n.f);
}

void addLegPlates(LinkageModel& model, const JansenLegJoints& leg) {
    model.plate({leg.pivot, leg.upper, leg.back}); // b, d and e
    model.plate({leg.lower, leg.knee, leg.foot});  // g, i and h
}
} // namespace

JansenLegJoints addJansenLeg(LinkageModel& model, int axle, int crankTip, double crankDegrees,
                             int side, const JansenLengths& n) {
    const JansenLegJoints leg = addLegJoints(model, axle, crankTip, crankDegrees, side, n);
    addLegBars(model, leg, n);
    addLegPlates(model, leg);
    return leg;
}

LinkageModel jansenWalkerModel(int pairs, double degreesPerSecond,
                               std::vector<JansenLegJoints>* legs) {
    const JansenLengths n;
    LinkageModel model("Jansen walker");
    const int axle = model.fixedJoint(0, 0);
    std::vector<JansenLegJoints> made;
    std::vector<int> tips;
    for (int p = 0; p < pairs; ++p) {
        const double phase = 360.0 * p / pairs;
        const double radians = phase * pi / 180;
        tips.push_back(model.joint(n.m * std::cos(radians), n.m * std::sin(radians)));
        for (int side : {-1, +1})
            made.push_back(addLegJoints(model, axle, tips.back(), phase, side, n));
    }
    // Every bar, then every plate, then the cranks: the order decides how the pieces stack
    // in layers, and it is the order a mechanism file of the walker lists them in.
    for (const JansenLegJoints& leg : made)
        addLegBars(model, leg, n);
    for (const JansenLegJoints& leg : made)
        addLegPlates(model, leg);
    for (int p = 0; p < pairs; ++p)
        model.crank(axle, tips[p], linear(360.0 * p / pairs, degreesPerSecond));
    if (legs) legs->insert(legs->end(), made.begin(), made.end());
    return model;
}

JansenWalker::JansenWalker(int pairs, double degreesPerSecond)
    : JansenWalker(pairs, degreesPerSecond, [&] {
          std::vector<JansenLegJoints> legs;
          jansenWalkerModel(pairs, degreesPerSecond, &legs);
          return legs;
      }()) {}

JansenWalker::JansenWalker(int pairs, double degreesPerSecond, std::vector<JansenLegJoints> legs)
    : Linkage(jansenWalkerModel(pairs, degreesPerSecond),
              LinkageLook{0.05, 0.25f, 0.08f, 0.14f, 0.03f}),
      legJoints(std::move(legs)) {
    // Stand the plane up (its y becomes the floor's z) and lift the axle so the lowest
    // point any foot reaches over a turn is on the floor.
    double lowest = 0;
    for (const std::vector<Point2>& pose : model().sweep(72))
        for (const JansenLegJoints& leg : legJoints)
            lowest = std::min(lowest, pose[leg.foot].y);
    setRoll(90);
    setHeading(110); // side on to the stage camera's first view
    setPosition({0, 0, -lowest * look().scale + 0.05, 1});
    for (const JansenLegJoints& leg : legJoints)
        trace(leg.foot, 240);
}

} // namespace kivo
