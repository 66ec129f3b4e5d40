#include "draw/GearShape.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/ShapeRecorder.h"
#include "draw/Solids.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kivo {

namespace {

constexpr double twoPi = 6.283185307179586;

using recorder::normal;
using recorder::texCoord;
using recorder::vertex;

struct Circle {
    std::vector<PlanePoint> points; // unit circle, counter-clockwise from +x, closed
    explicit Circle(int n) {
        for (int i = 0; i <= n; ++i)
            points.push_back({std::cos(twoPi * i / n), std::sin(twoPi * i / n)});
    }
};

// A rim face at height z between the hub circle and the tooth outline, facing +z or -z,
// as plain triangles; the texture spans the tip circle. Long thin triangles cost the
// rasterizer far more than their area (it shades every small block a triangle touches), so
// the face is cut into a ring from the hub's polygon out to the roots, joined to the root
// points by angle, and each tooth above its two root corners as a zigzag across its width.
void toothedFace(const std::vector<PlanePoint>& outline, int teeth, const Circle& hub,
                 double hubRadius, double tipRadius, double z, double facing) {
    const std::size_t perTooth = outline.size() / static_cast<std::size_t>(teeth);
    auto emit = [&](const PlanePoint& p) {
        texCoord(0.5 + 0.5 * p.x / tipRadius, 0.5 + 0.5 * p.y / tipRadius);
        vertex(p.x, p.y, z);
    };
    // counter-clockwise seen from the side it faces
    auto triangle = [&](const PlanePoint& a, const PlanePoint& b, const PlanePoint& c) {
        emit(a);
        if (facing > 0)
            emit(b), emit(c);
        else
            emit(c), emit(b);
    };
    recorder::begin(GL_TRIANGLES);
    normal(0.0, 0.0, facing);
    // The ring: the outline's points on the root circle (the middle of each gap and each
    // tooth's two corners) and the hub polygon's, both counter-clockwise from the middle of
    // the gap before tooth 0, joined by walking round them in step.
    std::vector<PlanePoint> outer, inner;
    std::vector<double> outerAngle, innerAngle;
    for (std::size_t k = 0; k < static_cast<std::size_t>(teeth); ++k) {
        for (std::size_t i : {std::size_t{0}, std::size_t{1}, perTooth - 1}) {
            const PlanePoint& p = outline[k * perTooth + i];
            double a = std::atan2(p.y, p.x);
            while (!outerAngle.empty() && a < outerAngle.back())
                a += twoPi;
            outer.push_back(p);
            outerAngle.push_back(a);
        }
    }
    const double start = outerAngle.front();
    const std::size_t hubCount = hub.points.size() - 1;
    for (std::size_t j = 0; j < hubCount; ++j) {
        double a = twoPi * static_cast<double>(j) / static_cast<double>(hubCount);
        while (a < start)
            a += twoPi;
        while (a >= start + twoPi)
            a -= twoPi;
        inner.push_back({hubRadius * hub.points[j].x, hubRadius * hub.points[j].y});
        innerAngle.push_back(a);
    }
    // The hub's points in order from `start`.
    const std::size_t firstInner = static_cast<std::size_t>(
        std::min_element(innerAngle.begin(), innerAngle.end()) - innerAngle.begin());
    std::rotate(inner.begin(), inner.begin() + static_cast<long>(firstInner), inner.end());
    std::rotate(innerAngle.begin(), innerAngle.begin() + static_cast<long>(firstInner),
                innerAngle.end());
    outer.push_back(outer.front());
    outerAngle.push_back(start + twoPi);
    inner.push_back(inner.front());
    innerAngle.push_back(innerAngle.front() + twoPi);
    std::size_t r = 0, c = 0;
    const std::size_t outerCount = outer.size() - 1;
    while (r < outerCount || c < hubCount) {
        // Step along the side whose next point comes first round the circle.
        if (c == hubCount || (r < outerCount && outerAngle[r + 1] <= innerAngle[c + 1])) {
            triangle(inner[c], outer[r], outer[r + 1]);
            ++r;
        } else {
            triangle(inner[c], outer[r], inner[c + 1]);
            ++c;
        }
    }
    // Each tooth from its two root corners up to the tip, in triangles across its width.
    for (std::size_t k = 0; k < static_cast<std::size_t>(teeth); ++k) {
        const PlanePoint* p = &outline[k * perTooth];
        std::size_t left = 1, right = perTooth - 1;
        while (right - left >= 2) {
            triangle(p[left], p[right - 1], p[right]);
            if (right - left >= 3) triangle(p[left], p[left + 1], p[right - 1]);
            ++left, --right;
        }
    }
    recorder::end();
}

// The wall round the tooth outline from -halfWidth to +halfWidth, one flat quad per
// outline segment; s runs along the outline from 0 to 1, t across from 0 to 1.
void toothFlanks(const std::vector<PlanePoint>& outline, double halfWidth, double perimeter) {
    recorder::begin(GL_QUADS);
    double along = 0.0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const PlanePoint& a = outline[i];
        const PlanePoint& b = outline[(i + 1) % outline.size()];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        const double s0 = along / perimeter, s1 = (along + length) / perimeter;
        along += length;
        // outward: the outline runs counter-clockwise
        normal(b.y - a.y, a.x - b.x, 0.0);
        texCoord(s0, 0.0);
        vertex(a.x, a.y, -halfWidth);
        texCoord(s1, 0.0);
        vertex(b.x, b.y, -halfWidth);
        texCoord(s1, 1.0);
        vertex(b.x, b.y, halfWidth);
        texCoord(s0, 1.0);
        vertex(a.x, a.y, halfWidth);
    }
    recorder::end();
}

