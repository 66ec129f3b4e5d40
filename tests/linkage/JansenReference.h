#pragma once

// Theo Jansen's leg worked out joint by joint from his published lengths, written out here
// rather than taken from the library, so that a walker built with one wrong length, or one
// bar given the wrong letter, no longer matches it.
#include "linkage/JansenWalker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace jansen {

using kivo::JansenLegJoints;
using kivo::LinkageModel;
using kivo::Point2;

// The published lengths; the crank axle at the origin, a left leg's fixed pivot at (-a, -l).
constexpr double a = 38, b = 41.5, c = 39.3, d = 40.1, e = 55.8, f = 39.4, g = 36.7, h = 65.7,
                 i = 49, j = 50, k = 61.9, l = 7.8, m = 15;

inline double gap(Point2 p, Point2 q) { return std::hypot(p.x - q.x, p.y - q.y); }

// Both points where circle (p, rp) meets circle (q, rq).
inline std::array<Point2, 2> crossings(Point2 p, double rp, Point2 q, double rq) {
    const double dx = q.x - p.x, dy = q.y - p.y, apart = std::hypot(dx, dy);
    const double along = (rp * rp - rq * rq + apart * apart) / (2 * apart);
    const double off = std::sqrt(std::max(0.0, rp * rp - along * along));
    const Point2 foot{p.x + along * dx / apart, p.y + along * dy / apart};
    return {{{foot.x - off * dy / apart, foot.y + off * dx / apart},
             {foot.x + off * dy / apart, foot.y - off * dx / apart}}};
}
inline Point2 lowerOf(const std::array<Point2, 2>& two) {
    return two[0].y < two[1].y ? two[0] : two[1];
}
inline Point2 higherOf(const std::array<Point2, 2>& two) {
    return two[0].y > two[1].y ? two[0] : two[1];
}
// The one further out from the axle on the leg's side (-1 left, +1 right).
inline Point2 outerOf(const std::array<Point2, 2>& two, int side) {
    return side * two[0].x > side * two[1].x ? two[0] : two[1];
}

struct LegPose {
    Point2 pivot, crankTip, upper, lower, back, knee, foot;
};

// The leg on `side` with its crank at `radians` from +x. Each joint is the crossing the leg
// as built takes: the upper joint above the crank and pivot, the lower one beneath them,
// the back joint of the upper triangle outside the pivot, the knee below the back joint's
// bar and the foot the lowest point. Over a whole turn the other crossing stays more than 15
// units away in the coordinate that tells them apart, so the choice is never a close call.
inline LegPose legAt(double radians, int side) {
    LegPose p;
    p.pivot = {side * a, -l};
    p.crankTip = {m * std::cos(radians), m * std::sin(radians)};
    p.upper = higherOf(crossings(p.crankTip, j, p.pivot, b));
    p.lower = lowerOf(crossings(p.crankTip, k, p.pivot, c));
    p.back = outerOf(crossings(p.upper, e, p.pivot, d), side);
    p.knee = lowerOf(crossings(p.back, f, p.lower, g));
    p.foot = lowerOf(crossings(p.knee, h, p.lower, i));
    return p;
}

// The largest distance of a solved joint of `leg` from where the published leg has it.
inline double legError(const LinkageModel& model, const JansenLegJoints& leg, double radians,
                       int side) {
    const LegPose want = legAt(radians, side);
    return std::max(
        {gap(model.position(leg.pivot), want.pivot),
         gap(model.position(leg.crankTip), want.crankTip),
         gap(model.position(leg.upper), want.upper), gap(model.position(leg.lower), want.lower),
         gap(model.position(leg.back), want.back), gap(model.position(leg.knee), want.knee),
         gap(model.position(leg.foot), want.foot)});
}

// The largest departure of any bar of the model, as declared and as solved, from the
// published length of the leg bar (or crank) it joins. A bar that joins no published pair
// fails the test.
inline double barError(const LinkageModel& model, const std::vector<JansenLegJoints>& legs) {
    struct Published {
        int p, q;
        double length;
    };
    std::vector<Published> published;
    for (const JansenLegJoints& leg : legs) {
        const Published ofLeg[] = {{leg.crankTip, leg.upper, j}, {leg.crankTip, leg.lower, k},
                                   {leg.pivot, leg.lower, c},    {leg.pivot, leg.upper, b},
                                   {leg.pivot, leg.back, d},     {leg.upper, leg.back, e},
                                   {leg.back, leg.knee, f},      {leg.lower, leg.knee, g},
                                   {leg.knee, leg.foot, h},      {leg.lower, leg.foot, i}};
        published.insert(published.end(), std::begin(ofLeg), std::end(ofLeg));
    }
    for (const LinkageModel::Driver& driver : model.drivers())
        published.push_back({driver.pivot, driver.joint, m});
    double worst = 0;
    for (const LinkageModel::Bar& bar : model.bars()) {
        const auto match = std::find_if(published.begin(), published.end(), [&](const auto& p) {
            return (p.p == bar.a && p.q == bar.b) || (p.p == bar.b && p.q == bar.a);
        });
        if (match == published.end()) {
            ADD_FAILURE() << "bar " << bar.a << "-" << bar.b << " joins no published pair";
            return std::numeric_limits<double>::infinity();
        }
        const double solved = gap(model.position(bar.a), model.position(bar.b));
        worst = std::max(
            {worst, std::abs(bar.length - match->length), std::abs(solved - match->length)});
    }
    return worst;
}

} // namespace jansen
