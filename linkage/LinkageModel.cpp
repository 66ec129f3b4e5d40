#include "linkage/LinkageModel.h"

#include "draw/Report.h"
#include "linkage/LoopSolver.h"
#include "linkage/SolveOrder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <set>
#include <utility>

namespace kivo {

namespace {
constexpr double pi = 3.14159265358979323846;
constexpr double turn = 2 * pi;

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

double distance(Point2 a, Point2 b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Union-find over joint numbers, for splitting the linkage into independent loops.
int rootOf(std::vector<int>& parent, int j) {
    while (parent[j] != j)
        j = parent[j] = parent[parent[j]];
    return j;
}
} // namespace

DriverFunction linear(double start, double rate) {
    return [start, rate](double t) { return start + rate * t; };
}

LinkageModel::LinkageModel(std::string name) : linkageName(std::move(name)) {}
LinkageModel::~LinkageModel() = default;
LinkageModel::LinkageModel(LinkageModel&&) noexcept = default;
LinkageModel& LinkageModel::operator=(LinkageModel&&) noexcept = default;

int LinkageModel::loops() const { return static_cast<int>(loopSolvers.size()); }

bool LinkageModel::validJoint(int j, const std::string& what) {
    if (j >= 0 && j < static_cast<int>(jointList.size())) return true;
    reportProblem("linkage '" + linkageName + "': " + what + " names joint " + std::to_string(j) +
                  ", which does not exist; refused");
    return false;
}

namespace {
// "kind 'name'" for a given name, else the default.
std::string said(const char* kind, const std::string& name, const std::string& byDefault) {
    return name.empty() ? byDefault : std::string(kind) + " '" + name + "'";
}
template <typename T> bool inRange(int i, const std::vector<T>& list) {
    return i >= 0 && i < static_cast<int>(list.size());
}
} // namespace

std::string LinkageModel::jointName(int j) const {
    return hasJointName(j) ? jointList[j].name : "joint " + std::to_string(j);
}
std::string LinkageModel::plateName(int p) const {
    return hasPlateName(p) ? plateNames[p] : "plate " + std::to_string(p);
}
std::string LinkageModel::driverName(int d) const {
    if (hasDriverName(d)) return driverList[d].name;
    const bool slide = inRange(d, driverList) && !driverList[d].crank;
    return (slide ? "slide " : "crank ") + std::to_string(d);
}
std::string LinkageModel::barName(int b) const {
    if (!inRange(b, barList)) return "bar " + std::to_string(b);
    const Bar& bar = barList[b];
    if (!bar.name.empty()) return bar.name;
    if (bar.plate >= 0) return plateName(bar.plate);
    if (bar.crank >= 0) return driverName(bar.crank);
    return "bar " + std::to_string(b);
}
std::string LinkageModel::sliderName(int s) const {
    if (!inRange(s, sliderList)) return "slider " + std::to_string(s);
    const Slider& slider = sliderList[s];
    if (!slider.name.empty()) return slider.name;
    if (slider.slide >= 0) return driverName(slider.slide);
    return "slider " + std::to_string(s);
}

bool LinkageModel::hasJointName(int j) const {
    return inRange(j, jointList) && !jointList[j].name.empty();
}
bool LinkageModel::hasPlateName(int p) const {
    return inRange(p, plateNames) && !plateNames[p].empty();
}
bool LinkageModel::hasDriverName(int d) const {
    return inRange(d, driverList) && !driverList[d].name.empty();
}
bool LinkageModel::hasBarName(int b) const {
    if (!inRange(b, barList)) return false;
    const Bar& bar = barList[b];
    return !bar.name.empty() || hasPlateName(bar.plate) || hasDriverName(bar.crank);
}
bool LinkageModel::hasSliderName(int s) const {
    if (!inRange(s, sliderList)) return false;
    return !sliderList[s].name.empty() || hasDriverName(sliderList[s].slide);
}

int LinkageModel::jointNamed(const std::string& name) const {
    if (name.empty()) return -1;
    for (size_t j = 0; j < jointList.size(); ++j)
        if (jointList[j].name == name) return static_cast<int>(j);
    return -1;
}

namespace {
template <typename T, typename Set>
void nameElement(const std::string& linkage, const char* kind, int i, std::vector<T>& list,
                 std::string name, Set set) {
    if (i >= 0 && i < static_cast<int>(list.size())) {
        set(list[i], std::move(name));
        return;
    }
    reportProblem("linkage '" + linkage + "': no " + kind + " " + std::to_string(i) + " to call '" +
                  name + "'; ignored");
}
} // namespace

void LinkageModel::nameJoint(int j, std::string name) {
    nameElement(linkageName, "joint", j, jointList, std::move(name),
                [](Joint& e, std::string n) { e.name = std::move(n); });
}
void LinkageModel::nameBar(int b, std::string name) {
    nameElement(linkageName, "bar", b, barList, std::move(name),
                [](Bar& e, std::string n) { e.name = std::move(n); });
}
void LinkageModel::namePlate(int p, std::string name) {
    nameElement(linkageName, "plate", p, plateNames, std::move(name),
                [](std::string& e, std::string n) { e = std::move(n); });
}
void LinkageModel::nameSlider(int s, std::string name) {
    nameElement(linkageName, "slider", s, sliderList, std::move(name),
                [](Slider& e, std::string n) { e.name = std::move(n); });
}
void LinkageModel::nameDriver(int d, std::string name) {
    nameElement(linkageName, "driver", d, driverList, std::move(name),
                [](Driver& e, std::string n) { e.name = std::move(n); });
}

std::string LinkageModel::jointSaid(int j) const {
    return said("joint", hasJointName(j) ? jointList[j].name : "", jointName(j));
}
std::string LinkageModel::plateSaid(int p) const {
    return said("plate", hasPlateName(p) ? plateNames[p] : "", plateName(p));
}
std::string LinkageModel::driverSaid(int d) const {
    const bool slide = inRange(d, driverList) && !driverList[d].crank;
    return said(slide ? "slide" : "crank", hasDriverName(d) ? driverList[d].name : "",
                driverName(d));
}
std::string LinkageModel::barSaid(int b) const {
    const Bar& bar = barList[b];
    std::string what;
    if (!bar.name.empty())
        what = said("bar", bar.name, "");
    else if (bar.plate >= 0)
        what = plateSaid(bar.plate) + " (its edge";
    else if (bar.crank >= 0)
        what = driverSaid(bar.crank);
    else
        what = barName(b);
    what += bar.plate >= 0 && bar.name.empty() ? " " : " (";
    return what + jointSaid(bar.a) + " to " + jointSaid(bar.b) + ")";
}
std::string LinkageModel::sliderSaid(int s) const {
    const Slider& slider = sliderList[s];
    std::string what;
    if (!slider.name.empty())
        what = said("slider", slider.name, "");
    else if (slider.slide >= 0)
        what = driverSaid(slider.slide);
    else
        what = sliderName(s);
    return what + " (" + jointSaid(slider.joint) + ")";
}

int LinkageModel::joint(double x, double y, std::string name) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        reportProblem("linkage '" + linkageName +
                      "': " + (name.empty() ? "a joint" : said("joint", name, "")) + " at (" +
                      number(x) + ", " + number(y) + ") is not a finite point; refused");
        return -1;
    }
    built = false;
    jointList.push_back({{x, y}, false, false, std::move(name)});
    pose.push_back({x, y});
    return static_cast<int>(jointList.size()) - 1;
}

