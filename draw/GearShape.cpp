#include "draw/GearShape.h"

#include "draw/DrawState.h"
#include "draw/Gl.h"
#include "draw/ShapeRecorder.h"
#include "draw/Solids.h"

#include <cmath>
#include <vector>

namespace kivo {

namespace {

constexpr double twoPi = 6.283185307179586;

using recorder::normal;
using recorder::texCoord;
using recorder::vertex;

// A rim face at height z between the hub circle and the tooth outline, facing +z or -z.
// Each outline point pairs with the hub point in its direction, so the strip's quads
// stay simple however deep the gaps; the texture spans the tip circle.
void toothedFace(const std::vector<PlanePoint>& outline, double hubRadius, double tipRadius,
                 double z, double facing) {
    auto emit = [&](double x, double y) {
        texCoord(0.5 + 0.5 * x / tipRadius, 0.5 + 0.5 * y / tipRadius);
        vertex(x, y, z);
    };
    recorder::begin(GL_TRIANGLE_STRIP);
    normal(0.0, 0.0, facing);
    for (std::size_t i = 0; i <= outline.size(); ++i) {
        const PlanePoint& p = outline[i % outline.size()];
        const double r = std::hypot(p.x, p.y);
        const double hx = p.x * hubRadius / r, hy = p.y * hubRadius / r;
        // counter-clockwise seen from the side it faces
        if (facing > 0) {
            emit(hx, hy);
            emit(p.x, p.y);
        } else {
            emit(p.x, p.y);
            emit(hx, hy);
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

struct Circle {
    std::vector<PlanePoint> points; // unit circle, counter-clockwise from +x, closed
    explicit Circle(int n) {
        for (int i = 0; i <= n; ++i)
            points.push_back({std::cos(twoPi * i / n), std::sin(twoPi * i / n)});
    }
};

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
            toothedFace(outline, body.hubRadius, tip, face, 1.0);
            toothedFace(outline, body.hubRadius, tip, -face, -1.0);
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
