#include "linkage/SolveOrder.h"

#include <algorithm>

namespace kivo {

// Both searches below keep their own stacks rather than recursing: a truss of thousands of
// joints, numbered from its far end, chains them thousands deep.
std::vector<SolveBlock> solveOrder(int unknownJoints,
                                   const std::vector<std::vector<int>>& jointsOfEquation) {
    const int slots = 2 * unknownJoints; // two coordinates a joint
    const int equations = static_cast<int>(jointsOfEquation.size());
    if (equations != slots || slots == 0) return {};

    // Maximum matching of equations to coordinates (augmenting paths, depth first).
    std::vector<int> equationOfSlot(slots, -1), slotOfEquation(equations, -1);
    std::vector<int> seenFor(slots, -1); // the equation whose search last tried the coordinate
    struct Try {
        int equation;
        int next = 0;  // the next of its coordinates to try, two a joint it names
        int slot = -1; // the coordinate it is trying
    };
    std::vector<Try> path;
    auto augment = [&](int start) {
        path.assign(1, Try{start});
        while (!path.empty()) {
            Try& at = path.back();
            const std::vector<int>& joints = jointsOfEquation[at.equation];
            int taken = -1; // the equation holding the coordinate tried, to move it
            while (at.next < 2 * static_cast<int>(joints.size())) {
                const int s = 2 * joints[at.next / 2] + at.next % 2;
                ++at.next;
                if (seenFor[s] == start) continue;
                seenFor[s] = start;
                at.slot = s;
                taken = equationOfSlot[s];
                if (taken < 0) {
                    // A free coordinate: every equation on the path moves to the one it tried.
                    for (const Try& step : path) {
                        equationOfSlot[step.slot] = step.equation;
                        slotOfEquation[step.equation] = step.slot;
                    }
                    return true;
                }
                break;
            }
            if (taken >= 0)
                path.push_back(Try{taken});
            else
                path.pop_back(); // nothing left to try: the one before tries its next
        }
        return false;
    };
    for (int e = 0; e < equations; ++e)
        if (!augment(e)) return {};

    // Joint j depends on every joint named by an equation matched to one of its coordinates.
    std::vector<std::vector<int>> dependsOn(unknownJoints);
    for (int e = 0; e < equations; ++e) {
        const int j = slotOfEquation[e] / 2;
        for (int k : jointsOfEquation[e])
            if (k != j) dependsOn[j].push_back(k);
    }
    // Tarjan's strongly connected components come out dependencies first: solving order.
    std::vector<int> index(unknownJoints, -1), low(unknownJoints, 0), stack;
    std::vector<char> onStack(unknownJoints, 0);
    std::vector<int> blockOf(unknownJoints, -1);
    std::vector<SolveBlock> blocks;
    int counter = 0;
    struct Visit {
        int joint;
        size_t next = 0; // the next of its dependencies to look at
    };
    std::vector<Visit> visits;
    auto enter = [&](int j) {
        index[j] = low[j] = counter++;
        stack.push_back(j);
        onStack[j] = 1;
        visits.push_back(Visit{j});
    };
    for (int root = 0; root < unknownJoints; ++root) {
        if (index[root] >= 0) continue;
        enter(root);
        while (!visits.empty()) {
            Visit& at = visits.back();
            const int j = at.joint;
            if (at.next < dependsOn[j].size()) {
                const int k = dependsOn[j][at.next++];
                if (index[k] < 0)
                    enter(k); // `at` is not used past here: the push may move it
                else if (onStack[k])
                    low[j] = std::min(low[j], index[k]);
                continue;
            }
            visits.pop_back();
            if (!visits.empty()) {
                const int parent = visits.back().joint;
                low[parent] = std::min(low[parent], low[j]);
            }
            if (low[j] != index[j]) continue;
            SolveBlock block;
            int k;
            do {
                k = stack.back();
                stack.pop_back();
                onStack[k] = 0;
                blockOf[k] = static_cast<int>(blocks.size());
                block.joints.push_back(k);
            } while (k != j);
            blocks.push_back(std::move(block));
        }
    }
    // Each equation solves the block of the joint it was matched to; one pass, so a truss of
    // thousands of one-joint blocks costs no more than its equations.
    for (int e = 0; e < equations; ++e)
        blocks[blockOf[slotOfEquation[e] / 2]].equations.push_back(e);
    return blocks;
}

} // namespace kivo