int LinkageModel::fixedJoint(double x, double y, std::string name) {
    const int j = joint(x, y, std::move(name));
    if (j >= 0) jointList[j].fixed = true;
    return j;
}

int LinkageModel::bar(int a, int b, std::string name) {
    const std::string what = name.empty() ? "a bar" : said("bar", name, "");
    if (!validJoint(a, what) || !validJoint(b, what)) return -1;
    return bar(a, b, distance(jointList[a].given, jointList[b].given), std::move(name));
}

int LinkageModel::bar(int a, int b, double length, std::string name) {
    const std::string what =
        name.empty() ? "bar " + std::to_string(barList.size()) : said("bar", name, "");
    if (!validJoint(a, what) || !validJoint(b, what)) return -1;
    if (!std::isfinite(length) || length <= 0 || a == b) {
        reportProblem("linkage '" + linkageName + "': " + what + " (" + jointSaid(a) + " to " +
                      jointSaid(b) + ") of length " + number(length) +
                      " refused: a bar needs two joints and a finite length above 0");
        return -1;
    }
    built = false;
    barList.push_back({a, b, length, -1, -1, std::move(name)});
    return static_cast<int>(barList.size()) - 1;
}

int LinkageModel::plate(const std::vector<int>& joints, std::string name) {
    const std::string what = said("plate", name, "plate " + std::to_string(plateTotal));
    if (joints.size() < 3) {
        reportProblem("linkage '" + linkageName + "': " + what +
                      " needs three joints or more; refused");
        return -1;
    }
    for (int j : joints)
        if (!validJoint(j, what)) return -1;
    // Joints on one line are not held rigid by distances between them: the plate could fold
    // about any joint between its ends. Measured against the plate's span, so the plate's
    // own size and units do not matter.
    size_t far1 = 0, far2 = 0;
    double span = 0;
    for (size_t i = 0; i < joints.size(); ++i)
        for (size_t k = i + 1; k < joints.size(); ++k) {
            const double d = distance(jointList[joints[i]].given, jointList[joints[k]].given);
            if (d > span) span = d, far1 = i, far2 = k;
        }
    const Point2 p = jointList[joints[far1]].given, q = jointList[joints[far2]].given;
    double widest = 0; // the furthest any joint lies off the line p-q
    for (int j : joints) {
        const Point2 r = jointList[j].given;
        if (span > 0)
            widest = std::max(
                widest, std::abs((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x)) / span);
    }
    if (widest <= collinearSpan * span) {
        std::string list;
        for (size_t i = 0; i < joints.size(); ++i)
            list += (i == 0 ? "" : i + 1 == joints.size() ? " and " : ", ") + jointSaid(joints[i]);
        reportProblem("linkage '" + linkageName + "': " + what + " has " + list +
                      " all on one line (or in one place), which holds no plate rigid; refused");
        return -1;
    }
    const size_t first = barList.size();
    // Each joint tied to the two before it: 1 + 2(n - 2) = 2n - 3 distances, the fewest that
    // hold n points rigid in the plane; one more would be redundant.
    const int id = plateTotal;
    for (size_t k = 1; k < joints.size(); ++k) {
        for (size_t back = 1; back <= std::min<size_t>(2, k); ++back) {
            if (bar(joints[k], joints[k - back]) < 0) {
                barList.resize(first);
                return -1;
            }
            barList.back().plate = id;
        }
    }
    plateNames.push_back(std::move(name));
    return plateTotal++;
}

int LinkageModel::slider(int j, int lineA, int lineB, std::string name) {
    const std::string what = said("slider", name, "slider " + std::to_string(sliderList.size()));
    if (!validJoint(j, what) || !validJoint(lineA, what) || !validJoint(lineB, what)) return -1;
    if (lineA == lineB || distance(jointList[lineA].given, jointList[lineB].given) <= 0) {
        reportProblem("linkage '" + linkageName + "': " + what + " of " + jointSaid(j) +
                      ": a slider's line needs two joints apart; refused");
        return -1;
    }
    built = false;
    sliderList.push_back({j, lineA, lineB, -1, std::move(name)});
    return static_cast<int>(sliderList.size()) - 1;
}

