#include "linkage/PartPlacement.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace kivo {

namespace {
// The unit direction from a to b, or +x for coincident points.
Point2 direction(Point2 a, Point2 b) {
    const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    if (!(length > 0)) return {1, 0};
    return {dx / length, dy / length};
}

double cross(Point2 o, Point2 a, Point2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}
} // namespace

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

bool segmentsCross(Point2 a, Point2 b, Point2 c, Point2 d) {
    const double d1 = cross(c, d, a), d2 = cross(c, d, b);
    const double d3 = cross(a, b, c), d4 = cross(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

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
        pieces.push_back({{{slider.lineA, slider.lineB}, {slider.joint, slider.joint}}});
    }
    return pieces;
}

std::vector<int> assignLayers(const std::vector<LinkagePiece>& pieces,
                              const std::vector<std::vector<Point2>>& poses) {
    const size_t n = pieces.size();
    auto joints = [&](size_t i) {
        std::set<int> js;
        for (auto [a, b] : pieces[i].segments)
            js.insert(a), js.insert(b);
        return js;
    };
    auto apart = [&](size_t i, size_t k) {
        const std::set<int> ji = joints(i), jk = joints(k);
        for (int j : ji)
            if (jk.count(j)) return true;
        for (const std::vector<Point2>& pose : poses)
            for (auto [a, b] : pieces[i].segments)
                for (auto [c, d] : pieces[k].segments)
                    if (segmentsCross(pose[a], pose[b], pose[c], pose[d])) return true;
        return false;
    };
    std::vector<int> layer(n, 0);
    for (size_t i = 0; i < n; ++i) {
        std::set<int> taken;
        for (size_t k = 0; k < i; ++k)
            if (apart(i, k)) taken.insert(layer[k]);
        while (taken.count(layer[i]))
            ++layer[i];
    }
    return layer;
}

} // namespace kivo