double perimeterOf(const std::vector<PlanePoint>& outline) {
    double sum = 0.0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const PlanePoint& a = outline[i];
        const PlanePoint& b = outline[(i + 1) % outline.size()];
        sum += std::hypot(b.x - a.x, b.y - a.y);
    }
    return sum;
}

// A cylinder wall of radius r from z0 to z1, lit from outside (outward 1) or inside (-1);
// s goes once round, t from 0 to 1.
void wall(const Circle& c, double r, double z0, double z1, double outward) {
    if (z1 <= z0 || r <= 0) return;
    const std::size_t n = c.points.size() - 1;
    recorder::begin(GL_QUADS);
    for (std::size_t i = 0; i < n; ++i) {
        const PlanePoint& p = c.points[i];
        const PlanePoint& q = c.points[i + 1];
        const double s0 = static_cast<double>(i) / n, s1 = static_cast<double>(i + 1) / n;
        normal(outward * p.x, outward * p.y, 0.0);
        texCoord(s0, 0.0);
        vertex(r * p.x, r * p.y, z0);
        normal(outward * q.x, outward * q.y, 0.0);
        texCoord(s1, 0.0);
        vertex(r * q.x, r * q.y, z0);
        texCoord(s1, 1.0);
        vertex(r * q.x, r * q.y, z1);
        normal(outward * p.x, outward * p.y, 0.0);
        texCoord(s0, 1.0);
        vertex(r * p.x, r * p.y, z1);
    }
    recorder::end();
}

// A flat ring from radius inner to outer at height z, its texture spanning the outer circle.
void ring(const Circle& c, double inner, double outer, double z, double facing) {
    auto emit = [&](const PlanePoint& p, double r) {
        texCoord(0.5 + 0.5 * p.x * r / outer, 0.5 + 0.5 * p.y * r / outer);
        vertex(p.x * r, p.y * r, z);
    };
    recorder::begin(GL_TRIANGLE_STRIP);
    normal(0.0, 0.0, facing);
    for (const PlanePoint& p : c.points) {
        emit(p, facing > 0 ? inner : outer);
        emit(p, facing > 0 ? outer : inner);
    }
    recorder::end();
}

} // namespace

void drawGear(const GearBody& body, int flankPoints) {
    const std::vector<PlanePoint> outline = gearOutline(body.profile, flankPoints);
    const double perimeter = perimeterOf(outline);
    const double face = 0.5 * body.faceWidth, hub = 0.5 * body.hubWidth;
    const double tip = body.profile.tipRadius();
    const Circle round(segmentCount);
    auto hubWalls = [&] {
        wall(round, body.hubRadius, face, hub, 1.0);
        wall(round, body.hubRadius, -hub, -face, 1.0);
        wall(round, body.boreRadius, -hub, hub, -1.0);
    };
    fillAndOutline(
        [&] {
            setTextureScale(1.0);
            bindTexture(recorder::textureFor(gearTexture));
            setTextureTransform(1.0, 1.0, 0.0);
            toothedFace(outline, body.profile.teeth, round, body.hubRadius, tip, face, 1.0);
            toothedFace(outline, body.profile.teeth, round, body.hubRadius, tip, -face, -1.0);
            // The body material about square: t spans half a repeat across the width,
            // a repeat along the outline covers twice the width.
            bindTexture(bodyTexture);
            setTextureTransform(repeatCount(perimeter / body.faceWidth / 2.0), 0.5, 0.0);
            toothFlanks(outline, face, perimeter);
            bindTexture(recorder::textureFor(subgearTexture));
            setTextureTransform(1.0, 1.0, 0.0);
            ring(round, body.boreRadius, body.hubRadius, hub, 1.0);
            ring(round, body.boreRadius, body.hubRadius, -hub, -1.0);
            hubWalls();
        },
        [&] {
            toothFlanks(outline, face, perimeter);
            hubWalls();
        });
}

} // namespace kivo
