#pragma once

#include "linkage/LinkageModel.h"
#include "mechanism/Pose.h"

#include <vector>

namespace kivo {

// Pure placement maths for drawing a linkage with the library's parts: the linkage's
// (x, y) are the device's x and y, and layers stack along the device's z.

// A pose at `a` (at height z) whose local x axis runs towards `b` and whose local z is the
// device's z: a Beam built as long as a-b then spans the two points.
Pose poseAlongX(Point2 a, Point2 b, double z);
// A pose at `a` (at height z) whose local z axis runs towards `b`: for a Rail or a Tube,
// which lie along their local z. Its local y is the device's z.
Pose poseAlongZ(Point2 a, Point2 b, double z);
// outer * inner: `inner` given in the frame that `outer` places.
Pose compose(const Pose& outer, const Pose& inner);

// True when the segments a-b and c-d cross at a point inside both (touching at an end or
// running along each other does not count: such pieces meet at a joint).
bool segmentsCross(Point2 a, Point2 b, Point2 c, Point2 d);

// A flat piece of the linkage for layering: a single bar, a whole plate, or a slider's
// track, as segments between joints.
struct LinkagePiece {
    std::vector<std::pair<int, int>> segments; // joint pairs
};
// The pieces of a model: one per bar that belongs to no plate, one per plate, one per
// slider track. pieceOfBar (one entry per bar) and pieceOfSlider say which is which.
std::vector<LinkagePiece> linkagePieces(const LinkageModel& model, std::vector<int>& pieceOfBar,
                                        std::vector<int>& pieceOfSlider);
// A layer for each piece, the lowest that keeps it apart from every piece it shares a
// joint with (they are stacked on one pin) and every piece one of whose segments crosses
// one of its own in any of the poses, so that flat stock in those layers never cuts
// through itself. Greedy, in the pieces' order.
std::vector<int> assignLayers(const std::vector<LinkagePiece>& pieces,
                              const std::vector<std::vector<Point2>>& poses);

} // namespace kivo
