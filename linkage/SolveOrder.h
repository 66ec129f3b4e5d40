#pragma once

#include <vector>

namespace kivo {

// Splits a well-constrained set of equations into the smallest blocks that can be solved one
// after another, each from the joints solved before it: a four-bar's free joint alone, a
// Jansen leg as five blocks of one joint each, a triad as one block of three. Solving blocks
// costs far less than one system, whose set-up grows with equations times unknowns.
//
// Each unknown joint has two coordinates; each equation names the unknown joints it ties
// (one equation each: a distance, a point on a line). When the equations match the
// coordinates one to one (a maximum matching), each block is a strongly connected set of
// joints in "depends on" order. Returns the blocks in solving order, each a list of joint
// positions in `jointsOfEquation`'s numbering and the equations that solve it; empty when
// the set is not well-constrained (too few, too many or ill-matched equations).
struct SolveBlock {
    std::vector<int> joints;    // indices into the caller's unknown joints
    std::vector<int> equations; // indices into jointsOfEquation
};
std::vector<SolveBlock> solveOrder(int unknownJoints,
                                   const std::vector<std::vector<int>>& jointsOfEquation);

} // namespace kivo
