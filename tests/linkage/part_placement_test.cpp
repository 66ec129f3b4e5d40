// Placement of parts between solved joints, and the layers that keep flat bars apart.
#include "linkage/JansenWalker.h"
#include "linkage/PartPlacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

using namespace kivo;

namespace {

Vec4 apply(const Pose& p, double x, double y, double z) {
    return {p[0] * x + p[4] * y + p[8] * z + p[12], p[1] * x + p[5] * y + p[9] * z + p[13],
            p[2] * x + p[6] * y + p[10] * z + p[14], 1};
}

double determinant(const Pose& p) {
    return p[0] * (p[5] * p[10] - p[9] * p[6]) - p[4] * (p[1] * p[10] - p[9] * p[2]) +
           p[8] * (p[1] * p[6] - p[5] * p[2]);
}

TEST(PartPlacement, PosesRunFromOnePointToTheOther) {
    const Point2 cases[][2] = {{{0, 0}, {3, 0}}, {{1, 2}, {-2, 6}}, {{-1, -1}, {-1, -5}}};
    for (const auto& c : cases) {
        const Point2 a = c[0], b = c[1];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        const Pose x = poseAlongX(a, b, 0.7);
        const Vec4 start = apply(x, 0, 0, 0), end = apply(x, length, 0, 0), up = apply(x, 0, 0, 1);
        EXPECT_NEAR(start.x, a.x, 1e-12);
        EXPECT_NEAR(start.y, a.y, 1e-12);
        EXPECT_NEAR(end.x, b.x, 1e-12);
        EXPECT_NEAR(end.y, b.y, 1e-12);
        EXPECT_NEAR(end.z, 0.7, 1e-12);
        EXPECT_NEAR(up.z, 1.7, 1e-12); // local z is the device's z: the layers' axis
        EXPECT_NEAR(determinant(x), 1, 1e-12);
        const Pose z = poseAlongZ(a, b, 0.7);
        const Vec4 zEnd = apply(z, 0, 0, length);
        EXPECT_NEAR(zEnd.x, b.x, 1e-12);
        EXPECT_NEAR(zEnd.y, b.y, 1e-12);
        EXPECT_NEAR(zEnd.z, 0.7, 1e-12);
        EXPECT_NEAR(determinant(z), 1, 1e-12);
        // A pose given in the bar's frame lands where the bar's frame puts it.
        Pose offset;
        offset[12] = length / 2, offset[14] = 0.5;
        const Vec4 mid = apply(compose(x, offset), 0, 0, 0);
        EXPECT_NEAR(mid.x, (a.x + b.x) / 2, 1e-12);
        EXPECT_NEAR(mid.y, (a.y + b.y) / 2, 1e-12);
        EXPECT_NEAR(mid.z, 1.2, 1e-12);
    }
}

TEST(PartPlacement, SegmentsCrossOnlyInsideBoth) {
    struct Case {
        Point2 a, b, c, d;
        bool cross;
    };
    const Case cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true},    // an X
        {{0, 0}, {2, 0}, {2, 0}, {3, 1}, false},   // meet at an end: a joint
        {{0, 0}, {1, 1}, {2, 0}, {3, 1}, false},   // apart
        {{0, 0}, {4, 0}, {1, 0}, {3, 0}, false},   // along each other
        {{0, 0}, {4, 0}, {2, -1}, {2, 0.5}, true}, // a T just through
    };
    for (const Case& c : cases)
        EXPECT_EQ(segmentsCross(c.a, c.b, c.c, c.d), c.cross)
            << c.a.x << "," << c.a.y << " " << c.c.x << "," << c.c.y;
}

// The walker's pieces, layered over a sweep, and checked over a finer sweep of their own:
// pieces in one layer neither share a joint nor cross, at any crank angle.
TEST(PartPlacement, WalkerLayersNeverCutThroughEachOther) {
    LinkageModel model = jansenWalkerModel(3, 90);
    model.update(0);
    std::vector<int> pieceOfBar, pieceOfSlider;
    const std::vector<LinkagePiece> pieces = linkagePieces(model, pieceOfBar, pieceOfSlider);
    const std::vector<int> layer = assignLayers(pieces, model.sweep(120));
    // Plates are one piece each: 3 pairs of 2 legs, 2 plates and 4 bars a leg, 3 cranks.
    EXPECT_EQ(pieces.size(), 3u * 2 * 6 + 3);
    int layers = 0;
    for (int l : layer)
        layers = std::max(layers, l + 1);
    EXPECT_LT(layers, 20); // kept thin: layers are reused
    int sharedPins = 0;
    for (const std::vector<Point2>& pose : model.sweep(360)) {
        for (size_t i = 0; i < pieces.size(); ++i) {
            for (size_t k = i + 1; k < pieces.size(); ++k) {
                for (auto [a, b] : pieces[i].segments) {
                    for (auto [c, d] : pieces[k].segments) {
                        const bool shareJoint = a == c || a == d || b == c || b == d;
                        sharedPins += shareJoint;
                        if (layer[i] != layer[k]) continue;
                        EXPECT_FALSE(shareJoint) << "pieces " << i << " and " << k;
                        EXPECT_FALSE(segmentsCross(pose[a], pose[b], pose[c], pose[d]))
                            << "pieces " << i << " and " << k << " in layer " << layer[i];
                    }
                }
            }
        }
    }
    EXPECT_GT(sharedPins, 0);
}

} // namespace

namespace {
// The layers by their definition, every pair of pieces held against every other in every
// pose: what the quick search must give exactly.
std::vector<int> layersByEveryPair(const std::vector<LinkagePiece>& pieces,
                                   const std::vector<std::vector<Point2>>& poses) {
    auto apart = [&](size_t i, size_t k) {
        for (auto [a, b] : pieces[i].segments)
            for (auto [c, d] : pieces[k].segments) {
                if (a == c || a == d || b == c || b == d) return true;
                for (const std::vector<Point2>& pose : poses)
                    if (segmentsCross(pose[a], pose[b], pose[c], pose[d])) return true;
            }
        return false;
    };
    std::vector<int> layer(pieces.size(), 0);
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::vector<int> taken;
        for (size_t k = 0; k < i; ++k)
            if (apart(i, k)) taken.push_back(layer[k]);
        while (std::find(taken.begin(), taken.end(), layer[i]) != taken.end())
            ++layer[i];
    }
    return layer;
}
} // namespace

// Random bars and plates among scattered joints, in poses stretched along x, along y and
// every way, with a joint here and there not a number: the layers are those of every pair
// held against every other.
TEST(PartPlacement, LayersAreThoseOfEveryPairHeldAgainstEveryOther) {
    std::mt19937 random(42);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const int joints = 60 + trial * 5;
        std::uniform_int_distribution<int> anyJoint(0, joints - 1);
        std::vector<LinkagePiece> pieces(80);
        for (LinkagePiece& piece : pieces) {
            const int segments = unit(random) < 0.2 ? 3 : 1; // a plate now and then
            for (int s = 0; s < segments; ++s)
                piece.segments.push_back({anyJoint(random), anyJoint(random)});
        }
        std::vector<std::vector<Point2>> poses;
        for (const Point2 stretch : {Point2{10, 1}, Point2{1, 10}, Point2{5, 5}}) {
            std::vector<Point2> pose;
            for (int j = 0; j < joints; ++j)
                pose.push_back({stretch.x * unit(random), stretch.y * unit(random)});
            if (trial % 4 == 3) pose[trial % joints].x = std::nan("");
            poses.push_back(pose);
        }
        EXPECT_EQ(assignLayers(pieces, poses), layersByEveryPair(pieces, poses));
    }
}
