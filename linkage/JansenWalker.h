#pragma once

#include "linkage/Linkage.h"

namespace kivo {

// Theo Jansen's walking leg in its published lengths (units of the description), the crank
// axle at the origin: a = 38 and l = 7.8 place the second fixed pivot, m = 15 is the crank.
struct JansenLengths {
    double a = 38, b = 41.5, c = 39.3, d = 40.1, e = 55.8, f = 39.4, g = 36.7, h = 65.7, i = 49,
           j = 50, k = 61.9, l = 7.8, m = 15;
};

// The joints of one leg, as numbered in its model.
struct JansenLegJoints {
    int pivot, crankTip, upper, lower, back, knee, foot;
};

// Adds a leg on the crank tip `crankTip` (a joint already at crank angle `crankDegrees`
// about `axle`), its fixed pivot on the side `side` (-1: left, +1: right, mirrored).
JansenLegJoints addJansenLeg(LinkageModel& model, int axle, int crankTip, double crankDegrees,
                             int side, const JansenLengths& lengths = {});

// `pairs` pairs of mirrored legs on one crank, the pairs' crank pins spread evenly round
// it, turning at `degreesPerSecond`.
LinkageModel jansenWalkerModel(int pairs, double degreesPerSecond,
                               std::vector<JansenLegJoints>* legs = nullptr);

// The walking machine: three pairs of legs standing on the floor (the linkage's plane turned
// upright, facing the stage camera's first view), the feet's paths traced.
class JansenWalker : public Linkage {
  public:
    explicit JansenWalker(int pairs = 3, double degreesPerSecond = 90);
    const std::vector<JansenLegJoints>& legs() const { return legJoints; }

  private:
    std::vector<JansenLegJoints> legJoints;
    JansenWalker(int pairs, double degreesPerSecond, std::vector<JansenLegJoints> legs);
};

} // namespace kivo
