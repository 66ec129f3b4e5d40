/*
 * Lays a loop's joints, distances and on-line ties out once as the parameter, entity and
 * constraint arrays SolveSpace reads, so that a solve only copies positions in, calls Slvs_Solve
 * and copies the unknowns back. Parameters and entities refer to each other by handle, one more
 * than their place in the array, so both arrays only ever grow. A single unknown joint held by
 * exactly two ties skips the solver and is found by intersecting circles or lines. Both ways leave
 * the freedoms and the list of failed names behind for the caller, and both write positions only
 * on success.
 */
#include "linkage/LoopSolver.h"

#include "linkage/ClosedForm.h"
#include "linkage/LinkageModel.h"

#include <algorithm>
#include <unordered_map>

namespace kivo {

namespace {
// Constants (the plane, fixed and driven joints) live in one group, the unknowns in the
// other: SolveSpace solves for the parameters of the group it is asked to solve and takes
// every other group's as given.
constexpr Slvs_hGroup constants = 1;
constexpr Slvs_hGroup unknowns = 2;
constexpr Slvs_hEntity workplane = 3;
// One switch shared by every LoopSolver and read at each solve, so changing it also affects
// systems already built.
bool formulaWherePossible = true;
} // namespace

void LoopSolver::solveByFormulaWherePossible(bool on) { formulaWherePossible = on; }

LoopSolver::LoopSolver(const std::vector<int>& unknownJoints,
                       const std::vector<int>& constantJoints,
                       const std::vector<Distance>& distances, const std::vector<OnLine>& onLines)
    : unknown(unknownJoints), constant(constantJoints) {
    // The plane: origin at 0 and the identity orientation, so a point's (u, v) is its (x, y).
    for (double v : {0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0})
        params.push_back(Slvs_MakeParam(params.size() + 1, constants, v));
    // Handles 1 to 3 are the zeros of the origin and 4 to 7 the quaternion (1, 0, 0, 0), in the
    // order the loop above pushed them.
    entities.push_back(Slvs_MakePoint3d(1, constants, 1, 2, 3));
    entities.push_back(Slvs_MakeNormal3d(2, constants, 4, 5, 6, 7));
    entities.push_back(Slvs_MakeWorkplane(workplane, constants, 1, 2));

    // By joint number, for this system's joints only: one block of a linkage of thousands
    // of joints holds a few, not a table over every joint.
    std::unordered_map<int, Slvs_hEntity> pointOf;
    // paramOf keeps an index while the entities need handles: the first joint's u has index 7 and
    // handle 8, its v handle 9, and its point is entity 4, after the three of the plane.
    auto addPoint = [&](int joint, Slvs_hGroup group) {
        paramOf.push_back({joint, static_cast<int>(params.size())});
        const Slvs_hParam u = params.size() + 1;
        params.push_back(Slvs_MakeParam(u, group, 0));
        params.push_back(Slvs_MakeParam(u + 1, group, 0));
        pointOf[joint] = entities.size() + 1;
        entities.push_back(Slvs_MakePoint2d(pointOf[joint], group, workplane, u, u + 1));
    };
    for (int j : constant)
        addPoint(j, constants);
    for (int j : unknown)
        addPoint(j, unknowns);

    // Points come before constraints because these look up their handles. Every joint named here
    // must be in one of the two lists: operator[] would give an unlisted one handle 0, which is no
    // entity.
    for (const Distance& d : distances) {
        constraints.push_back(Slvs_MakeConstraint(constraints.size() + 1, unknowns,
                                                  SLVS_C_PT_PT_DISTANCE, workplane, d.length,
                                                  pointOf[d.a], pointOf[d.b], 0, 0));
        constraintNames.push_back(d.what);
    }
    for (const OnLine& s : onLines) {
        const Slvs_hEntity line = entities.size() + 1;
        entities.push_back(
            Slvs_MakeLineSegment(line, unknowns, workplane, pointOf[s.lineA], pointOf[s.lineB]));
        constraints.push_back(Slvs_MakeConstraint(constraints.size() + 1, unknowns,
                                                  SLVS_C_PT_ON_LINE, workplane, 0, pointOf[s.joint],
                                                  0, line, 0));
        constraintNames.push_back(s.what);
    }
    // Room for every constraint to be reported, and never empty even when there are none.
    failed.resize(constraints.size() + 1);

    // One joint between two known ones.
    if (unknown.size() == 1 && distances.size() + onLines.size() == 2) {
        const int j = unknown.front();
        bool known = true;
        for (const Distance& d : distances) {
            // Equal answers mean the distance names the joint at both ends or at neither, and then
            // no circle can be drawn for it. The next line swaps ends where needed so that b is
            // the known joint, the circle's centre.
            if ((d.a == j) == (d.b == j)) known = false; // not tied to exactly this joint
            formula.distances.push_back(d.a == j ? d : Distance{d.b, d.a, d.length, d.what});
        }
        for (const OnLine& s : onLines)
            if (s.joint != j || s.lineA == j || s.lineB == j) known = false;
        formula.onLines = onLines;
        formula.usable = known;
    }
}

// Reads the known joints straight from `joints`, so driven ones must be placed before the call.
// Where there are two crossings the previous position picks between them; two lines have at most
// one, so meetLines is not given it.
int LoopSolver::solveByFormula(std::vector<Point2>& joints) {
    const int j = unknown.front();
    const Point2 previous = joints[j];
    Point2 found{};
    bool met = false;
    const auto& ds = formula.distances;
    const auto& ls = formula.onLines;
    auto circle = [&](const Distance& d) { return Circle{joints[d.b], d.length}; };
    auto line = [&](const OnLine& s) { return Line{joints[s.lineA], joints[s.lineB]}; };
    if (ds.size() == 2)
        met = meetCircles(circle(ds[0]), circle(ds[1]), previous, found);
    else if (ds.size() == 1)
        met = meetCircleLine(circle(ds[0]), line(ls[0]), previous, found);
    else
        met = meetLines(line(ls[0]), line(ls[1]), found);
    // Two coordinates less two constraints leave no freedom.
    dof = 0;
    failedNames.clear();
    if (!met) return SLVS_RESULT_INCONSISTENT;
    joints[j] = found;
    return SLVS_RESULT_OKAY;
}

// Removes the first constraint of that name only, so several sharing a name take a call each. The
// rest keep their handles: without handle 2, handles 1 and 3 sit at indexes 0 and 1, which is why
// solve searches by handle.
void LoopSolver::drop(const std::string& what) {
    formula.usable = false; // fewer constraints: no longer a joint between two known ones
    for (size_t i = 0; i < constraints.size(); ++i) {
        if (constraintNames[i] != what) continue;
        constraints.erase(constraints.begin() + i);
        constraintNames.erase(constraintNames.begin() + i);
        return;
    }
}

int LoopSolver::solve(std::vector<Point2>& joints, bool findFailed) {
    if (formula.usable && formulaWherePossible && !findFailed) return solveByFormula(joints);
    if (unknown.size() > mostJoints) {
        dof = 0;
        failedNames.clear();
        return SLVS_RESULT_TOO_MANY_UNKNOWNS;
    }
    // Constants are copied too, since driven joints move between solves. Overwriting every joint's
    // value also keeps a failed solve's leftovers out of this start.
    for (const auto& [joint, param] : paramOf) {
        params[param].val = joints[joint].x;
        params[param + 1].val = joints[joint].y;
    }
    Slvs_System sys{};
    sys.param = params.data();
    sys.params = static_cast<int>(params.size());
    sys.entity = entities.data();
    sys.entities = static_cast<int>(entities.size());
    sys.constraint = constraints.data();
    sys.constraints = static_cast<int>(constraints.size());
    sys.calculateFaileds = findFailed ? 1 : 0;
    sys.failed = failed.data();
    // Goes in as the room in `failed` and comes back as the number of handles written there.
    sys.faileds = static_cast<int>(failed.size());
    Slvs_Solve(&sys, unknowns);
    dof = sys.dof;
    failedNames.clear();
    if (findFailed && sys.result != SLVS_RESULT_OKAY) {
        for (int i = 0; i < sys.faileds; ++i) {
            const Slvs_hConstraint h = failed[i];
            for (size_t c = 0; c < constraints.size(); ++c)
                if (constraints[c].h == h) failedNames.push_back(constraintNames[c]);
        }
    }
    // Any other code returns before the write-back, so the caller's pose stays as it was.
    if (sys.result != SLVS_RESULT_OKAY) return sys.result;
    for (const auto& [joint, param] : paramOf) {
        if (params[param].group != unknowns) continue;
        joints[joint].x = params[param].val;
        joints[joint].y = params[param + 1].val;
    }
    return SLVS_RESULT_OKAY;
}

} // namespace kivo
