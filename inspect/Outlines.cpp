/*
 * Draws wire outlines on top of a finished frame with fixed-function GL. The outer function saves
 * the state and matrices, switches off what could hide or tint the lines, draws the hovered and
 * then the selected thing, and restores everything. A part is drawn in its own coordinates under
 * the frame's view, a joint in window pixels.
 */
#include "inspect/Outlines.h"

#include "draw/Gl.h"
#include "mechanism/DeviceBounds.h"
#include "mechanism/Kivolet.h"

#include <cmath>

namespace kivo {

namespace {

void drawBox(const ShapeBounds& box) {
    const double* lo = box.low;
    const double* hi = box.high;
    const double x[2] = {lo[0], hi[0]}, y[2] = {lo[1], hi[1]}, z[2] = {lo[2], hi[2]};
    glBegin(GL_LINES);
    // Four passes of three edges make the box's twelve: in a pass, a and b fix two coordinates
    // while the third runs from low to high, once along each axis.
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            glVertex3d(x[0], y[a], z[b]);
            glVertex3d(x[1], y[a], z[b]);
            glVertex3d(x[a], y[0], z[b]);
            glVertex3d(x[a], y[1], z[b]);
            glVertex3d(x[a], y[b], z[0]);
            glVertex3d(x[a], y[b], z[1]);
        }
    glEnd();
}

// An outline of the picked thing over the frame: a part's box, or a ring about a joint.
void drawOutline(const FrameView& view, const Picked& what, float width, const float colour[3]) {
    // Callers pass empty picks freely; this must come before the part is dereferenced.
    if (what.empty()) return;
    glLineWidth(width);
    glColor3fv(colour);
    if (what.joint >= 0) {
        double x = 0, y = 0, depth = 0;
        if (!projectPoint(view, jointWorldPoint(*what.part, what.joint), x, y, depth)) return;
        // One unit becomes one window pixel, matching what projectPoint gives, so the ring keeps
        // its size at any distance.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(view.viewport[0], view.viewport[0] + view.viewport[2], view.viewport[1],
                view.viewport[1] + view.viewport[3], -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glBegin(GL_LINE_LOOP);
        for (int i = 0; i < 24; ++i) {
            const double a = i * 2 * 3.14159265358979323846 / 24;
            glVertex2d(x + jointPickRadius * std::cos(a), y + jointPickRadius * std::sin(a));
        }
        glEnd();
        return;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(view.projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(view.modelView);
    glMultMatrixd(worldPlacement(*what.part).m);
    ShapeBounds box = what.part->shapeBounds;
    if (!box.known) {
        for (int k = 0; k < 3; ++k)
            box.low[k] = -0.2, box.high[k] = 0.2;
    }
    drawBox(box);
}

} // namespace

void drawOutlines(const FrameView& view, const Picked& hover, const Picked& selected) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    GLint matrixMode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    // glPushAttrib does not save matrix contents, so both matrices are pushed separately;
    // drawOutline overwrites only these copies.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glViewport(view.viewport[0], view.viewport[1], view.viewport[2], view.viewport[3]);
    const float hoverColour[3] = {0.2f, 0.7f, 1.0f};
    const float selectedColour[3] = {1.0f, 0.55f, 0.0f};
    // A thing both hovered and selected is drawn once, as selected. The selection comes last, so
    // it lies over the hover outline.
    if (hover != selected) drawOutline(view, hover, 1.0f, hoverColour);
    drawOutline(view, selected, 2.0f, selectedColour);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(matrixMode));
    glPopAttrib();
}

} // namespace kivo
