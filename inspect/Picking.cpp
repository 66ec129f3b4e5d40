/*
 * Turns a window point into the joint or part under it, and converts between window and world
 * coordinates. Picking tries joints first, by projecting them to the window and measuring pixel
 * distances on the CPU; failing that, it redraws the parts in GL selection mode and reads back
 * which one was hit nearest the eye. Both routes walk the same list of devices, gathered afresh
 * from the scene on each call. The view is passed in as plain values, so the projection and ray
 * functions need no GL context, while reading the current view and redrawing the parts do.
 */
#include "inspect/Picking.h"

#include "draw/Gl.h"
#include "linkage/Linkage.h"
#include "mechanism/DeviceBounds.h"
#include "mechanism/KivoDev.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kivo {

namespace {

// The inverse of a 4 x 4 matrix by cofactors; false when it has none.
bool invert(const double m[16], double out[16]) {
    // The cofactors go into a local array and reach `out` only once the determinant has passed, so
    // a failed call leaves `out` untouched, and `out` may be the same array as `m`.
    double inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // The finite test also turns away matrices holding NaN or infinity, which a comparison with
    // zero alone would let through.
    if (det == 0 || !std::isfinite(det)) return false;
    for (int i = 0; i < 16; ++i)
        out[i] = inv[i] / det;
    return true;
}

// Multiplies a column-major matrix by a column vector: elements 12 to 14 hold the translation, so
// a vector with w = 0 is turned and scaled but not moved. `out` must not be `in`, because each row
// reads all four inputs after earlier rows have been written.
void apply(const double m[16], const double in[4], double out[4]) {
    for (int r = 0; r < 4; ++r)
        out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
}

// The window point (x, y) at depth z (0..1) back in world coordinates.
bool unproject(const FrameView& view, double x, double y, double z, Vec4& world) {
    Pose projection, modelView;
    std::copy(view.projection, view.projection + 16, projection.m);
    std::copy(view.modelView, view.modelView + 16, modelView.m);
    double inverse[16];
    // The model-view acts first and the projection second, so one inverse of their product leads
    // from clip space straight back to the world.
    if (!invert(times(projection, modelView).m, inverse)) return false;
    const int* vp = view.viewport;
    // Window pixels become the -1..1 range of normalised device coordinates. With a viewport of
    // {0, 0, 800, 600}, x = 600 gives 2 * 600 / 800 - 1 = 0.5, and a depth of 0 gives -1, the near
    // plane.
    const double ndc[4] = {2 * (x - vp[0]) / vp[2] - 1, 2 * (y - vp[1]) / vp[3] - 1, 2 * z - 1, 1};
    double out[4];
    apply(inverse, ndc, out);
    // A zero w is a point at infinity, which has no world position to divide out.
    if (out[3] == 0) return false;
    world = {out[0] / out[3], out[1] / out[3], out[2] / out[3], 1};
    return true;
}

// The device, then the devices it carries, in the order the passes draw them.
void collectDevices(KivoDev& device, std::vector<KivoDev*>& out) {
    // Pushing before descending puts a carrier ahead of what it carries. The recursion has no
    // guard against cycles, so the carrying must form a tree.
    out.push_back(&device);
    for (KivoDev* carried : device.carried)
        collectDevices(*carried, out);
}

// A part with a shape of its own that the passes draw (devices among parts draw nothing).
bool drawsAShape(Kivolet* part) {
    // `part` must not be null: the cast would accept it, but the next test reads through it.
    return !dynamic_cast<KivoDev*>(part) && part->visible && part->listId != 0;
}

const double floorPlane[4] = {0.0, 0.0, 1.0, 0.0}; // keeps z >= 0, as the frame draws
// The side of the pick square in window pixels. It must stay above zero, as gluPickMatrix divides
// the viewport size by it.
constexpr double pickRegionPixels = 0.01;

} // namespace

// Applies the model-view, the projection, the division by w and the viewport in turn. On false the
// three outputs keep their old values. Points beyond the near or far plane or outside the window
// still succeed, with values outside the usual ranges.
bool projectPoint(const FrameView& view, Vec4 world, double& x, double& y, double& depth) {
    double eye[4], clip[4];
    const double point[4] = {world.x, world.y, world.z, 1};
    apply(view.modelView, point, eye);
    apply(view.projection, eye, clip);
    if (clip[3] <= 0) return false;
    const int* vp = view.viewport;
    // The reverse of the step in unproject: 0.5 across an 800 pixel viewport starting at 0 gives
    // 800 * 1.5 / 2 = 600.
    x = vp[0] + vp[2] * (clip[0] / clip[3] + 1) / 2;
    y = vp[1] + vp[3] * (clip[1] / clip[3] + 1) / 2;
    depth = (clip[2] / clip[3] + 1) / 2;
    return true;
}

