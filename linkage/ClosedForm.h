#pragma once

#include "linkage/LinkageModel.h"

namespace kivo {

// A joint found from two known ones by formula, where a loop's solve order leaves a block
// of one joint tied by two constraints: a bar to each of two known joints (two circles), a
// bar to a known joint and a slider's line through two known joints (a circle and a line),
// or two sliders' lines (two lines). Pure maths of plain values: each returns false when
// the constraints cannot meet (circles apart or nested, coincident centres, parallel or
// degenerate lines), and otherwise sets `joint` to the meeting point nearest `previous`,
// the branch the joint was on, so that a linkage keeps its assembly mode.
//
// A circle that just touches another or a line (its meeting points closer than `touching`,
// a length in the linkage's units) counts as touching: it meets at the one point, as the
// constraint solver's answer does to within its own tolerance.

struct Circle {
    Point2 centre;
    double radius;
};
struct Line {
    Point2 a, b; // two points apart on it
};

bool meetCircles(const Circle& first, const Circle& second, Point2 previous, Point2& joint,
                 double touching = 1e-9);
bool meetCircleLine(const Circle& circle, const Line& line, Point2 previous, Point2& joint,
                    double touching = 1e-9);
bool meetLines(const Line& first, const Line& second, Point2& joint);

} // namespace kivo
