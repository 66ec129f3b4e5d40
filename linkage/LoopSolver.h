#pragma once

#include <cstring> // slvs.h's inline helpers call memset without including it
#include <slvs.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace kivo {

struct Point2;

// One independent loop of a linkage handed to SolveSpace's constraint solver: the joints it
// moves are the unknowns, the fixed and driven joints it touches are constants, all points
// in one workplane (the linkage's plane). The system is built once; a solve only changes
// the constants' values and starts from the joints' current positions.
//
// A loop of one joint tied by two constraints to known joints (two bars: two circles; a bar
// and a slider's line; two lines) is solved by formula instead (ClosedForm.h), on the branch
// nearest where the joint is, as the solver's Newton steps from there find it: a few hundred
// instructions instead of the solver's set-up and iterations. Asked which constraints fail,
// it still asks the solver.
class LoopSolver {
  public:
    // The most joints SolveSpace solves at once: it takes fewer than 2048 unknowns, two a
    // joint. It finds a larger system too large only after writing out every equation, and
    // past 65535 constraints its equations' handles collide and it aborts; solve() refuses
    // one itself (SLVS_RESULT_TOO_MANY_UNKNOWNS) without handing it over.
    static constexpr std::size_t mostJoints = 1023;

    // Whether one-joint loops are solved by formula (on at start). Off, every loop goes to
    // SolveSpace: for comparing the two.
    static void solveByFormulaWherePossible(bool on);

    struct Distance {
        int a, b;
        double length;
        std::string what; // names the element in messages ("bar 2-3")
    };
    struct OnLine {
        int joint, lineA, lineB;
        std::string what;
    };

    // unknown: the joints this loop solves; constant: the fixed or driven joints its
    // constraints also name. Joint numbers index the positions handed to solve.
    LoopSolver(const std::vector<int>& unknown, const std::vector<int>& constant,
               const std::vector<Distance>& distances, const std::vector<OnLine>& onLines);

    // Solves with the constants at their positions in `joints`, starting the unknowns from
    // theirs; on success writes the unknowns back and returns SLVS_RESULT_OKAY, otherwise
    // leaves `joints` untouched and returns the solver's result code.
    // findFailed asks the solver which constraints are at fault (slow: build time only).
    int solve(std::vector<Point2>& joints, bool findFailed = false);

    int freedoms() const { return dof; }                                   // from the latest solve
    const std::vector<std::string>& faulty() const { return failedNames; } // ditto, if asked
    const std::vector<int>& unknownJoints() const { return unknown; }
    const std::vector<int>& constantJoints() const { return constant; }
    // Leaves the constraint out from now on (a redundant one, as reported by faulty()).
    void drop(const std::string& what);

  private:
    // The one-joint block solved by formula, when the loop is one.
    struct Formula {
        bool usable = false;
        std::vector<Distance> distances; // each from the joint to a known joint (b)
        std::vector<OnLine> onLines;     // each the joint on a line of known joints
    };
    Formula formula;
    int solveByFormula(std::vector<Point2>& joints);

    std::vector<int> unknown, constant;
    std::vector<std::pair<int, int>> paramOf; // each joint and the index of its u parameter
    std::vector<Slvs_Param> params;
    std::vector<Slvs_Entity> entities;
    std::vector<Slvs_Constraint> constraints;
    std::vector<std::string> constraintNames; // parallel to constraints
    std::vector<Slvs_hConstraint> failed;
    std::vector<std::string> failedNames;
    int dof = 0;
};

} // namespace kivo