// The direction spans the whole way from the near plane to the far one, so origin + 1 * direction
// lies on the far plane.
Ray pointerRay(const FrameView& view, double x, double y) {
    Vec4 nearPoint, farPoint;
    if (!unproject(view, x, y, 0, nearPoint) || !unproject(view, x, y, 1, farPoint)) return {};
    return {nearPoint,
            {farPoint.x - nearPoint.x, farPoint.y - nearPoint.y, farPoint.z - nearPoint.z, 0}};
}

// Carries the ray into the frame's own coordinates, where the plane is simply z = 0. The origin
// goes in with w = 1 and the direction with w = 0, so that only the origin feels the frame's
// translation.
bool rayMeetsPlane(const Ray& ray, const Pose& frame, double& u, double& v) {
    double inverse[16];
    if (!invert(frame.m, inverse)) return false;
    const double o[4] = {ray.origin.x, ray.origin.y, ray.origin.z, 1};
    const double d[4] = {ray.direction.x, ray.direction.y, ray.direction.z, 0};
    double lo[4], ld[4];
    apply(inverse, o, lo);
    apply(inverse, d, ld);
    const double length = std::sqrt(ld[0] * ld[0] + ld[1] * ld[1] + ld[2] * ld[2]);
    // Measuring the z part against the length makes this a test of angle, whatever the ray's
    // scale. The negated comparison also catches a NaN length.
    if (!(length > 0) || std::abs(ld[2]) < 1e-9 * length) return false;
    // Solves lo.z + s * ld.z = 0. From height 10 with a z step of -4, s is 2.5; starting at x = 1
    // with an x step of 2, u is then 6. An s above 1, past the far plane, is accepted.
    const double s = -lo[2] / ld[2];
    if (s < 0 || !std::isfinite(s)) return false;
    u = lo[0] + s * ld[0];
    v = lo[1] + s * ld[1];
    return true;
}

int nearestWithin(const std::vector<ScreenPoint>& points, double x, double y, double radius) {
    int best = -1;
    // Distances are compared squared, starting from the radius itself, so a point exactly on the
    // circle counts: with radius 8, an offset of (3, 4) gives 25 against 64.
    double bestDistance = radius * radius, bestDepth = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        const double dx = points[i].x - x, dy = points[i].y - y;
        const double distance = dx * dx + dy * dy;
        if (!(distance <= bestDistance)) continue;
        // Depth matters only between points at equal distance, and a tie in depth too keeps the
        // earlier index. The test on `best` stops the first candidate from being compared with the
        // placeholder depth.
        if (best >= 0 && distance == bestDistance && points[i].depth >= bestDepth) continue;
        best = static_cast<int>(i);
        bestDistance = distance;
        bestDepth = points[i].depth;
    }
    return best;
}

// Reads the matrices current at the moment of the call, so it belongs where the camera's view is
// loaded with no part's placement multiplied onto it.
FrameView currentFrameView() {
    FrameView view;
    glGetDoublev(GL_MODELVIEW_MATRIX, view.modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, view.projection);
    glGetIntegerv(GL_VIEWPORT, view.viewport);
    return view;
}

std::vector<KivoDev*> drawnDevices() {
    std::vector<KivoDev*> found;
    for (KivoDev* device : devices)
        collectDevices(*device, found);
    return found;
}

std::vector<Kivolet*> drawnParts() {
    std::vector<Kivolet*> parts;
    for (Kivolet* part : freeParts)
        if (drawsAShape(part)) parts.push_back(part);
    for (KivoDev* device : drawnDevices())
        for (Kivolet* part : device->parts)
            if (drawsAShape(part)) parts.push_back(part);
    return parts;
}