int LinkageModel::crank(int pivot, int tip, DriverFunction angle, std::string name) {
    const std::string what = said("crank", name, "crank " + std::to_string(driverList.size()));
    if (!validJoint(pivot, what) || !validJoint(tip, what)) return -1;
    if (!jointList[pivot].fixed || jointList[tip].fixed || jointList[tip].driven || !angle) {
        reportProblem("linkage '" + linkageName + "': a crank turns a free joint about a fixed " +
                      "pivot, with an angle function; " + what + " about " + jointSaid(pivot) +
                      " turning " + jointSaid(tip) + " refused");
        return -1;
    }
    const Point2 p = jointList[pivot].given, q = jointList[tip].given;
    // The bar already between them, if any, is the crank: a second one would only repeat or
    // contradict it.
    int barNumber = -1;
    for (size_t b = 0; b < barList.size() && barNumber < 0; ++b)
        if ((barList[b].a == pivot && barList[b].b == tip) ||
            (barList[b].a == tip && barList[b].b == pivot))
            barNumber = static_cast<int>(b);
    const bool made = barNumber < 0;
    if (made) barNumber = bar(pivot, tip);
    if (barNumber < 0) return -1;
    built = false;
    jointList[tip].driven = true;
    Driver d{true, pivot, tip, -1, -1, barList[barNumber].length, std::move(angle)};
    d.current = std::atan2(q.y - p.y, q.x - p.x); // the given pose's own angle
    d.bar = barNumber;
    d.shown = d.current * 180 / pi;
    d.name = std::move(name);
    driverList.push_back(std::move(d));
    const int number = static_cast<int>(driverList.size()) - 1;
    if (made) barList[barNumber].crank = number;
    return number;
}

int LinkageModel::slide(int j, int lineA, int lineB, DriverFunction place, std::string name) {
    const std::string what = said("slide", name, "slide " + std::to_string(driverList.size()));
    if (!validJoint(j, what) || !validJoint(lineA, what) || !validJoint(lineB, what)) return -1;
    if (!jointList[lineA].fixed || !jointList[lineB].fixed || jointList[j].fixed ||
        jointList[j].driven || !place) {
        reportProblem("linkage '" + linkageName + "': a driven slider moves a free joint " +
                      "along a line through two fixed joints, with a place function; " + what +
                      " of " + jointSaid(j) + " refused");
        return -1;
    }
    const int sliderNumber = slider(j, lineA, lineB);
    if (sliderNumber < 0) return -1;
    const Point2 a = jointList[lineA].given, b = jointList[lineB].given, p = jointList[j].given;
    const double track = distance(a, b);
    jointList[j].driven = true;
    Driver d{false, -1, j, lineA, lineB, 0, std::move(place)};
    d.current = ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / track;
    d.shown = d.current;
    d.name = std::move(name);
    driverList.push_back(std::move(d));
    const int number = static_cast<int>(driverList.size()) - 1;
    sliderList[sliderNumber].slide = number;
    return number;
}

namespace {
// One loop's system, or one block of it: the joints it solves, the known ones (or ones
// solved before it) that its constraints also name, and the constraints.
struct SystemPlan {
    std::vector<int> unknown, constant;
    std::vector<LoopSolver::Distance> distances;
    std::vector<LoopSolver::OnLine> onLines;
};

// The loop's blocks in solving order (SolveOrder.h), each with the constraints that solve
// it; empty when the loop does not split (one block, or not well-constrained).
std::vector<SystemPlan> blocksOf(const SystemPlan& loop, size_t jointCount) {
    // Marks by joint number, so a loop of thousands of joints is split in time linear in
    // its constraints.
    std::vector<int> position(jointCount, -1); // a joint's place among the loop's unknowns
    for (size_t at = 0; at < loop.unknown.size(); ++at)
        position[loop.unknown[at]] = static_cast<int>(at);
    auto unknownsOf = [&](std::initializer_list<int> joints) {
        std::vector<int> found;
        for (int j : joints) {
            const int at = position[j];
            if (at >= 0 && std::find(found.begin(), found.end(), at) == found.end())
                found.push_back(at);
        }
        return found;
    };
    std::vector<std::vector<int>> jointsOfEquation;
    for (const LoopSolver::Distance& d : loop.distances)
        jointsOfEquation.push_back(unknownsOf({d.a, d.b}));
    for (const LoopSolver::OnLine& s : loop.onLines)
        jointsOfEquation.push_back(unknownsOf({s.joint, s.lineA, s.lineB}));
    const std::vector<SolveBlock> order =
        solveOrder(static_cast<int>(loop.unknown.size()), jointsOfEquation);
    if (order.size() <= 1) return {};
    const int distanceCount = static_cast<int>(loop.distances.size());
    std::vector<int> mark(jointCount, -1); // the block that last named the joint
    std::vector<SystemPlan> blocks(order.size());
    for (size_t b = 0; b < order.size(); ++b) {
        SystemPlan& block = blocks[b];
        const int inBlock = static_cast<int>(2 * b), named = inBlock + 1;
        for (int at : order[b].joints) {
            block.unknown.push_back(loop.unknown[at]);
            mark[loop.unknown[at]] = inBlock;
        }
        auto note = [&](int j) {
            if (mark[j] == inBlock || mark[j] == named) return;
            mark[j] = named;
            block.constant.push_back(j);
        };
        for (int e : order[b].equations) {
            if (e < distanceCount) {
                const LoopSolver::Distance& d = loop.distances[e];
                block.distances.push_back(d);
                note(d.a), note(d.b);
            } else {
                const LoopSolver::OnLine& s = loop.onLines[e - distanceCount];
                block.onLines.push_back(s);
                note(s.joint), note(s.lineA), note(s.lineB);
            }
        }
    }
    return blocks;
}

// Whether the constraint named `what` holds in `joints`, to a millionth of its size.
bool holdsIn(const std::vector<Point2>& joints, const std::string& what,
             const std::vector<LoopSolver::Distance>& distances,
             const std::vector<LoopSolver::OnLine>& onLines) {
    for (const LoopSolver::Distance& d : distances)
        if (d.what == what)
            return std::abs(distance(joints[d.a], joints[d.b]) - d.length) <= 1e-6 * d.length;
    for (const LoopSolver::OnLine& s : onLines) {
        if (s.what != what) continue;
        const Point2 a = joints[s.lineA], b = joints[s.lineB], p = joints[s.joint];
        const double track = distance(a, b);
        const double off = std::abs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x));
        return off <= 1e-6 * track * track; // the distance off the line times the track
    }
    return true;
}
} // namespace

