// The split of a loop's equations into blocks solved one after another.
#include "linkage/SolveOrder.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kivo;

namespace {

TEST(SolveOrder, BlocksComeDependenciesFirst) {
    struct Case {
        const char* what;
        int joints;
        std::vector<std::vector<int>> equations; // unknown joints each names
        std::vector<std::vector<int>> blocks;    // joints of each block, in order
    };
    const Case cases[] = {
        {"four-bar: one joint on two known ones", 1, {{0}, {0}}, {{0}}},
        // Joint 1 hangs from joint 0 and a known one; joint 0 from two known ones.
        {"chain of dyads", 2, {{1, 0}, {1}, {0}, {0}}, {{0}, {1}}},
        // A plate's three joints, each tied to the frame once: all at once.
        {"triad", 3, {{0, 1}, {1, 2}, {0, 2}, {0}, {1}, {2}}, {{0, 1, 2}}},
        // A dyad after a block of two that needs both at once.
        {"block then dyad", 3, {{0, 1}, {0}, {1}, {0, 1}, {2, 0}, {2, 1}}, {{0, 1}, {2}}},
        {"too few equations", 2, {{0}, {0}, {1}}, {}},
        {"too many on one joint", 2, {{0}, {0}, {0}, {1}}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<SolveBlock> blocks = solveOrder(c.joints, c.equations);
        ASSERT_EQ(blocks.size(), c.blocks.size()) << c.what;
        size_t equations = 0;
        for (size_t b = 0; b < blocks.size(); ++b) {
            std::vector<int> joints = blocks[b].joints;
            std::sort(joints.begin(), joints.end());
            EXPECT_EQ(joints, c.blocks[b]) << c.what << " block " << b;
            // Each block has as many equations as coordinates, naming only joints solved
            // in it or before it.
            EXPECT_EQ(blocks[b].equations.size(), 2 * joints.size()) << c.what;
            for (int e : blocks[b].equations) {
                for (int j : c.equations[e]) {
                    bool known = false;
                    for (size_t before = 0; before <= b; ++before)
                        known |= std::count(blocks[before].joints.begin(),
                                            blocks[before].joints.end(), j) > 0;
                    EXPECT_TRUE(known) << c.what << " equation " << e << " joint " << j;
                }
            }
            equations += blocks[b].equations.size();
        }
        if (!blocks.empty()) {
            EXPECT_EQ(equations, c.equations.size()) << c.what;
        }
    }
}

// Chains far longer than a call stack is deep: a truss numbered from its far end, where each
// joint waits on the two after it, and equations that each find their coordinate only by
// moving every equation matched before them one joint along.
TEST(SolveOrder, LongChainsSplitIntoOneJointBlocksInOrder) {
    constexpr int n = 200000;
    struct Case {
        const char* what;
        std::vector<std::vector<int>> equations;
        bool fromFarEnd; // the blocks come n - 1 first, else 0 first
    };
    std::vector<Case> cases(2);
    cases[0].what = "joint k on joints k + 1 and k + 2, the last two on known ones";
    cases[0].fromFarEnd = true;
    for (int k = 0; k < n; ++k) {
        cases[0].equations.push_back(k + 1 < n ? std::vector<int>{k, k + 1} : std::vector<int>{k});
        cases[0].equations.push_back(k + 2 < n ? std::vector<int>{k, k + 2} : std::vector<int>{k});
    }
    cases[1].what = "joint k + 1 on joint k, listed before joint 0's own two";
    cases[1].fromFarEnd = false;
    for (int k = 0; k + 1 < n; ++k)
        for (int twice = 0; twice < 2; ++twice)
            cases[1].equations.push_back({k, k + 1});
    cases[1].equations.push_back({0});
    cases[1].equations.push_back({0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<SolveBlock> blocks = solveOrder(n, c.equations);
        ASSERT_EQ(blocks.size(), static_cast<size_t>(n));
        std::vector<char> solved(n, 0);
        int wrong = 0;
        for (int b = 0; b < n; ++b) {
            const SolveBlock& block = blocks[b];
            const int expected = c.fromFarEnd ? n - 1 - b : b;
            wrong += block.joints != std::vector<int>{expected} || block.equations.size() != 2;
            solved[expected] = 1;
            for (int e : block.equations)
                for (int j : c.equations[e])
                    wrong += !solved[j]; // names only joints solved in it or before it
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
