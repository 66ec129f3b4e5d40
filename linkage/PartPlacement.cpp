/*
 * Works out where a linkage's parts are drawn: transforms that lay a part along a line between two
 * points, and a layer number for each piece so that pieces which meet do not share one.
 * linkagePieces first groups bars and sliders into pieces, and its piece numbers then index the
 * conflict lists and the layers. assignLayers takes those pieces with a set of poses, each indexed
 * by joint number as LinkageModel::sweep returns them, and gives one layer per piece that holds in
 * all the poses given.
 */
#include "linkage/PartPlacement.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kivo {

namespace {
// The unit direction from a to b, or +x for coincident points.
Point2 direction(Point2 a, Point2 b) {
    const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    // Written as a negation so that a length that is not a number also falls back to +x.
    if (!(length > 0)) return {1, 0};
    return {dx / length, dy / length};
}

// Twice the signed area of the triangle: positive when b lies left of the ray from o to a, zero
// when the three are in line. For (0,0), (1,0), (0,1) it is 1.
double cross(Point2 o, Point2 a, Point2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}
} // namespace

// The matrix lists local x, y and z and then the origin, four numbers each. From (1,2) to (1,5)
// local x becomes (0,1,0), local y (-1,0,0) and the origin (1,2,z). The distance is not scaled in,
// so a part must already have its length.
Pose poseAlongX(Point2 a, Point2 b, double z) {
    const Point2 u = direction(a, b);
    Pose p;
    const double m[16] = {u.x, u.y, 0, 0, -u.y, u.x, 0, 0, 0, 0, 1, 0, a.x, a.y, z, 1};
    std::copy(m, m + 16, p.m);
    return p;
}

Pose poseAlongZ(Point2 a, Point2 b, double z) {
    const Point2 u = direction(a, b);
    Pose p;
    // x = y' * z' for a right-handed frame: local y is the device's z, local z along a-b.
    const double m[16] = {-u.y, u.x, 0, 0, 0, 0, 1, 0, u.x, u.y, 0, 0, a.x, a.y, z, 1};
    std::copy(m, m + 16, p.m);
    return p;
}

Pose compose(const Pose& outer, const Pose& inner) { return times(outer, inner); }

