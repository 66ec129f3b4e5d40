#include "linkage/SolveOrder.h"

#include <algorithm>
#include <functional>

namespace kivo {

std::vector<SolveBlock> solveOrder(int unknownJoints,
                                   const std::vector<std::vector<int>>& jointsOfEquation) {
    const int slots = 2 * unknownJoints; // two coordinates a joint
    const int equations = static_cast<int>(jointsOfEquation.size());
    if (equations != slots || slots == 0) return {};

    // Maximum matching of equations to coordinates (augmenting paths).
    std::vector<int> equationOfSlot(slots, -1), slotOfEquation(equations, -1);
    std::vector<char> seen;
    std::function<bool(int)> augment = [&](int e) {
        for (int j : jointsOfEquation[e]) {
            for (int s : {2 * j, 2 * j + 1}) {
                if (seen[s]) continue;
                seen[s] = 1;
                if (equationOfSlot[s] < 0 || augment(equationOfSlot[s])) {
                    equationOfSlot[s] = e;
                    slotOfEquation[e] = s;
                    return true;
                }
            }
        }
        return false;
    };
    for (int e = 0; e < equations; ++e) {
        seen.assign(slots, 0);
        if (!augment(e)) return {};
    }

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
    std::vector<SolveBlock> blocks;
    int counter = 0;
    std::function<void(int)> visit = [&](int j) {
        index[j] = low[j] = counter++;
        stack.push_back(j);
        onStack[j] = 1;
        for (int k : dependsOn[j]) {
            if (index[k] < 0) {
                visit(k);
                low[j] = std::min(low[j], low[k]);
            } else if (onStack[k]) {
                low[j] = std::min(low[j], index[k]);
            }
        }
        if (low[j] != index[j]) return;
        SolveBlock block;
        int k;
        do {
            k = stack.back();
            stack.pop_back();
            onStack[k] = 0;
            block.joints.push_back(k);
        } while (k != j);
        for (int e = 0; e < equations; ++e)
            if (std::find(block.joints.begin(), block.joints.end(), slotOfEquation[e] / 2) !=
                block.joints.end())
                block.equations.push_back(e);
        blocks.push_back(std::move(block));
    };
    for (int j = 0; j < unknownJoints; ++j)
        if (index[j] < 0) visit(j);
    return blocks;
}

} // namespace kivo