Kivolet* partAt(const FrameView& view, double x, double y) {
    const std::vector<Kivolet*> parts = drawnParts();
    if (parts.empty()) return nullptr;
    // A hit is four numbers: one name, its least and greatest depth, the name.
    std::vector<GLuint> hits(4 * parts.size() + 16);
    // GL needs the buffer before selection mode is entered.
    glSelectBuffer(static_cast<GLsizei>(hits.size()), hits.data());

    // Saves the clip plane and the enables, but not the matrices, which are pushed separately
    // below.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    GLint matrixMode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    GLint viewport[4] = {view.viewport[0], view.viewport[1], view.viewport[2], view.viewport[3]};
    // A region far smaller than a pixel about the point: what is drawn there, as the
    // rasterizer samples a pixel at its centre, and not a part that only grazes the pixel.
    gluPickMatrix(x, y, pickRegionPixels, pickRegionPixels, viewport);
    glMultMatrixd(view.projection);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixd(view.modelView);
    // GL fixes the plane in eye space using the model-view of this moment, so it must be set after
    // the view is loaded and before any device's placement is multiplied in.
    glClipPlane(GL_CLIP_PLANE0, floorPlane);
    glEnable(GL_CLIP_PLANE0);

    glRenderMode(GL_SELECT);
    glInitNames();
    // glLoadName replaces the top of the name stack, so the stack needs an entry first. Zero is
    // free for this because parts are named from 1.
    glPushName(0);
    for (size_t i = 0; i < parts.size(); ++i) {
        // Reloading the view keeps one device's placement from piling onto the next.
        glLoadMatrixd(view.modelView);
        if (KivoDev* device = parts[i]->owner) glMultMatrixd(worldPlacement(*device).m);
        glLoadName(static_cast<GLuint>(i + 1));
        parts[i]->draw();
    }
    // Leaving selection mode returns the number of hits, or -1 on overflow, in which case the loop
    // below does not run.
    const GLint count = glRenderMode(GL_RENDER);

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(matrixMode));
    glPopAttrib();

    // More hits than room (cannot happen: one name per part) reads as none.
    Kivolet* nearest = nullptr;
    GLuint nearestDepth = std::numeric_limits<GLuint>::max();
    size_t at = 0;
    for (GLint h = 0; h < count && at + 3 < hits.size(); ++h) {
        const GLuint names = hits[at];
        const GLuint depth = hits[at + 1];
        if (names >= 1 && at + 3 + names - 1 < hits.size()) {
            const GLuint name = hits[at + 3 + names - 1];
            if (name >= 1 && name <= parts.size() && (!nearest || depth < nearestDepth)) {
                nearest = parts[name - 1];
                nearestDepth = depth;
            }
        }
        // Records vary in length with their name count: with one name, the name is at offset 3 and
        // the next record at 4.
        at += 3 + names;
    }
    return nearest;
}

// For a part that is not a Linkage, `joint` is ignored and the part's position is returned. For a
// Linkage the index is passed on unchecked.
Vec4 jointWorldPoint(Kivolet& linkage, int joint) {
    auto* device = dynamic_cast<Linkage*>(&linkage);
    if (!device) return linkage.position();
    const Vec4 p = device->jointPoint(joint);
    return transformedPoint(worldPlacement(*device), p.x, p.y, p.z);
}

Picked jointNear(const FrameView& view, double x, double y, double radius) {
    std::vector<ScreenPoint> points;
    std::vector<Picked> joints;
    for (KivoDev* device : drawnDevices()) {
        auto* linkage = dynamic_cast<Linkage*>(device);
        if (!linkage || !linkage->visible) continue;
        const Pose world = worldPlacement(*linkage);
        const int count = static_cast<int>(linkage->model().joints().size());
        for (int j = 0; j < count; ++j) {
            const Vec4 p = linkage->jointPoint(j);
            ScreenPoint s{};
            if (!projectPoint(view, transformedPoint(world, p.x, p.y, p.z), s.x, s.y, s.depth))
                continue;
            // Both lists grow together, so an index into one is valid in the other even when
            // joints behind the eye are skipped.
            points.push_back(s);
            joints.push_back({linkage, j});
        }
    }
    const int nearest = nearestWithin(points, x, y, radius);
    return nearest < 0 ? Picked{} : joints[nearest];
}

// A joint is chosen without regard to what covers it, so it wins even over a part drawn in front
// of it.
Picked pickAt(const FrameView& view, double x, double y) {
    const Picked joint = jointNear(view, x, y, jointPickRadius);
    if (!joint.empty()) return joint;
    return {partAt(view, x, y), -1};
}

} // namespace kivo