// True only for a proper crossing, each segment's ends strictly on opposite sides of the other.
// Touching ends and overlap along one line give a zero and count as no crossing, so pieces that
// share a joint have to be kept apart separately.
bool segmentsCross(Point2 a, Point2 b, Point2 c, Point2 d) {
    const double d1 = cross(c, d, a), d2 = cross(c, d, b);
    const double d3 = cross(a, b, c), d4 = cross(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Bars of one plate share a piece and any other bar gets its own, numbered in bar order, with
// sliders after them. A lone bar, a plate's three bars and another lone bar give pieceOfBar 0, 1,
// 1, 1, 2, and the first slider is piece 3.
std::vector<LinkagePiece> linkagePieces(const LinkageModel& model, std::vector<int>& pieceOfBar,
                                        std::vector<int>& pieceOfSlider) {
    std::vector<LinkagePiece> pieces;
    std::vector<int> pieceOfPlate;
    pieceOfBar.clear();
    pieceOfSlider.clear();
    for (const LinkageModel::Bar& bar : model.bars()) {
        int piece;
        if (bar.plate >= 0 && bar.plate < static_cast<int>(pieceOfPlate.size()) &&
            pieceOfPlate[bar.plate] >= 0) {
            piece = pieceOfPlate[bar.plate];
        } else {
            piece = static_cast<int>(pieces.size());
            pieces.emplace_back();
            if (bar.plate >= 0) {
                if (bar.plate >= static_cast<int>(pieceOfPlate.size()))
                    pieceOfPlate.resize(bar.plate + 1, -1);
                pieceOfPlate[bar.plate] = piece;
            }
        }
        pieces[piece].segments.push_back({bar.a, bar.b});
        pieceOfBar.push_back(piece);
    }
    for (const LinkageModel::Slider& slider : model.sliders()) {
        pieceOfSlider.push_back(static_cast<int>(pieces.size()));
        // The second segment has no length and so never crosses anything; it is there to make the
        // slider share its joint with the bars attached to it.
        pieces.push_back({{{slider.lineA, slider.lineB}, {slider.joint, slider.joint}}});
    }
    return pieces;
}

namespace {
// Which pieces must lie in different layers: those that share a joint, and those with
// segments that cross in some pose. Each pose's segments are swept along the axis they
// spread along most, so a segment is held against the few it overlaps there rather than
// against every other: a linkage of thousands of bars is layered in a moment.
std::vector<std::vector<int>> conflicts(const std::vector<LinkagePiece>& pieces,
                                        const std::vector<std::vector<Point2>>& poses) {
    const size_t n = pieces.size();
    std::vector<std::vector<int>> apart(n);
    auto meet = [&](int i, int k) {
        if (i == k) return;
        apart[i].push_back(k);
        apart[k].push_back(i);
    };
    std::vector<std::vector<int>> piecesAt;
    struct Segment {
        int piece, a, b;
    };
    std::vector<Segment> segments;
    for (size_t i = 0; i < n; ++i)
        for (auto [a, b] : pieces[i].segments) {
            segments.push_back({static_cast<int>(i), a, b});
            for (int j : {a, b}) {
                if (j >= static_cast<int>(piecesAt.size())) piecesAt.resize(j + 1);
                // Pieces are visited in rising order, so a repeat of this one can only be the last
                // entry.
                if (piecesAt[j].empty() || piecesAt[j].back() != static_cast<int>(i))
                    piecesAt[j].push_back(static_cast<int>(i));
            }
        }
    for (const std::vector<int>& at : piecesAt)
        for (size_t x = 0; x < at.size(); ++x)
            for (size_t y = x + 1; y < at.size(); ++y)
                meet(at[x], at[y]);

    struct Extent {
        double low, high, otherLow, otherHigh;
        int segment;
    };
    std::vector<Extent> extents;
    for (const std::vector<Point2>& pose : poses) {
        double spreadX[2] = {INFINITY, -INFINITY}, spreadY[2] = {INFINITY, -INFINITY};
        for (const Segment& g : segments) {
            // Sums of the ends, twice the midpoint on both axes, which leaves the comparison of
            // spreads unchanged.
            const double cx = pose[g.a].x + pose[g.b].x, cy = pose[g.a].y + pose[g.b].y;
            spreadX[0] = std::min(spreadX[0], cx), spreadX[1] = std::max(spreadX[1], cx);
            spreadY[0] = std::min(spreadY[0], cy), spreadY[1] = std::max(spreadY[1], cy);
        }
        const bool alongX = spreadX[1] - spreadX[0] >= spreadY[1] - spreadY[0];
        extents.clear();
        for (size_t s = 0; s < segments.size(); ++s) {
            const Point2 p = pose[segments[s].a], q = pose[segments[s].b];
            const double u1 = alongX ? p.x : p.y, u2 = alongX ? q.x : q.y;
            const double v1 = alongX ? p.y : p.x, v2 = alongX ? q.y : q.x;
            // A segment not in the plane's numbers crosses nothing (and would unsort the sort).
            if (std::isfinite(u1 + u2 + v1 + v2))
                extents.push_back({std::min(u1, u2), std::max(u1, u2), std::min(v1, v2),
                                   std::max(v1, v2), static_cast<int>(s)});
        }
        std::sort(extents.begin(), extents.end(),
                  [](const Extent& l, const Extent& r) { return l.low < r.low; });
        // Sorted by low end, the inner loop can stop at the first segment starting past this one's
        // high end: with extents 0-2, 1-3 and 4-5, the first is held against the second only. The
        // other axis is unsorted, so a miss there skips one segment and goes on.
        for (size_t x = 0; x < extents.size(); ++x)
            for (size_t y = x + 1; y < extents.size() && extents[y].low <= extents[x].high; ++y) {
                if (extents[y].otherLow > extents[x].otherHigh ||
                    extents[x].otherLow > extents[y].otherHigh)
                    continue;
                const Segment& g = segments[extents[x].segment];
                const Segment& h = segments[extents[y].segment];
                if (g.piece != h.piece && segmentsCross(pose[g.a], pose[g.b], pose[h.a], pose[h.b]))
                    meet(g.piece, h.piece);
            }
    }
    // A pair that crosses in many poses was added once for each.
    for (std::vector<int>& list : apart) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    return apart;
}
} // namespace

// Greedy: each piece takes the lowest layer not used by a conflicting piece before it. If 0 meets
// 1 and 1 meets 2, the layers are 0, 1, 0. The result depends on piece order and need not use the
// fewest layers.
std::vector<int> assignLayers(const std::vector<LinkagePiece>& pieces,
                              const std::vector<std::vector<Point2>>& poses) {
    const std::vector<std::vector<int>> apart = conflicts(pieces, poses);
    std::vector<int> layer(pieces.size(), 0);
    for (size_t i = 0; i < pieces.size(); ++i) {
        std::set<int> taken;
        for (int k : apart[i])
            if (k < static_cast<int>(i)) taken.insert(layer[k]);
        while (taken.count(layer[i]))
            ++layer[i];
    }
    return layer;
}

} // namespace kivo
