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

} // namespace