int LinkageModel::buildSystems(std::vector<std::string>& said, std::vector<int>& fighting) {
    loopSolvers.clear();
    blockSolvers.clear();
    frameSolvers.clear();
    carried.clear();
    std::vector<SystemPlan> plans;
    // Each joint starts where it is: as given before the first solve, and once the linkage
    // has moved, where it was solved, so an element added later does not send the linkage
    // back to the assembly nearest the joints as first given.
    otherWayKnown = false;
    assembled = true;
    assemblyHopeless = false;
    std::vector<double> values;
    for (const Driver& d : driverList)
        values.push_back(d.current);
    placeDriven(values);

    auto isConstant = [&](int j) { return known(j); };
    // Joints tied by a constraint that has an unknown among them share a loop; fixed and
    // driven joints are known, so they join nothing.
    std::vector<int> parent(jointList.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto tie = [&](std::initializer_list<int> js) {
        int first = -1;
        for (int j : js) {
            if (isConstant(j)) continue;
            if (first < 0)
                first = j;
            else
                parent[rootOf(parent, j)] = rootOf(parent, first);
        }
    };
    for (const Bar& b : barList)
        tie({b.a, b.b});
    for (const Slider& s : sliderList)
        tie({s.joint, s.lineA, s.lineB});

    std::vector<int> roots;
    for (size_t j = 0; j < jointList.size(); ++j)
        if (!isConstant(static_cast<int>(j)) && rootOf(parent, j) == static_cast<int>(j))
            roots.push_back(static_cast<int>(j));
    // The loop that last listed a joint, so a loop of thousands of joints is listed in time
    // linear in its elements.
    std::vector<int> listedIn(jointList.size(), -1);
    for (int root : roots) {
        std::vector<int> unknown, constant;
        std::vector<LoopSolver::Distance> distances;
        std::vector<LoopSolver::OnLine> onLines;
        std::set<std::pair<int, int>> tied; // the joints of each bar, the lower first
        auto inLoop = [&](int j) { return !isConstant(j) && rootOf(parent, j) == root; };
        auto note = [&](int j) {
            if (listedIn[j] == root) return;
            listedIn[j] = root;
            (isConstant(j) ? constant : unknown).push_back(j);
        };
        for (size_t j = 0; j < jointList.size(); ++j)
            if (inLoop(static_cast<int>(j))) note(static_cast<int>(j));
        for (const Bar& b : barList) {
            if (!inLoop(b.a) && !inLoop(b.b)) continue;
            // A second bar between the same two joints is redundant (or contradicts the
            // first). Left to the solver, such a pair is not always found: now and then it
            // fails the whole loop without naming a culprit.
            const bool twin = !tied.insert(std::minmax(b.a, b.b)).second;
            const int number = static_cast<int>(&b - barList.data());
            if (twin) {
                said.push_back("linkage '" + linkageName + "': " + barSaid(number) +
                               " is redundant or contradicts the others; left out");
                continue;
            }
            note(b.a), note(b.b);
            distances.push_back({b.a, b.b, b.length, barSaid(number)});
        }
        for (const Slider& s : sliderList) {
            if (!inLoop(s.joint) && !inLoop(s.lineA) && !inLoop(s.lineB)) continue;
            note(s.joint), note(s.lineA), note(s.lineB);
            onLines.push_back(
                {s.joint, s.lineA, s.lineB, sliderSaid(static_cast<int>(&s - sliderList.data()))});
        }
        loopSolvers.push_back(std::make_unique<LoopSolver>(unknown, constant, distances, onLines));
        plans.push_back({unknown, constant, distances, onLines});
    }

    // The first pose: the assembly nearest the given positions, with the drivers where the
    // given positions put them. Redundant constraints are named and left out one at a time.
    // Each block starts every update carried along with the joints it hangs from.
    auto addBlocks = [&](const std::vector<SystemPlan>& blocks) {
        for (const SystemPlan& block : blocks) {
            blockSolvers.push_back(std::make_unique<LoopSolver>(block.unknown, block.constant,
                                                                block.distances, block.onLines));
            frameSolvers.push_back(blockSolvers.back().get());
            carried.push_back(true);
        }
    };
    // A loop (or the block of it named by `tooLarge`'s words) that was not put together:
    // one line for the linkage, as a second loop that fails too says nothing new.
    auto notAssembled = [&](int result, const std::string& tooLarge) {
        if (assembled && result == SLVS_RESULT_TOO_MANY_UNKNOWNS)
            said.push_back("linkage '" + linkageName + "': " + tooLarge +
                           " is more than the solver takes at once (about 1000); the joints "
                           "stay where they are");
        else if (assembled)
            said.push_back("linkage '" + linkageName + "' cannot be put together " +
                           (solvedOnce ? "near where its joints are; they stay there"
                                       : "near the joints as given; they stay as given"));
        assembled = false;
        assemblyHopeless |= result == SLVS_RESULT_TOO_MANY_UNKNOWNS;
    };
    int freedoms = 0;
    for (size_t l = 0; l < loopSolvers.size(); ++l) {
        const SystemPlan& plan = plans[l];
        LoopSolver* loop = loopSolvers[l].get();
        int result = loop->solve(pose, true);
        ++solveCount;
        if (result == SLVS_RESULT_TOO_MANY_UNKNOWNS) {
            // More unknowns than the solver takes at once. A loop that splits is put together
            // block by block, each from the joints placed before it, nearest where its own
            // joints are; only a block itself too large is refused. Smaller loops keep the
            // whole solve, whose Newton steps may settle on another assembly than solving
            // block after block from rough first guesses would.
            const std::vector<SystemPlan> blocks = blocksOf(plan, jointList.size());
            if (!blocks.empty()) {
                const size_t first = blockSolvers.size();
                addBlocks(blocks);
                std::vector<Point2> trial = pose;
                int blockFreedoms = 0;
                size_t b = 0;
                for (; b < blocks.size(); ++b) {
                    LoopSolver& block = *blockSolvers[first + b];
                    result = block.solve(trial);
                    ++solveCount;
                    if (result != SLVS_RESULT_OKAY) break;
                    blockFreedoms += block.freedoms();
                }
                if (result == SLVS_RESULT_OKAY) {
                    pose = trial;
                    freedoms += blockFreedoms;
                } else {
                    notAssembled(result, "a block of " + std::to_string(blocks[b].unknown.size()) +
                                             " joints that depend on each other");
                }
                continue;
            }
        }
        const bool whole = result == SLVS_RESULT_OKAY && loop->freedoms() == 0;
        std::vector<Point2> trial = pose;
        std::vector<std::string> leftOut;
        for (int tries = 0;
             result == SLVS_RESULT_INCONSISTENT && !loop->faulty().empty() && tries < 8; ++tries) {
            leftOut.push_back(loop->faulty().back());
            loop->drop(leftOut.back());
            result = loop->solve(trial, true);
            ++solveCount;
        }
        // The solver names a constraint it cannot satisfy with the others the same way
        // whether it repeats them or contradicts them (a rod too short to reach its track).
        // A repeated one holds in the pose found without it; one that does not hold was no
        // repeat, and leaving it out would free the loop: kept whole, it cannot be put
        // together.
        if (!leftOut.empty()) {
            const bool repeats =
                result == SLVS_RESULT_OKAY &&
                std::all_of(leftOut.begin(), leftOut.end(), [&](const std::string& what) {
                    return holdsIn(trial, what, plan.distances, plan.onLines);
                });
            if (repeats) {
                for (const std::string& what : leftOut)
                    said.push_back("linkage '" + linkageName + "': " + what +
                                   " is redundant or contradicts the others; left out");
                pose = trial;
            } else {
                loopSolvers[l] = std::make_unique<LoopSolver>(plan.unknown, plan.constant,
                                                              plan.distances, plan.onLines);
                loop = loopSolvers[l].get();
                result = SLVS_RESULT_INCONSISTENT;
            }
        }
        const std::vector<SystemPlan> blocks =
            whole ? blocksOf(plan, jointList.size()) : std::vector<SystemPlan>{};
        if (blocks.empty()) {
            frameSolvers.push_back(loop);
            carried.push_back(false);
        } else {
            addBlocks(blocks);
        }
        if (result != SLVS_RESULT_OKAY) {
            notAssembled(result,
                         "a loop of " + std::to_string(plan.unknown.size()) + " free joints");
        } else {
            // A loop that was not put together has no count of freedoms worth telling.
            freedoms += loop->freedoms();
        }
    }
    // A bar between two known joints, one of them driven, is one equation that no loop
    // solves: two drivers that fight each other, unless it is a crank's own bar.
    for (const Bar& b : barList) {
        if (!isConstant(b.a) || !isConstant(b.b)) continue;
        if (jointList[b.a].fixed && jointList[b.b].fixed) continue;
        bool cranksOwn = false;
        for (const Driver& d : driverList)
            cranksOwn |= d.crank && !d.overruled &&
                         ((d.pivot == b.a && d.joint == b.b) || (d.pivot == b.b && d.joint == b.a));
        if (cranksOwn) continue;
        --freedoms;
        fighting.push_back(static_cast<int>(&b - barList.data()));
    }
    return freedoms;
}

bool LinkageModel::known(int j) const {
    if (jointList[j].fixed) return true;
    if (!jointList[j].driven) return false;
    for (const Driver& d : driverList)
        if (d.joint == j) return !d.overruled;
    return false;
}

void LinkageModel::build() {
    built = true;
    for (Driver& d : driverList)
        d.overruled = false;
    pose.resize(jointList.size());
    const std::vector<Point2> startPose = pose;
    std::vector<std::string> said;
    std::vector<int> fighting;
    const int freedoms = buildSystems(said, fighting);
    for (const std::string& line : said)
        reportProblem(line);
    const int driverCount = static_cast<int>(driverList.size());
    const std::string head = "linkage '" + linkageName + "' has " +
                             std::to_string(freedoms + driverCount) + " degrees of freedom but " +
                             std::to_string(driverCount) + " driver" +
                             (driverCount == 1 ? "" : "s");
    // Drivers that fight could only be obeyed by stretching a bar: it holds still instead.
    overDriven = !fighting.empty();
    if (!overDriven) {
        // Unassembled, it has said so: one line is enough, and its count could be wrong.
        if (freedoms != 0 && assembled)
            reportProblem(head + (freedoms > 0 ? ": its motion is not fully set"
                                               : ": its drivers work against each other"));
        return;
    }
    if (!assembled) return;
    // Of two drivers that fight, the later one yields: its joint is solved as a free one.
    auto driverOf = [&](int j) {
        for (size_t i = 0; i < driverList.size(); ++i)
            if (driverList[i].joint == j && !jointList[j].fixed) return static_cast<int>(i);
        return -1;
    };
    std::vector<int> named;
    std::vector<std::string> against; // the fighting drivers, then bars to the frame
    auto name = [&](int driver) {
        if (driver < 0 || std::find(named.begin(), named.end(), driver) != named.end()) return;
        named.push_back(driver);
    };
    std::vector<int> frameBars;
    for (int b : fighting) {
        const int da = driverOf(barList[b].a), db = driverOf(barList[b].b);
        name(da), name(db);
        if (da < 0 || db < 0) frameBars.push_back(b);
        const bool settled =
            (da >= 0 && driverList[da].overruled) || (db >= 0 && driverList[db].overruled);
        if (!settled) driverList[std::max(da, db)].overruled = true;
    }
    std::sort(named.begin(), named.end());
    for (int d : named)
        against.push_back("the " + driverSaid(d));
    for (int b : frameBars)
        against.push_back(barSaid(b));
    std::string list;
    for (size_t i = 0; i < against.size(); ++i)
        list += (i == 0 ? "" : i + 1 == against.size() ? " and " : ", ") + against[i];
    std::string yielding;
    int yielded = 0;
    for (const Driver& d : driverList)
        if (d.overruled)
            yielding += (yielded++ == 0 ? "" : ", ") + std::string("the ") +
                        driverSaid(static_cast<int>(&d - driverList.data()));
    reportProblem(head + ": " + list + " work against each other; it will not move (" + yielding +
                  (yielded == 1 ? " yields)" : " yield)"));
    // The pose the drivers that yield do not set, solved from the one it had (the last one
    // solved, or as given): no bar stretched. Anything that solve finds was said above or
    // follows from the fight.
    pose = startPose;
    said.clear();
    fighting.clear();
    buildSystems(said, fighting);
    for (Driver& d : driverList) {
        if (!d.overruled) continue;
        const Point2 at = pose[d.joint];
        if (d.crank) {
            const Point2 p = pose[d.pivot];
            const double angle = std::atan2(at.y - p.y, at.x - p.x);
            d.current += std::remainder(angle - d.current, turn); // keeps its turns
        } else {
            const Point2 a = pose[d.lineA], b = pose[d.lineB];
            d.current = ((at.x - a.x) * (b.x - a.x) + (at.y - a.y) * (b.y - a.y)) / distance(a, b);
        }
    }
}

void LinkageModel::placeDriven(const std::vector<double>& values) {
    for (size_t i = 0; i < driverList.size(); ++i) {
        Driver& d = driverList[i];
        d.current = values[i];
        if (d.overruled) continue; // its joint is a free one
        if (d.crank) {
            const Point2 p = pose[d.pivot];
            pose[d.joint] = {p.x + d.radius * std::cos(d.current),
                             p.y + d.radius * std::sin(d.current)};
        } else {
            const Point2 a = pose[d.lineA], b = pose[d.lineB];
            const double track = distance(a, b);
            pose[d.joint] = {a.x + (b.x - a.x) * d.current / track,
                             a.y + (b.y - a.y) * d.current / track};
        }
    }
}

namespace {
// Moves the joints a system solves the way the joints it hangs from moved since `from`, as
// one rigid piece (the turn and shift that best take those joints from where they were to
// where they are now), so that the solve starts on the assembly the joints were on. Down a
// long chain of blocks a small turn near its root moves the far joints further than their
// two assemblies lie apart: started from where it was, such a joint would be found on the
// other one, the chain folded.
void carryAlong(const LoopSolver& system, const std::vector<Point2>& from,
                std::vector<Point2>& pose) {
    const std::vector<int>& known = system.constantJoints();
    if (known.empty()) return;
    Point2 was{}, now{};
    for (int j : known) {
        was.x += from[j].x, was.y += from[j].y;
        now.x += pose[j].x, now.y += pose[j].y;
    }
    const double n = static_cast<double>(known.size());
    was = {was.x / n, was.y / n}, now = {now.x / n, now.y / n};
    double dot = 0, cross = 0;
    for (int j : known) {
        const double ax = from[j].x - was.x, ay = from[j].y - was.y;
        const double bx = pose[j].x - now.x, by = pose[j].y - now.y;
        dot += ax * bx + ay * by;
        cross += ax * by - ay * bx;
    }
    // The turn's cosine and sine; none when the known joints give no direction (only one).
    const double length = std::sqrt(dot * dot + cross * cross); // scene sizes: no overflow
    const double c = length > 0 ? dot / length : 1, s = length > 0 ? cross / length : 0;
    for (int j : system.unknownJoints()) {
        const double x = pose[j].x - was.x, y = pose[j].y - was.y;
        pose[j] = {now.x + c * x - s * y, now.y + s * x + c * y};
    }
}
} // namespace

bool LinkageModel::solveAll(const std::vector<Point2>& from) {
    // Blocks in solving order: each starts from the joints the blocks before it placed.
    for (size_t i = 0; i < frameSolvers.size(); ++i) {
        if (carried[i]) carryAlong(*frameSolvers[i], from, pose);
        ++solveCount;
        if (frameSolvers[i]->solve(pose) != SLVS_RESULT_OKAY) return false;
    }
    return true;
}

std::string LinkageModel::describe(int driver, double value) const {
    if (driverList[driver].crank) {
        double degrees = std::fmod(value * 180 / pi, 360.0);
        if (degrees < 0) degrees += 360;
        return "the " + driverSaid(driver) + " cannot reach " + number(degrees) + " degrees";
    }
    return "the " + driverSaid(driver) + " cannot reach " + number(value) + " along its track";
}

std::vector<double> LinkageModel::driverValues() const {
    std::vector<double> values;
    for (const Driver& d : driverList)
        values.push_back(d.current);
    return values;
}

LinkageModel::Walk LinkageModel::walkTo(const std::vector<double>& targets, bool allowReverse,
                                        std::vector<double>* stuckAt) {
    const size_t n = driverList.size();
    std::vector<double> start(n), delta(n);
    int steps = 0;
    for (size_t i = 0; i < n; ++i) {
        const Driver& d = driverList[i];
        start[i] = d.current;
        delta[i] = targets[i] - d.current;
        double step;
        if (d.crank) {
            delta[i] = std::fmod(delta[i], turn); // at most one turn, the way it moved
            step = crankStepDegrees * pi / 180;
        } else {
            step = slideStepFraction * distance(pose[d.lineA], pose[d.lineB]);
        }
        // Bounded before the cast: a far target (or a track that closed up) asks for more
        // steps than a frame takes anyway.
        const double wanted = std::ceil(std::abs(delta[i]) / step - 1e-9);
        const double cap = 1e6;
        steps = std::max(steps, static_cast<int>(wanted < cap ? wanted : cap));
    }
    if (steps == 0) return Walk::reached;
    const int taken = std::min(steps, maxStepsPerFrame);
    std::vector<double> values(n);
    for (int k = 1; k <= taken; ++k) {
        for (size_t i = 0; i < n; ++i)
            values[i] = start[i] + delta[i] * k / steps;
        const std::vector<Point2> before = pose;
        const std::vector<double> held = driverValues();
        placeDriven(values);
        if (solveAll(before)) continue;
        pose = before;
        placeDriven(held);
        if (stuckAt) *stuckAt = values;
        return allowReverse && walkOtherWay(targets) ? Walk::reached : Walk::stuck;
    }
    if (taken == steps)
        for (size_t i = 0; i < n; ++i)
            if (driverList[i].crank) driverList[i].current = targets[i];
    return taken == steps ? Walk::reached : Walk::partway;
}

bool LinkageModel::otherWayBlocked(const std::vector<double>& otherWay) const {
    if (!otherWayKnown || pose.size() != otherWayEnd.pose.size() ||
        driverList.size() != otherWayEnd.from.size())
        return false;
    for (size_t j = 0; j < pose.size(); ++j)
        if (pose[j].x != otherWayEnd.pose[j].x || pose[j].y != otherWayEnd.pose[j].y) return false;
    for (size_t i = 0; i < driverList.size(); ++i) {
        const double from = otherWayEnd.from[i], stuck = otherWayEnd.stuckAt[i];
        if (driverList[i].current != from) return false;
        // Past the place it stuck, the same way from the same start: that walk would take the
        // same steps up to there and stick again.
        const double wanted = otherWay[i] - from, reached = stuck - from;
        const bool past = reached == 0
                              ? wanted == 0
                              : wanted * reached > 0 && std::abs(wanted) >= std::abs(reached);
        if (!past) return false;
    }
    return true;
}

bool LinkageModel::walkOtherWay(const std::vector<double>& targets) {
    // A crank held at a rocker's dead point comes back once its angle is reachable the
    // other way round.
    const size_t n = driverList.size();
    const std::vector<double> held = driverValues();
    bool anyCrank = false;
    std::vector<double> otherWay = targets;
    for (size_t i = 0; i < n; ++i) {
        if (!driverList[i].crank) continue;
        anyCrank = true;
        const double rest = std::fmod(targets[i] - held[i], turn);
        otherWay[i] = held[i] + (rest > 0 ? rest - turn : rest + turn);
    }
    // A held crank asks again every frame; the walk the other way, up to a turn of small
    // steps, is taken again only when it could end anywhere new.
    if (!anyCrank || otherWayBlocked(otherWay)) return false;
    const std::vector<Point2> before = pose;
    std::vector<double> stuckAt;
    const Walk walked = walkTo(otherWay, false, &stuckAt);
    if (walked == Walk::reached) {
        for (size_t i = 0; i < n; ++i)
            driverList[i].current = targets[i] + (driverList[i].current - otherWay[i]);
        return true;
    }
    pose = before; // the walk may have gone some way before it failed
    placeDriven(held);
    // Probes (sweeps, velocities) only read what the frames' own walks found.
    if (walked == Walk::stuck && !quiet) {
        otherWayEnd = {held, stuckAt, before};
        otherWayKnown = true;
    }
    return false;
}

void LinkageModel::assemble(const std::vector<double>& targets) {
    holdingPose = true;
    if (assemblyHopeless) return;
    // Not put together yet: tried where the drivers are asked to be, from where the joints
    // are, without walking (there is no good pose to walk from). Said when it was built.
    const std::vector<Point2> before = pose;
    const std::vector<double> held = driverValues();
    placeDriven(targets);
    if (solveAll(before)) {
        assembled = true;
        holdingPose = false;
        return;
    }
    pose = before;
    placeDriven(held);
}

void LinkageModel::update(double t) {
    const std::vector<double> before = driverValues();
    solveFor(t);
    followShownValues(before);
}

void LinkageModel::followShownValues(const std::vector<double>& before) {
    for (size_t i = 0; i < driverList.size(); ++i) {
        Driver& d = driverList[i];
        if (!d.crank) {
            d.shown = d.current;
        } else if (!holdingPose && solvedOnce) {
            // Reached: the function's own value, turns and all (the pose keeps only the
            // angle, which a walk takes modulo a turn).
            d.shown = wantedValue(d, lastTime);
        } else {
            // Held: the pose's own turn since the last update, the short way round, so the
            // value never jumps by a turn.
            const double moved = std::remainder(d.current - before[i], turn);
            d.shown += moved * 180 / pi;
        }
    }
}

double LinkageModel::wantedValue(const Driver& d, double t) {
    return d.held ? d.heldValue : d.value(t) + d.offset;
}

void LinkageModel::holdDriver(int driver, double value) {
    if (driver < 0 || driver >= static_cast<int>(driverList.size()) || !std::isfinite(value))
        return;
    Driver& d = driverList[driver];
    d.held = true;
    d.heldValue = value;
    heldValueChanged = true;
}

void LinkageModel::releaseDriver(int driver) {
    if (driver < 0 || driver >= static_cast<int>(driverList.size())) return;
    Driver& d = driverList[driver];
    if (!d.held) return;
    d.held = false;
    // Where the pose stands, not where the hand last asked: past a dead point the two differ.
    const double own = d.value(lastTime);
    if (std::isfinite(own)) d.offset = d.shown - own;
    heldValueChanged = true;
}

bool LinkageModel::driverHeld(int driver) const {
    return driver >= 0 && driver < static_cast<int>(driverList.size()) && driverList[driver].held;
}

double LinkageModel::driverValue(int driver) const {
    if (driver < 0 || driver >= static_cast<int>(driverList.size())) return 0;
    return driverList[driver].shown;
}

int LinkageModel::crankBar(int driver) const {
    if (driver < 0 || driver >= static_cast<int>(driverList.size())) return -1;
    return driverList[driver].bar;
}

void LinkageModel::solveFor(double t) {
    if (!built) build();
    if (solvedOnce && t == lastTime && !heldValueChanged) return; // paused: the pose stands
    heldValueChanged = false;
    std::vector<double> targets;
    for (const Driver& d : driverList) {
        const double value = wantedValue(d, t);
        if (!std::isfinite(value)) {
            if (!holdingPose && !quiet)
                reportProblem("linkage '" + linkageName + "': the " +
                              driverSaid(static_cast<int>(&d - driverList.data())) + " gave " +
                              number(value) + " for time " + number(t) + "; holding the last pose");
            holdingPose = true;
            lastTime = t;
            return;
        }
        targets.push_back(d.crank ? value * pi / 180 : value);
    }
    lastTime = t;
    solvedOnce = true;
    if (overDriven) { // said when built: only a stretched bar could obey both
        holdingPose = true;
        return;
    }
    if (!assembled) {
        assemble(targets);
        return;
    }
    const std::vector<double> from = driverValues();
    const Walk walked = walkTo(targets, true);
    if (walked == Walk::reached) holdingPose = false;
    if (walked != Walk::stuck) return;
    if (!holdingPose && !quiet) {
        // The driver asked to move furthest names the value this update asked for, not
        // where a walk towards it stopped.
        size_t worst = 0;
        double furthest = -1;
        for (size_t i = 0; i < driverList.size(); ++i) {
            double moved = targets[i] - from[i];
            if (driverList[i].crank) moved = std::fmod(moved, turn);
            if (std::abs(moved) > furthest) furthest = std::abs(moved), worst = i;
        }
        reportProblem("linkage '" + linkageName +
                      "': " + describe(static_cast<int>(worst), targets[worst]) +
                      ": its bars cannot close there (a dead point, or too short to meet);"
                      " holding the last pose");
    }
    holdingPose = true;
}

Point2 LinkageModel::position(int j) const {
    if (j < 0 || j >= static_cast<int>(pose.size())) return {};
    return pose[j];
}

Point2 LinkageModel::velocity(int j, double t) {
    if (!built) build();
    const std::vector<Point2> keptPose = pose;
    std::vector<double> keptValues, keptShown;
    for (const Driver& d : driverList) {
        keptValues.push_back(d.current);
        keptShown.push_back(d.shown);
    }
    const bool keptHolding = holdingPose, keptSolved = solvedOnce, keptQuiet = quiet;
    const bool keptAssembled = assembled;
    const double keptTime = lastTime;
    auto restore = [&] {
        pose = keptPose;
        for (size_t i = 0; i < driverList.size(); ++i) {
            driverList[i].current = keptValues[i];
            driverList[i].shown = keptShown[i];
        }
        holdingPose = keptHolding, solvedOnce = keptSolved, lastTime = keptTime;
        assembled = keptAssembled;
    };
    // Poses solve to about 1e-10 of the bar lengths; a millisecond either side keeps the
    // difference's rounding well below its truncation error for a demo's speeds.
    constexpr double h = 1e-3;
    quiet = true;
    solvedOnce = false;
    update(t + h);
    const Point2 ahead = position(j);
    restore();
    solvedOnce = false;
    quiet = true;
    update(t - h);
    const Point2 behind = position(j);
    restore();
    quiet = keptQuiet;
    return {(ahead.x - behind.x) / (2 * h), (ahead.y - behind.y) / (2 * h)};
}

std::vector<std::vector<Point2>> LinkageModel::sweep(int samples) {
    if (!built) build();
    std::vector<std::vector<Point2>> poses;
    if (samples <= 0) return poses;
    if (!assembled || overDriven) return {pose}; // it does not move
    const std::vector<Point2> keptPose = pose;
    std::vector<double> from;
    for (const Driver& d : driverList)
        from.push_back(d.current);
    const bool keptHolding = holdingPose, keptQuiet = quiet;
    quiet = true;
    poses.push_back(pose);
    for (int k = 1; k <= samples; ++k) {
        std::vector<double> targets(driverList.size());
        for (size_t i = 0; i < driverList.size(); ++i) {
            const Driver& d = driverList[i];
            const double track = d.crank ? 0 : distance(pose[d.lineA], pose[d.lineB]);
            // A crank turns once from where it is; a slider runs its track from end to end.
            targets[i] = d.crank ? from[i] + turn * k / samples : track * k / samples;
        }
        if (walkTo(targets, false) == Walk::reached) poses.push_back(pose);
    }
    pose = keptPose;
    for (size_t i = 0; i < driverList.size(); ++i)
        driverList[i].current = from[i];
    holdingPose = keptHolding, quiet = keptQuiet;
    return poses;
}

} // namespace kivo
